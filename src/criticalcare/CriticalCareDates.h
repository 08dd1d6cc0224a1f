#pragma once
// Calendar dates of the critical care modes: eight-character texts of the
// form YYYYMMDD, checked and counted without anything that can throw.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/Records.h"

namespace casemix {

// True for an eight-character text whose year (1583 to 4999), month and day
// make a date of the Gregorian calendar.
bool isValidDate(std::string_view text);

// The days from start to end: 0 when either text is not eight characters or
// has a part without digits, -1 when either is no valid date, otherwise the
// difference of the day numbers (negative when end lies before start).
int32_t daysBetween(std::string_view start, std::string_view end);

// A daily record must carry its day and the stay's discharge date: each of
// "CCDate" and "DISDATE" that is absent, empty or no valid date gets an
// error entry. Absent items stay absent. True when both are valid dates.
bool checkDayDates(EpisodeRecord& record);

// The two dates of a day as checkDayDates found them: null for one absent.
struct DayDates {
    std::string* day = nullptr;
    std::string* discharge = nullptr;
};
// The same check, keeping the items it found for the steps that read them next.
bool checkDayDates(EpisodeRecord& record, DayDates& dates);

}  // namespace casemix
