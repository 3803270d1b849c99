// The entry points of a printer interface module (a printer driver's configuration file, named
// in DRIVER_INFO's pConfigFile) as the spooler and the applications' print calls reach them,
// with the records and constants they take.
#pragma once

#include <compstui.h>
#include <windef.h>
#include <wingdi.h>
#include <winspool.h>

// DrvConvertDevMode modes.
constexpr DWORD CDM_CONVERT = 0x01;
constexpr DWORD CDM_CONVERT351 = 0x02;
constexpr DWORD CDM_DRIVER_DEFAULT = 0x04;

// DrvPrinterEvent events and flags.
constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr INT PRINTER_EVENT_INITIALIZE = 3;
constexpr INT PRINTER_EVENT_DELETE = 4;
constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 0x00000001;

// DrvDriverEvent events.
constexpr DWORD DRIVER_EVENT_INITIALIZE = 0x00000001;
constexpr DWORD DRIVER_EVENT_DELETE = 0x00000002;

// DrvUpgradePrinter levels 1 and 2.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16, "DRIVER_UPGRADE_INFO_1");

typedef struct _DRIVER_UPGRADE_INFO_2 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    LPWSTR pszzPreviousNames;
} DRIVER_UPGRADE_INFO_2, *PDRIVER_UPGRADE_INFO_2;
static_assert(sizeof(DRIVER_UPGRADE_INFO_2) == 104, "DRIVER_UPGRADE_INFO_2");

// The entry points, by the names GetProcAddress finds them under.
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut,
                                      PLONG pcbNeeded, DWORD fMode);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR pPrinterName, INT driverEvent, DWORD flags,
                                    LPARAM lParam);
typedef BOOL (*PFN_DrvDriverEvent)(DWORD driverEvent, DWORD level, LPBYTE driverInfo,
                                   LPARAM lParam);
typedef BOOL (*PFN_DrvUpgradePrinter)(DWORD level, LPBYTE driverUpgradeInfo);
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap,
                                           PVOID pvOutput, PDEVMODEW pDevMode);
typedef LONG (*PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef LONG (*PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef BOOL (*PFN_DrvQueryJobAttributes)(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD level,
                                          LPBYTE attributeInfo);
