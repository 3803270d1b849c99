/*
 * Reads two folder settings from Resource.ini, turns them into full paths and loads the agreement
 * text from one of them. kResourceAnalysis must run before the decide methods, which rewrite the
 * shared strings in place. kGetLicenseFile comes later, since it builds its file name from the
 * language record and its path from the decided agreement folder. Failures met here leave a
 * readable text in the shared error message.
 */
#include "installer/support/RscFile.h"

#include <wincrt.h>

#include "installer/support/RscCommonInfo.h"

namespace {

constexpr char kResourceIni[] = "Resource.ini";
constexpr char kResourceSection[] = "Resource";
constexpr char kDefaultFolder[] = "DrvInst";

// Adds a backslash only where one is lacking; an empty folder becomes a single backslash.
CString withBackslash(const CString& folder) {
    return !folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\' ? folder : folder + "\\";
}

}  // namespace

BOOL CRscFile::kResourceAnalysis() {
    if (!kGetParamResourcePath()) {
        kWriteLog("CRscFile::kResourceAnalysis() return FALSE (1) LastError=%u\n", GetLastError());
        return FALSE;
    }
    if (!kGetParamLicensePath()) {
        kWriteLog("CRscFile::kResourceAnalysis() return FALSE (2) LastError=%u\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

BOOL CRscFile::kGetParamResourcePath() {
    return kGetParam("ResourcePath", m_pCommonData->strResourcePath);
}

BOOL CRscFile::kGetParamLicensePath() {
    return kGetParam("LicensePath", m_pCommonData->strLicensePath);
}

BOOL CRscFile::kResourcePathDecide() {
    return kCheckResourcePath();
}

BOOL CRscFile::kLicensePathDecide() {
    return kCheckLicensePath();
}

BOOL CRscFile::kCheckResourcePath() {
    // Both folders share the same default, so with neither key set they end up at the same place.
    return kCheckFilePath(m_pCommonData->strResourcePath, kDefaultFolder);
}

BOOL CRscFile::kCheckLicensePath() {
    return kCheckFilePath(m_pCommonData->strLicensePath, kDefaultFolder);
}

BOOL CRscFile::kGetParam(LPCSTR pszKey, CString& strValue) {
    const CString iniPath = withBackslash(m_pCommonData->strModulePath) + kResourceIni;
    CString shortPath;
    // A missing Resource.ini does not stop here: the long path comes back, the key then reads as
    // absent, and the method ends with an empty value and TRUE.
    if (!m_pCommonData->pRscCommonInfo->kGetShortPathName(iniPath, shortPath)) {
        kWriteLog("CRscFile::kGetParam GetShortPathName Error \n");
        return FALSE;
    }
    CString value;
    int keyExists = 0;
    if (m_pCommonData->pRscCommonInfo->kGetPrivateProfile(shortPath, kResourceSection, pszKey,
                                                          value, &keyExists)) {
        strValue = value;
        return TRUE;
    }
    // The key is there but has no value, which is an error, unlike an absent key.
    if (keyExists) {
        m_pCommonData->setErrorMessage(
            kFormatErrorMessage("Error of the key access.\nFile=%s, Section=%s, Key=%s, Code=%d",
                                iniPath.GetString(), kResourceSection, pszKey, 1));
        kWriteLog("CRscFile::kGetParam() return FALSE (1) LastError=%u\n", GetLastError());
        return FALSE;
    }
    // Empty is the signal on which kCheckFilePath picks the default folder.
    strValue.Empty();
    return TRUE;
}

BOOL CRscFile::kCheckFilePath(CString& strFilePath, LPCSTR pszDefaultFolder) {
    // A configured folder is only made absolute; whether it exists is not tested.
    if (!strFilePath.IsEmpty()) {
        strFilePath = kMakeFullPath(strFilePath);
        return TRUE;
    }
    const CString candidate = kMakeFullPath(pszDefaultFolder);
    CString shortPath;
    // An absent default folder usually passes this call, because file-not-found counts as success
    // there. The search below decides whether it exists.
    if (!m_pCommonData->pRscCommonInfo->kGetShortPathName(candidate, shortPath)) {
        kWriteLog("CRscFile::kCheckFilePath GetShortPathName Error \n");
        return FALSE;
    }
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(candidate, &data);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        strFilePath = candidate;
        return TRUE;
    }
    // Taken before the formatting and logging, which may replace it.
    const DWORD error = GetLastError();
    CString information;
    information.Format(" File[%s]\n %s\n", candidate.GetString(), "CRscFile::kCheckFilePath");
    m_pCommonData->setErrorMessage(
        kFormatErrorMessage("Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s",
                            "FindFirstFile", static_cast<int>(error), information.GetString()));
    // Falling back to the program's folder still returns TRUE, although the error message set
    // above remains in the shared data.
    strFilePath = kMakeFullPath(m_pCommonData->strModulePath);
    return TRUE;
}

CString CRscFile::kMakeFullPath(const CString& strPath) {
    // A path that is not relative is returned as it stands, without normalising.
    if (!PathIsRelativeA(strPath))
        return strPath;
    const CString joined = withBackslash(m_pCommonData->strModulePath) + strPath;
    char full[MAX_PATH] = {};
    const CString result = _fullpath(full, joined, sizeof full) ? CString(full) : CString();
    kWriteLogLevel("CRscFile::kMakeFullPath() return [%s]\n", result.GetString());
    return result;
}

CString CRscFile::kGetLicenseFileName(LPCSTR pszPrefix) {
    CString name;
    // A null or empty prefix becomes "DI_", so strOmittedName "XX" gives "DI_XX.txt". The name
    // follows the language stored at the time of the call.
    name.Format("%s%s%s", pszPrefix && *pszPrefix ? pszPrefix : "DI_",
                m_pCommonData->LangInfo.strOmittedName.GetString(), ".txt");
    return name;
}

CString CRscFile::licenseFilePath(const CString& strFileName) const {
    // The folder may already end in a backslash, as after the fallback to the program's folder;
    // Windows accepts the doubled separator.
    return m_pCommonData->strLicensePath + "\\" + strFileName;
}

// Tests by searching for the name, without opening the file, and records the Windows error when
// nothing is found.
BOOL CRscFile::kCheckExistFile(const CString& strFileName) {
    const CString path = licenseFilePath(strFileName);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return TRUE;
    }
    const DWORD error = GetLastError();
    CString information;
    information.Format(" File[%s]\n %s\n", path.GetString(), "CRscFile::kCheckExistFile");
    m_pCommonData->setErrorMessage(
        kFormatErrorMessage("Windows API error.\nAPI=%s, LastCode=%d\nInfomation=%s",
                            "FindFirstFile", static_cast<int>(error), information.GetString()));
    kWriteLog("CRscFile::kCheckExistFile() return FALSE (1) LastError=%u\n", error);
    return FALSE;
}

BOOL CRscFile::kGetFile(CString& strText, const CString& strFileName) {
    const CString path = licenseFilePath(strFileName);
    CStdioFile file;
    if (!file.Open(path, CStdioFile::modeRead | CStdioFile::typeText)) {
        kWriteLog("CRscFile::kGetFile() return FALSE (1) LastError=%u\n", GetLastError());
        m_pCommonData->setErrorMessage(
            kFormatErrorMessage("Error of the file access.\nFile=%s, Access:%s, LastCode=%d",
                                path.GetString(), "Open", 0));
        return FALSE;
    }
    // Lines are gathered in a local string, so strText stays unchanged if a read fails halfway.
    CString text, line;
    try {
        // ReadString drops the line end, so each line gets CR LF again, the last one included:
        // "a", line feed, "b" becomes "a\r\nb\r\n".
        while (file.ReadString(line))
            text += line + "\r\n";
    } catch (const CFileException&) {
        kWriteLog("CRscFile::kGetFile() return FALSE (2) LastError=%u\n", GetLastError());
        m_pCommonData->setErrorMessage(
            kFormatErrorMessage("Error of the file access.\nFile=%s, Access:%s, LastCode=%d",
                                path.GetString(), "ReadString", 0));
        return FALSE;
    }
    file.Close();
    strText = text;
    return TRUE;
}

int CRscFile::kGetLicenseFile(CString& strText, LPCSTR pszPrefix) {
    const CString name = kGetLicenseFileName(pszPrefix);
    // Checked separately so that the caller can tell a missing agreement (1) from one that exists
    // but cannot be read (99).
    if (!kCheckExistFile(name)) {
        kWriteLog("CRscFile::kGetLicenseFile() return [%d] DEF_GETFILE_FILE_NOT_FOUND\n",
                  DEF_GETFILE_FILE_NOT_FOUND);
        return DEF_GETFILE_FILE_NOT_FOUND;
    }
    if (!kGetFile(strText, name)) {
        kWriteLog("CRscFile::kGetLicenseFile() return [%d] DEF_GETFILE_FAILED\n",
                  DEF_GETFILE_FAILED);
        return DEF_GETFILE_FAILED;
    }
    return DEF_GETFILE_SUCCESS;
}
