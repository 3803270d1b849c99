// The files of a model: the copy list of its install section with each file's source and
// destination, and the driver version its driver file's fixed version information gives.
#include <lzexpand.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "installer/catalogue/CandidateDriverInfomation.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

// The items of a ","-terminated list, compared without case as CompareNoCase does: each item
// is looked up once, however long the list grows.
class ListedItems {
  public:
    ListedItems() = default;
    explicit ListedItems(const CString& strList) {
        // Cuts at each comma: "a.icm,b.icm," gives two items, as the final comma leaves nothing
        // behind it. A last item without a comma is taken too, and an empty list adds nothing.
        int start = 0;
        while (start < strList.GetLength()) {
            int comma = strList.Find(',', start);
            if (comma < 0)
                comma = strList.GetLength();
            add(strList.Mid(start, comma - start));
            start = comma + 1;
        }
    }
    // False when the list holds the item already.
    bool add(const CString& strItem) {
        // The upper-case form serves only as the key, so "A.icm" and "a.ICM" count as one item
        // while the caller's text keeps its case.
        CString strKey = strItem;
        strKey.MakeUpper();
        return items_.insert(strKey.GetString()).second;
    }

  private:
    std::unordered_set<std::string> items_;
};

// Compares the whole id as text, so the caller must have cut the file name off the copy entry
// first.
bool isColorDestination(const CString& strDest) {
    return strDest == "66003" || strDest == "23";
}

// The last-write time of a file, 0 when it cannot be read.
CandidateTime fileTimeOf(LPCSTR pszPath) {
    // The search reads the time from the directory entry without opening the file. Its handle
    // belongs to FindClose, not CloseHandle.
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pszPath, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return kCandidateTimeOf(found.ftLastWriteTime);
}

// The compressed file's name: the last character replaced by "_".
CString compressedNameOf(const CString& strPath) {
    // "driver.dll" becomes "driver.dl_", the usual name of a compressed file on installation
    // media.
    CString strName = strPath;
    if (!strName.IsEmpty())
        strName.SetAt(strName.GetLength() - 1, '_');
    return strName;
}

// 0, 2 or 3 from the fixed file information of a module's version resource.
DWORD versionFromResource(LPCSTR pszFile) {
    // The file must already be expanded. A missing resource, an unreadable block and a version
    // other than 2 or 3 all give 0, so 0 does not prove that a version was read.
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSizeA(pszFile, &dwHandle);
    if (dwSize == 0)
        return 0;
    // pInfo will point into this block, so the block has to live until the last field is read.
    std::vector<BYTE> block(dwSize);
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT uLength = 0;
    if (!GetFileVersionInfoA(pszFile, dwHandle, dwSize, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&pInfo), &uLength) ||
        !pInfo || uLength < sizeof(VS_FIXEDFILEINFO))
        return 0;
    // The 16-bit flag is tested first and settles the answer even if other flags are set.
    if (pInfo->dwFileOS & VOS__WINDOWS16)
        return 0;
    if (pInfo->dwFileOS & VOS__WINDOWS32) {
        // The low word of dwFileVersionMS is the second number of the file version: 0.3 is
        // 0x00000003 and gives 3, 5.2 is 0x00050002 and gives 2, and 6.1 gives 0.
        const DWORD dwMinor = pInfo->dwFileVersionMS & 0xFFFF;
        return (dwMinor == 2 || dwMinor == 3) ? dwMinor : 0;
    }
    return 0;
}

// Expands (or copies) the source into the target; FALSE on any failure.
BOOL expandInto(CSetupApi* pSetupApi, const CString& strSource, LPCSTR pszTarget) {
    // FALSE lets the copy overwrite its target, which is needed because kGetDriverFileVersion
    // passes a temporary file that already exists.
    if (kIsUncompressedFile(pSetupApi, strSource))
        return CopyFileA(strSource, pszTarget, FALSE);
    OFSTRUCT ofSource{}, ofTarget{};
    // The name is tried as given, then with its last character as "_". The short path is preferred
    // for the second try because OFSTRUCT holds a path of only 128 characters.
    INT hSource = LZOpenFileA(const_cast<LPSTR>(strSource.GetString()), &ofSource, OF_READ);
    if (hSource < 0) {
        CString strCompressed = compressedNameOf(strSource), strShort;
        if (CCommonFunction::kGetShortPathName(strCompressed, strShort))
            strCompressed = strShort;
        hSource = LZOpenFileA(const_cast<LPSTR>(strCompressed.GetString()), &ofSource, OF_READ);
    }
    const INT hTarget = LZOpenFileA(const_cast<LPSTR>(pszTarget), &ofTarget, OF_CREATE);
    // Starts negative so that a copy never tried, because one side did not open, counts as a
    // failure. Each handle is closed by its own test, since one may be open without the other.
    LONG lCopied = -1;
    if (hSource >= 0 && hTarget >= 0)
        lCopied = LZCopy(hSource, hTarget);
    if (hSource >= 0)
        LZClose(hSource);
    if (hTarget >= 0)
        LZClose(hTarget);
    return lCopied >= 0 && CCommonFunction::kResetReadOnly(pszTarget);
}

}  // namespace

// FALSE means either compressed or not determined. expandInto can treat both alike, because LZCopy
// simply copies a source that is not compressed. pSetupApi must not be null.
BOOL kIsUncompressedFile(CSetupApi* pSetupApi, LPCSTR pszPath) {
    PSTR pszActual = nullptr;
    DWORD dwSourceSize = 0, dwTargetSize = 0;
    UINT uType = 0;
    const DWORD dwInfo = pSetupApi->kSetupGetFileCompressionInfo(pszPath, &pszActual, &dwSourceSize,
                                                                 &dwTargetSize, &uType);
    // The setup API allocates the actual file name and leaves the caller to free it with
    // LocalFree; only the compression type is of use here.
    if (pszActual)
        LocalFree(pszActual);
    return dwInfo == NO_ERROR && uType == FILE_COMPRESSION_NONE;
}

CandidateTime kCandidateTimeOf(const FILETIME& fileTime) {
    // The two halves join into one count of 100-nanosecond ticks since 1601.
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    constexpr ULONGLONG kTicksTo1970 = 116444736000000000ULL;
    // An earlier time gives 0, because the unsigned subtraction would otherwise wrap to a huge
    // value. Ten million ticks make a second and the rest is dropped: 15,000,000 ticks past 1970
    // give 1.
    return ticks < kTicksTo1970 ? 0 : static_cast<CandidateTime>((ticks - kTicksTo1970) / 10000000);
}

// Keeps one answer per INF path and driver file, as finding and expanding a file is costly. The
// folder is not part of the key, so the first answer for a pair also serves later calls that name
// another folder.
DWORD CCandidateDriverInfomation::kGetDriverFileVersionNo(LPCSTR pszInfPath, LPCSTR pszDriverFile,
                                                          LPCSTR pszInfFolder) {
    CString strKey;
    strKey.Format("%s,%s", pszInfPath ? pszInfPath : "", pszDriverFile ? pszDriverFile : "");
    DWORD dwVersion = 0;
    if (m_mapDriverVersion.Lookup(strKey, dwVersion))
        return dwVersion;
    if (!kGetDriverFileVersion(pszInfPath, pszDriverFile, pszInfFolder, dwVersion))
        dwVersion = 0;
    // A failure is stored as 0 too, so a missing or unreadable file is not searched for and logged
    // again.
    m_mapDriverVersion.SetAt(strKey, dwVersion);
    return dwVersion;
}

// Version information cannot be read from a compressed file, so the driver file is found, expanded
// into a temporary file, read there and deleted. TRUE means the file could be examined; dwVersion
// may still be 0.
BOOL CCandidateDriverInfomation::kGetDriverFileVersion(LPCSTR pszInfPath, LPCSTR pszDriverFile,
                                                       LPCSTR pszInfFolder, DWORD& dwVersion) {
    dwVersion = 0;
    auto failed = [&](int nExit) {
        kWriteDetailLog(
            "CCandidateDriverInfomation::kGetDriverFileVersion() return FALSE (%d) LastError=%u\n",
            nExit, GetLastError());
        kWriteDetailLog("  pszInfPath=[%s]\n", pszInfPath ? pszInfPath : "");
        kWriteDetailLog("  pszDriverFile=[%s]\n", pszDriverFile ? pszDriverFile : "");
        return FALSE;
    };
    CString strFound, strSource;
    if (!CCommonFunction::kStdAfxSearchFile(pszInfFolder, pszDriverFile, strFound, 1))
        return failed(1);
    if (!CCommonFunction::kGetShortPathName(strFound, strSource))
        return failed(2);
    char szTempFolder[MAX_PATH] = {};
    char szTempFile[MAX_PATH] = {};
    const DWORD dwFolder = GetTempPathA(MAX_PATH, szTempFolder);
    // A result of MAX_PATH or more is the size needed, not a path written, so it is refused along
    // with 0.
    if (dwFolder == 0 || dwFolder >= MAX_PATH)
        return failed(3);
    // With 0 as its number the call also creates the file, so each exit from here on has to delete
    // it.
    if (GetTempFileNameA(szTempFolder, "ZOP", 0, szTempFile) == 0)
        return failed(4);
    if (!expandInto(m_pDrvInfFile->m_pInfSetupApi, strSource, szTempFile)) {
        DeleteFileA(szTempFile);
        return failed(5);
    }
    dwVersion = versionFromResource(szTempFile);
    // A leftover temporary file is only logged; the version has already been read and stays valid.
    if (!DeleteFileA(szTempFile))
        kWriteDetailLog(
            "CCandidateDriverInfomation::kGetDriverFileVersion() (11) LastError=%u DeleteFile "
            "failed.\n  szTempFile=[%s]\n",
            GetLastError(), szTempFile);
    return TRUE;
}

// Turns each "dir\file" entry of the section into a line of the text lists and a CDriverFile
// record at the end of the caller's list. Profiles already in strColorProfiles are left out, so
// the caller decides by what it passes whether they carry over from an earlier section.
BOOL CCandidateDriverInfomation::kMakeCopyFileInfomation(
    LPCSTR pszInstallSection, CDriverFileList* pDriverFileList, const CString& strDriverPath,
    const CString& strNoCheckFiles, const CString& strCopyForceFiles, DWORD dwDriverVersion,
    CString& strCopyFileList, CString& strCopyFlagList, CString& strColorProfiles) {
    CStringList lstEntries, lstFlags;
    if (!m_pDrvInfFile->kEnumCopyFilesDirNo(pszInstallSection, lstEntries, dwDriverVersion != 0,
                                            lstFlags))
        return FALSE;
    strCopyFileList.Empty();
    ListedItems listedFiles, listedProfiles(strColorProfiles);
    // CString::Find respects case, so upper-case copies of both lists are searched with upper-case
    // names.
    CString strUpperNoCheck = strNoCheckFiles, strUpperForce = strCopyForceFiles;
    strUpperNoCheck.MakeUpper();
    strUpperForce.MakeUpper();
    POSITION posFlag = lstFlags.GetHeadPosition();
    for (POSITION pos = lstEntries.GetHeadPosition(); pos;) {
        CString strEntry = lstEntries.GetNext(pos);
        // Taken before either continue below, so flags and entries stay paired when a repeat is
        // skipped. An entry beyond the end of the flags gets an empty one.
        CString strFlag = posFlag ? lstFlags.GetNext(posFlag) : CString();
        // "66000\drv.dll" splits into destination "66000" and name "drv.dll".
        const int slash = strEntry.ReverseFind('\\');
        const CString strDest = strEntry.Left(slash);
        CString strFileName = strEntry.Mid(slash + 1);
        const CString strBareName = strFileName;
        const bool bColor = isColorDestination(strDest);
        if (bColor) {
            const CString strProfile = strEntry.Mid(strEntry.Find('\\') + 1);
            if (!listedProfiles.add(strProfile))
                continue;
            strColorProfiles += strProfile + ",";
            // For a version-0 driver on Windows 2000, "66003\a.icm" becomes "66003\Color\a.icm".
            // strBareName stays "a.icm", because the disk lookup and the file search below need
            // the name without the folder.
            if (CEnvironment::kIsWin2k() && dwDriverVersion == 0) {
                strFileName = "Color\\" + strProfile;
                strEntry = strDest + "\\" + strFileName;
            }
        }
        // Destination and name together make the key, so one file copied to two destinations is
        // kept twice.
        if (!listedFiles.add(strEntry))
            continue;
        strCopyFileList += strEntry + ",";
        // "EMPTY" holds the place of a missing flag, so the flag added for an entry is never
        // blank; the record itself keeps the empty text.
        strCopyFlagList += (strFlag.IsEmpty() ? CString("EMPTY") : strFlag) + ",";

        CDriverFile file;
        file.strFileName = strFileName;
        file.strDestDirId = strDest;
        UINT nDiskId = 0;
        if (m_pDrvInfFile->kGetDiskName(strBareName, &nDiskId, file.strSourceDiskName))
            file.dwSourceDiskId = nDiskId;
        CString strFound;
        file.bFound = CCommonFunction::kStdAfxSearchFile(strDriverPath, strBareName, strFound, 1)
                          ? TRUE
                          : FALSE;
        // A file that is not found is no failure: its record is still added, with the driver path
        // as source folder and a time of 0.
        if (file.bFound) {
            CCommonFunction::kStdAfxGetPathElement(strFound, 0, file.strSourceFolder);
            file.tmFileTime = fileTimeOf(strFound);
        } else {
            file.strSourceFolder = strDriverPath;
        }
        file.bColorProfile = bColor;
        CString strUpperName = strFileName;
        strUpperName.MakeUpper();
        // The name searched for includes the "Color\" prefix where one was added, so the lists
        // must carry it as well.
        file.bNoCheck = strUpperNoCheck.Find(strUpperName) >= 0;
        file.bCopyForce = strUpperForce.Find(strUpperName) >= 0;
        file.strCopyFlags = strFlag;
        // An id without an entry in the map leaves strDestFolder empty, and the record is added
        // all the same.
        m_pDrvInfFile->m_mapDestinationDirs.Lookup(strDest, file.strDestFolder);
        pDriverFileList->AddTail(file);
    }
    return TRUE;
}
