/*
 * Finds the program's folder and wraps the Windows calls for INI files and short paths, whose
 * results may not fit the buffer offered. The INI readers retry with a larger buffer until the
 * result fits, while the path methods use a fixed MAX_PATH buffer and treat a longer result as a
 * failure. The module path and prefix go into the shared data, where other components read them.
 */
#include "installer/support/RscCommonInfo.h"

#include <vector>

#include <wincrt.h>

namespace {

constexpr DWORD kValueStep = 16;
constexpr DWORD kSectionStep = 4096;

}  // namespace

void CRscCommonInfo::kGetModulePath() {
    char fileName[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, fileName, sizeof fileName);
    // On truncation the call returns the full buffer size, so that length counts as a failure just
    // as 0 does.
    if (length == 0 || length >= sizeof fileName) {
        kWriteLog("CRscCommonInfo::kGetModulePath() return FALSE (1) LastError=%u\n",
                  GetLastError());
        m_pCommonData->strModulePath.Empty();
        return;
    }
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    _splitpath_s(fileName, drive, sizeof drive, dir, sizeof dir, nullptr, 0, nullptr, 0);
    // Only drive and folder are kept: C:\Setup\app.exe gives "C:" + "\Setup\".
    m_pCommonData->strModulePath = CString(drive) + dir;
}

void CRscCommonInfo::kSetIRCFilePrefix(LPCSTR pszPrefix) {
    m_pCommonData->strIRCFilePrefix = pszPrefix;
}

BOOL CRscCommonInfo::kGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection, LPCSTR pszKey,
                                        CString& strValue, int* pnKeyExist) {
    *pnKeyExist = 1;
    int exitPoint = 0;
    for (DWORD size = kValueStep;; size += kValueStep) {
        std::vector<char> buffer(size, '\0');
        // The default text tells an absent key from a present but empty one. Even the first buffer
        // of 16 holds it whole.
        const DWORD count = GetPrivateProfileStringA(pszSection, pszKey, "NOKEY", buffer.data(),
                                                     size, pszIniFileName);
        const CString value(buffer.data());
        // An empty value leaves strValue untouched and *pnKeyExist at 1; an absent key empties
        // strValue and sets 0.
        if (value.IsEmpty()) {
            exitPoint = 1;
            break;
        }
        if (value.CompareNoCase("NOKEY") == 0) {
            strValue.Empty();
            *pnKeyExist = 0;
            exitPoint = 2;
            break;
        }
        // A cut value returns size - 1, so a count close to the size means another try. With 16
        // bytes, 13 characters pass (15 < 16), but 14 go round again with 32.
        if (count + 2 < size) {
            strValue = value;
            return TRUE;
        }
    }
    kWriteLog("CRscCommonInfo::kGetPrivateProfile() return FALSE (%d) LastError=%u\n", exitPoint,
              GetLastError());
    kWriteLog("  pszIniFileName=%s\n", pszIniFileName ? pszIniFileName : "(null)");
    kWriteLog("  pszSection=%s\n", pszSection ? pszSection : "(null)");
    kWriteLog("  pszKey=%s\n", pszKey ? pszKey : "(null)");
    return FALSE;
}

void CRscCommonInfo::kGetSectionName(LPCSTR pszIniFileName, CStringList& lstSection) {
    std::vector<char> buffer;
    DWORD count = 0;
    for (DWORD size = kSectionStep;; size += kSectionStep) {
        buffer.assign(size, '\0');
        kWriteLogLevel("CRscCommonInfo::kGetSectionName pBuffer %08x\n",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer.data())));
        count = GetPrivateProfileSectionNamesA(buffer.data(), size, pszIniFileName);
        kWriteLogLevel("CRscCommonInfo::kGetSectionName pBuffer %08x\n",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer.data())));
        // A return of size - 2 marks a cut list, for example 4094 with the first buffer.
        if (count != size - 2)
            break;
    }
    CString name;
    // Each name ends in its own NUL and count leaves out the extra one closing the list, so "A",
    // NUL, "B", NUL gives two names.
    for (DWORD i = 0; i < count; ++i) {
        if (buffer[i] == '\0') {
            lstSection.AddTail(name);
            name.Empty();
        } else {
            name += buffer[i];
        }
    }
}

BOOL CRscCommonInfo::kGetShortPathName(const CString& strLongPath, CString& strShortPath) {
    strShortPath.Empty();
    if (strLongPath.GetLength() >= MAX_PATH) {
        CString argument, detail;
        argument.Format("Argument error.\nFunction=%s, code=%d",
                        "CRscCommonInfo::kGetShortPathName", 1);
        detail.Format("\tThe length of the long path name is bigger than MAX_PATH\x81\x40Path=%s",
                      strLongPath.GetString());
        kWriteLog("%s\n%s\n", argument.GetString(), detail.GetString());
        return FALSE;
    }
    char buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(strLongPath, buffer, sizeof buffer);
    // Zero means failure, and a value of the buffer size or more means the short path did not fit.
    if (length > 0 && length < sizeof buffer) {
        strShortPath = buffer;
        return TRUE;
    }
    // Saved at once, because the logging and formatting below may change the last error.
    const DWORD error = GetLastError();
    // A missing file counts as success with the long path returned. CRscFile relies on this to go
    // on when Resource.ini or the default folder is absent.
    if (length == 0 && error == ERROR_FILE_NOT_FOUND) {
        kWriteLog("CRscCommonInfo::kGetShortPathName File not found %s\n", strLongPath.GetString());
        strShortPath = strLongPath;
        return TRUE;
    }
    m_pCommonData->setErrorMessage(kFormatErrorMessage(
        "Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s", "GetShortPathName",
        static_cast<int>(error), "CRscCommonInfo::kGetShortPathName"));
    kWriteLog("CRscCommonInfo::kGetShortPathName() return FALSE (1) LastError=%u\n", error);
    kWriteLog("  pszFileName=%s\n", strLongPath.GetString());
    return FALSE;
}
