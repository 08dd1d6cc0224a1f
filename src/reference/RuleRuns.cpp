#include "reference/RuleRuns.h"

#include <iterator>
#include <string_view>

#include "reference/CsvTokenizer.h"
#include "reference/RuleRow.h"
#include "reference/TextKeyedMaps.h"

namespace casemix {

struct RuleRuns::Run {
    CsvTokenizer records;
    RunRead read;
    RuleSets sets;                          // node-based: each stays put, also when its node moves to the tables
    std::vector<RuleSet*> setsInOrder;      // as first met
    struct Place {
        RuleSet* set;
        uint32_t rule;
    };
    std::vector<Place> rulesInOrder;        // as the rows give them
    // Each list the rules name, numbered from 1 as first named: a rule
    // holds its list's ordinal as its list number, and no list, until settled.
    boost::unordered_map<std::string, uint32_t, CodeHash> listOrdinals;  // node-based: the names stay put
    std::vector<RuleNumbers::List> listsByOrdinal{RuleNumbers::List{}};  // none at 0
    // Each data item the rules read, numbered from 0 as first read.
    boost::unordered_map<std::string, uint32_t, CodeHash> itemOrdinals;
    std::vector<std::string_view> itemsByOrdinal;
    // What each rule tests, as the rows give them, and the numbers it is given.
    struct Tested {
        uint32_t item;  // ordinal
        RuleType type;
        int16_t threshold;
        int32_t from;
        int32_t to;
        uint32_t list;  // ordinal
    };
    std::vector<Tested> tested;
    std::vector<uint32_t> testNumbers;
    std::vector<uint8_t> itemNumbers;
    bool settled = false;

    // The name's ordinal, counted from first; a name met first is given the
    // next, and added(the name as the map keeps it) is called.
    template <class Map>
    static uint32_t ordinalOf(Map& ordinals, std::string_view name, uint32_t first, const auto& added) {
        bool isNew = false;
        uint32_t& ordinal = findOrAdd(ordinals, name, &isNew);
        if (isNew) {
            ordinal = static_cast<uint32_t>(ordinals.size()) - 1 + first;
            added(findByView(ordinals, name)->first);
        }
        return ordinal;
    }

    void readRows(bool last) {
        // A rule set's rows mostly follow each other.
        RuleSet* set = nullptr;
        readRun(records, kRuleFields, true, last, read, [&](const std::vector<std::string_view>& f, int32_t row) {
            Rule rule;
            std::string_view listName;
            if (!readRuleRow(f, row, rule, listName)) return RunRow::skipped;
            if (!listName.empty())
                rule.listNumber = ordinalOf(listOrdinals, listName, 1, [this](std::string_view name) {
                    listsByOrdinal.push_back(RuleNumbers::List{CodeHash()(name), name});
                });
            const uint32_t item = ordinalOf(itemOrdinals, rule.dataItem, 0, [this](std::string_view name) {
                itemsByOrdinal.push_back(name);
            });
            tested.push_back(Tested{item, rule.type, rule.threshold, rule.from, rule.to, rule.listNumber});
            if (set == nullptr || set->name != f[0]) {
                bool added = false;
                set = &findOrAdd(sets, f[0], &added);
                if (added) {
                    set->name = f[0];
                    setsInOrder.push_back(set);
                }
            }
            rulesInOrder.push_back(Place{set, static_cast<uint32_t>(set->rules.size())});
            set->rules.push_back(std::move(rule));
            return RunRow::stored;
        });
    }

    // Each rule's list found by its name, with its number, and the rule's
    // own numbers given: nothing changes when a name has no list.
    void settle(const Lists& lists, const ListMemberships& memberships) {
        struct Found {
            const CodeList* list = nullptr;
            uint32_t number = 0;
        };
        std::vector<Found> byOrdinal(listOrdinals.size() + 1);  // none at 0
        for (const auto& [name, ordinal] : listOrdinals) {
            const auto list = findByView(lists, name);
            // Read in order, the rules stop at the first rule naming it.
            if (list == lists.end()) return;
            byOrdinal[ordinal] = Found{&list->second, memberships.numberOf(&list->second)};
        }
        for (size_t i = 0; i < rulesInOrder.size(); ++i) {
            Rule& rule = rulesInOrder[i].set->rules[rulesInOrder[i].rule];
            const Found& found = byOrdinal[rule.listNumber];
            rule.list = found.list;
            rule.listNumber = found.number;
            rule.test = testNumbers[i];
            rule.item = itemNumbers[i];
        }
        settled = true;
    }
};

std::unique_ptr<RuleRuns> RuleRuns::cut(const TableSource& source, int32_t row, size_t runs) {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&source);
    if (tokenizer == nullptr) return nullptr;
    // Cut where the rule set changes, so that few rule sets have rows in two runs.
    std::vector<CsvTokenizer::Part> parts = tokenizer->splitUnread(std::max<size_t>(runs, 1), 1);
    if (parts.empty()) return nullptr;
    std::unique_ptr<RuleRuns> cutRuns(new RuleRuns);
    cutRuns->runs_ = runsOver<Run>(parts, row);
    return cutRuns;
}

RuleRuns::~RuleRuns() = default;  // the threads, declared last, are waited for first

void RuleRuns::start(RuleSets& sets) {
    unread_ = runs_.size();
    threads_.start(runs_.size(), [this, &sets](size_t i) {
        runs_[i]->readRows(i + 1 == runs_.size());
        // The run read last numbers the rules of every run and moves their
        // rule sets, while the lists still load.
        if (unread_.fetch_sub(1) == 1 && everyRunEnded()) {
            numberInOrder();
            moveSets(sets);
        }
    });
}

bool RuleRuns::everyRunEnded() const {
    for (const std::unique_ptr<Run>& run : runs_)
        if (!run->read.endedAtItsEnd) return false;
    return true;
}

void RuleRuns::numberInOrder() {
    std::vector<uint32_t> dataItems;
    for (const std::unique_ptr<Run>& run : runs_) {
        // Items first read in this run are numbered as the first rule reading each asks.
        dataItems.clear();
        for (std::string_view item : run->itemsByOrdinal) dataItems.push_back(numbers_.dataItemNumber(item));
        run->testNumbers.reserve(run->tested.size());
        run->itemNumbers.reserve(run->tested.size());
        for (const Run::Tested& t : run->tested) {
            const uint32_t dataItem = dataItems[t.item];
            run->testNumbers.push_back(
                numbers_.testNumber(RuleNumbers::Test{dataItem, t.type, t.threshold, t.from, t.to, run->listsByOrdinal[t.list]}));
            run->itemNumbers.push_back(RuleNumbers::itemOf(dataItem));
        }
    }
}

void RuleRuns::moveSets(RuleSets& sets) {
    size_t count = 0;
    for (const std::unique_ptr<Run>& run : runs_) count += run->setsInOrder.size();
    sets.reserve(count);
    // A rule set whose rows come back in a later run stays there until settled.
    for (const std::unique_ptr<Run>& run : runs_) sets.merge(run->sets);
}

bool RuleRuns::finishReading() {
    threads_.finish();
    return everyRunEnded();
}

int32_t RuleRuns::rowsLoaded() const { return rowsLoadedBy(runs_); }

bool RuleRuns::settle(const Lists& lists, const ListMemberships& memberships) {
    // The runs at once: the lists and their numbers are only read.
    threads_.start(runs_.size(), [&](size_t i) { runs_[i]->settle(lists, memberships); });
    threads_.finish();
    for (const std::unique_ptr<Run>& run : runs_)
        if (!run->settled) return false;
    return true;
}

void RuleRuns::finishSets(RuleSets& sets, TableLoadReport& report) {
    for (const std::unique_ptr<Run>& run : runs_) {
        if (run->sets.empty()) continue;
        for (RuleSet* set : run->setsInOrder) {
            const auto left = findByView(run->sets, set->name);
            if (left == run->sets.end() || &left->second != set) continue;
            // Its rows follow the rule set's earlier ones.
            std::vector<Rule>& rules = findByView(sets, set->name)->second.rules;
            rules.insert(rules.end(), std::make_move_iterator(set->rules.begin()), std::make_move_iterator(set->rules.end()));
        }
    }
    reportRuns(runs_, report);
}

}  // namespace casemix
