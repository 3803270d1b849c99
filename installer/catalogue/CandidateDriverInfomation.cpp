// The run over a folder of driver media: each INF file's header and settings, then each of its
// models into one candidate record.
#include "installer/catalogue/CandidateDriverInfomation.h"

#include <cstdio>
#include <cstdlib>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

// printf-style "%s" must not be given a null pointer, so null becomes an empty string.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

constexpr char kNotAFileName[] = "the name is a path, not a file of the media.";

// A file name from an INF names a file of the media folder, never a path.
bool isPlainFileName(const CString& strName) {
    // The colon test catches drive-relative names such as "C:X.DLL", which hold no slash. ".." is
    // refused anywhere, so "A..DLL" fails too. An empty name passes, which lets a key that is not
    // given get through to the defaults in kReadModelFiles.
    return strName.Find('\\') < 0 && strName.Find('/') < 0 && strName.Find(':') < 0 &&
           strName.Find("..") < 0;
}

// A "name,library" value split at its first comma.
void splitAtComma(const CString& strValue, CString& strFirst, CString& strSecond) {
    // Callers check for a comma first: without one Find gives -1, strFirst ends up empty and the
    // whole value lands in strSecond. "A,B,C" gives "A" and "B,C"; blanks around the comma are
    // kept.
    const int comma = strValue.Find(',');
    strFirst = strValue.Left(comma);
    strSecond = strValue.Mid(comma + 1);
}

}  // namespace

// The reader is borrowed: the destructor frees the records' file lists but leaves the reader
// alone.
CCandidateDriverInfomation::CCandidateDriverInfomation(CInfFile* pDrvInfFile)
    : m_pDrvInfFile(pDrvInfFile) {
    // The reader gets the address of a member of this object, so it must not ask for spooler
    // folders once the builder is gone.
    if (m_pDrvInfFile && !m_pDrvInfFile->kGetSpoolerFolders())
        m_pDrvInfFile->kSetSpoolerFolders(&m_spoolerFolders);
}

// Pointers a caller still holds to a record or to its file list end here. GetNext gives a
// reference into the list, so the pointer cleared is the record's own and not a copy's.
CCandidateDriverInfomation::~CCandidateDriverInfomation() {
    for (POSITION pos = m_lstCandidateDriver.GetHeadPosition(); pos;) {
        CCandidateDriver& driver = m_lstCandidateDriver.GetNext(pos);
        delete driver.pDriverFileList;
        driver.pDriverFileList = nullptr;
    }
    m_lstCandidateDriver.RemoveAll();
}

// Returns FALSE so that callers can hand its answer straight on. nExit goes only to the log, where
// it tells the failing step apart. The INF must already be in m_strErrorInfo1, which kReadOneInf
// sees to.
BOOL CCandidateDriverInfomation::kFail(int nExit, LPCSTR pszKey, LPCSTR pszReason) {
    m_strErrorInfo2 = pszKey;
    kWriteDetailLog(
        "CCandidateDriverInfomation::kMakeCandidateDriverList() return QCDIERR_READINFERR (%d) "
        "LastError=%u %s\n",
        nExit, GetLastError(), shown(pszReason));
    kWriteDetailLog("  m_strErrorInfo1=[%s]\n", m_strErrorInfo1.GetString());
    kWriteDetailLog("  m_strErrorInfo2=[%s]\n", m_strErrorInfo2.GetString());
    return FALSE;
}

// Both QCDIERR_SOURCEPATHNG exits come before any INF is tried and leave the two error strings
// untouched, so after that result they may still describe an earlier run.
QCDIERR CCandidateDriverInfomation::kMakeCandidateDriverList(CString strSearchFolder,
                                                             LPCSTR pszDispLanguage,
                                                             BOOL bListedOnly) {
    CString strShortFolder;
    if (!CCommonFunction::kGetShortPathName(strSearchFolder, strShortFolder)) {
        kWriteDetailLog(
            "CCandidateDriverInfomation::kMakeCandidateDriverList() return QCDIERR_SOURCEPATHNG "
            "(1) LastError=%u\n",
            GetLastError());
        kWriteDetailLog("  strSearchFolder=[%s]\n", strSearchFolder.GetString());
        return QCDIERR_SOURCEPATHNG;
    }
    CStringList lstInfFiles;
    CCommonFunction::kStdAfxDirFileList(strShortFolder, "*.inf", lstInfFiles);
    // A folder without INF files is a wrong source path. A folder whose INFs are all skipped is
    // not: that run ends in QCDIERR_SUCCESS with nothing added to the list.
    if (lstInfFiles.IsEmpty()) {
        kWriteDetailLog(
            "CCandidateDriverInfomation::kMakeCandidateDriverList() return QCDIERR_SOURCEPATHNG "
            "(2) LastError=%u\n",
            GetLastError());
        kWriteDetailLog("  strSearchFolder=[%s]\n", strShortFolder.GetString());
        return QCDIERR_SOURCEPATHNG;
    }
    for (POSITION pos = lstInfFiles.GetHeadPosition(); pos;) {
        const CString strPath = lstInfFiles.GetNext(pos);
        // Only kFailed ends the run; kSkipped moves on to the next file just as kRead does. Models
        // already appended from the failing INF stay in the list as well.
        if (kReadOneInf(strPath, pszDispLanguage, bListedOnly) == InfOutcome::kFailed)
            return QCDIERR_READINFERR;
    }
    kWriteDetailLog(
        "CCandidateDriverInfomation::kMakeCandidateDriverList() return QCDIERR_SUCCESS (3) "
        "LastError=%u\n",
        GetLastError());
    return QCDIERR_SUCCESS;
}

// Takes one INF through the shared reader. Each step works on the file opened here and passes its
// findings on in inf, so the order of the steps matters.
CCandidateDriverInfomation::InfOutcome CCandidateDriverInfomation::kReadOneInf(
    const CString& strListedPath, LPCSTR pszDispLanguage, BOOL bListedOnly) {
    // Set before any step can fail, so that kFail's key is paired with the right file. It is also
    // set for skipped and accepted files, so after a good run it merely names the last INF tried.
    m_strErrorInfo1 = strListedPath;
    CandidateInfSettings inf;
    // An INF that cannot be opened is passed over and does not stop the run. Later steps use the
    // short path, while the error information keeps the path as listed.
    if (!CCommonFunction::kGetShortPathName(strListedPath, inf.strInfPath) ||
        !m_pDrvInfFile->kOpen(inf.strInfPath)) {
        kWriteDetailLog("  skipped INF=[%s]\n", strListedPath.GetString());
        return InfOutcome::kSkipped;
    }
    InfOutcome outcome = kReadInfHeader(inf);
    if (outcome != InfOutcome::kRead)
        return outcome;
    // Must come before the settings and the models: the path travels in inf, and kReadModelTexts
    // and kGetModelName use it for each model.
    inf.strDscPath = kDecideDSCFileName(inf.strInfPath);
    outcome = kReadDrvInstSettings(inf, pszDispLanguage);
    if (outcome != InfOutcome::kRead)
        return outcome;
    if (!m_pDrvInfFile->kAddDestinationDirsList(inf.strInfPath, inf.dwDriverVersion)) {
        kFail(46, "DestinationDirs", "kAddDestinationDirsList returned FALSE.");
        return InfOutcome::kFailed;
    }
    CStringList lstModels;
    if (!m_pDrvInfFile->kEnumDeviceDescriptions(lstModels)) {
        kFail(23, "Manufacturer", "kEnumDeviceDescriptions returned FALSE.");
        return InfOutcome::kFailed;
    }
    for (POSITION pos = lstModels.GetHeadPosition(); pos;) {
        // One refused model fails the whole INF, and with it the run. A model left out because of
        // bListedOnly answers TRUE and does not count as refused.
        if (!kReadOneModel(inf, lstModels.GetNext(pos), bListedOnly))
            return InfOutcome::kFailed;
    }
    return InfOutcome::kRead;
}

// The class is tested first, so an INF for another kind of device is skipped before trouble with
// its catalogue, signature or platform could stop the run. The comparison ignores case: "PRINTER"
// passes.
CCandidateDriverInfomation::InfOutcome CCandidateDriverInfomation::kReadInfHeader(
    CandidateInfSettings& inf) {
    CString strClass;
    if (!m_pDrvInfFile->kGetClassName(strClass)) {
        kFail(3, "Class", "kGetClassName returned FALSE.");
        return InfOutcome::kFailed;
    }
    if (strClass.CompareNoCase("Printer") != 0) {
        kWriteDetailLog("  skipped INF of class [%s]\n", strClass.GetString());
        return InfOutcome::kSkipped;
    }
    if (!m_pDrvInfFile->kGetCatalogFile(inf.strCatalogFile)) {
        kFail(4, "CatalogFile", "kGetCatalogFile returned FALSE.");
        return InfOutcome::kFailed;
    }
    if (!m_pDrvInfFile->kGetOSKind(inf.strSignature)) {
        kFail(5, "Signature", "kGetOSKind returned FALSE.");
        return InfOutcome::kFailed;
    }
    if (!m_pDrvInfFile->kGetPlatform(inf.strPlatform)) {
        kFail(6, "Manufacturer", "kGetPlatform returned FALSE.");
        return InfOutcome::kFailed;
    }
    return InfOutcome::kRead;
}

// A DRVINST.DSC in the folder wins over the INF's own ".dsc", so one such file serves all the INFs
// beside it. An empty result is a normal answer; kReadModelTexts then takes the comment from the
// INF.
CString CCandidateDriverInfomation::kDecideDSCFileName(LPCSTR pszInfPath) {
    CString strFolder, strCandidate, strDsc;
    CCommonFunction::kStdAfxGetPathElement(pszInfPath, 0, strFolder);
    // Keeps the joined path from getting a double backslash: "D:\DRV\" becomes "D:\DRV", then
    // "D:\DRV\DRVINST.DSC". A root "D:\" shrinks to "D:" and still gives "D:\DRVINST.DSC".
    // Emptiness is tested first because the index would otherwise be -1.
    while (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] == '\\')
        strFolder.Delete(strFolder.GetLength() - 1);
    // A failed conversion empties the candidate, and an empty candidate counts as not found
    // without being looked up.
    if (!CCommonFunction::kGetShortPathName(strFolder + "\\DRVINST.DSC", strCandidate))
        strCandidate.Empty();
    WIN32_FIND_DATAA found{};
    HANDLE search =
        strCandidate.IsEmpty() ? INVALID_HANDLE_VALUE : FindFirstFileA(strCandidate, &found);
    // Only the file's existence matters here. A search handle has to be closed with FindClose, not
    // CloseHandle.
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        strDsc = strCandidate;
    } else {
        CString strBase;
        CCommonFunction::kStdAfxGetPathElement(pszInfPath, 6, strBase);
        if (!CCommonFunction::kGetShortPathName(strBase + ".dsc", strCandidate))
            strCandidate.Empty();
        // This candidate counts as present only if it can be opened for reading. The handle is
        // closed at once, since just the name is passed on.
        HANDLE file = strCandidate.IsEmpty()
                          ? INVALID_HANDLE_VALUE
                          : CreateFileA(strCandidate, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            strDsc = strCandidate;
        }
    }
    kWriteDetailLog("CCandidateDriverInfomation::kDecideDSCFileName() return [%s]\n",
                    strDsc.GetString());
    return strDsc;
}

// Fills a local record in stages and appends it only when it is complete, so a refused model
// leaves no half-filled entry. TRUE means the run may go on, not that a record was added.
BOOL CCandidateDriverInfomation::kReadOneModel(const CandidateInfSettings& inf,
                                               const CString& strDeviceDescription,
                                               BOOL bListedOnly) {
    CCandidateDriver driver;
    driver.strInfPath = inf.strInfPath;
    driver.strDriverName = strDeviceDescription;
    driver.strCatalogFile = inf.strCatalogFile;
    driver.strPlatform = inf.strPlatform;
    driver.dwDriverVersion = inf.dwDriverVersion;
    driver.bNeedReboot = inf.bNeedReboot;
    driver.bInfCopy = inf.bInfCopy;
    driver.strCopyForceFiles = inf.strCopyForceFiles;
    driver.bPreventSameKindUpdate = inf.bPreventSameKindUpdate;
    driver.dwDriverVersionDownOption = inf.dwDriverVersionDownOption;
    driver.strDriverType = inf.strDriverType;
    driver.strNoCheckFiles = inf.strNoCheckFiles;
    driver.dwUserCodeInstall = inf.dwUserCodeInstall;
    driver.dwUserCodeMode = inf.dwUserCodeMode;
    driver.strDeleteDeviceString = inf.strDeleteDeviceString;
    driver.bUSBPermit = inf.bUSBPermit;
    driver.bPrinterPropertyDisplay = inf.bPrinterPropertyDisplay;

    // No names at all means no restriction: the model counts as listed, but not as first.
    // Otherwise case is ignored: with the names "A" and "B", model "a" is first and listed, model
    // "b" is only listed.
    POSITION pos = inf.lstDrvInstNames.GetHeadPosition();
    if (!pos)
        driver.bListedInDrvInst = TRUE;
    else if (inf.lstDrvInstNames.GetHead().CompareNoCase(strDeviceDescription) == 0)
        driver.bFirstInDrvInst = TRUE;
    while (pos) {
        if (inf.lstDrvInstNames.GetNext(pos).CompareNoCase(strDeviceDescription) == 0) {
            driver.bListedInDrvInst = TRUE;
            break;
        }
    }
    // Stands before the install section is read, so a model nobody asked for cannot fail the run.
    if (bListedOnly && !driver.bListedInDrvInst)
        return TRUE;

    if (!m_pDrvInfFile->kGetInstallSectionName(strDeviceDescription, driver.strInstallSection))
        return kFail(24, "Install", "kGetInstallSectionName returned FALSE.");
    // kReadModelFiles has to succeed before the copy list is built, because it finds the
    // strDriverPath used there. The chain stops at the first failure, which keeps that step's key
    // in m_strErrorInfo2.
    if (!kReadModelFiles(inf, driver) || !kReadModelSpoolerKeys(inf, driver) ||
        !kReadModelIds(driver))
        return FALSE;

    m_pDrvInfFile->kGetTargetDir("DefaultDestDir", driver.strDefaultDestDir);
    // Until AddTail succeeds in taking the record over, this file list belongs to the function.
    driver.pDriverFileList = new CDriverFileList;
    if (!kMakeCopyFileInfomation(
            driver.strInstallSection, driver.pDriverFileList, driver.strDriverPath,
            driver.strNoCheckFiles, driver.strCopyForceFiles, inf.dwDriverVersion,
            driver.strCopyFileList, driver.strCopyFlagList, driver.strColorProfiles)) {
        kFail(45, "CopyFiles", "kMakeCopyFileInfomation returned FALSE.");
        kWriteDetailLog("  strInstallSection=[%s]\n", driver.strInstallSection.GetString());
        kWriteDetailLog("  strColorProfiles=[%s]\n", driver.strColorProfiles.GetString());
        kWriteDetailLog("  strDriverPath=[%s]\n", driver.strDriverPath.GetString());
        kWriteDetailLog("  strNoCheckFiles=[%s]\n", driver.strNoCheckFiles.GetString());
        kWriteDetailLog("  strCopyForceFiles=[%s]\n", driver.strCopyForceFiles.GetString());
        kWriteDetailLog("  dwDriverVersion=[%u]\n", inf.dwDriverVersion);
        // The record never reaches m_lstCandidateDriver, so the destructor would not find this
        // file list; it has to be freed here.
        delete driver.pDriverFileList;
        return FALSE;
    }
    m_pDrvInfFile->kGetModelName(driver.strModelName, strDeviceDescription, inf.strDscPath);
    // The list owns the record's file list from here on.
    m_lstCandidateDriver.AddTail(driver);
    return TRUE;
}

// Time-outs, driver, configuration, data and help files, vendor setup, comment and the found
// driver file.
BOOL CCandidateDriverInfomation::kReadModelFiles(const CandidateInfSettings& inf,
                                                 CCandidateDriver& driver) {
    // The driver file name is settled first, because the version look-up, the configuration and
    // data defaults, the INI name and the search on the media all build on it.
    const CString& strSection = driver.strInstallSection;
    // On other Windows systems the time-out keys are not read and the record keeps its initial
    // values.
    if (CEnvironment::kIsWin9x() && !kReadTimeOuts(driver))
        return FALSE;
    if (!m_pDrvInfFile->kGetExtensionName(strSection, "DriverFile", driver.strDriverFile))
        return kFail(27, "DriverFile", "kGetExtensionName returned FALSE.");
    if (!isPlainFileName(driver.strDriverFile))
        return kFail(27, "DriverFile", kNotAFileName);
    // Without a DriverFile key the install section's name serves as the driver file name.
    if (driver.strDriverFile.IsEmpty())
        driver.strDriverFile = strSection;
    // A version from the description file takes precedence. Otherwise each model asks its own
    // driver file, so models of one INF can end up with different versions.
    if (!inf.bVersionFromDsc)
        driver.dwDriverVersion = kGetDriverFileVersionNo(inf.strInfPath, driver.strDriverFile,
                                                         m_pDrvInfFile->m_strFilePath);
    const struct {
        const char* key;
        CString* value;
        int exit;
    } files[] = {{"ConfigFile", &driver.strConfigFile, 28},
                 {"DataFile", &driver.strDataFile, 29},
                 {"HelpFile", &driver.strHelpFile, 30}};
    for (const auto& file : files) {
        if (!m_pDrvInfFile->kGetExtensionName(strSection, file.key, *file.value))
            return kFail(file.exit, file.key, "kGetExtensionName returned FALSE.");
        if (!isPlainFileName(*file.value))
            return kFail(file.exit, file.key, kNotAFileName);
        // With driver file "X.DLL" and no ConfigFile or DataFile, both become "X.DLL". A help file
        // is optional and stays empty. It is recognised by its exit number, so renumbering the
        // table means changing this test.
        if (file.exit != 30 && file.value->IsEmpty())
            *file.value = driver.strDriverFile;
    }
    driver.strVendorSetupProgram = inf.vendorSetup.strFirst;
    driver.strVendorSetupParameter = inf.vendorSetup.strSecond;
    // The language is decimal text: "1033" gives 1033. No language gives 0xFFFF, which stays
    // distinct from the 0 that strtoul returns for text without a leading number.
    driver.wVendorSetupLangID =
        inf.vendorSetup.szLanguage[0]
            ? static_cast<WORD>(std::strtoul(inf.vendorSetup.szLanguage, nullptr, 10))
            : static_cast<WORD>(0xFFFF);

    if (!kReadModelTexts(inf, driver))
        return FALSE;
    return kFindDriverFile(driver);
}

// The port time-outs of Windows 9x, in seconds in the INF; one given alone gets the other's
// default.
BOOL CCandidateDriverInfomation::kReadTimeOuts(CCandidateDriver& driver) {
    const struct {
        const char* key;
        DWORD* value;
        int exit;
    } timeOuts[] = {{"NotSelectedTimeOut", &driver.dwNotSelectedTimeOut, 25},
                    {"RetryTimeOut", &driver.dwRetryTimeOut, 26}};
    for (const auto& timeOut : timeOuts) {
        CString strValue;
        if (!m_pDrvInfFile->kGetExtensionName(driver.strInstallSection, timeOut.key, strValue))
            return kFail(timeOut.exit, timeOut.key, "kGetExtensionName returned FALSE.");
        int nSeconds = 0;
        // Seconds become milliseconds, so "20" is stored as 20000. An empty or non-numeric value
        // leaves the field as it was.
        if (!strValue.IsEmpty() && std::sscanf(strValue, "%d", &nSeconds) == 1)
            *timeOut.value = static_cast<DWORD>(nSeconds) * 1000;
    }
    // Zero counts as not given, even when the INF says 0. NotSelectedTimeOut 20 alone gives 20000
    // and 45000; RetryTimeOut 60 alone gives 15000 and 60000. When both are 0, both stay 0.
    if (driver.dwNotSelectedTimeOut == 0 && driver.dwRetryTimeOut != 0)
        driver.dwNotSelectedTimeOut = 15000;
    else if (driver.dwRetryTimeOut == 0 && driver.dwNotSelectedTimeOut != 0)
        driver.dwRetryTimeOut = 45000;
    return TRUE;
}

// The driver file on the media: its folder and its time.
BOOL CCandidateDriverInfomation::kFindDriverFile(CCandidateDriver& driver) {
    CString strFound, strShort;
    if (!CCommonFunction::kStdAfxSearchFile(m_pDrvInfFile->m_strFilePath, driver.strDriverFile,
                                            strFound, 1))
        return kFail(33, "DriverFile", "kStdAfxSearchFile returned FALSE.");
    if (!CCommonFunction::kGetShortPathName(strFound, strShort))
        return kFail(34, "DriverFile", "kGetShortPathName returned FALSE.");
    WIN32_FIND_DATAA found{};
    // The search delivers the last write time without opening the driver file itself.
    HANDLE search = FindFirstFileA(strShort, &found);
    if (search == INVALID_HANDLE_VALUE)
        return kFail(35, "DriverFile", "FindFirstFile returned INVALID_HANDLE_VALUE.");
    FindClose(search);
    driver.tmDriverFileTime = kCandidateTimeOf(found.ftLastWriteTime);
    // Taken from the short path just checked; kReadOneModel passes this folder on when it builds
    // the copy list.
    CCommonFunction::kStdAfxGetPathElement(strShort, 0, driver.strDriverPath);
    return TRUE;
}

// The comment, the device's registry key and the INI file.
BOOL CCandidateDriverInfomation::kReadModelTexts(const CandidateInfSettings& inf,
                                                 CCandidateDriver& driver) {
    CString strValue;
    // A key for the model goes before the general one: for model "P1", "Comment.P1" and then
    // "Comment". Once a description file exists the INF's own comment is not asked for, even if
    // the file has none.
    if (!inf.strDscPath.IsEmpty()) {
        CCommonFunction::kStdAfxGetPrivateProfile(inf.strDscPath, "DrvInst",
                                                  "Comment." + driver.strDriverName, strValue);
        if (strValue.IsEmpty())
            CCommonFunction::kStdAfxGetPrivateProfile(inf.strDscPath, "DrvInst", "Comment",
                                                      strValue);
    } else if (!m_pDrvInfFile->kGetComment(strValue)) {
        return kFail(31, "Comment", "kGetComment returned FALSE.");
    }
    if (!strValue.IsEmpty())
        driver.strComment = strValue;
    // Without this, an INF that has no description file would carry its comment over into
    // strPnpDevRegKey, as nothing below would replace the value.
    strValue.Empty();
    if (!inf.strDscPath.IsEmpty()) {
        CCommonFunction::kStdAfxGetPrivateProfile(inf.strDscPath, "DrvInst",
                                                  "PnpDevRegKey." + driver.strDriverName, strValue);
        if (strValue.IsEmpty())
            CCommonFunction::kStdAfxGetPrivateProfile(inf.strDscPath, "DrvInst", "PnpDevRegKey",
                                                      strValue);
    }
    if (!strValue.IsEmpty())
        driver.strPnpDevRegKey = strValue;

    driver.strIniFileName = inf.strIniFileName;
    driver.strIniFileFolder = inf.strIniFileFolder;
    driver.strIniFileSubFolder = inf.strIniFileSubFolder;
    CString strBase;
    // An INI name from the INF-level settings comes first, then the driver type on Windows 9x,
    // else the name of this model's driver file. If the chosen base is empty, strIniFileName stays
    // as it is.
    if (!driver.strIniFileName.IsEmpty())
        CCommonFunction::kStdAfxGetPathElement(driver.strIniFileName, 4, strBase);
    else if (CEnvironment::kIsWin9x())
        strBase = driver.strDriverType;
    else
        CCommonFunction::kStdAfxGetPathElement(driver.strDriverFile, 4, strBase);
    if (!strBase.IsEmpty())
        driver.strIniFileName = strBase + ".ini";
    return TRUE;
}

// User-mode driver, print processor, data type and language monitor.
BOOL CCandidateDriverInfomation::kReadModelSpoolerKeys(const CandidateInfSettings& inf,
                                                       CCandidateDriver& driver) {
    const CString& strSection = driver.strInstallSection;
    CString strValue;
    if (!m_pDrvInfFile->kGetExtensionName(strSection, "UserModeDriver", driver.strUserModeDriver))
        return kFail(36, "UserModeDriver", "kGetExtensionName returned FALSE.");
    if (!m_pDrvInfFile->kGetExtensionName(strSection, "PrintProcessor", strValue))
        return kFail(37, "PrintProcessor", "kGetExtensionName returned FALSE.");
    // Only the "name,library" form is taken over. A value without a comma leaves the name empty,
    // and the spooler's default print processor is used below.
    if (strValue.Find(',') >= 0)
        splitAtComma(strValue, driver.strPrintProcessor, driver.strPrintProcessorDLL);
    if (driver.strPrintProcessor.IsEmpty()) {
        CSpoolerInfomation spooler;
        if (!spooler.kGetDefaultPrintProcessor(driver.strPrintProcessor))
            return kFail(38, "PrintProcessor", "kGetDefaultPrintProcessor returned FALSE.");
    }
    if (!m_pDrvInfFile->kGetExtensionName(strSection, "DefaultDataType", driver.strDefaultDataType))
        return kFail(39, "DefaultDataType", "kGetExtensionName returned FALSE.");
    // RAW is the spooler data type whose job data goes to the printer as it stands.
    if (driver.strDefaultDataType.IsEmpty())
        driver.strDefaultDataType = "RAW";
    if (!m_pDrvInfFile->kGetExtensionName(strSection, "LanguageMonitor", strValue))
        return kFail(40, "LanguageMonitor", "kGetExtensionName returned FALSE.");
    // The monitor name from the installer settings goes into a field of its own and not into
    // strMonitorName, so a record shows which source its monitor came from.
    if (strValue.IsEmpty()) {
        driver.strDrvInstMonitorName = inf.strDrvInstMonitorName;
        driver.strMonitorName.Empty();
        driver.strMonitorDLL.Empty();
    } else if (strValue.Find(',') >= 0) {
        splitAtComma(strValue, driver.strMonitorName, driver.strMonitorDLL);
        // "MON, mon.dll" splits into "MON" and " mon.dll"; the blank after the comma must not
        // become part of the library name.
        driver.strMonitorName.TrimLeft();
        driver.strMonitorDLL.TrimLeft();
    }
    return TRUE;
}

// Hardware and compatible ids, provider, OEM address.
BOOL CCandidateDriverInfomation::kReadModelIds(CCandidateDriver& driver) {
    // Ids are looked up by the model's description, which kReadOneModel stored in strDriverName.
    // Provider and OEM address are asked for without a model, and kGetOEMUrl fills strMfgName
    // along with the address.
    if (!m_pDrvInfFile->kGetHardwareID(driver.strDriverName, driver.strHardwareID))
        return kFail(41, "HardwareID", "kGetHardwareID returned FALSE.");
    if (!m_pDrvInfFile->kGetCompatibleID(driver.strDriverName, driver.strCompatibleID)) {
        kFail(42, "CompatibleID", "kGetCompatibleID returned FALSE.");
        kWriteDetailLog("  strDriverName=[%s]\n", driver.strDriverName.GetString());
        return FALSE;
    }
    if (!m_pDrvInfFile->kGetProviderName(driver.strProviderName))
        return kFail(43, "ProviderName", "kGetProviderName returned FALSE.");
    if (!m_pDrvInfFile->kGetOEMUrl(driver.strOEMUrl, driver.strMfgName))
        return kFail(44, "OEM URLS", "kGetOEMUrl returned FALSE.");
    return TRUE;
}
