#include "reference/ListRuns.h"

#include "records/Numbers.h"
#include "reference/CsvTokenizer.h"

namespace casemix {

struct ListRuns::Run {
    CsvTokenizer records;
    RunRead read;
    Lists lists;  // node-based: each list stays put, also when its node moves to the tables
    std::vector<Lists::value_type*> listsInOrder;  // as first met
    // The rows as one reading adds them to the memberships: the code is the
    // key its list holds, the list its place in listsInOrder.
    ListMemberships::Batch rows;

    void readRows(bool last) {
        // Consecutive rows mostly share their list.
        Lists::value_type* list = nullptr;
        uint32_t listAt = 0;
        boost::unordered_map<const CodeList*, uint32_t> places;
        readRun(records, 3, true, last, read, [&](const std::vector<std::string_view>& f, int32_t row) {
            if (list == nullptr || list->first != f[0]) {
                const auto [found, added] = lists.try_emplace(std::string(f[0]));
                list = &*found;
                if (added) {
                    places.emplace(&list->second, static_cast<uint32_t>(listsInOrder.size()));
                    listsInOrder.push_back(list);
                }
                listAt = places.at(&list->second);
            }
            int32_t value = 0;
            if (!parseWholeNumber(f[2], value)) value = -1;
            const auto code = list->second.try_emplace(CompactText(f[1])).first;
            code->second = ListedValue(value, row);
            rows.add(code->first, listAt, code->second);
            return RunRow::stored;
        });
    }
};

std::unique_ptr<ListRuns> ListRuns::cut(const TableSource& source, int32_t row, size_t runs) {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&source);
    if (tokenizer == nullptr || runs < 2) return nullptr;
    // Cut where the list changes, so that a list's rows lie in one run.
    std::vector<CsvTokenizer::Part> parts = tokenizer->splitUnread(runs, 1);
    if (parts.size() < 2) return nullptr;
    std::unique_ptr<ListRuns> cutRuns(new ListRuns);
    cutRuns->runs_ = runsOver<Run>(parts, row);
    return cutRuns;
}

ListRuns::~ListRuns() = default;  // the threads, declared last, are waited for first

void ListRuns::start() {
    threads_.start(runs_.size(), [this](size_t i) { runs_[i]->readRows(i + 1 == runs_.size()); });
}

bool ListRuns::finishReading() {
    threads_.finish();
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i]->read.endedAtItsEnd) return false;
        // A list that comes back in a later run is read in order, where its rows join the list's earlier ones.
        for (const Lists::value_type* list : runs_[i]->listsInOrder)
            for (size_t earlier = 0; earlier < i; ++earlier)
                if (runs_[earlier]->lists.find(list->first) != runs_[earlier]->lists.end()) return false;
    }
    return true;
}

int32_t ListRuns::rowsLoaded() const { return rowsLoadedBy(runs_); }

void ListRuns::mergeInto(Lists& lists, ListMemberships& memberships, TableLoadReport& report) {
    std::vector<uint32_t> numbers;
    for (const std::unique_ptr<Run>& run : runs_) {
        numbers.clear();
        for (const Lists::value_type* list : run->listsInOrder) {
            const auto moved = lists.insert(run->lists.extract(run->lists.find(list->first)));
            numbers.push_back(memberships.number(&moved.position->second));
        }
        memberships.add(std::move(run->rows), numbers);
    }
    reportRuns(runs_, report);
}

}  // namespace casemix
