#include "criticalcare/CriticalCareDates.h"

#include "records/Numbers.h"

namespace casemix {
namespace {

constexpr size_t kDateLength = 8;

struct DateParts {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// A part is read the way a C text-to-integer conversion reads it: leading
// white space, one optional sign, then digits up to the first other
// character. A part of at most four characters cannot overflow.
bool readPart(std::string_view part, int32_t& value) {
    const LeadingNumber found = scanLeadingNumber(part);
    value = found.value;
    return found.digits;
}

// The usual date, eight digits, read without the general scan of each part;
// it gives the same parts as the scan.
bool readDigits(std::string_view text, DateParts& parts) {
    int32_t value[kDateLength];
    for (size_t i = 0; i < kDateLength; ++i) {
        value[i] = text[i] - '0';
        if (value[i] < 0 || value[i] > 9) return false;
    }
    parts.year = ((value[0] * 10 + value[1]) * 10 + value[2]) * 10 + value[3];
    parts.month = value[4] * 10 + value[5];
    parts.day = value[6] * 10 + value[7];
    return true;
}

bool readDate(std::string_view text, DateParts& parts) {
    if (text.size() != kDateLength) return false;
    if (readDigits(text, parts)) return true;
    // Every part is read, so a date is unreadable whichever part lacks digits.
    const bool year = readPart(text.substr(0, 4), parts.year);
    const bool month = readPart(text.substr(4, 2), parts.month);
    const bool day = readPart(text.substr(6, 2), parts.day);
    return year && month && day;
}

bool isLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool isCalendarDate(const DateParts& date) {
    if (date.year < 1583 || date.year > 4999) return false;
    if (date.month < 1 || date.month > 12) return false;
    if (date.day < 1 || date.day > 31) return false;
    if (date.day == 31 && (date.month == 2 || date.month == 4 || date.month == 6 || date.month == 9 ||
                           date.month == 11))
        return false;
    if (date.month == 2 && date.day == 30) return false;
    if (date.month == 2 && date.day == 29 && !isLeapYear(date.year)) return false;
    return true;
}

// Julian day number of the proleptic Gregorian calendar; only differences are used.
int64_t dayNumber(const DateParts& date) {
    const int64_t a = (14 - date.month) / 12;
    const int64_t y = date.year + 4800 - a;
    const int64_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool checkDateField(EpisodeRecord& record, const char* field, std::string*& found) {
    const std::string* value = found = record.findValue(field);
    if (value == nullptr || value->empty()) {
        record.addError(plainError(field, std::string(), IsBlank, EpisodeSection));
        return false;
    }
    if (!isValidDate(*value)) {
        record.addError(plainError(field, *value, IsInvalid, EpisodeSection));
        return false;
    }
    return true;
}

}  // namespace

bool isValidDate(std::string_view text) {
    DateParts date;
    return readDate(text, date) && isCalendarDate(date);
}

int32_t daysBetween(std::string_view start, std::string_view end) {
    DateParts first, last;
    const bool firstRead = readDate(start, first);
    const bool lastRead = readDate(end, last);
    if (!firstRead || !lastRead) return 0;
    if (!isCalendarDate(first) || !isCalendarDate(last)) return -1;
    // Valid years keep the difference within about 1.2 million days.
    return static_cast<int32_t>(dayNumber(last) - dayNumber(first));
}

bool checkDayDates(EpisodeRecord& record) {
    DayDates dates;
    return checkDayDates(record, dates);
}

bool checkDayDates(EpisodeRecord& record, DayDates& dates) {
    const bool day = checkDateField(record, "CCDate", dates.day);
    const bool discharge = checkDateField(record, "DISDATE", dates.discharge);
    return day && discharge;
}

}  // namespace casemix
