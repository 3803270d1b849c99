// The installer's snapshot of the print spooler before it installs: the present drivers (of
// every environment the system serves), local printers, ports, shares and monitors, and the
// questions asked of it. The present lists own copies of the spooler's texts; the derived lists
// (lost drivers, printers to update, same-kind drivers) share those texts and stay valid only
// until the snapshot is rebuilt. No locking: the snapshot is built and read on one thread at a
// time.
#pragma once

#include <afx.h>
#include <winspool.h>
#include <winsvc.h>

#include "installer/support/SpoolerFunction.h"

// Progress of the service stop and start: an event code, its text, and two arguments that are
// always 0. Null is allowed.
typedef void (*PFN_INSTALLER_PROGRESS)(DWORD dwEvent, LPCSTR pszText, LPARAM lParam1,
                                       LPARAM lParam2);

class CCandidateDriver;

class CSpoolerInfomation {
  public:
    CSpoolerInfomation();
    virtual ~CSpoolerInfomation();
    CSpoolerInfomation(const CSpoolerInfomation&) = delete;
    CSpoolerInfomation& operator=(const CSpoolerInfomation&) = delete;

    BOOL kMakePresentAllList(BOOL bConnections);
    BOOL kMakePresentDriverList();
    BOOL kSetDriverData(const DRIVER_INFO_3A& driver);
    static BOOL kGetDrvInfoDependentFiles(LPCSTR pDependentFiles, char* pszBuffer, size_t size);
    BOOL kMakePresentPrinterList(BOOL bConnections);
    BOOL kMakePortList();
    BOOL kEnumShareFolder();
    void kMakeLDL();

    CList<PRINTER_INFO_2A>* kGetUpdatePrinterList(LPCSTR pszDriverName, DWORD dwVersion,
                                                  LPCSTR pszDriverFile, LPCSTR pszPlatform,
                                                  BOOL bSameKind);
    CList<DRIVER_INFO_3A>* kGetSameKindDriverList(LPCSTR pszDriverName, DWORD dwVersion,
                                                  LPCSTR pszDriverFile, LPCSTR pszPlatform,
                                                  BOOL bExistPrinter, BOOL bAddSameDrv);
    // 0xFFFF when no such driver is installed.
    DWORD kGetTopPresentDriverVersionNo(LPCSTR pszDriverName, DWORD dwSearchStartVersion);
    BOOL kCheckSpoolerStatus();
    BOOL kGetDefaultPrintProcessor(CString& pstrDefaultPrintProcessor);
    BOOL kGetPrintProcessors(CStringList& lstPrintProcessors);

    // Changing the spooler. The stop leaves in the stopped-service lists what it stopped
    // ("Spooler" first, then the dependants in reverse stop order); the start starts them in
    // that order and leaves the lists as they are.
    void kStopSpoolerService(PFN_INSTALLER_PROGRESS pfnProgress);
    BOOL kStartSpoolerService(PFN_INSTALLER_PROGRESS pfnProgress);
    // Catalogue result codes; already-installed answers count as success.
    DWORD kAddMonitor(const CCandidateDriver& pCDE);
    DWORD kAddPrinterDriver(const CCandidateDriver& pCDE, DWORD dwFileCopyFlags);
    BOOL kAddPrintProcessor(LPCSTR pszPrintProcessorName, LPCSTR pszPrintProcessorFile);
    // The profiles associated with the printer, or every printer profile for a null name.
    BOOL kGetColorProfiles(CStringList& lstColorProfiles, LPCSTR pszPrinterName);
    // Installs and associates every name that a "," follows.
    BOOL kInstallICMVer2(LPCSTR pszColorProfiles, LPCSTR pszPrinterName);
    BOOL kGetDefaultPort(CString& pstrDefaultPort);
    // Gives a printer of the driver the candidate's print processor and exactly its colour
    // profiles.
    BOOL kRenewPrinterObject(CString strPrinterName, CCandidateDriver pCDE);

    CSpoolerFunction* m_pSpoolerFunction;
    CSpoolerUtility* m_pSpoolerUtility;
    CStringList m_lstStoppedServiceNames;
    CStringList m_lstStoppedServiceDisplayNames;
    PFN_INSTALLER_PROGRESS m_pfnProgress;
    CList<DRIVER_INFO_3A> m_lstPresentDrivers;
    CList<PRINTER_INFO_2A> m_lstPresentPrinters;
    CList<PORT_INFO_2A> m_lstPresentPorts;
    CStringList m_lstMonitors;
    BOOL m_bShareEnable;
    CStringList m_lstShareNames;
    CStringList m_lstShareNamePaths;
    CList<DRIVER_INFO_3A> m_lstLDL;
    CList<PRINTER_INFO_2A> m_lstUPL;
    CList<DRIVER_INFO_3A> m_lstSameKindDriver;
    DWORD m_dwLastError;

  private:
    void kFreePresentDrivers();
    void kFreePresentPrinters();
    void kFreePresentPorts();
    BOOL kAddEnvironmentDrivers(LPCSTR pEnvironment, int nEnumExit, int nAddExit);
    BOOL kIsDriverUsed(LPCSTR pszDriverName) const;
    void kProgress(DWORD dwEvent, LPCSTR pszText) const;
    BOOL kStopDependentService(SC_HANDLE hManager, const ENUM_SERVICE_STATUSA& service);
    void kStopSpooler(SC_HANDLE hSpooler);
    int kStartOneService(SC_HANDLE hManager, LPCSTR pszName);
};
