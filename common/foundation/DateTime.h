// A calendar time stamp to the second, and its text form.
#pragma once

#include <cstdint>
#include <string>

struct DateTime {
    uint16_t year = 0;
    uint16_t month = 1;
    uint16_t day = 1;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;

    // "yyyy-MM-dd hh:mm:ss"; the year is padded with spaces to four places, the other
    // fields with zeros to two.
    static std::wstring format(const DateTime& time);

    bool operator==(const DateTime& other) const {
        return year == other.year && month == other.month && day == other.day &&
               hour == other.hour && minute == other.minute && second == other.second;
    }
    bool operator!=(const DateTime& other) const { return !(*this == other); }
};
