// One installable driver model as the catalogue found it, and the files it copies. Plain
// records copied member by member. A candidate borrows its driver-file list: every copy
// shares the pointer, and the list builder that made the candidates deletes the lists, so a
// copy is valid only while that builder lives.
#pragma once

#include <afx.h>

// Seconds since 1970, as the run time's 64-bit file times are.
typedef INT64 CandidateTime;

class CDriverFile {
  public:
    CString strFileName;  // a version-0 driver's colour profile carries "Color\" before it
    CString strSourceFolder;
    DWORD dwSourceDiskId = 0;
    CString strSourceDiskName;
    CString strDestDirId;   // "66000", "66003", ...
    CString strDestFolder;  // upper case, no trailing "\"; empty when unresolved
    BOOL bCopyForce = FALSE;
    BOOL bNoCheck = FALSE;
    CandidateTime tmFileTime = 0;  // 0 when the file was not found
    BOOL bFound = FALSE;
    BOOL bColorProfile = FALSE;  // destination "66003" or "23"
    CString strCopyFlags;
    DWORD dwState1 = 0;
    DWORD dwState2 = 0;
};

typedef CList<CDriverFile, CDriverFile&> CDriverFileList;

class CCandidateDriver {
  public:
    CString strPrintProcessor;
    CString strPrintProcessorDLL;
    CString strDefaultDataType;
    CString strDriverName;  // the model's device description
    CString strDriverFile;
    CString strConfigFile;
    CString strDataFile;
    CString strHelpFile;
    CString strCatalogFile;
    CString strCopyFileList;  // "dir\file," per copy entry, no repeats
    CString strDrvInstMonitorName;
    CString strMonitorName;
    CString strMonitorDLL;
    DWORD dwDriverVersion = 0;  // 0, 2 or 3
    CString strInfPath;
    CString strVendorSetupProgram;
    CString strVendorSetupParameter;
    WORD wVendorSetupLangID = 0xFFFF;  // 0xFFFF: no language
    CandidateTime tmDriverFileTime = 0;
    CString strUserModeDriver;
    CString strDriverPath;
    CString strExtra1;
    CString strNoCheckFiles;
    CString strComment;
    BOOL bInfCopy = TRUE;
    CString strIniFileFolder;
    CString strIniFileName;
    CString strHardwareID;
    CString strCompatibleID;
    CString strProviderName;
    CString strColorProfiles;
    CString strDriverType;
    DWORD dwUserCodeInstall = 0;
    BOOL bNeedReboot = FALSE;
    CString strCopyForceFiles;
    CString strExtra2;
    CString strMfgName;
    CString strOEMUrl;
    BOOL bPreventSameKindUpdate = FALSE;
    CString strIniFileSubFolder;
    DWORD dwUserCodeMode = 0;  // 0 off, 1 on, 2 force
    DWORD dwCheckState1 = 0;
    DWORD dwCheckState2 = 0;
    DWORD dwCheckState3 = 0;
    CString strCopyFlagList;  // one entry per strCopyFileList entry; "EMPTY" for none
    CString strDefaultDestDir;
    DWORD dwDriverVersionDownOption = 0;  // 1 NoDown, 2 Down
    DWORD dwCheckState4 = 0;
    CString strInstallSection;
    DWORD dwNotSelectedTimeOut = 0;
    DWORD dwRetryTimeOut = 0;
    CString strPnpDevRegKey;
    CString strDeleteDeviceString;
    BOOL bListedInDrvInst = FALSE;
    BOOL bFirstInDrvInst = FALSE;
    CDriverFileList* pDriverFileList = nullptr;  // borrowed, see above
    CString strPlatform;                         // "NTx86" or "NTamd64"
    CString strModelName;
    BOOL bUSBPermit = FALSE;
    BOOL bPrinterPropertyDisplay = FALSE;
};
