/*
 * Opens an INF through the Setup API binding and turns its lines into text values. kOpen has to
 * succeed first: it sets m_hInf, which the readers test and the destructor closes. The work is
 * done by kGetLineText, which fetches the whole text of a key, and kReadField, which fetches one
 * field of a found line; both ask for the size and then fill a buffer of that size. The named
 * getters hand fixed section and key names to these readers and log the outcome. The Setup API
 * object is borrowed and must outlive this one.
 */
#include "installer/catalogue/InfFile.h"

#include <cstring>
#include <vector>

#include <wincrt.h>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

constexpr char kSectionVersion[] = "Version";
constexpr char kSectionDrvInst[] = "DrvInst";

// Besides guarding %s in the log, this turns a null file name into an empty path for _splitpath in
// kOpen, which then refuses it as not absolute.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

}  // namespace

CInfFile::CInfFile(CSetupApi* pInfSetupApi)
    : m_pInfSetupApi(pInfSetupApi), m_hInf(INVALID_HANDLE_VALUE) {}

// Closes the INF if one is still open. The Setup API object is not deleted here, because it was
// passed in by the caller.
CInfFile::~CInfFile() {
    if (m_hInf != INVALID_HANDLE_VALUE && m_pInfSetupApi) {
        BOOL closed = FALSE;
        m_pInfSetupApi->kSetupCloseInfFile(m_hInf, &closed);
    }
    m_hInf = INVALID_HANDLE_VALUE;
    m_mapDestinationDirs.RemoveAll();
}

// The previous INF is closed and the handle marked invalid before anything is checked, so a failed
// open leaves the object closed and not on the old INF. m_strFilePath and m_strFileName are set
// only on success, so after a failure they can still name the earlier INF.
BOOL CInfFile::kOpen(LPCSTR pszInfFileName) {
    if (m_hInf != INVALID_HANDLE_VALUE) {
        BOOL closed = FALSE;
        m_pInfSetupApi->kSetupCloseInfFile(m_hInf, &closed);
    }
    m_hInf = INVALID_HANDLE_VALUE;
    // Exits 1 and 4 come from checks made here, not from a failed API call, so the LastError
    // logged for them is left over from something earlier.
    auto failed = [&](int exitPoint, const char* reason) {
        kWriteDetailLog("CInfFile::kOpen() return FALSE (%d) LastError=%u %s\n", exitPoint,
                        GetLastError(), reason);
        kWriteDetailLog("  pszInfFileName=[%s]\n", shown(pszInfFileName));
        return FALSE;
    };
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(shown(pszInfFileName), drive, dir, name, ext);
    // A network path has no drive part: for "\\srv\share\a.inf" drive is empty and dir starts with
    // two backslashes. "C:\drv\a.inf" passes through the drive and dir test, while "a.inf" and
    // "drv\a.inf" are refused.
    const bool network = std::strncmp(dir, "\\\\", 2) == 0;
    if (!((drive[0] && dir[0]) || network))
        return failed(1, "not absolute path.");

    DWORD dwSize = 0;
    // The first call passes no buffer and only obtains the size; the second one below fills a
    // buffer of exactly that size.
    if (!m_pInfSetupApi->kSetupGetInfInformation(pszInfFileName, INFINFO_INF_NAME_IS_ABSOLUTE,
                                                 nullptr, 0, &dwSize) ||
        dwSize < 2)
        return failed(2, "kSetupGetInfInformation return FALSE.");
    std::vector<BYTE> info(dwSize, 0);
    auto* pInfo = reinterpret_cast<PSP_INF_INFORMATION>(info.data());
    if (dwSize < sizeof(SP_INF_INFORMATION) - 1 ||
        !m_pInfSetupApi->kSetupGetInfInformation(pszInfFileName, INFINFO_INF_NAME_IS_ABSOLUTE,
                                                 pInfo, dwSize, nullptr))
        return failed(3, "kSetupGetInfInformation return FALSE.");
    // Only Windows 95 style and later INFs are accepted. The old style is turned away before the
    // open call, which asks for the same style.
    if (pInfo->InfStyle != INF_STYLE_WIN4)
        return failed(4, "INF_STYLE_WIN4");

    HINF hInf = m_pInfSetupApi->kSetupOpenInfFile(pszInfFileName, nullptr, INF_STYLE_WIN4, nullptr);
    if (hInf == INVALID_HANDLE_VALUE)
        return failed(5, "kSetupOpenInfFile return INVALID_HANDLE_VALUE.");
    m_hInf = hInf;
    // With a null file name the Setup API appends the layout file named in [Version]. A failure is
    // only logged, so an INF without such a file still opens. The error is saved first because two
    // log calls come before the one that prints it.
    if (!m_pInfSetupApi->kSetupOpenAppendInfFile(nullptr, m_hInf, nullptr)) {
        const DWORD error = GetLastError();
        kWriteDetailLog("CInfFile::kOpen\n");
        kWriteDetailLog("  m_pInfSetupApi->kSetupOpenAppendInfFile return FALSE.\n");
        kWriteDetailLog("  GetLastError=%u\n", error);
    }
    // The folder keeps its trailing backslash, so path and name can simply be joined:
    // "C:\drv\a.inf" gives "C:\drv\" and "a.inf".
    m_strFilePath = CString(drive) + dir;
    m_strFileName = CString(name) + ext;
    return TRUE;
}

// Gives the whole text of a line, not a single field. An absent key and a key without a value both
// return TRUE with an empty text, so callers must test the text and not only the result. With no
// INF open it returns FALSE and leaves pstrValue as it was.
BOOL CInfFile::kGetLineText(LPCSTR pszSectionName, LPCSTR pszKeyName, CString& pstrValue) {
    if (m_hInf == INVALID_HANDLE_VALUE) {
        kWriteDetailLog(
            "CInfFile::kGetLineText() return FALSE (1) LastError=%u m_hInf is "
            "INVALID_HANDLE_VALUE.\n",
            GetLastError());
        kWriteDetailLog("  pszSectionName=[%s]\n", shown(pszSectionName));
        kWriteDetailLog("  pszKeyName=[%s]\n", shown(pszKeyName));
        return FALSE;
    }
    pstrValue.Empty();
    DWORD dwSize = 0;
    // The size includes the terminating null: "ABC" needs 4 and an empty value 1, so anything
    // below 2 means there is no text to read.
    if (!m_pInfSetupApi->kSetupGetLineText(nullptr, m_hInf, pszSectionName, pszKeyName, nullptr, 0,
                                           &dwSize) ||
        dwSize < 2) {
        kWriteDetailLogDebug(
            "CInfFile::kGetLineText() return TRUE (2) LastError=%u key not exist.\n",
            GetLastError());
        kWriteDetailLogDebug("  pszSectionName=[%s]\n", shown(pszSectionName));
        kWriteDetailLogDebug("  pszKeyName=[%s]\n", shown(pszKeyName));
        return TRUE;
    }
    std::vector<char> buffer(dwSize, '\0');
    DWORD dwRead = 0;
    // The size query has already shown that a value exists, so a failure at this point is a real
    // read error and gives FALSE.
    if (!m_pInfSetupApi->kSetupGetLineText(nullptr, m_hInf, pszSectionName, pszKeyName,
                                           buffer.data(), dwSize, &dwRead) ||
        dwRead < 2) {
        kWriteDetailLog(
            "CInfFile::kGetLineText() return FALSE (3) LastError=%u can not read key.\n",
            GetLastError());
        kWriteDetailLog("  pszSectionName=[%s]\n", shown(pszSectionName));
        kWriteDetailLog("  pszKeyName=[%s]\n", shown(pszKeyName));
        return FALSE;
    }
    // Makes sure the buffer ends in a null before it is assigned as a C string, whatever the API
    // wrote.
    buffer.back() = '\0';
    pstrValue = buffer.data();
    kWriteDetailLogLevel("CInfFile::kGetLineText() return TRUE (4) LastError=%u\n", GetLastError());
    kWriteDetailLogLevel("  pszSectionName=[%s]\n", shown(pszSectionName));
    kWriteDetailLogLevel("  pszKeyName=[%s]\n", shown(pszKeyName));
    kWriteDetailLogLevel("  pstrValue=[%s]\n", pstrValue.GetString());
    return TRUE;
}

// One field of a found line; bMissing tells an absent field (TRUE with an empty value).
BOOL CInfFile::kReadField(PINFCONTEXT pContext, DWORD dwIndex, CString& pstrValue, BOOL& bMissing) {
    bMissing = FALSE;
    pstrValue.Empty();
    DWORD dwSize = 0;
    // A failed size query counts as an absent field and still returns TRUE. Only a failure to
    // fetch a field whose size is known returns FALSE, which is what separates "not there" from
    // "unreadable" for the callers.
    if (!m_pInfSetupApi->kSetupGetStringField(pContext, dwIndex, nullptr, 0, &dwSize) ||
        dwSize < 2) {
        bMissing = TRUE;
        return TRUE;
    }
    std::vector<char> buffer(dwSize, '\0');
    DWORD dwRead = 0;
    if (!m_pInfSetupApi->kSetupGetStringField(pContext, dwIndex, buffer.data(), dwSize, &dwRead) ||
        dwRead < 2)
        return FALSE;
    buffer.back() = '\0';
    pstrValue = buffer.data();
    return TRUE;
}

// Index 0 is the key of the line and 1 its first value. pContext must come from a find call on the
// INF that is still open, since the context refers to that INF.
BOOL CInfFile::kGetLineStringField(PINFCONTEXT pContext, DWORD dwIndex, CString& pstrValue) {
    if (m_hInf == INVALID_HANDLE_VALUE) {
        kWriteDetailLog(
            "CInfFile::kGetLineStringField() return FALSE (1) LastError=%u m_hInf is "
            "INVALID_HANDLE_VALUE.\n",
            GetLastError());
        return FALSE;
    }
    BOOL bMissing = FALSE;
    if (!kReadField(pContext, dwIndex, pstrValue, bMissing)) {
        kWriteDetailLog(
            "CInfFile::kGetLineStringField() return FALSE (3) LastError=%u can not read index.\n",
            GetLastError());
        kWriteDetailLog("  dwIndex=[%d]\n", dwIndex);
        return FALSE;
    }
    if (bMissing) {
        kWriteDetailLogLevel(
            "CInfFile::kGetLineStringField() return TRUE (2) LastError=%u index not exist.\n",
            GetLastError());
        kWriteDetailLogLevel("  dwIndex=[%d]\n", dwIndex);
    }
    return TRUE;
}

// Finds the line by section and key, then hands it to the overload that takes a context. Only the
// first line with that key is looked at.
BOOL CInfFile::kGetLineStringField(LPCSTR pszSection, LPCSTR pszKey, DWORD dwIndex,
                                   CString& pstrValue) {
    auto argumentLines = [&](void (*writer)(const char*, ...)) {
        writer("  pszSection=[%s]\n", shown(pszSection));
        writer("  pszKey=[%s]\n", shown(pszKey));
        writer("  dwIndex=[%d]\n", dwIndex);
    };
    if (m_hInf == INVALID_HANDLE_VALUE) {
        kWriteDetailLog(
            "CInfFile::kGetLineStringField() return FALSE (1) LastError=%u m_hInf is "
            "INVALID_HANDLE_VALUE.\n",
            GetLastError());
        argumentLines(kWriteDetailLog);
        return FALSE;
    }
    pstrValue.Empty();
    INFCONTEXT context{};
    // The reason for a failed search is not examined: a missing section and a missing key both
    // give TRUE with an empty text.
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, pszSection, pszKey, &context)) {
        kWriteDetailLogDebug(
            "CInfFile::kGetLineStringField() return TRUE (2) LastError=%u key not exist.\n",
            GetLastError());
        argumentLines(kWriteDetailLogDebug);
        return TRUE;
    }
    if (!kGetLineStringField(&context, dwIndex, pstrValue)) {
        kWriteDetailLog("CInfFile::kGetLineStringField() return FALSE (3) LastError=%u\n",
                        GetLastError());
        argumentLines(kWriteDetailLog);
        return FALSE;
    }
    return TRUE;
}

BOOL CInfFile::kGetClassName(CString& pstrClassName) {
    // Returns the result of kGetLineText unchanged, so an INF without a Class entry gives TRUE and
    // an empty name. The getters for Signature, Provider and CatalogFile behave the same way.
    const BOOL result = kGetLineText(kSectionVersion, "Class", pstrClassName);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetClassName() return [%d] (1) LastError=%u\n", 0,
                        GetLastError());
        kWriteDetailLog("  pstrClassName=[%s]\n", pstrClassName.GetString());
    }
    return result;
}

// kSetupGetTargetPath compares this text with the Windows 95 signatures to choose the driver
// version. A missing signature arrives there as an empty text and counts as not Windows 95.
BOOL CInfFile::kGetOSKind(CString& pstrOSName) {
    const BOOL result = kGetLineText(kSectionVersion, "Signature", pstrOSName);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetOSKind() return FALSE (1) LastError=%u\n", GetLastError());
        kWriteDetailLog("  pstrOSName=[%s]\n", pstrOSName.GetString());
    }
    return result;
}

BOOL CInfFile::kGetProviderName(CString& pstrProviderName) {
    const BOOL result = kGetLineText(kSectionVersion, "Provider", pstrProviderName);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetProviderName() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pstrProviderName=[%s]\n", pstrProviderName.GetString());
    }
    return result;
}

BOOL CInfFile::kGetCatalogFile(CString& pstrCatalogFile) {
    const BOOL result = kGetLineText(kSectionVersion, "CatalogFile", pstrCatalogFile);
    if (!result) {
        kWriteDetailLog("CInfFile::kGetCatalogFile() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pstrCatalogFile=[%s]\n", pstrCatalogFile.GetString());
    }
    return result;
}

BOOL CInfFile::kGetComment(CString& pstrComment) {
    const BOOL result = kGetLineText(kSectionDrvInst, "Comment", pstrComment);
    kWriteDetailLog("CInfFile::kGetComment() return [%d] (1) LastError=%u\n", result,
                    GetLastError());
    kWriteDetailLog("  pstrComment=[%s]\n", pstrComment.GetString());
    return result;
}

BOOL CInfFile::kGetDriverType(CString& pstrDriverType) {
    const BOOL result = kGetLineText(kSectionDrvInst, "DriverType", pstrDriverType);
    kWriteDetailLogLevel("CInfFile::kGetDriverType() return [%d] (1) LastError=%u\n", result,
                         GetLastError());
    return result;
}

BOOL CInfFile::kGetDrvInstNoCheckFile(CString& pstrNoCheckFiles) {
    const BOOL result = kGetLineText(kSectionDrvInst, "NoCheckFiles", pstrNoCheckFiles);
    kWriteDetailLogLevel("CInfFile::kGetDrvInstNoCheckFile() return [%d] (1) LastError=%u\n",
                         result, GetLastError());
    kWriteDetailLogLevel("  pstrNoCheckFiles=[%s]\n", pstrNoCheckFiles.GetString());
    return result;
}

BOOL CInfFile::kGetDrvInstLanguageMonitor(CString& pstrMonitorName) {
    // Reads the first field only. kGetLineText would return the whole line, including further
    // fields after a comma.
    const BOOL result = kGetLineStringField(kSectionDrvInst, "LanguageMonitor", 1, pstrMonitorName);
    kWriteDetailLogLevel("CInfFile::kGetDrvInstLanguageMonitor() return [%d] (1) LastError=%u\n",
                         result, GetLastError());
    kWriteDetailLogLevel("  pstrMonitorName=[%s]\n", pstrMonitorName.GetString());
    return result;
}

// Fields 1 to 3 of one line go to the three texts in order, and a field the line lacks leaves its
// text empty. The number in the failure log is the number of the field that could not be read.
BOOL CInfFile::kGetIniFileName(CString& pstrField1, CString& pstrField2, CString& pstrField3) {
    CString* fields[] = {&pstrField1, &pstrField2, &pstrField3};
    for (DWORD i = 0; i < 3; ++i) {
        if (!kGetLineStringField(kSectionDrvInst, "IniFileName", i + 1, *fields[i])) {
            kWriteDetailLog("CInfFile::kGetIniFileName() return FALSE (%d) LastError=%u\n",
                            static_cast<int>(i + 1), GetLastError());
            return FALSE;
        }
    }
    return TRUE;
}

// The structure is cleared first, so an INF without a VendorSetup entry returns TRUE with empty
// texts and no language. After a FALSE, fields read before the failing one may already be filled.
BOOL CInfFile::kGetVendorSetup(LPCSTR pszDispLanguage, VendorSetupInfo* pVendorSetup) {
    if (!pVendorSetup)
        return FALSE;
    pVendorSetup->strFirst.Empty();
    pVendorSetup->strSecond.Empty();
    std::memset(pVendorSetup->szLanguage, 0, sizeof pVendorSetup->szLanguage);
    // The third field is not handed to the caller; it only decides whether szLanguage is filled.
    CString strThird;
    CString* fields[] = {&pVendorSetup->strFirst, &pVendorSetup->strSecond, &strThird};
    for (DWORD i = 0; i < 3; ++i) {
        if (!kGetLineStringField(kSectionDrvInst, "VendorSetup", i + 1, *fields[i])) {
            kWriteDetailLog("CInfFile::kGetVendorSetup() return FALSE (%d) LastError=%u\n",
                            static_cast<int>(i + 1), GetLastError());
            return FALSE;
        }
    }
    if (strThird.CompareNoCase("DISPLANG") == 0 && pszDispLanguage) {
        // Four characters: the builder passes the language as four hexadecimal digits.
        std::strncpy(pVendorSetup->szLanguage, pszDispLanguage, 4);
        // szLanguage holds five characters, four digits and this terminator; strncpy adds none
        // when the source has four or more. "0411" is stored as those four digits and a null.
        pVendorSetup->szLanguage[4] = '\0';
    }
    return TRUE;
}

// Reads the fields of the line whose key has the same name as its section. The first empty field
// ends the list, so "A,B,,C" yields A and B. Names are added to what the list already holds, and
// those read before a failure stay in it.
BOOL CInfFile::kGetDrvNamesForDrvInst(CStringList& lstDrvNames) {
    for (DWORD i = 1;; ++i) {
        CString strName;
        if (!kGetLineStringField(kSectionDrvInst, kSectionDrvInst, i, strName)) {
            kWriteDetailLog("CInfFile::kGetDrvNamesForDrvInst() return FALSE (1) LastError=%u\n",
                            GetLastError());
            return FALSE;
        }
        if (strName.IsEmpty())
            return TRUE;
        lstDrvNames.AddTail(strName);
    }
}

// Looks for the key in the install section first and then in the section named by its DataSection
// entry, so a value in the install section wins. TRUE with an empty text means that no value was
// found.
BOOL CInfFile::kGetExtensionName(LPCSTR pszInstallSection, LPCSTR pszExtensionKey,
                                 CString& pstrValue) {
    auto argumentLines = [&](void (*writer)(const char*, ...)) {
        writer("  pszInstallSection=[%s]\n", shown(pszInstallSection));
        writer("  pszExtensionKey=[%s]\n", shown(pszExtensionKey));
    };
    // Tested here because the result of the first lookup is ignored. With no INF open,
    // kGetLineText returns before emptying pstrValue, and a text left by the caller would pass for
    // a found value.
    if (m_hInf == INVALID_HANDLE_VALUE) {
        kWriteDetailLog(
            "CInfFile::kGetExtensionName() return FALSE (1) LastError=%u m_hInf is "
            "INVALID_HANDLE_VALUE.\n",
            GetLastError());
        argumentLines(kWriteDetailLogDebug);
        return FALSE;
    }
    // The text decides, not the result: an absent and an unreadable key both leave it empty, and
    // the search goes on with DataSection.
    kGetLineText(pszInstallSection, pszExtensionKey, pstrValue);
    if (!pstrValue.IsEmpty()) {
        kWriteDetailLogDebug("CInfFile::kGetExtensionName() return TRUE (2) LastError=%u\n",
                             GetLastError());
        argumentLines(kWriteDetailLogDebug);
        kWriteDetailLog("  pstrValue=[%s]\n", pstrValue.GetString());
        return TRUE;
    }
    CString strDataSection;
    // An unreadable DataSection entry is treated like a missing value and gives TRUE with an empty
    // text, unlike an unreadable key in the data section, which gives FALSE.
    if (!kGetLineText(pszInstallSection, "DataSection", strDataSection)) {
        kWriteDetailLogDebug("CInfFile::kGetExtensionName() return TRUE (3) LastError=%u\n",
                             GetLastError());
        kWriteDetailLogDebug("  DataSection\n");
        pstrValue.Empty();
        return TRUE;
    }
    if (!kGetLineText(strDataSection, pszExtensionKey, pstrValue)) {
        kWriteDetailLog("CInfFile::kGetExtensionName() return FALSE (4) LastError=%u\n",
                        GetLastError());
        argumentLines(kWriteDetailLog);
        return FALSE;
    }
    return TRUE;
}
