// The installer's setup options file ZQISETUP.INI: read once at start-up into one committed
// record. Every key is one step that either stores a working value or fails; the record is
// overwritten only when all steps succeed, so it never holds half a file. All data are
// static and unlocked: kOpenRead runs once on the main thread before anything reads them.
#pragma once

#include <afx.h>

struct SetupIniRecord {
    BOOL m_bShowLicenseDialog = 0;
    BOOL m_bShowModelDialog = 0;
    BOOL m_bShowConnectDialog = 0;
    BOOL m_bShowSetupDialog = 0;
    BOOL m_bShowCompleteDialog = 0;
    BOOL m_bShowNextComponentDialog = 0;
    int m_nConnectKind = 0;
    int m_nSetupKind = 0;
    BOOL m_bSpoolerControl = 0;
    int m_nRebootLevel = 0;
    int m_nPluginOrder = 0;
    CString m_strNextComponent;
    BOOL m_bDriverSelectMode = 0;
    CString m_strPortMonitor;
    CString m_strPortMonitorDll;
    BOOL m_bExecAddMonitor = 0;
    BOOL m_bVisibleUpdatePrinter = 0;
    BOOL m_bVisibleDeletePrinter = 0;
    BOOL m_bVisibleUSBPrinter = 0;
    CString m_strPowerOFFBitmap;
    CString m_strPowerONBitmap;
    BOOL m_bShowDefaultPrinterDialog = 0;
    BOOL m_bDefaultPrinterDialogOmitValue = 0;
    int m_nPrinterType = 0;
    CString m_strVendorID;
    CString m_strProductID;
    CString m_strMultipleInterfaceID;
    DWORD m_dwUSBConnectWaitTime = 0;
    CString m_strTargetDriverName;
    BOOL m_bUSBInst = 0;
    int m_nDefaultAgreeElement = 0;
    int m_nDefaultConnectTypeElement = 0;
    BOOL m_bNetworkPrinterSearch = 0;
    int m_nIconType = 0;
};

class CPluginInfo {
  public:
    CString m_strSectionName;  // upper case
    CString m_strComponentName;
    CString m_strSetup;  // program and arguments as written
    CString m_strStatusMonitorSupport;
    CString m_strPlatform;  // empty when the key is absent
};

class CZQISetupIniInfo {
  public:
    CZQISetupIniInfo();

    static BOOL kOpenRead(LPCSTR pIniFile);
    static CString kGetErrorKeyName();

    // The committed options; zero and empty until a kOpenRead succeeds.
    static SetupIniRecord SETUP_INI_INFO;
    static CList<CPluginInfo, CPluginInfo&> m_listPlugin;

    static CString m_strIniFile;
    static CString m_strErrorKeyName;

  private:
    static void kReset();

    static BOOL kShowLicenseDialog();
    static BOOL kShowModelDialog();
    static BOOL kShowConnectDialog();
    static BOOL kShowSetupDialog();
    static BOOL kShowCompleteDialog();
    static BOOL kShowNextComponentDialog();
    static BOOL kConnectKind();
    static BOOL kSetupKind();
    static BOOL kSpoolerControl();
    static BOOL kRebootLevel();
    static BOOL kPluginOrder();
    static BOOL kDriverSelectMode();
    static BOOL kPluginList();
    static BOOL kPortMonitor();
    static BOOL kExecAddMonitor();
    static BOOL kNextComponent();
    static BOOL kVisibleUpdatePrinter();
    static BOOL kVisibleDeletePrinter();
    static BOOL kVisibleUSBPrinter();
    static BOOL kPowerOffBitmap();
    static BOOL kPowerOnBitmap();
    static BOOL kShowDefaultPrinterDialog();
    static BOOL kDefaultPrinterDialogOmitValue();
    static BOOL kPrinterType();
    static BOOL kVendorID();
    static BOOL kProductID();
    static BOOL kMultipleInterfaceID();
    static BOOL kIsPrinterTypeMulti();
    static BOOL kUSBConnectWaitTime();
    static BOOL kTargetDriverName();
    static BOOL kUSBInst();
    static BOOL kDefaultAgreeElement();
    static BOOL kDefaultConnectTypeElement();
    static BOOL kNetworkPrinterSearch();
    static BOOL kIconType();

    // The working values the steps write; committed as a whole.
    static SetupIniRecord m_work;
};
