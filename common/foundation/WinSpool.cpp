/*
 * Wraps the spooler's printer, driver and printer-data calls so that a failing call comes back as
 * false, null or an empty text. Reads of unknown size run through readSized, which may call its
 * lambda twice; the other reads make one call into the caller's memory. Reads take no lock, while
 * every write ends in setPrinterData or setPrinterDataEx, which hold the module lock and call
 * CallMemo::forget before the spooler. The PrinterHandle and the lock are borrowed, so both must
 * outlive the object.
 */
#include "common/foundation/WinSpool.h"

#include <cstring>

#include <memory>

#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/PrinterHandle.h"

namespace {

// Shared by both name lookups. The lock passed on is null, which is enough here because only a
// read follows.
std::wstring printerField(PrinterHandle* printerHandle, bool driver) {
    try {
        std::unique_ptr<WinSpool> spool(WinSpool::create(printerHandle, nullptr));
        if (!spool)
            return std::wstring();
        std::vector<BYTE> buffer;
        if (!spool->getPrinterInfo2(buffer))
            return std::wstring();
        // The record's strings are pointers into buffer, so the field is copied out before buffer
        // is freed.
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        const WCHAR* field = driver ? info->pDriverName : info->pPrinterName;
        return field ? std::wstring(field) : std::wstring();
    } catch (...) {
        return std::wstring();
    }
}

}  // namespace

// The constructor is private, so objects are made here; the caller owns the result and deletes it.
WinSpool* WinSpool::create(PrinterHandle* printerHandle, CriticalSectionLock* lock) {
    try {
        return new WinSpool(printerHandle, lock);
    } catch (...) {
        return nullptr;
    }
}

// Null without a PrinterHandle, a case the other methods refuse before they call this.
HANDLE WinSpool::handle() {
    return printerHandle_ ? printerHandle_->getPrinterHandle() : nullptr;
}

bool WinSpool::getPrinterInfo2(std::vector<BYTE>& buffer) {
    try {
        if (!printerHandle_)
            return false;
        // Fetched once, so both attempts of readSized use the same handle. A 10000-byte record
        // fails the first try with 8192 bytes, sets needed to 10000 and is read by the second.
        HANDLE h = handle();
        return WinSpool::readSized(buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
            return GetPrinterW(h, 2, data, size, needed) != FALSE;
        });
    } catch (...) {
        return false;
    }
}

bool WinSpool::getDriverInfo3(std::vector<BYTE>& buffer) {
    try {
        if (!printerHandle_)
            return false;
        HANDLE h = handle();
        return WinSpool::readSized(buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
            // The null environment stands for the current one; the strings of the level-3 record
            // point into buffer, so they live only as long as it does.
            return GetPrinterDriverW(h, nullptr, 3, data, size, needed) != FALSE;
        });
    } catch (...) {
        return false;
    }
}

// Unlike in readPrinterData, type must not be null. A value that exists but holds no bytes also
// gives false, because readSized refuses a zero length.
bool WinSpool::getPrinterData(const std::wstring& valueName, DWORD* type,
                              std::vector<BYTE>& buffer) {
    try {
        if (!printerHandle_ || !type)
            return false;
        HANDLE h = handle();
        return WinSpool::readSized(buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
            return GetPrinterDataW(h, const_cast<LPWSTR>(valueName.c_str()), type, data, size,
                                   needed) == ERROR_SUCCESS;
        });
    } catch (...) {
        return false;
    }
}

// Takes the key by name, where the plain form reads the printer's PrinterDriverData key.
bool WinSpool::getPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD* type, std::vector<BYTE>& buffer) {
    try {
        if (!printerHandle_ || !type)
            return false;
        HANDLE h = handle();
        return WinSpool::readSized(buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
            return GetPrinterDataExW(h, keyPath.c_str(), valueName.c_str(), type, data, size,
                                     needed) == ERROR_SUCCESS;
        });
    } catch (...) {
        return false;
    }
}

// Makes one attempt only: a 10-byte value read into 4 bytes gives false with needed set to 10, so
// false with a larger needed means a retry can succeed.
bool WinSpool::readPrinterData(const std::wstring& valueName, DWORD* type, BYTE* data, DWORD size,
                               DWORD* needed) {
    try {
        if (!printerHandle_ || !needed)
            return false;
        return GetPrinterDataW(handle(), const_cast<LPWSTR>(valueName.c_str()), type, data, size,
                               needed) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

bool WinSpool::readPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName,
                                 DWORD* type, BYTE* data, DWORD size, DWORD* needed) {
    try {
        if (!printerHandle_ || !needed)
            return false;
        return GetPrinterDataExW(handle(), keyPath.c_str(), valueName.c_str(), type, data, size,
                                 needed) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

// A value longer than four bytes fails and leaves its size in needed. The registry type is not
// compared with REG_DWORD; type, when given, reports it.
bool WinSpool::getPrinterDataDword(const std::wstring& valueName, DWORD* type, DWORD* out,
                                   DWORD* needed) {
    try {
        if (!printerHandle_ || !out || !needed)
            return false;
        return GetPrinterDataW(handle(), const_cast<LPWSTR>(valueName.c_str()), type,
                               reinterpret_cast<LPBYTE>(out), sizeof(DWORD),
                               needed) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

bool WinSpool::getPrinterDataExDword(const std::wstring& keyPath, const std::wstring& valueName,
                                     DWORD* type, DWORD* out, DWORD* needed) {
    try {
        if (!printerHandle_ || !out || !needed)
            return false;
        return GetPrinterDataExW(handle(), keyPath.c_str(), valueName.c_str(), type,
                                 reinterpret_cast<LPBYTE>(out), sizeof(DWORD),
                                 needed) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

bool WinSpool::setPrinterDataDword(const std::wstring& valueName, const DWORD* data) {
    if (!data)
        return false;
    // The bytes keep the machine's order, so 1 is stored as 01 00 00 00. The lock is left to
    // setPrinterData.
    BYTE bytes[sizeof(DWORD)];
    std::memcpy(bytes, data, sizeof bytes);
    return setPrinterData(valueName, REG_DWORD, bytes, sizeof bytes);
}

bool WinSpool::setPrinterDataExDword(const std::wstring& keyPath, const std::wstring& valueName,
                                     const DWORD* data) {
    if (!data)
        return false;
    BYTE bytes[sizeof(DWORD)];
    std::memcpy(bytes, data, sizeof bytes);
    return setPrinterDataEx(keyPath, valueName, REG_DWORD, bytes, sizeof bytes);
}

bool WinSpool::setPrinterData(const std::wstring& valueName, DWORD type, const BYTE* data,
                              DWORD size) {
    if (!data || !printerHandle_)
        return false;
    // Declared outside the try block, so the lock is held until the spooler call has returned or
    // thrown.
    CriticalSectionLock::Scope scope(lock_);
    CallMemo::forget();
    try {
        return SetPrinterDataW(handle(), const_cast<LPWSTR>(valueName.c_str()), type,
                               const_cast<LPBYTE>(data), size) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

bool WinSpool::setPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD type, const BYTE* data, DWORD size) {
    if (!data || !printerHandle_)
        return false;
    CriticalSectionLock::Scope scope(lock_);
    // Called before the write and whatever its outcome, as in setPrinterData.
    CallMemo::forget();
    try {
        return SetPrinterDataExW(handle(), keyPath.c_str(), valueName.c_str(), type,
                                 const_cast<LPBYTE>(data), size) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

// Each call does its own level-2 read, so asking for both names reads the record twice.
std::wstring WinSpool::printerNameOf(PrinterHandle* printerHandle) {
    return printerField(printerHandle, false);
}

std::wstring WinSpool::driverNameOf(PrinterHandle* printerHandle) {
    return printerField(printerHandle, true);
}
