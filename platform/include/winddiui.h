// The entry points of a printer interface module (a printer driver's configuration file, named
// in DRIVER_INFO's pConfigFile) as the spooler and the applications' print calls reach them,
// with the records and constants they take.
#pragma once

#include <cstddef>

#include <compstui.h>
#include <windef.h>
#include <wingdi.h>
#include <winspool.h>

// DrvConvertDevMode modes.
constexpr DWORD CDM_CONVERT = 0x01;
// The modes have a bit each, 1, 2 and 4, and travel in fMode of DrvConvertDevMode, where the DM_*
// modes of DocumentPropertiesW have no meaning.
constexpr DWORD CDM_CONVERT351 = 0x02;
constexpr DWORD CDM_DRIVER_DEFAULT = 0x04;

// DrvPrinterEvent events and flags.
constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
// Events are consecutive numbers, so compare them with ==. PRINTER_EVENT_INITIALIZE is 3, and a
// bit test for ADD_CONNECTION (1) or DELETE_CONNECTION (2) would match it too. Zero is a real
// event, so it can't stand for "no event".
constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr INT PRINTER_EVENT_INITIALIZE = 3;
constexpr INT PRINTER_EVENT_DELETE = 4;
constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
// Goes in the separate flags argument and is tested with &. Its value equals
// PRINTER_EVENT_ADD_CONNECTION, so swapping the two arguments still compiles.
constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 0x00000001;

// DrvDriverEvent events.
constexpr DWORD DRIVER_EVENT_INITIALIZE = 0x00000001;
// Not interchangeable with PRINTER_EVENT_DELETE, which is 4; as a printer event, 2 means
// DELETE_CONNECTION.
constexpr DWORD DRIVER_EVENT_DELETE = 0x00000002;

// DrvUpgradePrinter levels 1 and 2.
typedef struct _DRIVER_UPGRADE_INFO_1 {
    // DrvUpgradePrinter gets the record as bare bytes, and its level argument alone says which
    // layout to cast to.
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16, "DRIVER_UPGRADE_INFO_1");

// Starts with the two pointers of level 1 at the same offsets, 0 and 8. cVersion at 16 is followed
// by four bytes of padding, so pName lies at 24 and thirteen 8-byte slots make 104.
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
    // A list of strings one after another, ended by an empty string; reading it as a single string
    // yields just the first name.
    LPWSTR pszzPreviousNames;
} DRIVER_UPGRADE_INFO_2, *PDRIVER_UPGRADE_INFO_2;
static_assert(sizeof(DRIVER_UPGRADE_INFO_2) == 104, "DRIVER_UPGRADE_INFO_2");

// DrvQueryJobAttributes: the print processor's layout of a job, levels 1 to 4, each level
// the one before with more fields.
typedef struct _ATTRIBUTE_INFO_1 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
} ATTRIBUTE_INFO_1, *PATTRIBUTE_INFO_1;
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28, "ATTRIBUTE_INFO_1");

// Extends level 1 from offset 28. A buffer must suit the level asked for: filling level 4 (56
// bytes) into a level 1 buffer (28 bytes) would overrun it by 28.
typedef struct _ATTRIBUTE_INFO_2 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
} ATTRIBUTE_INFO_2, *PATTRIBUTE_INFO_2;
static_assert(sizeof(ATTRIBUTE_INFO_2) == 32, "ATTRIBUTE_INFO_2");

typedef struct _ATTRIBUTE_INFO_3 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    // The two shorts share one 4-byte slot, so the record grows from 32 to 36 bytes without
    // padding.
    short dmPrintQuality;
    short dmYResolution;
} ATTRIBUTE_INFO_3, *PATTRIBUTE_INFO_3;
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36, "ATTRIBUTE_INFO_3");

typedef struct _ATTRIBUTE_INFO_4 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
    DWORD dwDuplexFlags;
    DWORD dwNupDirection;
    DWORD dwBookletFlags;
    DWORD dwScalingPercentX;
    DWORD dwScalingPercentY;
} ATTRIBUTE_INFO_4, *PATTRIBUTE_INFO_4;
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56, "ATTRIBUTE_INFO_4");
// The size check alone would miss fields that changed places, so the offsets around the pair of
// shorts are pinned as well.
static_assert(offsetof(ATTRIBUTE_INFO_4, dmPrintQuality) == 32, "ATTRIBUTE_INFO_4");
static_assert(offsetof(ATTRIBUTE_INFO_4, dwDuplexFlags) == 36, "ATTRIBUTE_INFO_4");

// Zero means that borders are printed, so a zeroed record asks for them. Test for NO_BORDER_PRINT;
// masking with BORDER_PRINT gives 0 whatever the flags are.
constexpr DWORD BORDER_PRINT = 0x00000000;
constexpr DWORD NO_BORDER_PRINT = 0x00000001;
constexpr DWORD NORMAL_PRINT = 0x00000000;
constexpr DWORD REVERSE_PRINT = 0x00000001;
constexpr DWORD BOOKLET_PRINT = 0x00000002;
constexpr DWORD NO_COLOR_OPTIMIZATION = 0x00000000;
constexpr DWORD COLOR_OPTIMIZATION = 0x00000001;
// The directions start at 1, so a zeroed dwNupDirection names none of them.
constexpr DWORD RIGHT_THEN_DOWN = 1;
constexpr DWORD DOWN_THEN_RIGHT = 2;
constexpr DWORD LEFT_THEN_DOWN = 4;
constexpr DWORD DOWN_THEN_LEFT = 8;
constexpr DWORD BOOKLET_EDGE_LEFT = 0x00000000;
constexpr DWORD BOOKLET_EDGE_RIGHT = 0x00000001;
constexpr DWORD DONT_SEND_EXTRA_PAGES_FOR_DUPLEX = 0x00000002;

// DrvDocumentPropertySheets' header: the initialisation parameter of a property-sheet request,
// or lParam of a direct call (no request) from DocumentPropertiesW, whose mode it carries.
typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    // Size in bytes of the buffer at pdmOut, which has to hold the public DEVMODEW and the
    // driver's private bytes behind it.
    DWORD cbOut;
    // Takes the DM_* modes, not the dmFields bits that share their prefix and values: DM_COPY and
    // DM_PAPERSIZE are both 2.
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48, "DOCUMENTPROPERTYHEADER");

// DrvDevicePropertySheets' header.
typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    // Carries DPS_NOPERMISSION, where DOCUMENTPROPERTYHEADER has its Reserved word.
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24, "DEVICEPROPERTYHEADER");

constexpr WORD DPS_NOPERMISSION = 0x0001;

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
// Both sheet functions have this same signature, so the compiler can't notice when they are mixed
// up, though each expects its own header record.
typedef LONG (*PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef LONG (*PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef BOOL (*PFN_DrvQueryJobAttributes)(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD level,
                                          LPBYTE attributeInfo);
