// Date texts of the critical care modes: which are dates, how many days lie
// between two, and the check of a day's own dates.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CriticalCareRecords.h"
#include "criticalcare/CriticalCareDates.h"

namespace casemix {
namespace {

using testing::episodeWith;
using testing::Values;

struct DatePair {
    const char* name;
    const char* start;
    const char* end;
    bool startValid;
    bool endValid;
    int32_t days;
};

const std::vector<DatePair> kDatePairs = {
    {"the same day", "20200401", "20200401", true, true, 0},
    {"the next day", "20200101", "20200102", true, true, 1},
    {"over a leap day", "20200228", "20200301", true, true, 2},
    {"backwards over a leap day", "20200301", "20200228", true, true, -2},
    {"over a year end", "20191231", "20200101", true, true, 1},
    {"a whole leap year", "20200101", "20210101", true, true, 366},
    {"a common year", "20190101", "20200101", true, true, 365},
    {"the whole valid range", "15830101", "49991231", true, true, 1248033},
    {"29 February of a year divisible by 400", "20000229", "20000301", true, true, 1},
    {"29 February of a common year", "20190229", "20190301", false, true, -1},
    {"29 February of a century year", "19000229", "19000301", false, true, -1},
    {"30 February", "20200230", "20200301", false, true, -1},
    {"31 April", "20200401", "20200431", true, false, -1},
    {"31 June, September and November", "20200631", "20201131", false, false, -1},
    {"31 March", "20200301", "20200331", true, true, 30},
    {"year 1582", "15821231", "15830101", false, true, -1},
    {"year 5000", "49991231", "50000101", true, false, -1},
    {"month 0 and 13", "20200001", "20201301", false, false, -1},
    {"day 0 and 32", "20200100", "20200132", false, false, -1},
    {"a month part of -1 reads as a number", "2020-101", "20200101", false, true, -1},
    {"a year with a sign reads as a number", "+2020101", "20200101", false, true, -1},
    {"leading white space in a part is skipped", "2020 401", "20200402", true, true, 1},
    {"digits stop at the first other character", "202004 1", "20200402", true, true, 1},
    {"a year with trailing letters is read to them", "20ab0101", "20200101", false, true, -1},
    {"seven characters", "2020041", "20200410", false, true, 0},
    {"nine characters", "20200401", "202004100", true, false, 0},
    {"empty", "", "20200410", false, true, 0},
    {"a year part without digits", "abcd0401", "20200410", false, true, 0},
    {"a day part with a lone sign", "202004-+", "20200410", false, true, 0},
    {"a month part without digits in the end date", "20200401", "2020xx10", true, false, 0},
};

TEST(CriticalCareDates, ValidityAndDaysBetween) {
    for (const DatePair& pair : kDatePairs) {
        SCOPED_TRACE(pair.name);
        EXPECT_EQ(isValidDate(pair.start), pair.startValid) << pair.start;
        EXPECT_EQ(isValidDate(pair.end), pair.endValid) << pair.end;
        EXPECT_EQ(daysBetween(pair.start, pair.end), pair.days);
    }
}

struct DayDates {
    const char* name;
    std::optional<std::string> date;
    std::optional<std::string> dischargeDate;
    bool result;
    std::vector<ErrorEntry> errors;
};

const std::vector<DayDates> kDayDates = {
    {"two valid dates", "20200401", "20200410", true, {}},
    {"the day absent and the discharge date too short",
     std::nullopt,
     "2020041",
     false,
     {plainError("CCDate", "", IsBlank, EpisodeSection), plainError("DISDATE", "2020041", IsInvalid, EpisodeSection)}},
    {"an empty day", "", "20200410", false, {plainError("CCDate", "", IsBlank, EpisodeSection)}},
    {"an invalid discharge date", "20200401", "20200230", false,
     {plainError("DISDATE", "20200230", IsInvalid, EpisodeSection)}},
    {"both absent",
     std::nullopt,
     std::nullopt,
     false,
     {plainError("CCDate", "", IsBlank, EpisodeSection), plainError("DISDATE", "", IsBlank, EpisodeSection)}},
};

TEST(CriticalCareDates, CheckOfTheDaysDates) {
    for (const DayDates& example : kDayDates) {
        SCOPED_TRACE(example.name);
        Values values;
        if (example.date) values["CCDate"] = *example.date;
        if (example.dischargeDate) values["DISDATE"] = *example.dischargeDate;
        EpisodeRecord day = episodeWith(values);
        EXPECT_EQ(checkDayDates(day), example.result);
        EXPECT_EQ(day.errors, example.errors);
        EXPECT_EQ(day.values, values) << "an absent date is not added";
    }
}

}  // namespace
}  // namespace casemix
