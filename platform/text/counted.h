// The buffer rule of the text calls (code pages, locale values): a size of 0 asks for the
// count; a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER and gets nothing; otherwise
// the units are copied and counted. Internal to the text service.
#pragma once

#include <climits>
#include <cstring>

#include <windows.h>

namespace platform {

template <typename Char>
INT copyCounted(const Char* units, size_t count, Char* buffer, INT size) {
    if (count > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const INT needed = static_cast<INT>(count);
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, units, count * sizeof(Char));
    return needed;
}

}  // namespace platform
