/*
 * Wraps one registry key handle and reads its values and sub-key names through the ANSI registry
 * calls. The constructor leaves either an open handle or null in m_hKey, and the kQueryValue
 * overloads test for null before they touch the registry. The DWORD and string overloads go
 * through readValue, which checks the stored type before it copies data, while the raw overload
 * reads straight into the caller's buffer. Registry functions return their error code instead of
 * setting the thread's last error, so a failing path stores it with SetLastError first and the log
 * lines then read it back.
 */
#include "installer/support/RegOperation.h"

#include <vector>

#include "installer/support/DetailLog.h"

namespace {

// A registry key name has at most 255 characters, so this leaves room for the final NUL.
constexpr DWORD kSubKeyNameLength = 256;

const char* shown(LPCSTR text) {
    return text ? text : "(null)";
}

// Reads the thread's last error itself, so call it straight after SetLastError. For a null handle
// or a wrong type no registry error is stored, and the logged number is whatever an earlier call
// left behind.
void writeQueryFailure(int exitPoint, const char* reason, LPCSTR pszQueryKey) {
    kWriteDetailLog("CRegOperation::kQueryValue() return FALSE (%d) LastError=%u %s\n", exitPoint,
                    GetLastError(), reason);
    kWriteDetailLog("  pszQueryKey=[%s]\n", shown(pszQueryKey));
}

// The value's type and bytes: asks for the size first, then reads that many. Fails with the
// exit point of the step that failed (2: size query, 4: read).
int readValue(HKEY key, LPCSTR name, DWORD& type, std::vector<BYTE>& bytes, DWORD expected,
              int readExit) {
    DWORD size = 0;
    // With a null data pointer the call only reports the type and the size in bytes.
    LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 2;
    }
    if (type != expected)
        return 3;
    bytes.assign(size, 0);
    // If the value grew since the size query, this returns ERROR_MORE_DATA and the read fails;
    // there is no retry.
    rc = RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return readExit;
    }
    // The second call sets size to the bytes really read, which may be fewer than were asked for.
    bytes.resize(size);
    return 0;
}

}  // namespace

CRegOperation::CRegOperation(HKEY hParentKey, LPCSTR pszSubKey, BOOL bCreate, REGSAM samDesired)
    : m_hKey(nullptr) {
    LSTATUS rc;
    if (bCreate) {
        rc = RegCreateKeyExA(hParentKey, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, samDesired,
                             nullptr, &m_hKey, nullptr);
    } else {
        rc = RegOpenKeyExA(hParentKey, pszSubKey, 0, samDesired, &m_hKey);
    }
    if (rc == ERROR_SUCCESS)
        return;
    // The destructor and the queries take null as "not open", so a failed open must leave exactly
    // that.
    m_hKey = nullptr;
    SetLastError(static_cast<DWORD>(rc));
    kWriteDetailLog("CRegOperation::CRegOperation() return (%d) LastError=%u %s\n", bCreate ? 1 : 2,
                    GetLastError(), bCreate ? "RegCreateKeyEx fail." : "RegOpenKeyEx fail.");
    kWriteDetailLog("  hParentKey=[%I64X]\n",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hParentKey)));
    kWriteDetailLog("  pszSubKey=[%s]\n", shown(pszSubKey));
}

CRegOperation::~CRegOperation() {
    if (!m_hKey)
        return;
    // Closing a key does not wait for its data to reach the disk; the flush does, and it needs the
    // handle still open.
    RegFlushKey(m_hKey);
    RegCloseKey(m_hKey);
}

BOOL CRegOperation::kQueryValue(LPCSTR pszQueryKey, DWORD dwSize, DWORD* pdwType, BYTE* pData) {
    if (!m_hKey) {
        writeQueryFailure(1, "m_hKey is NULL.", pszQueryKey);
        return FALSE;
    }
    // The call overwrites this copy with the byte count, which is then dropped. A buffer that is
    // too small fails with ERROR_MORE_DATA.
    DWORD size = dwSize;
    const LSTATUS rc = RegQueryValueExA(m_hKey, pszQueryKey, nullptr, pdwType, pData, &size);
    if (rc == ERROR_SUCCESS)
        return TRUE;
    SetLastError(static_cast<DWORD>(rc));
    writeQueryFailure(2, "RegQueryValueEx fail.", pszQueryKey);
    kWriteDetailLog("  dwSize=[%u]\n", dwSize);
    return FALSE;
}

BOOL CRegOperation::kQueryValue(LPCSTR pszQueryKey, DWORD dwSize, DWORD* pdwType, DWORD* pdwValue) {
    if (pdwValue)
        *pdwValue = 0;
    if (!m_hKey) {
        writeQueryFailure(1, "m_hKey is NULL.", pszQueryKey);
        kWriteDetailLog("  dwSize=[%u]\n", dwSize);
        return FALSE;
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    // A failed read reports 4 here because 3 already means a wrong type.
    const int failed = readValue(m_hKey, pszQueryKey, type, bytes, REG_DWORD, 4);
    if (pdwType)
        *pdwType = type;
    if (failed) {
        writeQueryFailure(failed, failed == 3 ? "not REG_DWORD." : "RegQueryValueEx fail.",
                          pszQueryKey);
        kWriteDetailLog("  dwSize=[%u]\n", dwSize);
        return FALSE;
    }
    // A value stored with fewer than four bytes reads as those bytes, the rest zero.
    DWORD value = 0;
    // Builds the number from the lowest byte up: 34 12 00 00 (hex) gives 0x34 | 0x12 << 8 =
    // 0x1234.
    for (size_t i = 0; i < bytes.size() && i < sizeof value; ++i)
        value |= static_cast<DWORD>(bytes[i]) << (8 * i);
    if (pdwValue)
        *pdwValue = value;
    return TRUE;
}

BOOL CRegOperation::kQueryValue(LPCSTR pszQueryValue, DWORD* pdwValue) {
    DWORD type = REG_NONE;
    return kQueryValue(pszQueryValue, sizeof(DWORD), &type, pdwValue);
}

BOOL CRegOperation::kQueryValue(LPCSTR pszQueryValue, CString& strValue) {
    strValue.Empty();
    if (!m_hKey) {
        writeQueryFailure(1, "m_hKey is NULL.", pszQueryValue);
        return FALSE;
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    // Both a wrong type and a failed read come back as 3 here, so the log text below is chosen by
    // looking at type.
    const int failed = readValue(m_hKey, pszQueryValue, type, bytes, REG_SZ, 3);
    if (failed) {
        writeQueryFailure(failed,
                          failed == 2      ? "RegQueryValueEx fail."
                          : type != REG_SZ ? "not REG_SZ."
                                           : "RegQueryValueEx fail.",
                          pszQueryValue);
        return FALSE;
    }
    // The registry does not guarantee a final NUL in a REG_SZ value, so the scan also stops at the
    // end of the bytes.
    size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0)
        ++length;
    strValue = CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(length));
    return TRUE;
}

BOOL CRegOperation::kRegEnumKey(CStringList& lstKeys) {
    for (DWORD index = 0;; ++index) {
        char name[kSubKeyNameLength] = {};
        // Reset on each pass, because the call replaces it with the length of the name it
        // returned, without the NUL.
        DWORD length = kSubKeyNameLength;
        const LSTATUS rc =
            RegEnumKeyExA(m_hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return TRUE;
        // Names appended before the failure stay in the list.
        if (rc != ERROR_SUCCESS) {
            SetLastError(static_cast<DWORD>(rc));
            kWriteDetailLog(
                "CRegOperation::kRegEnumKey() return FALSE (1) LastError=%u "
                "RegEnumKeyEx fail.\n",
                GetLastError());
            return FALSE;
        }
        lstKeys.AddTail(CString(name, static_cast<int>(length)));
    }
}
