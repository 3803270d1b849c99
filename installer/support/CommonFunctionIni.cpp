// INI values of the installer. A value read with the default "NOKEY" counts as absent; a
// missing section, key or file reads as an empty value.
#include <vector>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

constexpr DWORD kValueStep = 128;
constexpr DWORD kKeyListStep = 16;
// Serves as default value and as marker. Its address is compared as well as its text, so callers
// have to pass this very array.
constexpr char kNoKey[] = "NOKEY";

const char* shown(LPCSTR text) {
    return text ? text : "(null)";
}

void writeKeyLines(LPCSTR pszSection, LPCSTR pszKey) {
    kWriteDetailLogLevel("  pszSection=[%s]\n", shown(pszSection));
    kWriteDetailLogLevel("  pszKey=[%s]\n", shown(pszKey));
}

// kNoKey can come back only when kNoKey was the default; with any other default a missing key
// gives that default's text.
enum class ReadResult { kValue, kEmpty, kNoKey };

// Reads with growing buffers until the value fits; the empty test (and, with the default
// "NOKEY", the absent test) come first.
ReadResult readValue(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR defaultValue, CString& value) {
    // A cut-off value is reported as size - 1 characters, and a cut-off list as size - 2.
    // Accepting only counts below size - 2 covers both, at the cost of an extra pass now and then:
    // in 128 bytes a value of 125 characters is accepted, while one of 126 is read again with 256.
    for (DWORD size = kValueStep;; size += kValueStep) {
        std::vector<char> buffer(size, '\0');
        const DWORD count =
            GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, file);
        value = buffer.data();
        if (value.IsEmpty())
            return ReadResult::kEmpty;
        // The first half compares pointers, to see whether the caller asked for the absent test at
        // all. The second ignores case, so a key whose stored value is "nokey" also counts as
        // absent.
        if (defaultValue == kNoKey && value.CompareNoCase(kNoKey) == 0)
            return ReadResult::kNoKey;
        if (count + 2 < size)
            return ReadResult::kValue;
    }
}

}  // namespace

BOOL CCommonFunction::kStdAfxGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection,
                                               LPCSTR pszKey, CString& pstrString) {
    pstrString.Empty();
    // With an empty default a missing key and a blank one look alike; the overload with pbKeyExist
    // tells them apart.
    if (readValue(pszIniFileName, pszSection, pszKey, "", pstrString) == ReadResult::kValue)
        return TRUE;
    pstrString.Empty();
    kWriteDetailLogLevel(
        "CCommonFunction::kStdAfxGetPrivateProfile() return FALSE (1) LastError=%u pstrString is "
        "empty.\n",
        GetLastError());
    writeKeyLines(pszSection, pszKey);
    return FALSE;
}

BOOL CCommonFunction::kStdAfxGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection,
                                               LPCSTR pszKey, CString& pstrString,
                                               BOOL* pbKeyExist) {
    pstrString.Empty();
    if (pbKeyExist)
        *pbKeyExist = TRUE;
    // Both a blank and a missing key return FALSE. Only the missing one clears the flag, which was
    // set to TRUE beforehand; a blank key leaves it set.
    switch (readValue(pszIniFileName, pszSection, pszKey, kNoKey, pstrString)) {
        case ReadResult::kValue:
            return TRUE;
        case ReadResult::kEmpty:
            kWriteDetailLogLevel(
                "CCommonFunction::kStdAfxGetPrivateProfile() return FALSE (1) LastError=%u "
                "pstrString is empty.\n",
                GetLastError());
            break;
        case ReadResult::kNoKey:
            // Keeps the marker text from reaching the caller as if it were a value.
            pstrString.Empty();
            if (pbKeyExist)
                *pbKeyExist = FALSE;
            kWriteDetailLogLevel(
                "CCommonFunction::kStdAfxGetPrivateProfile() return FALSE (2) LastError=%u "
                "pstrString is NOKEY.\n",
                GetLastError());
            break;
    }
    writeKeyLines(pszSection, pszKey);
    return FALSE;
}

BOOL CCommonFunction::kStdAfxGetPrivateProfileInt(LPCSTR pszIniFileName, LPCSTR pszSection,
                                                  LPCSTR pszKey, int nDefault, UINT* pUint) {
    // A missing key or file gives nDefault, and the result is TRUE either way, so the caller
    // cannot tell a stored number from the default.
    const UINT value = GetPrivateProfileIntA(pszSection, pszKey, nDefault, pszIniFileName);
    if (pUint)
        *pUint = value;
    kWriteDetailLog("CCommonFunction::kStdAfxGetPrivateProfileInt() return TRUE (1) LastError=%u\n",
                    GetLastError());
    kWriteDetailLog("  pszSection=[%s]\n", shown(pszSection));
    kWriteDetailLog("  pszKey=[%s]\n", shown(pszKey));
    kWriteDetailLog("  pUint=[%d]\n", static_cast<int>(value));
    return TRUE;
}

BOOL CCommonFunction::kStdAfxEnumPrivateProfileKeys(LPCSTR pszIniFileName, LPCSTR pszSection,
                                                    CStringList& lstKeys) {
    // A null section makes the call below list the section names of the file instead of the keys
    // of one section, so an empty argument selects that mode.
    const LPCSTR section = pszSection && *pszSection ? pszSection : nullptr;
    std::vector<char> buffer;
    DWORD count = 0;
    for (DWORD size = kKeyListStep;; size += kKeyListStep) {
        buffer.assign(size, '\0');
        // A null key asks for all names, each ended by a null and the list by one more. A list
        // that does not fit comes back as size - 2, 14 for the first 16 bytes, which the test
        // below turns into another pass.
        count = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, pszIniFileName);
        // No names at all: the caller's list is left as it was.
        if (buffer[0] == '\0') {
            kWriteDetailLog(
                "CCommonFunction::kStdAfxEnumPrivateProfileKeys() return FALSE (1) LastError=%u\n",
                GetLastError());
            kWriteDetailLog("  pszIniFileName=[%s]\n", shown(pszIniFileName));
            kWriteDetailLog("  pszSection=[%s]\n", shown(pszSection));
            return FALSE;
        }
        if (count + 2 < size)
            break;
    }
    // Steps over each name and its null. For "A" and "BC" the position goes 0, 2, 5, where the
    // list ends. Names are appended, so earlier entries of the caller's list stay.
    for (size_t at = 0; at < count && buffer[at] != '\0';) {
        const CString name(&buffer[at]);
        lstKeys.AddTail(name);
        at += static_cast<size_t>(name.GetLength()) + 1;
    }
    return TRUE;
}
