// The installer's small operations on INI files, files, folders and paths. The class holds no
// data: every operation depends only on its arguments. Texts are narrow (ANSI code page). All
// operations but kStdAfxGetFullPath may run on several threads at once; that one changes the
// process's current folder while it runs.
#pragma once

#include <afx.h>
#include <winspool.h>

class CCandidateDriver;

class CCommonFunction {
  public:
    // INI values. A missing section, key or file reads as an empty value.
    static BOOL kStdAfxGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection, LPCSTR pszKey,
                                         CString& pstrString);
    // As above; *pbKeyExist tells a present key with an empty value (TRUE) from a missing one.
    static BOOL kStdAfxGetPrivateProfile(LPCSTR pszIniFileName, LPCSTR pszSection, LPCSTR pszKey,
                                         CString& pstrString, BOOL* pbKeyExist);
    static BOOL kStdAfxGetPrivateProfileInt(LPCSTR pszIniFileName, LPCSTR pszSection, LPCSTR pszKey,
                                            int nDefault, UINT* pUint);
    // Appends the section's key names (all section names for a null or empty section).
    static BOOL kStdAfxEnumPrivateProfileKeys(LPCSTR pszIniFileName, LPCSTR pszSection,
                                              CStringList& lstKeys);

    // Files.
    static BOOL kResetReadOnly(LPCSTR strFileName);
    static BOOL kStdAfxDeleteFile(LPCSTR pstrFilePath);
    static BOOL kStdAfxFileIsUsed(LPCSTR pstrFilePath);
    static BOOL kStdAfxFileIsExisted(LPCSTR pstrFilePath);
    // Appends every entry matching the wildcard in the folder and, depth first, its subfolders.
    static void kStdAfxDirFileList(LPCSTR pszDir, LPCSTR pszSearchCard, CStringList& lstFiles);

    // Paths and folders. Path elements: 0 drive and folder (a root keeps its "\"), 10 with the
    // final "\", 1 name and extension, 2 drive, 3 folder alone, 30 with the final "\", 4 name,
    // 5 extension with its dot, 6 the path without its extension.
    static void kStdAfxGetPathElement(LPCSTR pszPath, int nElement, CString& pstrElement);
    static BOOL kStdAfxGetFullPath(LPCSTR pszRootPath, LPCSTR pszRelativePath,
                                   CString& pstrFullPath);
    static BOOL kStdAfxGetSystemDirectory(CString& pstrSystemDir);
    static void kStdAfxGetWindowsDir(char* lpBuffer, UINT uSize);
    static BOOL kGetShortPathName(LPCSTR pszFileName, CString& pstrShortPath);

    // Nearly named folders: the next "?" pattern of a folder name's series.
    static BOOL kStdAfxGetNearlyDirName(LPCSTR pszTruthDir, LPCSTR pszInputDir,
                                        CString& pstrNextDir);
    // Finds a file beside the folder, compressed ("_"), or in nearly named sibling folders.
    static BOOL kStdAfxSearchFile(LPCSTR pszSearchPath, LPCSTR pszSearchFile,
                                  CString& pstrFoundPath, int nReplaceCount);

    // Driver file checks before the driver is replaced: can Windows take the files now?
    // A spooler upgrade queued for the next restart that concerns a present driver of the
    // candidate's name or driver file.
    static BOOL kIsExistPendingUpgradesDriver(const CCandidateDriver& pCDE,
                                              const CList<DRIVER_INFO_3A>& lstPresentDrivers);
    // A process other than the spooler with one of the candidate's modules loaded from the
    // printer driver folder.
    static BOOL kIsFileUsingExceptSpooler(const CCandidateDriver& pCDE);
    // Appends the name under the first free "DriverName%02u" key of the [Drivers] section;
    // *lpbOverDriversNameKey tells that the key number passed 99.
    static BOOL kMakePrinterDriverNameFile(LPCSTR pszDriversNameIniFile, LPCSTR pszDriverName,
                                           BOOL* lpbOverDriversNameKey);
    // Every character a hexadecimal digit (the empty text too).
    static BOOL kIsHexString(LPCSTR pszTarget);
};
