#include "apc/HrgChoice.h"

#include <gtest/gtest.h>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

struct ChoiceCase {
    const char* name;
    const char* trauma;  // nullptr: candidate absent
    const char* burn;
    const char* procedure;
    const char* exception;
    const char* diagnosis;
    bool hasError;
    const char* hrg;
    const char* flag;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase kCases[] = {
    {"TraumaComesFirst", "HT01Z", "JB01Z", "AA01A", "XX01Z", "EB10Z", false, "HT01Z", "M"},
    {"BurnsBeforeProcedure", nullptr, "JB01Z", "AA01A", nullptr, "EB10Z", false, "JB01Z", "B"},
    {"ProcedureBeforeDiagnosis", "", "", "AA01A", nullptr, "EB10Z", false, "AA01A", "P"},
    {"ExceptionBeforeDiagnosis", nullptr, nullptr, nullptr, "XX01Z", "EB10Z", false, "XX01Z", "G"},
    {"DiagnosisLast", nullptr, nullptr, "", nullptr, "EB10Z", false, "EB10Z", "D"},
    {"AnErrorCandidateVetoesTheChoice", nullptr, nullptr, "AA01A", nullptr, "UZ01Z", false, "UZ01Z", "U"},
    {"AnErrorCandidateBeforeAValidOne", "UZ02Z", nullptr, "AA01A", nullptr, nullptr, false, "UZ01Z", "U"},
    {"NoCandidate", nullptr, nullptr, nullptr, nullptr, nullptr, false, "UZ01Z", "U"},
    {"AnErrorEntryKeepsNoChosenHrg", nullptr, nullptr, "AA01A", nullptr, "EB10Z", true, "UZ01Z", "U"},
};

class HrgChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HrgChoiceTest, ChoosesTheFirstCandidateUnlessAnyIsAnError) {
    const ChoiceCase& c = GetParam();
    EpisodeRecord record;
    const std::pair<const char*, const char*> candidates[] = {
        {"TraumaHRG", c.trauma}, {"BurnHRG", c.burn}, {"ProcHRG", c.procedure}, {"ExceptHRG", c.exception},
        {"DiagHRG", c.diagnosis}};
    for (const auto& [item, value] : candidates)
        if (value) record.setValue(item, value);
    if (c.hasError) record.addError(plainError("SEX", "", IsBlank, EpisodeSection));
    const size_t itemsBefore = record.values.size();

    chooseHrg(record);

    EXPECT_EQ(valueOr(record, "HRG"), c.hrg);
    EXPECT_EQ(valueOr(record, "GroupingMethodFlag"), c.flag);
    // Reading the candidates creates none of them.
    EXPECT_EQ(record.values.size(), itemsBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, HrgChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
