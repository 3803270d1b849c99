// Turns a folder of driver media into the list of installable printer-driver models: every
// printer-class INF below the folder, its installer-private [DrvInst] settings (from the
// description file beside it, else from the INF) and every model with its install section and
// files. A run stops at the first setting it cannot accept and names the INF and the key at
// fault; the records read before stay in the list, and a further run appends to it. The
// builder owns the list and every record's driver-file list. One thread at a time.
#pragma once

#include <afx.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/catalogue/InfFile.h"
#include "installer/catalogue/InfSpoolerFolders.h"
#include "installer/catalogue/QCDIError.h"
#include "installer/support/SpoolerFunction.h"

// The INF-level settings every model of one INF starts from.
struct CandidateInfSettings {
    CString strInfPath;  // short path
    CString strCatalogFile;
    CString strSignature;
    CString strPlatform;
    CString strDscPath;  // empty: the INF has no description file
    DWORD dwDriverVersion = 0;
    BOOL bVersionFromDsc = FALSE;
    BOOL bPreventSameKindUpdate = FALSE;
    BOOL bNeedReboot = FALSE;
    BOOL bInfCopy = TRUE;
    DWORD dwDriverVersionDownOption = 1;
    DWORD dwUserCodeInstall = 0;
    DWORD dwUserCodeMode = 0;
    CString strDeleteDeviceString;
    CString strCopyForceFiles;
    CString strNoCheckFiles;
    CStringList lstDrvInstNames;
    VendorSetupInfo vendorSetup{};
    CString strDrvInstMonitorName;
    CString strIniFileName;
    CString strIniFileFolder;
    CString strIniFileSubFolder;
    CString strDriverType;
    BOOL bUSBPermit = FALSE;
    BOOL bPrinterPropertyDisplay = FALSE;
};

// Whether the Setup API reports the file present and not compressed.
BOOL kIsUncompressedFile(CSetupApi* pSetupApi, LPCSTR pszPath);
// A file time as the candidate records keep it.
CandidateTime kCandidateTimeOf(const FILETIME& fileTime);

class CCandidateDriverInfomation {
  public:
    // Hands the reader the installer's spooler folders unless it has folders of its own.
    explicit CCandidateDriverInfomation(CInfFile* pDrvInfFile);
    virtual ~CCandidateDriverInfomation();
    CCandidateDriverInfomation(const CCandidateDriverInfomation&) = delete;
    CCandidateDriverInfomation& operator=(const CCandidateDriverInfomation&) = delete;

    QCDIERR kMakeCandidateDriverList(CString strSearchFolder, LPCSTR pszDispLanguage,
                                     BOOL bListedOnly);

    // The INF's description file: "DRVINST.DSC" beside it, else the INF's name with ".dsc";
    // empty when neither exists.
    CString kDecideDSCFileName(LPCSTR pszInfPath);
    // 0, 2 or 3 from the driver file's fixed version information; cached per INF and file.
    DWORD kGetDriverFileVersionNo(LPCSTR pszInfPath, LPCSTR pszDriverFile, LPCSTR pszInfFolder);
    // TRUE when a user-code provider is registered on the machine.
    static BOOL kGetQuarloRegisterStatus();

    CInfFile* m_pDrvInfFile;
    CMap<CString, LPCSTR, DWORD, DWORD> m_mapDriverVersion;
    CList<CCandidateDriver, CCandidateDriver&> m_lstCandidateDriver;
    CString m_strErrorInfo1;
    CString m_strErrorInfo2;

  private:
    // The spooler folders the INF reader asks when it was given none of its own.
    CSpoolerFunction m_spoolerFunction;
    CSpoolerFunctionFolders m_spoolerFolders{&m_spoolerFunction};

    // Each answers FALSE with m_strErrorInfo2 set to the key at fault.
    enum class InfOutcome { kRead, kSkipped, kFailed };
    InfOutcome kReadOneInf(const CString& strListedPath, LPCSTR pszDispLanguage, BOOL bListedOnly);
    InfOutcome kReadInfHeader(CandidateInfSettings& inf);
    InfOutcome kReadDrvInstSettings(CandidateInfSettings& inf, LPCSTR pszDispLanguage);
    BOOL kReadDrvInstTexts(CandidateInfSettings& inf, LPCSTR pszDispLanguage);
    BOOL kReadOneModel(const CandidateInfSettings& inf, const CString& strDeviceDescription,
                       BOOL bListedOnly);
    BOOL kReadModelFiles(const CandidateInfSettings& inf, CCandidateDriver& driver);
    BOOL kReadTimeOuts(CCandidateDriver& driver);
    BOOL kFindDriverFile(CCandidateDriver& driver);
    BOOL kReadModelTexts(const CandidateInfSettings& inf, CCandidateDriver& driver);
    BOOL kReadModelSpoolerKeys(const CandidateInfSettings& inf, CCandidateDriver& driver);
    BOOL kReadModelIds(CCandidateDriver& driver);
    BOOL kGetDriverVersion(CandidateInfSettings& inf, BOOL& bSkip);
    BOOL kGetIniFileName(CandidateInfSettings& inf);
    BOOL kGetDriverFileVersion(LPCSTR pszInfPath, LPCSTR pszDriverFile, LPCSTR pszInfFolder,
                               DWORD& dwVersion);
    BOOL kMakeCopyFileInfomation(LPCSTR pszInstallSection, CDriverFileList* pDriverFileList,
                                 const CString& strDriverPath, const CString& strNoCheckFiles,
                                 const CString& strCopyForceFiles, DWORD dwDriverVersion,
                                 CString& strCopyFileList, CString& strCopyFlagList,
                                 CString& strColorProfiles);
    BOOL kFail(int nExit, LPCSTR pszKey, LPCSTR pszReason);
};
