// The records every mode works on: creating and non-creating reads.

#include <gtest/gtest.h>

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
