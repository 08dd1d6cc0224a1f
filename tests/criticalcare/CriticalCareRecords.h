#pragma once
// Daily records and small table sets for the critical care tests; records
// are built as the mode tests build theirs (episodeWith).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/RecordBuilders.h"
#include "support/TableFixture.h"

namespace casemix::testing {

inline Values with(Values values, const Values& more) {
    for (const auto& [name, value] : more) values[name] = value;
    return values;
}

// What every mode's rule engine needs, and a rule set that always passes.
inline TableTexts engineTables() {
    TableTexts texts;
    texts.lists = "Approach,Y751,1\nSite,Z942,1\n";
    texts.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\n";
    return texts;
}

// An item's value, or none when the record does not hold it.
inline std::optional<std::string> itemOf(const EpisodeRecord& record, std::string_view name) {
    const std::string* value = record.findValue(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(*value);
}

// A table text without the rows that begin with prefix: tables that lack
// one list or one component.
inline std::string withoutRows(const std::string& table, std::string_view prefix) {
    std::string kept;
    for (size_t start = 0; start < table.size();) {
        const size_t newline = table.find('\n', start);
        const size_t end = newline == std::string::npos ? table.size() : newline + 1;
        const std::string_view row(table.data() + start, end - start);
        if (!row.starts_with(prefix)) kept.append(row);
        start = end;
    }
    return kept;
}

// A mode that is not ready to group: never prepared (no tables), or
// prepared on tables that lack something it needs.
struct UnreadyMode {
    const char* name;
    std::optional<TableTexts> tables;
};

// The days as a processor in the case's state leaves them, and the stay's success.
struct UnreadyResult {
    std::vector<EpisodeRecord> days;
    bool success = false;
};

template <class Processor>
UnreadyResult processUnready(const UnreadyMode& mode, std::vector<EpisodeRecord> days) {
    Processor processor;
    std::unique_ptr<ReferenceDatabase> tables;
    if (mode.tables) {
        tables = loadTables(*mode.tables);
        EXPECT_FALSE(processor.prepare(*tables));
    }
    EXPECT_TRUE(processor.outputEpisodeFields().empty()) << "a mode not ready publishes no fields";
    SpellRecord stay;
    stay.episodes = std::move(days);
    EXPECT_TRUE(processor.process(stay));
    return {std::move(stay.episodes), stay.success};
}

}  // namespace casemix::testing
