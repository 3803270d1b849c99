/*
 * Reads printer and driver records through one helper that tries a fixed-size buffer first and
 * repeats the call only when the record is larger.
 */
#include "platform/spooler/PrinterRecords.h"

namespace platform::spooler {

namespace {

// A level-2 record with a driver's DEVMODE and its names fits.
constexpr DWORD kFirstTry = 8192;

template <typename Get>
std::vector<BYTE> readRecord(Get get) {
    std::vector<BYTE> buffer(kFirstTry);
    DWORD needed = 0;
    if (get(buffer.data(), kFirstTry, &needed))
        return buffer;
    // Only a genuine shortage of space earns a second read; other failures give an empty vector
    // and keep the last error.
    if (needed <= kFirstTry || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    buffer.assign(needed, 0);
    if (!get(buffer.data(), needed, &needed))
        return {};
    // The vector's size is the buffer's, not the record's.
    return buffer;
}

}  // namespace

std::vector<BYTE> printerLevel2(HANDLE printer) {
    return readRecord([printer](BYTE* info, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, 2, info, size, needed);
    });
}

std::vector<BYTE> driverLevel2(HANDLE printer) {
    return readRecord([printer](BYTE* info, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, 2, info, size, needed);
    });
}

}  // namespace platform::spooler
