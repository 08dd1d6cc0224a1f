#include "apc/AgeAdmissionTypes.h"

#include <gtest/gtest.h>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

struct TypesCase {
    const char* name;
    const char* age;  // "PSSAge"; nullptr: absent
    const char* patientClass;  // "PSSCLASSPAT"
    const char* method;        // "ADMIMETH"
    const char* ageType;       // "<absent>" when not written
    const char* admissionType;
    const char* emergencyType;
};

void PrintTo(const TypesCase& c, std::ostream* out) { *out << c.name; }

const TypesCase kCases[] = {
    {"EighteenIsAChild", "18", "1", "11", "Child", "ELE", ""},
    {"NineteenIsAnAdult", "19", "2", "11", "Adult", "DAY", ""},
    {"AgeWithoutLeadingNumberIsEmpty", "x19", "3", "13", "", "REG", ""},
    {"AgeOutOfRangeIsEmpty", "99999999999", "4", "12", "", "REG", ""},
    {"LeadingSpaceAndTrailingTextAreAccepted", " 40 years", "1", "11", "Adult", "ELE", ""},
    {"EmptyAgeWritesNoType", "", "1", "11", "<absent>", "ELE", ""},
    {"EmergencyOrdinaryAdmission", "40", "1", "21", "Adult", "NON", "EMR"},
    {"EmergencyDayCaseIsNotMarked", "40", "2", "21", "Adult", "NON", ""},
    {"UnknownClassOfPlannedAdmissionSetsNoType", "40", "5", "11", "Adult", "<absent>", ""},
    {"NoClassWritesNoAdmissionTypes", "40", nullptr, "11", "Adult", "<absent>", "<absent>"},
    {"EmptyMethodWritesNoAdmissionTypes", "40", "1", "", "Adult", "<absent>", "<absent>"},
};

class AgeAdmissionTypesTest : public ::testing::TestWithParam<TypesCase> {};

TEST_P(AgeAdmissionTypesTest, DerivesTheTypes) {
    const TypesCase& c = GetParam();
    EpisodeRecord record;
    if (c.age) record.setValue("PSSAge", c.age);
    if (c.patientClass) record.setValue("PSSCLASSPAT", c.patientClass);
    if (c.method) record.setValue("ADMIMETH", c.method);
    EXPECT_TRUE(applyAgeAdmissionTypes(record));
    EXPECT_EQ(valueOr(record, "AgeType"), c.ageType);
    EXPECT_EQ(valueOr(record, "AdmiType"), c.admissionType);
    EXPECT_EQ(valueOr(record, "AdmiTypeNE"), c.emergencyType);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgeAdmissionTypesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
