// Destination folders and copy lists of an INF: [DestinationDirs] resolved through the Setup
// API or, for the printer folders it does not know, by the installer itself; the files of an
// install section's CopyFiles entries with their destination entries.
#include <string>
#include <vector>

#include <icm.h>

#include "installer/catalogue/InfFile.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

constexpr char kSectionDestinationDirs[] = "DestinationDirs";
constexpr char kKeyDefaultDestDir[] = "DefaultDestDir";

const char* shown(LPCSTR text) {
    return text ? text : "";
}

void writeSystemDirectoryFailure(const char* method) {
    kWriteDetailLog("CInfFile::%s\n", method);
    kWriteDetailLog("  CCommonFunction::kStdAfxGetSystemDirectory return FALSE.\n");
}

// A name from an INF stays inside the folder its directory id names: no folder parts, no
// "..", no drive.
bool staysInFolder(const CString& strName) {
    // "a.dll" passes; "sub\a.dll", "C:a.dll" and ".." do not. Refusing the colon stops drive
    // letters and also stream names such as "a.dll:x".
    return strName.FindOneOf("\\/:") < 0 && strName != ".." && strName != ".";
}

// The subfolder of a DestinationDirs value ("dirid,subfolder") stays below the id's folder.
bool subfolderStaysInside(const CString& strValue) {
    // Without a comma there is only a directory id and so no subfolder to check.
    const int comma = strValue.Find(',');
    if (comma < 0)
        return true;
    CString strId = strValue.Left(comma);
    strId.TrimLeft();
    strId.TrimRight();
    // With the id -1 the text after the comma is a complete path, so there is no folder it could
    // stay below.
    if (strId == "-1")
        return false;
    CString strSub = strValue.Mid(comma + 1);
    strSub.TrimLeft();
    // A colon would bring in a drive, and a leading slash or backslash would start again from a
    // root. The left trim above matters: without it a space before the backslash would get past
    // this test.
    if (strSub.FindOneOf(":") >= 0 ||
        (!strSub.IsEmpty() && (strSub[0] == '\\' || strSub[0] == '/')))
        return false;
    CString strParts = strSub;
    strParts.Replace("/", "\\");
    // The added backslashes make every part stand between two of them, so one search finds ".." at
    // the start, in the middle or at the end. "..\x" becomes "\..\x\" and is refused, while "a..b"
    // becomes "\a..b\" and passes.
    strParts = "\\" + strParts + "\\";
    return strParts.Find("\\..\\") < 0;
}

}  // namespace

// Asks the Setup API for the folder first and falls back to kSetupGetTargetPath for what it cannot
// resolve. The result is in upper case and normally has no trailing backslash. TRUE with an empty
// text means the INF could be read but no folder is known, so callers must test the text as well.
BOOL CInfFile::kGetTargetDir(LPCSTR pszSectionName, CString& pstrTargetDir) {
    auto exitLine = [&](const char* result, int exitPoint, const char* reason) {
        kWriteDetailLog("CInfFile::kGetTargetDir() return %s (%d) LastError=%u %s\n", result,
                        exitPoint, GetLastError(), reason);
        kWriteDetailLog("  pszSectionName=[%s]\n", shown(pszSectionName));
    };
    if (m_hInf == INVALID_HANDLE_VALUE) {
        exitLine("FALSE", 1, "m_hInf is INVALID_HANDLE_VALUE.");
        return FALSE;
    }
    pstrTargetDir.Empty();
    char buffer[MAX_PATH] = {};
    DWORD dwSize = 0;
    const BOOL found = m_pInfSetupApi->kSetupGetTargetPath(m_hInf, nullptr, pszSectionName, buffer,
                                                           MAX_PATH, &dwSize);
    buffer[MAX_PATH - 1] = '\0';
    pstrTargetDir = buffer;
    // Find is case-sensitive, so the path is put in upper case before the search for "UNKNOWN".
    pstrTargetDir.MakeUpper();
    // The API can report success and still give no usable folder. An empty path, whose size is at
    // most 1 with the terminator, and a path containing "UNKNOWN" are therefore handled like a
    // failure.
    if (!found || dwSize <= 1 || pstrTargetDir.Find("UNKNOWN") >= 0) {
        pstrTargetDir.Empty();
        if (!kSetupGetTargetPath(pstrTargetDir, pszSectionName)) {
            exitLine("FALSE", 2, "kSetupGetTargetPath returned FALSE.");
            return FALSE;
        }
        // This happens, for example, with the colour folder on NT 4.0, where
        // kSetupGetColorDirectry succeeds without giving a path.
        if (pstrTargetDir.IsEmpty()) {
            exitLine("TRUE", 3, "pstrTargetDir is empty.");
            return TRUE;
        }
    }
    // Repeated because a path from the fallback has not been put in upper case yet.
    pstrTargetDir.MakeUpper();
    if (pstrTargetDir.Find("UNKNOWN") >= 0) {
        pstrTargetDir.Empty();
        exitLine("TRUE", 4, "pstrTargetDir is UNKNOWN.");
        return TRUE;
    }
    // Removes one trailing backslash so that a file name can be joined with its own: "C:\DRV\"
    // becomes "C:\DRV". The length test keeps a lone backslash.
    if (pstrTargetDir.GetLength() > 1 && pstrTargetDir[pstrTargetDir.GetLength() - 1] == '\\')
        pstrTargetDir = pstrTargetDir.Left(pstrTargetDir.GetLength() - 1);
    return TRUE;
}

// pstrTarget first holds the directory id read from the INF and is then overwritten with the
// folder. After a FALSE it can still hold the id, as exit 5 does with "11", so it must not be used
// as a path then.
BOOL CInfFile::kSetupGetTargetPath(CString& pstrTarget, LPCSTR pszSectionName) {
    auto failed = [&](int exitPoint, const char* reason) {
        kWriteDetailLog("CInfFile::kSetupGetTargetPath() return FALSE (%s) LastError=%u %s\n",
                        std::to_string(exitPoint).c_str(), GetLastError(), reason);
        return FALSE;
    };
    if (!kGetLineText(kSectionDestinationDirs, pszSectionName, pstrTarget)) {
        failed(1, "kGetLineText returned FALSE.");
        kWriteDetailLog("  DestinationDirs\n");
        return FALSE;
    }
    // A section without an entry of its own takes DefaultDestDir. If that is missing too, the text
    // stays empty and ends at exit 5 below.
    if (pstrTarget.IsEmpty() &&
        !kGetLineText(kSectionDestinationDirs, kKeyDefaultDestDir, pstrTarget)) {
        failed(2, "kGetLineText returned FALSE.");
        kWriteDetailLog("  DefaultDestDir\n");
        return FALSE;
    }
    // The ids are compared as complete texts, so these branches are taken only by a value that
    // consists of the id alone.
    if (pstrTarget.CompareNoCase("66001") == 0) {
        if (m_pSpoolerFolders && m_pSpoolerFolders->kGetPrintProcessorDirectory(pstrTarget))
            return TRUE;
        return failed(3, "GetPrintProcessorDirectory fail.");
    }
    if (pstrTarget.CompareNoCase("66002") == 0) {
        if (CCommonFunction::kStdAfxGetSystemDirectory(pstrTarget))
            return TRUE;
        writeSystemDirectoryFailure("kSetupGetTargetPath");
        return FALSE;
    }
    if (pstrTarget.CompareNoCase("66003") == 0 || pstrTarget.CompareNoCase("23") == 0) {
        if (kSetupGetColorDirectry(pstrTarget))
            return TRUE;
        return failed(4, "kSetupGetColorDirectry returned FALSE.");
    }
    // Ids of up to four characters that were not handled above, such as "11", belong to the Setup
    // API and have no folder here. The five characters of "66000" pass and lead to the driver
    // folder.
    if (pstrTarget.GetLength() <= 4)
        return failed(5, "pstrTarget less than 5.");

    // Any other printer folder: the driver folder of the INF's own platform and version.
    CString strSignature, strPlatform;
    if (!kGetOSKind(strSignature))
        return failed(6, "kGetOSKind returned FALSE.");
    // The two Windows 95 signatures select version 0. Everything else, including "$Windows NT$"
    // and an empty signature, selects 3.
    const DWORD dwVersion = (strSignature.CompareNoCase("$Windows 95$") == 0 ||
                             strSignature.CompareNoCase("$CHICAGO$") == 0)
                                ? 0
                                : 3;
    if (!kGetPlatform(strPlatform)) {
        kWriteDetailLog("CInfFile::kSetupGetTargetPath() return FALSE (6-1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  this->m_strFileName=[%s]\n", m_strFileName.GetString());
        return FALSE;
    }
    // The platform and version of the INF decide the environment, not the system the installer
    // runs on, so a driver for another platform gets the folder of that platform.
    const CString strEnvironment = CEnvironment::kConvPlatformToEnv(strPlatform, dwVersion);
    if (m_pSpoolerFolders &&
        m_pSpoolerFolders->kGetPrinterDriverDirectory(strEnvironment, pstrTarget))
        return TRUE;
    return failed(7, "GetPrinterDriverDirectory fail.");
}

// TRUE does not promise a path: on NT 4.0 and on system kinds not listed below, the text stays
// empty. FALSE means that the system directory or the colour library failed.
BOOL CInfFile::kSetupGetColorDirectry(CString& pstrColorDir) {
    pstrColorDir.Empty();
    // The server and terminal service bits are additions to the system kind. Without removing
    // them, the comparisons below would miss a server edition.
    const DWORD dwKind = CEnvironment::OsKindFlags & ~(kOsKindServer | kOsKindTerminalService);
    if (dwKind == kOsKindWin95) {
        if (!CCommonFunction::kStdAfxGetSystemDirectory(pstrColorDir)) {
            writeSystemDirectoryFailure("kSetupGetColorDirectry");
            return FALSE;
        }
        pstrColorDir += "\\color";
        return TRUE;
    }
    if (dwKind == kOsKindWinNT4) {
        kWriteDetailLog(
            "CInfFile::kSetupGetColorDirectry() return TRUE (4) LastError=%u OSKIND_WINNT4\n",
            GetLastError());
        return TRUE;
    }
    // Windows 7 takes the folder from the colour library as Vista does.
    const DWORD kLibraryKinds =
        kOsKindWin98 | kOsKindWinMe | kOsKindWin2000 | kOsKindWinXP | kOsKindWinVista | kOsKindWin7;
    // "x & (x - 1)" is 0 only if at most one bit is set: 4 & 3 is 0, but 6 & 5 is 4. Together with
    // the mask this lets exactly one known kind through; anything else returns TRUE without a
    // path.
    if (!(dwKind & kLibraryKinds) || (dwKind & (dwKind - 1)))
        return TRUE;
    const char strDLLPath[] = "mscms.dll";
    HMODULE hMscms = LoadLibraryA(strDLLPath);
    if (!hMscms) {
        kWriteDetailLog(
            "CInfFile::kSetupGetColorDirectry() return FALSE (1) LastError=%u LoadLibrary "
            "returned NULL.\n",
            GetLastError());
        kWriteDetailLog("  strDLLPath=[%s]\n", strDLLPath);
        return FALSE;
    }
    typedef BOOL (*PFN_GetColorDirectory)(LPCSTR, LPSTR, PDWORD);
    auto getColorDirectory = reinterpret_cast<PFN_GetColorDirectory>(
        reinterpret_cast<void*>(GetProcAddress(hMscms, "GetColorDirectoryA")));
    if (!getColorDirectory) {
        kWriteDetailLog("CInfFile::kSetupGetColorDirectry() return FALSE (2) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  DEF_GET_COLOR_DIRECTORY=[%s]\n", "GetColorDirectoryA");
        // The library is loaded by now, so each exit from here on has to free it.
        FreeLibrary(hMscms);
        return FALSE;
    }
    char buffer[MAX_PATH] = {};
    DWORD dwSize = MAX_PATH;
    // A null machine name asks for the folder of the local computer. dwSize goes in as the size of
    // the buffer.
    if (!getColorDirectory(nullptr, buffer, &dwSize)) {
        kWriteDetailLog("CInfFile::kSetupGetColorDirectry() return FALSE (3) LastError=%u\n",
                        GetLastError());
        FreeLibrary(hMscms);
        return FALSE;
    }
    // The path is already in the local buffer, so the library can be released before the text is
    // used.
    FreeLibrary(hMscms);
    buffer[MAX_PATH - 1] = '\0';
    pstrColorDir = buffer;
    return TRUE;
}

// Turns each line into an entry "value,folder", such as "11,C:\WINDOWS\SYSTEM32". It uses m_hInf
// without testing it, so kOpen must have succeeded. One refused or unreadable line ends the walk
// with FALSE, and entries added before it stay in the list.
BOOL CInfFile::kEnumDestinationDirs(CStringList& lstDestinationDirs) {
    INFCONTEXT context{};
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, kSectionDestinationDirs, nullptr, &context)) {
        // The error is compared before any log call can replace it. A section without lines is not
        // a failure: the list stays empty, and kAddDestinationDirsList then supplies defaults.
        const BOOL none = GetLastError() == ERROR_LINE_NOT_FOUND;
        kWriteDetailLog("CInfFile::kEnumDestinationDirs() return %s (%d) LastError=%u\n",
                        none ? "TRUE" : "FALSE", none ? 1 : 2, GetLastError());
        return none;
    }
    do {
        CString strDirKey;
        if (!kGetLineStringField(&context, 0, strDirKey)) {
            kWriteDetailLog("CInfFile::kEnumDestinationDirs() return FALSE (3) LastError=%u\n",
                            GetLastError());
            return FALSE;
        }
        // Field 0 is the key; a line without one is identified by its first value instead.
        if (strDirKey.IsEmpty() && !kGetLineStringField(&context, 1, strDirKey)) {
            kWriteDetailLog("CInfFile::kEnumDestinationDirs() return FALSE (4) LastError=%u\n",
                            GetLastError());
            return FALSE;
        }
        // A line with neither a key nor a first value ends the walk as a success, and the lines
        // after it are not read.
        if (strDirKey.IsEmpty())
            return TRUE;
        CString strValue;
        if (!kGetLineText(kSectionDestinationDirs, strDirKey, strValue)) {
            kWriteDetailLog("CInfFile::kEnumDestinationDirs() return FALSE (5) LastError=%u\n",
                            GetLastError());
            kWriteDetailLog("  DestinationDirs\n");
            kWriteDetailLog("  strDirKey=[%s]\n", strDirKey.GetString());
            return FALSE;
        }
        // Checked before the folder is resolved, so a value that climbs out, such as "11,..\x",
        // never reaches the list.
        if (!subfolderStaysInside(strValue)) {
            kWriteDetailLog(
                "CInfFile::kEnumDestinationDirs() return FALSE (5-1) LastError=%u subfolder "
                "leaves its folder.\n",
                GetLastError());
            kWriteDetailLog("  strDirKey=[%s]\n", strDirKey.GetString());
            kWriteDetailLog("  strValue=[%s]\n", strValue.GetString());
            return FALSE;
        }
        CString strTargetDir;
        if (!kGetTargetDir(strDirKey, strTargetDir)) {
            kWriteDetailLog("CInfFile::kEnumDestinationDirs() return FALSE (6) LastError=%u\n",
                            GetLastError());
            kWriteDetailLog("  strDirKey=[%s]\n", strDirKey.GetString());
            return FALSE;
        }
        // Only logged. The entry is still added, with the subfolder as part of its value.
        if (strValue.Find(',') >= 0) {
            kWriteDetailLog("CInfFile::kEnumDestinationDirs\n");
            kWriteDetailLog("  Statement is unsupported.\n");
            kWriteDetailLog("  Statement=%s\n", strValue.GetString());
        }
        lstDestinationDirs.AddTail(strValue + "," + strTargetDir);
    } while (m_pInfSetupApi->kSetupFindNextLine(&context, &context));
    return TRUE;
}

// An enumeration stopped by a line it refused or could not resolve fails the list: the copy
// lists behind the lines it did not reach would have no folder, and their files would go
// wherever a caller's default puts them.
BOOL CInfFile::kAddDestinationDirsList(LPCSTR, DWORD) {
    CStringList lstEntries;
    if (!kEnumDestinationDirs(lstEntries)) {
        kWriteDetailLog(
            "CInfFile::kAddDestinationDirsList() return FALSE (1) LastError=%u "
            "kEnumDestinationDirs returned FALSE.\n",
            GetLastError());
        return FALSE;
    }
    // The last comma separates the value from the folder, because a value can contain a comma
    // itself: "11,sub,C:\X" gives the key "11,sub" and the folder "C:\X". The same value stands
    // before the file names built by kAppendFileList, so both sides use the same key. A repeated
    // key overwrites the earlier folder.
    for (POSITION pos = lstEntries.GetHeadPosition(); pos;) {
        const CString& strEntry = lstEntries.GetNext(pos);
        const int comma = strEntry.ReverseFind(',');
        const CString strKey = comma < 0 ? CString() : strEntry.Left(comma);
        const CString strValue = comma < 0 ? strEntry : strEntry.Mid(comma + 1);
        m_mapDestinationDirs.SetAt(strKey, strValue);
    }
    // The defaults below are only for an INF without entries.
    if (!lstEntries.IsEmpty())
        return TRUE;
    CString strSystemDir, strDriverDir;
    if (!CCommonFunction::kStdAfxGetSystemDirectory(strSystemDir)) {
        writeSystemDirectoryFailure("kAddDestinationDirsList");
        return FALSE;
    }
    // "11" and "66000" are the two ids that kDefaultDestination hands out, so files without a
    // destination of their own find a folder here.
    m_mapDestinationDirs.SetAt("11", strSystemDir);
    // A missing driver folder is not a failure: "66000" is then stored with an empty path. A
    // missing system directory, in contrast, returns FALSE above.
    if (!m_pSpoolerFolders || !m_pSpoolerFolders->kGetPrinterDriverDirectory(nullptr, strDriverDir))
        strDriverDir.Empty();
    m_mapDestinationDirs.SetAt("66000", strDriverDir);
    return TRUE;
}

// The destination of a file without an entry of its own: "11" on the 9x family, on NT 4.0
// "11" when asked for and "66000" otherwise.
BOOL CInfFile::kDefaultDestination(BOOL bNT4System, CString& strDestination) {
    if (CEnvironment::kIsWin9x()) {
        strDestination = "11";
        return TRUE;
    }
    if (CEnvironment::kIsWinnt()) {
        strDestination = bNT4System ? "11" : "66000";
        return TRUE;
    }
    // On neither family there is no sensible default, and the callers turn this into a failure of
    // the whole list.
    return FALSE;
}

// strField names a copy-list section, and each of its lines adds one file as "destination\name"
// with its flags. The exits are logged under the name of kEnumCopyFilesDirNo and carry on its
// numbering from 5.
BOOL CInfFile::kAppendFileList(const CString& strField, CStringList& lstFiles, BOOL bNT4System,
                               CStringList& lstFlags) {
    auto failed = [&](int exitPoint, const char* reason) {
        kWriteDetailLog("CInfFile::kEnumCopyFilesDirNo() return FALSE (%d) LastError=%u %s\n",
                        exitPoint, GetLastError(), reason);
        kWriteDetailLog("  strField=[%s]\n", strField.GetString());
        return FALSE;
    };
    INFCONTEXT context{};
    if (!m_pInfSetupApi->kSetupFindFirstLine(m_hInf, strField, nullptr, &context)) {
        // A copy-list section that is absent or has no lines adds nothing and does not stop the
        // other lists.
        if (GetLastError() == ERROR_LINE_NOT_FOUND)
            return TRUE;
        return failed(5, "kSetupFindFirstLine returned FALSE.");
    }
    CString strDestination;
    // The destination is searched in three steps: the entry of this section, then DefaultDestDir,
    // then the default for the running system. It is found once and holds for every file in the
    // section.
    if (!kGetLineText(kSectionDestinationDirs, strField, strDestination))
        return failed(6, "kGetLineText returned FALSE.");
    if (strDestination.IsEmpty() &&
        !kGetLineText(kSectionDestinationDirs, kKeyDefaultDestDir, strDestination))
        return failed(7, "kGetLineText returned FALSE.");
    if (strDestination.IsEmpty() && !kDefaultDestination(bNT4System, strDestination))
        return failed(8, "detect not 9x or NT OS.");
    do {
        CString strFileName, strFlags;
        if (!kGetLineStringField(&context, 0, strFileName))
            return failed(9, "kGetLineStringField returned FALSE.");
        // A line such as "a.dll,,,2" has no key, so the name comes from field 1. With destination
        // "11" it yields "11\a.dll" and the flags "2".
        if (strFileName.IsEmpty() && !kGetLineStringField(&context, 1, strFileName))
            return failed(10, "kGetLineStringField returned FALSE.");
        if (strFileName.IsEmpty())
            return TRUE;
        // The name is later joined to a folder, so a single name with folder parts fails the whole
        // list instead of being skipped.
        if (!staysInFolder(strFileName))
            return failed(11, "file name leaves its folder.");
        // Field 4 holds the copy flags. A line without them gives an empty text, which is still
        // added below.
        if (!kGetLineStringField(&context, 4, strFlags))
            return failed(9, "kGetLineStringField returned FALSE.");
        // Name and flags are added as a pair, after the last check of the line, so the flags of a
        // file are found by its position.
        lstFiles.AddTail(strDestination + "\\" + strFileName);
        lstFlags.AddTail(strFlags);
    } while (m_pInfSetupApi->kSetupFindNextLine(&context, &context));
    return TRUE;
}

// Goes through the fields of the CopyFiles entry until the first empty one. A field is either the
// name of a copy-list section or, with a leading "@", a single file. After a FALSE the lists can
// hold part of the result and should not be used.
BOOL CInfFile::kEnumCopyFilesDirNo(LPCSTR pszInstallSection, CStringList& lstFiles, BOOL bNT4System,
                                   CStringList& lstFlags) {
    lstFiles.RemoveAll();
    // A null section name becomes an empty text here, so the string operations below work on a
    // real string.
    const CString strInstallSection = shown(pszInstallSection);
    auto failed = [&](int exitPoint, const char* reason, const CString& strSection) {
        kWriteDetailLog("CInfFile::kEnumCopyFilesDirNo() return FALSE (%d) LastError=%u %s\n",
                        exitPoint, GetLastError(), reason);
        kWriteDetailLog("  strInstallSection=[%s]\n", strSection.GetString());
        return FALSE;
    };
    for (DWORD dwIndex = 1;; ++dwIndex) {
        CString strField;
        if (!kGetLineStringField(strInstallSection, "CopyFiles", dwIndex, strField)) {
            failed(1, "kGetLineStringField returned FALSE.", strInstallSection);
            kWriteDetailLog("  CopyFiles\n");
            return FALSE;
        }
        // Only an empty first field means that the section has no CopyFiles entry, and the section
        // with ".NT" added is tried then: "INST" leads to "INST.NT". An empty later field is
        // simply the end of the list.
        if (dwIndex == 1 && strField.IsEmpty()) {
            const CString strNT = strInstallSection + ".NT";
            if (!kGetLineStringField(strNT, "CopyFiles", 1, strField)) {
                failed(1, "kGetLineStringField returned FALSE.", strNT);
                kWriteDetailLog("  CopyFiles\n");
                return FALSE;
            }
            // An install section that copies nothing under either name is reported as a failure,
            // not as an empty list.
            if (strField.IsEmpty())
                return failed(2, "kGetLineStringField returned FALSE.", strNT);
        } else if (strField.IsEmpty()) {
            return TRUE;
        }
        // "@a.dll" belongs to no copy-list section, so only DefaultDestDir or the system default
        // can give its destination. With DefaultDestDir set to 66000 it yields "66000\a.dll".
        if (strField[0] == '@') {
            const CString strFileName = strField.Mid(1);
            if (!staysInFolder(strFileName))
                return failed(11, "file name leaves its folder.", strInstallSection);
            CString strDestination;
            if (!kGetLineText(kSectionDestinationDirs, kKeyDefaultDestDir, strDestination))
                return failed(3, "kGetLineText returned FALSE.", strInstallSection);
            if (strDestination.IsEmpty() && !kDefaultDestination(bNT4System, strDestination))
                return failed(4, "detect not 9x or NT OS.", strInstallSection);
            lstFiles.AddTail(strDestination + "\\" + strFileName);
            // A file named directly has no place for flags; the empty text keeps both lists in
            // step.
            lstFlags.AddTail(CString());
            continue;
        }
        if (!kAppendFileList(strField, lstFiles, bNT4System, lstFlags))
            return FALSE;
    }
}
