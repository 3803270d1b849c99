/*
 * Reads printer information from the Windows spooler, for one printer through its handle or for
 * the whole list. The spooler returns records whose strings lie in the same buffer, so each method
 * copies what it needs before that buffer goes. getSnmpCommunity and isConnection make their own
 * helper object for each call and turn any failure into a default answer, while enumPrinters
 * reports failure and can throw.
 */
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/WinSpool.h"
#include "driver/ui/mono/ddi/interface/services/XcvPortQuery.h"

WinSpoolWrapper* WinSpoolWrapper::create(PrinterHandle* printerHandle, CriticalSectionLock* lock) {
    WinSpoolWrapper* wrapper = new (std::nothrow) WinSpoolWrapper(printerHandle, lock);
    // Throwing here means the result is never null, which isConnection relies on; the caller owns
    // the object.
    if (!wrapper)
        throw std::runtime_error("Bad Allocation : WinSpoolWrapper.");
    return wrapper;
}

bool WinSpoolWrapper::getPrinter(DWORD level, std::vector<BYTE>& bytes) {
    HANDLE h = printerHandle_ ? printerHandle_->getPrinterHandle() : nullptr;
    if (!h)
        return false;
    // The handle is captured by value and readSized supplies buffer and size, so the same lambda
    // serves the size query and the real call.
    return WinSpool::readSized(bytes, [h, level](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterW(h, level, data, size, needed) == TRUE;
    });
}

bool WinSpoolWrapper::enumPrinters(std::vector<ListedPrinter>& printers) {
    printers.clear();
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    if (EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count))
        return true;  // no printer at all
    // The size query is expected to fail with exactly this error and a byte count. Any other error
    // means the list is unavailable, not empty.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return false;
    std::vector<BYTE> buffer;
    try {
        buffer.assign(needed, 0);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Cannot allocate prn_info.");
    }
    // The list can grow between the two calls; the buffer is then too small and the answer is
    // false with printers left empty.
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count))
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        // Null names become empty strings, because a std::wstring must not be built from a null
        // pointer.
        printers.push_back({info[i].pPrinterName ? info[i].pPrinterName : L"",
                            info[i].pDriverName ? info[i].pDriverName : L"", serverName(info[i])});
    }
    return true;
}

std::wstring WinSpoolWrapper::portName(const PRINTER_INFO_2W& info) {
    return info.pPortName ? std::wstring(info.pPortName) : std::wstring();
}

std::wstring WinSpoolWrapper::serverName(const PRINTER_INFO_2W& info) {
    return info.pServerName ? std::wstring(info.pServerName) : std::wstring();
}

std::wstring WinSpoolWrapper::getSnmpCommunity(PrinterHandle* printerHandle,
                                               CriticalSectionLock* lock) {
    try {
        std::unique_ptr<WinSpool> spool(WinSpool::create(printerHandle, lock));
        if (!spool)
            throw std::runtime_error("Bad Allocation : WinSpoolWrapper.");
        std::vector<BYTE> buffer;
        // The size is tested before the cast, so a short buffer is never read as a full record.
        if (!spool->getPrinterInfo2(buffer) || buffer.size() < sizeof(PRINTER_INFO_2W))
            return kDefaultCommunity;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        const std::wstring port = portName(*info);
        if (port.empty())
            return kDefaultCommunity;
        XcvPortQuery query(port, serverName(*info));
        const std::wstring community = query.getSnmpCommunity();
        // XcvPortQuery reports its errors as an empty string, so a failed query and an unset
        // community both end as the default.
        return community.empty() ? std::wstring(kDefaultCommunity) : community;
    } catch (...) {
        return kDefaultCommunity;
    }
}

bool WinSpoolWrapper::isConnection(PrinterHandle* printerHandle, CriticalSectionLock* lock) {
    try {
        std::unique_ptr<WinSpoolWrapper> spool(create(printerHandle, lock));
        std::vector<BYTE> info;
        if (!spool->getPrinter(2, info) || info.size() < sizeof(PRINTER_INFO_2W))
            return false;
        PRINTER_INFO_2W record;
        // Only the fixed part is copied; the string pointers in record still point into info,
        // which must outlive the serverName call.
        std::memcpy(&record, info.data(), sizeof record);
        return !serverName(record).empty();
    } catch (...) {
        return false;
    }
}
