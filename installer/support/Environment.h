// The running Windows system as the installer sees it: its kind, server and terminal
// services, the cluster service, the administrators group, the processor and WOW64, and the
// names the spooler and INF files give the platform. The system is classified once at
// start-up (kGetOsVersionCheck); every later question is answered from the class-wide state
// it leaves, which is only read afterwards.
#pragma once

#include <afx.h>

// OS-kind values of OsKindFlags; the word holds one of them plus the two bits below.
constexpr DWORD kOsKindWin95 = 0x1;
constexpr DWORD kOsKindWin98 = 0x2;
constexpr DWORD kOsKindWinMe = 0x4;
constexpr DWORD kOsKindWinNT4 = 0x8;
constexpr DWORD kOsKindWin2000 = 0x10;
constexpr DWORD kOsKindWinXP = 0x20;
constexpr DWORD kOsKindWinVista = 0x40;
constexpr DWORD kOsKindWin7 = 0x80;
constexpr DWORD kOsKindServer = 0x10000;
constexpr DWORD kOsKindTerminalService = 0x1000000;

class CEnvironment {
  public:
    static BOOL kGetOsVersionCheck();

    static BOOL kIsWin9x();
    static BOOL kIsWinnt();
    static BOOL kIsWin2k();
    static BOOL kIsWinXP();
    static BOOL kIsWinVista();
    static BOOL kIsWin7();
    static BOOL kIsWinVistaLater();
    static BOOL kIsServer();
    static BOOL kIsInstallTerminalService();
    static BOOL kValidateProductSuite(LPCSTR lpszSuiteToValidate);
    static BOOL kCheckAdministrators();
    // 0 no cluster service, 1 installed, 99 the service list could not be read.
    static int kCheckClusterService();
    static BOOL kGetNativeSystemInfo(SYSTEM_INFO* pSystemInfo);
    static BOOL kIsWow64Process();
    static BOOL kIsX86();
    static BOOL kIsAMD64();
    static BOOL kIsWOW64();

    static CString kGetPerentDriverPlatform();
    static CString kGetEnvironment();
    static CString kConvEnvToPlatform(CString strEnv);
    static CString kConvPlatformToEnv(CString strPlatform, DWORD dwVersion);

    static DWORD OsKindFlags;
    static BOOL m_bServer;
    static BOOL m_bX86;
    static BOOL m_bAMD64;
    static BOOL m_bWOW64;
};
