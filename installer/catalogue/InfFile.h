// One printer-driver INF at a time, read through the Setup API binding: [Version] entries, the
// models of [Manufacturer], install-section keys, the private [DrvInst] section, the OEM web
// address, and the destination folders and copy lists of its install sections. A missing
// section, key, line or field reads as TRUE with an empty text; FALSE means a value exists but
// cannot be read, or the INF is unusable. No locking: the list builder reads on one thread.
#pragma once

#include <afx.h>

#include "installer/catalogue/InfSpoolerFolders.h"
#include "installer/support/SetupApi.h"

// The [DrvInst] VendorSetup entry: its first two fields, and the display language when its
// third field asks for it.
struct VendorSetupInfo {
    CString strFirst;
    CString strSecond;
    char szLanguage[5];
};

class CInfFile {
  public:
    explicit CInfFile(CSetupApi* pInfSetupApi);
    // The spooler folders of the printer directory ids (not owned); without them those ids do
    // not resolve.
    void kSetSpoolerFolders(CInfSpoolerFolders* pSpoolerFolders) {
        m_pSpoolerFolders = pSpoolerFolders;
    }
    CInfSpoolerFolders* kGetSpoolerFolders() const { return m_pSpoolerFolders; }
    virtual ~CInfFile();
    CInfFile(const CInfFile&) = delete;
    CInfFile& operator=(const CInfFile&) = delete;

    BOOL kOpen(LPCSTR pszInfFileName);

    BOOL kGetLineText(LPCSTR pszSectionName, LPCSTR pszKeyName, CString& pstrValue);
    BOOL kGetLineStringField(PINFCONTEXT pContext, DWORD dwIndex, CString& pstrValue);
    BOOL kGetLineStringField(LPCSTR pszSection, LPCSTR pszKey, DWORD dwIndex, CString& pstrValue);

    BOOL kGetClassName(CString& pstrClassName);
    BOOL kGetOSKind(CString& pstrOSName);
    BOOL kGetProviderName(CString& pstrProviderName);
    BOOL kGetCatalogFile(CString& pstrCatalogFile);
    BOOL kGetComment(CString& pstrComment);
    BOOL kGetDriverType(CString& pstrDriverType);
    BOOL kGetDrvInstNoCheckFile(CString& pstrNoCheckFiles);
    BOOL kGetDrvInstLanguageMonitor(CString& pstrMonitorName);
    BOOL kGetIniFileName(CString& pstrField1, CString& pstrField2, CString& pstrField3);
    BOOL kGetVendorSetup(LPCSTR pszDispLanguage, VendorSetupInfo* pVendorSetup);
    BOOL kGetDrvNamesForDrvInst(CStringList& lstDrvNames);
    BOOL kGetExtensionName(LPCSTR pszInstallSection, LPCSTR pszExtensionKey, CString& pstrValue);

    BOOL kGetManufacturerNameSection(CStringList& lstSections);
    BOOL kCheckPlatform(CString& strPlatform);
    BOOL kGetPlatform(CString& pstrPlatform);
    BOOL kEnumDeviceDescriptions(CStringList& lstDeviceDescriptions);
    BOOL kGetDeviceDescriptionField(LPCSTR pszDeviceDescription, DWORD dwIndex,
                                    CString* pstrDeviceDescriptionField);
    BOOL kGetInstallSectionName(LPCSTR pszDeviceDescription, CString& pstrInstallSection);
    BOOL kGetHardwareID(LPCSTR pszDeviceDescription, CString& pstrHardwareID);
    BOOL kGetCompatibleID(LPCSTR pszDeviceDescription, CString& pstrCompatibleID);
    BOOL kGetOEMUrl(CString& pstrOEMUrl, CString& pstrMfgName);
    BOOL kGetModelName(CString& pstrModelName, LPCSTR pszDriverName, LPCSTR pszDSCFilePath);
    BOOL kGetDiskName(LPCSTR pszFileName, UINT* pnDiskId, CString& pstrDiskName);

    // Destination folders and copy lists.
    BOOL kGetTargetDir(LPCSTR pszSectionName, CString& pstrTargetDir);
    BOOL kSetupGetTargetPath(CString& pstrTarget, LPCSTR pszSectionName);
    BOOL kSetupGetColorDirectry(CString& pstrColorDir);
    BOOL kEnumDestinationDirs(CStringList& lstDestinationDirs);
    BOOL kAddDestinationDirsList(LPCSTR pszUnused, DWORD dwUnused);
    BOOL kEnumCopyFilesDirNo(LPCSTR pszInstallSection, CStringList& lstFiles, BOOL bNT4System,
                             CStringList& lstFlags);

    CString m_strFilePath;
    CString m_strFileName;
    CMap<CString, LPCSTR, CString, LPCSTR> m_mapDestinationDirs;
    CSetupApi* m_pInfSetupApi;
    HINF m_hInf;

  private:
    CInfSpoolerFolders* m_pSpoolerFolders = nullptr;
    BOOL kDefaultDestination(BOOL bNT4System, CString& strDestination);
    BOOL kAppendFileList(const CString& strField, CStringList& lstFiles, BOOL bNT4System,
                         CStringList& lstFlags);
    BOOL kReadField(PINFCONTEXT pContext, DWORD dwIndex, CString& pstrValue, BOOL& bMissing);
};
