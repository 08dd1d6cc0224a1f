#include "grouping/ComorbidityList.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

struct ComorbidityCase {
    const char* name;
    TextList diagnoses;
    TextList before;  // "DiagnosisCC" as the record held it
    TextList after;
};

TEST(ComorbidityList, LeavesOutUnspecifiedSubdivisionsAndRepeatsOfThePrimary) {
    const std::vector<ComorbidityCase> cases = {
        {"same category: 9 and repeat left out", {"A011", "A019", "A012", "A011"}, {}, {"A011", "A012"}},
        {"three characters and other categories kept", {"A011", "A01", "B019", "A10"}, {}, {"A011", "A01", "B019", "A10"}},
        {"three-character primary: 9 left out, longer code kept", {"A01", "A019", "A01X"}, {}, {"A01", "A01X"}},
        {"a primary too short to compare keeps everything", {"A0", "A019", "A0"}, {}, {"A0", "A019", "A0"}},
        {"later part must repeat exactly", {"A0111", "A011", "A0111"}, {}, {"A0111", "A011"}},
        {"appends to what is there", {"A011", "C22"}, {"Z00"}, {"Z00", "A011", "C22"}},
        {"no diagnosis appends nothing", {}, {"Z00"}, {"Z00"}},
    };
    ComorbidityList list;
    for (const ComorbidityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Diagnosis", c.diagnoses}, {"DiagnosisCC", c.before}}, {}});
        EXPECT_TRUE(list.apply(record));
        EXPECT_EQ(record.arrayRef("DiagnosisCC"), c.after);
        EXPECT_EQ(record.arrayRef("Diagnosis"), c.diagnoses);
    }
}

TEST(ComorbidityList, MakesBothArraysPresent) {
    EpisodeRecord record;
    EXPECT_TRUE(ComorbidityList().apply(record));
    ASSERT_NE(record.findArray("Diagnosis"), nullptr);
    ASSERT_NE(record.findArray("DiagnosisCC"), nullptr);
    EXPECT_TRUE(record.findArray("DiagnosisCC")->empty());
}

}  // namespace
}  // namespace casemix
