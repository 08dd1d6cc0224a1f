#include "reference/RuleRuns.h"

#include <iterator>
#include <string_view>

#include "reference/CsvTokenizer.h"
#include "reference/RuleRow.h"
#include "reference/TextKeyedMaps.h"

namespace casemix {

namespace {

constexpr size_t kRuleFields = 7;  // every row of the rules' table

}  // namespace

struct RuleRuns::Run {
    CsvTokenizer records;
    RunRead read;
    RuleSets sets;                          // node-based: each stays put
    std::vector<RuleSet*> setsInOrder;      // as first met
    struct Place {
        RuleSet* set;
        uint32_t rule;
    };
    std::vector<Place> rulesInOrder;        // as the rows give them
    // Each list the rules name, numbered from 1 as first named: a rule
    // holds its list's ordinal as its list number, and no list, until settled.
    boost::unordered_map<std::string, uint32_t, CodeHash> listOrdinals;
    struct Settled {
        const CodeList* list = nullptr;
        uint32_t number = 0;
    };
    std::vector<Settled> settled;           // by ordinal; none at 0

    void readRows(bool last) {
        // A rule set's rows mostly follow each other.
        RuleSet* set = nullptr;
        readRun(records, kRuleFields, true, last, read, [&](const std::vector<std::string_view>& f, int32_t row) {
            Rule rule;
            std::string_view listName;
            if (!readRuleRow(f, row, rule, listName)) return RunRow::skipped;
            if (!listName.empty()) {
                bool added = false;
                uint32_t& ordinal = findOrAdd(listOrdinals, listName, &added);
                if (added) ordinal = static_cast<uint32_t>(listOrdinals.size());
                rule.listNumber = ordinal;
            }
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

void RuleRuns::start() {
    unread_ = runs_.size();
    threads_.start(runs_.size(), [this](size_t i) {
        runs_[i]->readRows(i + 1 == runs_.size());
        // The run read last numbers the rules of every run, while the lists still load.
        if (unread_.fetch_sub(1) == 1 && everyRunEnded()) numberInOrder();
    });
}

bool RuleRuns::everyRunEnded() const {
    for (const std::unique_ptr<Run>& run : runs_)
        if (!run->read.endedAtItsEnd) return false;
    return true;
}

void RuleRuns::numberInOrder() {
    // A list is known by its name here: the same number for every run's rules that name it.
    boost::unordered_map<std::string, uint32_t, CodeHash> listNumbers;
    std::vector<uint32_t> numberOfOrdinal;
    for (const std::unique_ptr<Run>& run : runs_) {
        numberOfOrdinal.assign(run->listOrdinals.size() + 1, 0);
        for (const auto& [name, ordinal] : run->listOrdinals) {
            bool added = false;
            uint32_t& number = findOrAdd(listNumbers, name, &added);
            if (added) number = static_cast<uint32_t>(listNumbers.size());
            numberOfOrdinal[ordinal] = number;
        }
        for (const Run::Place& place : run->rulesInOrder) {
            Rule& rule = place.set->rules[place.rule];
            numbers_.number(rule, numberOfOrdinal[rule.listNumber]);
        }
    }
}

bool RuleRuns::finishReading() {
    threads_.finish();
    return everyRunEnded();
}

int32_t RuleRuns::rowsLoaded() const { return rowsLoadedBy(runs_); }

bool RuleRuns::settle(const Lists& lists, const ListMemberships& memberships) {
    for (const std::unique_ptr<Run>& run : runs_) {
        run->settled.assign(run->listOrdinals.size() + 1, Run::Settled{});
        for (const auto& [name, ordinal] : run->listOrdinals) {
            const auto list = findByView(lists, name);
            // Read in order, the rules stop at the first rule naming it.
            if (list == lists.end()) return false;
            run->settled[ordinal] = Run::Settled{&list->second, memberships.numberOf(&list->second)};
        }
    }
    return true;
}

void RuleRuns::mergeInto(RuleSets& sets, TableLoadReport& report) {
    for (const std::unique_ptr<Run>& run : runs_) {
        for (RuleSet* set : run->setsInOrder) {
            for (Rule& rule : set->rules) {
                const Run::Settled& settled = run->settled[rule.listNumber];
                rule.list = settled.list;
                rule.listNumber = settled.number;
            }
            const auto found = findByView(sets, set->name);
            if (found == sets.end()) {
                sets.insert(run->sets.extract(findByView(run->sets, set->name)));
            } else {
                // A rule set whose rows come back in a later run: they follow its earlier ones.
                std::vector<Rule>& rules = found->second.rules;
                rules.insert(rules.end(), std::make_move_iterator(set->rules.begin()),
                             std::make_move_iterator(set->rules.end()));
            }
        }
    }
    reportRuns(runs_, report);
}

}  // namespace casemix
