/*
 * Builds the text form of a time stamp in a wide stream.
 */
#include "common/foundation/DateTime.h"

#include <iomanip>
#include <sstream>

std::wstring DateTime::format(const DateTime& time) {
    std::wostringstream out;
    // Width applies to one field but fill persists, so year 987 stays " 987" while later fields
    // get zeros.
    out << std::setw(4) << time.year << L"-" << std::setfill(L'0') << std::setw(2) << time.month
        << L"-" << std::setw(2) << time.day << L" " << std::setw(2) << time.hour << L":"
        << std::setw(2) << time.minute << L":" << std::setw(2) << time.second;
    return out.str();
}
