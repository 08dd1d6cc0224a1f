// The records every mode works on: creating and non-creating reads.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/Records.h"

namespace casemix {
namespace {

TEST(EpisodeRecord, StartsEmptyAndUnsuccessful) {
    EpisodeRecord record;
    EXPECT_FALSE(record.success);
    EXPECT_TRUE(record.errors.empty());
    EXPECT_TRUE(record.values.empty());
    EXPECT_TRUE(record.arrays.empty());
}

TEST(EpisodeRecord, PresenceTestsNeverCreateAndPlainReadsDo) {
    EpisodeRecord record;
    const EpisodeRecord& constant = record;
    EXPECT_EQ(record.findValue("HRG"), nullptr);
    EXPECT_EQ(constant.findValue("HRG"), nullptr);
    EXPECT_EQ(record.findArray("Procedure"), nullptr);
    EXPECT_EQ(constant.findArray("Procedure"), nullptr);
    EXPECT_TRUE(record.values.empty());
    EXPECT_TRUE(record.arrays.empty());

    EXPECT_EQ(record.valueRef("HRG"), "");
    EXPECT_TRUE(record.arrayRef("Procedure").empty());
    ASSERT_NE(record.findValue("HRG"), nullptr);
    EXPECT_EQ(*record.findValue("HRG"), "");
    ASSERT_NE(record.findArray("Procedure"), nullptr);
    // A name in one map is not in the other.
    EXPECT_EQ(record.findArray("HRG"), nullptr);
    EXPECT_EQ(record.findValue("Procedure"), nullptr);
}

TEST(EpisodeRecord, WritesReplaceValuesAndAppendToLists) {
    EpisodeRecord record;
    record.setValue("HRG", "AA01A");
    record.valueRef("HRG") += "!";
    record.setValue("HRG", "BB02B");
    record.appendValue("Procedure", "W371");
    record.appendValue("Procedure", "");
    record.appendValue("Procedure", "W371");
    EXPECT_EQ(*record.findValue("HRG"), "BB02B");
    EXPECT_EQ(*record.findArray("Procedure"), (TextList{"W371", "", "W371"}));
    EXPECT_EQ(record.values.size(), 1u);
}

TEST(EpisodeRecord, NamesAreExactAndKeptInByteOrder) {
    EpisodeRecord record;
    for (const char* name : {"hrg", "HRG", "Age", "\xc3\xa9", "AGE", "A"}) record.setValue(name, name);
    std::string order;
    for (const auto& [name, value] : record.values) order += name + " ";
    EXPECT_EQ(order, "A AGE Age HRG hrg \xc3\xa9 ");
}

TEST(EpisodeRecord, ItemsStayWhereTheyAreWhileOthersAreAdded) {
    EpisodeRecord record;
    std::string& first = record.valueRef("M");
    TextList& list = record.arrayRef("M");
    const std::string* found = record.findValue("M");
    first = "kept";
    list.push_back("kept");
    // Enough names before and after it to outgrow any first allocation.
    for (int i = 0; i < 600; ++i) {
        record.setValue("A" + std::to_string(i), "x");
        record.setValue("Z" + std::to_string(i), "x");
        record.appendValue("A" + std::to_string(i), "x");
    }
    EXPECT_EQ(&record.valueRef("M"), &first);
    EXPECT_EQ(record.findValue("M"), found);
    EXPECT_EQ(&record.arrayRef("M"), &list);
    EXPECT_EQ(first, "kept");
    EXPECT_EQ(record.values.size(), 1201u);
    EXPECT_EQ(record.arrays.size(), 601u);
}

TEST(EpisodeRecord, CopiesAndMovesKeepEveryItem) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    // Names that share their first eight bytes, or are prefixes of each other.
    const std::vector<Case> cases = {
        {"Empty", {}},
        {"SharedPrefixes", {"SpellTrimpoint", "SpellTrim", "SpellTri", "SpellTr", "Spell", "SpellTrimpoint2"}},
        {"ShortNames", {"", "A", "B", "AA", "a"}},
        {"EightBytesAndMore", {"ABCDEFGH", "ABCDEFGHI", "ABCDEFGG", "ABCDEFGHA", "ABCDEFG"}},
        {"NamesWithNul", {std::string("A\0", 2), "A", std::string("A\0B", 3), std::string("\0", 1)}},
        // Longer than any storage block a record takes at first.
        {"LongNames", {std::string(17, 'z'), std::string(40000, 'y'), std::string(40001, 'y'), "REHABILITATIONDAYS"}},
        // Every length a name's text is copied by in its own way, each byte different.
        {"EveryShortLength", [] {
             std::vector<std::string> names;
             for (size_t length = 1; length <= 20; ++length) names.push_back(std::string("ZYXWVUTSRQPONMLKJIHG").substr(20 - length));
             return names;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record;
        for (const std::string& name : c.names) record.setValue(name, name + "!");
        std::map<std::string, std::string, std::less<>> expected;
        for (const std::string& name : c.names) expected[name] = name + "!";
        EXPECT_EQ(record.values, expected);
        for (const std::string& name : c.names) {
            ASSERT_NE(record.findValue(name), nullptr) << name;
            EXPECT_EQ(*record.findValue(name), name + "!");
        }

        EpisodeRecord copy = record;
        copy.setValue("Extra", "");
        for (auto& [name, value] : copy.values) value += "?";
        EXPECT_EQ(record.values, expected) << "a copy is independent";
        EXPECT_EQ(copy.values.size(), expected.size() + 1);

        std::vector<EpisodeRecord> moved;
        moved.push_back(std::move(record));
        moved.resize(40);  // moves the records again
        EXPECT_EQ(moved[0].values, expected);

        const std::map<std::string, std::string, std::less<>> back = moved[0].values;
        EXPECT_EQ(back, expected);
        for (const std::string& name : c.names) EXPECT_EQ(moved[0].values.erase(name), 1u);
        EXPECT_TRUE(moved[0].values.empty());
        EXPECT_EQ(moved[0].values.erase("Absent"), 0u);
    }
}

// Names of one length sharing their first eight bytes, added out of order,
// with iteration and erasure between the additions: every name stays found.
TEST(EpisodeRecord, FindsEveryNameWhateverWasDoneBefore) {
    EpisodeRecord record;
    std::map<std::string, std::string, std::less<>> expected;
    const auto add = [&](const std::string& name) {
        record.setValue(name, name);
        expected[name] = name;
    };
    const auto allFound = [&] {
        for (const auto& [name, value] : expected) {
            const std::string* found = record.findValue(name);
            if (!found || *found != value) return ::testing::AssertionFailure() << name << " not found";
        }
        return ::testing::AssertionSuccess();
    };
    for (int i = 299; i >= 0; --i) add("CRITICALCARE" + std::to_string(1000 + i));
    EXPECT_TRUE(allFound());
    EXPECT_EQ(record.values, expected) << "iterated in name order";
    for (int i = 0; i < 300; i += 3) add("CRITICALCAREDAYS" + std::to_string(i % 7) + std::to_string(i));
    EXPECT_TRUE(allFound());
    for (int i = 0; i < 300; i += 2) {
        const std::string name = "CRITICALCARE" + std::to_string(1000 + i);
        EXPECT_EQ(record.values.erase(name), 1u);
        expected.erase(name);
    }
    EXPECT_TRUE(allFound());
    EXPECT_EQ(record.findValue("CRITICALCARE1000"), nullptr);
    EXPECT_EQ(record.values, expected);
    EXPECT_EQ(record.values.lower_bound("CRITICALCARE1001")->first, "CRITICALCARE1001");
    add("A");
    EXPECT_TRUE(allFound());
    EXPECT_EQ(record.values.begin()->first, "A");
}

// However little room a map starts with, it grows as items are added,
// copied, iterated and erased, and answers as a sorted map does.
TEST(ItemMap, AnswersAsASortedMapFromAnyFirstRoom) {
    const auto check = [](auto map) {
        using Value = typename decltype(map)::mapped_type;
        const auto valueOf = [](int i) { return Value{std::to_string(i)}; };
        std::map<std::string, Value, std::less<>> expected;
        for (int i = 0; i < 40; ++i) {
            const std::string name = (i % 2 ? "SpellItem" : "S") + std::to_string((i * 7) % 40);
            map.try_emplace(name, valueOf(i));
            expected.try_emplace(name, valueOf(i));
            if (i % 9 == 8) {
                EXPECT_EQ(map, expected) << "after " << i + 1 << " items";
                auto copy = map;
                copy.try_emplace("Copy", valueOf(-1));
                EXPECT_EQ(map, expected) << "a copy is independent";
                EXPECT_EQ(copy.size(), expected.size() + 1);
            }
            if (i % 5 == 4) {
                EXPECT_EQ(map.erase(name), 1u);
                expected.erase(name);
            }
        }
        EXPECT_EQ(map, expected);
        for (const auto& [name, value] : expected) {
            ASSERT_NE(map.findItem(name), nullptr) << name;
            EXPECT_EQ(map.findItem(name)->second, value);
        }
        EXPECT_EQ(map.lower_bound("SpellItem2")->first, expected.lower_bound("SpellItem2")->first);
    };
    {
        SCOPED_TRACE("an index of one entry and a chunk too small for any item");
        check(ItemMap<std::string, 1, 1>());
    }
    {
        SCOPED_TRACE("the room of a record's lists");
        check(decltype(EpisodeRecord::arrays)());
    }
    {
        SCOPED_TRACE("the room of a record's values");
        check(decltype(EpisodeRecord::values)());
    }
}

// A recycled map is empty and, filled again, answers as a new map filled
// the same way, whatever it held before: nothing, a few items, more than
// its first room, or a first item too long for its first chunk.
TEST(ItemMap, ARecycledMapAnswersAsANewOne) {
    const auto fill = [](auto& map, int count, const std::string& stem) {
        for (int i = 0; i < count; ++i) map[stem + std::to_string((i * 7) % count)] = {std::string(20, 'a' + i % 26)};
    };
    const auto check = [&](auto map) {
        struct Before {
            const char* name;
            int count;
            std::string stem;
        };
        const Before cases[] = {
            {"nothing", 0, "X"},
            {"a few items", 5, "Item"},
            {"more items than the first room", 300, "SpellItem"},
            {"a name longer than the first chunk", 1, std::string(5000, 'N')},
        };
        for (const Before& before : cases) {
            SCOPED_TRACE(before.name);
            fill(map, before.count, before.stem);
            (void)map.begin();  // puts the index in name order
            map.recycle();
            EXPECT_TRUE(map.empty());
            EXPECT_EQ(map.findItem(before.stem + "0"), nullptr);
            EXPECT_EQ(map.begin(), map.end());

            // The same names again, and more: none may be found as it was before.
            decltype(map) fresh;
            fill(map, 40, before.stem);
            fill(fresh, 40, before.stem);
            EXPECT_TRUE(map == fresh);
            for (const auto& [name, value] : fresh) {
                ASSERT_NE(map.findItem(name), nullptr) << name;
                EXPECT_EQ(map.findItem(name)->second, value);
            }
            EXPECT_EQ(map.lower_bound(before.stem + "2")->first, fresh.lower_bound(before.stem + "2")->first);
            map.recycle();
        }
    };
    {
        SCOPED_TRACE("a record's values");
        check(decltype(EpisodeRecord::values)());
    }
    {
        SCOPED_TRACE("a record's lists");
        check(decltype(EpisodeRecord::arrays)());
    }
}

// A recycled spell is a new spell again, and the episodes made in it after
// are new episodes, whether made in kept storage or not.
TEST(SpellRecord, RecycledIsNewAndMakesNewEpisodes) {
    SpellRecord spell;
    const auto dirty = [](EpisodeRecord& record, int number) {
        record.success = true;
        record.setValue("Id", std::to_string(number));
        record.setValue("HRG", std::string(40, 'h'));
        record.appendValue("Procedure", "W371");
        record.addError(plainError("SEX", "", IsBlank, EpisodeSection));
        record.observer = reinterpret_cast<GroupingObserver*>(&record);  // never called here
    };
    const auto isNew = [](const EpisodeRecord& record) {
        return !record.success && record.errors.empty() && record.values.empty() && record.arrays.empty() &&
               record.observer == nullptr;
    };
    for (const size_t episodes : {size_t{3}, SpellRecord::kSpareEpisodes + 5, size_t{0}, size_t{2}}) {
        SCOPED_TRACE(episodes);
        dirty(spell, -1);
        for (size_t i = 0; i < episodes; ++i) dirty(spell.newEpisode(), int(i));
        if (episodes > 0) {
            spell.outputRecord = &spell.episodes.back();
            spell.procedureEpisodes.push_back(&spell.episodes.front());
        }
        for (size_t i = 0; i < episodes; ++i) EXPECT_EQ(*spell.episodes[i].findValue("Id"), std::to_string(i));

        spell.recycle();
        EXPECT_TRUE(isNew(spell));
        EXPECT_EQ(spell.outputRecord, &spell);
        EXPECT_TRUE(spell.episodes.empty());
        EXPECT_TRUE(spell.procedureEpisodes.empty());
        for (size_t i = 0; i < SpellRecord::kSpareEpisodes + 5; ++i) EXPECT_TRUE(isNew(spell.newEpisode())) << i;
        spell.recycle();
    }
}

TEST(EpisodeRecord, KeepsErrorsInTheOrderFound) {
    EpisodeRecord record;
    record.addError(plainError("SEX", "", IsBlank, EpisodeSection));
    record.addError(messageError("PLUGIN", "text"));
    ASSERT_EQ(record.errors.size(), 2u);
    EXPECT_EQ(record.errors[0].field, "SEX");
    EXPECT_EQ(record.errors[1].field, "PLUGIN");
}

TEST(SpellRecord, IsItsOwnOutputRecordAndKeepsEpisodesInOrder) {
    SpellRecord spell;
    EXPECT_EQ(spell.outputRecord, &spell);
    EXPECT_FALSE(spell.success);
    for (const char* id : {"3", "1", "2"}) spell.episodes.emplace_back().setValue("Id", id);
    std::string ids;
    for (const EpisodeRecord& episode : spell.episodes) ids += *episode.findValue("Id");
    EXPECT_EQ(ids, "312");
    EXPECT_TRUE(spell.procedureEpisodes.empty());
    // The spell's own items are an episode record's.
    EpisodeRecord& asEpisode = spell;
    asEpisode.setValue("HRG", "AA01A");
    EXPECT_EQ(*spell.findValue("HRG"), "AA01A");
}

}  // namespace
}  // namespace casemix
