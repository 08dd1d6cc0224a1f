// Each request is grouped in records exactly as it was read, whatever the
// requests before it on the same thread left in theirs, and a request made
// from inside another's grouping leaves that one's records alone.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestModeProcessor.h"

namespace casemix {
namespace {

// What a record held when its grouping began, as text: its items, errors,
// success, observer and, for the spell, where its outputs come from.
std::string arrival(const EpisodeRecord& record) {
    std::string text = record.success ? "success " : "";
    for (const auto& [name, value] : record.values) text += std::string(name) + "=" + value + " ";
    for (const auto& [name, list] : record.arrays) text += std::string(name) + "[" + std::to_string(list.size()) + "] ";
    if (!record.errors.empty()) text += "errors ";
    if (record.observer != nullptr) text += "observed ";
    return text;
}

std::string arrival(const SpellRecord& spell) {
    std::string text = "spell " + arrival(static_cast<const EpisodeRecord&>(spell));
    if (spell.outputRecord != &spell) text += "redirected ";
    if (!spell.procedureEpisodes.empty()) text += "procedures ";
    for (const EpisodeRecord& episode : spell.episodes) text += "| " + arrival(episode);
    return text;
}

// Leaves everything a grouping can leave in its records.
void dirty(SpellRecord& spell) {
    const auto dirtyRecord = [](EpisodeRecord& record) {
        record.success = true;
        for (int i = 0; i < 60; ++i) record.setValue("Left" + std::to_string(i), std::string(30, 'x'));
        record.appendValue("Procedure", "W371");
        record.addError(plainError("SEX", "", IsBlank, EpisodeSection));
        record.observer = reinterpret_cast<GroupingObserver*>(&record);  // never called: the mode below reads none
    };
    dirtyRecord(spell);
    for (EpisodeRecord& episode : spell.episodes) dirtyRecord(episode);
    if (!spell.episodes.empty()) {
        spell.outputRecord = &spell.episodes.back();
        spell.procedureEpisodes.push_back(&spell.episodes.front());
    }
}

std::string requestWithEpisodes(size_t episodes, const char* group = "D") {
    std::string request = std::string(R"({"Group":")") + group + R"(","Spell":{"Id":"S)" + std::to_string(episodes) +
                          R"(","Episodes":[)";
    for (size_t i = 0; i < episodes; ++i) {
        if (i > 0) request += ",";
        request += R"({"Id":")" + std::to_string(i) + R"(","Diagnosis":["A0)" + std::to_string(i % 10) + R"("]})";
    }
    return request + "]}}";
}

TEST(RequestRecords, EachRequestIsGroupedInRecordsAsItWasRead) {
    // The mode answers with what its records held on arrival, then dirties them.
    testing::TestModeProcessor dirtying("D", [](SpellRecord& spell) {
        const std::string text = arrival(spell);
        dirty(spell);
        spell.outputRecord->setValue("HRG", text);
        return true;
    });
    dirtying.setLists({}, {"HRG"}, {});
    ModeRegistry registry;
    registry.add(dirtying);

    std::vector<std::string> requests;
    for (const size_t episodes : {size_t{0}, size_t{3}, SpellRecord::kSpareEpisodes + 20, size_t{1}, size_t{2}})
        requests.push_back(requestWithEpisodes(episodes));
    // More items than a record's first room, and a name longer than its first chunk.
    std::string wide = R"({"Group":"D","Spell":{"Id":"W","Episodes":[{"Id":"1")";
    for (int i = 0; i < 100; ++i) wide += R"(,"Item)" + std::to_string(i) + R"(":"v")";
    wide += R"(,")" + std::string(5000, 'N') + R"(":"v"}]}})";
    requests.push_back(wide);
    requests.push_back(requestWithEpisodes(2));
    requests.push_back(R"({"Group":"NotAMode","Spell":{"Id":"U","Episodes":[{"Id":"1"}]}})");
    requests.push_back("not json");
    requests.push_back(requestWithEpisodes(1));

    // On a new thread each request finds the records of none before it.
    std::vector<std::string> alone;
    for (const std::string& request : requests)
        std::thread([&] { alone.push_back(testing::respond(registry, request.c_str())); }).join();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < requests.size(); ++i)
            EXPECT_EQ(testing::respond(registry, requests[i].c_str()), alone[i]) << "request " << i;
    EXPECT_NE(alone[1].find(R"("HRG":"spell Id=S3 | Id=0 Diagnosis[1] | Id=1 Diagnosis[1] | )"), std::string::npos)
        << alone[1];
}

TEST(RequestRecords, ARequestMadeWhileGroupingLeavesTheOuterRecordsAlone) {
    ModeRegistry registry;
    std::string inner;
    testing::TestModeProcessor dirtying("D", [](SpellRecord& spell) {
        const std::string text = arrival(spell);
        dirty(spell);
        spell.outputRecord->setValue("HRG", text);
        return true;
    });
    testing::TestModeProcessor nesting("N", [&](SpellRecord& spell) {
        const std::string before = arrival(spell);
        inner = testing::respond(registry, requestWithEpisodes(2).c_str());
        spell.setValue("HRG", before == arrival(spell) ? "untouched" : "changed");
        return true;
    });
    dirtying.setLists({}, {"HRG"}, {});
    nesting.setLists({}, {"HRG"}, {});
    registry.add(dirtying);
    registry.add(nesting);

    const std::string innerAlone = testing::respond(registry, requestWithEpisodes(2).c_str());
    const std::string outer = testing::respond(registry, requestWithEpisodes(3, "N").c_str());
    EXPECT_NE(outer.find(R"("HRG":"untouched")"), std::string::npos) << outer;
    EXPECT_EQ(inner, innerAlone);
    // The record lent to the outer request serves the next one as new.
    EXPECT_EQ(testing::respond(registry, requestWithEpisodes(2).c_str()), innerAlone);
}

}  // namespace
}  // namespace casemix
