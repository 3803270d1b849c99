// The stand-in print spooler: printers, drivers and ports of the machine, kept in its registry
// where Windows keeps them: a printer under the key Printers of
// HKLM\SYSTEM\CurrentControlSet\Control\Print, named after the printer, its printer data in
// its "PrinterDriverData" key and the Ex keys beside it. The information levels come back
// packed in the caller's buffer: the record first, then its strings (wchar_t) and DEVMODE,
// with the two-call size protocol.
#pragma once

#include <windef.h>
#include <wingdi.h>

typedef void* PSECURITY_DESCRIPTOR;

typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == 136, "PRINTER_INFO_2W");

// The ANSI form of level 2: the same fields with texts of the machine's ANSI code page.
typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    void* pDevMode;  // not given by this spooler's ANSI level 2 (null)
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;
static_assert(sizeof(PRINTER_INFO_2A) == 136, "PRINTER_INFO_2A");

typedef struct _PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == 32, "PRINTER_INFO_5W");

// Level 7: the printer's directory publishing; the action is one of DSPRINT_*.
typedef struct _PRINTER_INFO_7W {
    LPWSTR pszObjectGUID;
    DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;
static_assert(sizeof(PRINTER_INFO_7W) == 16, "PRINTER_INFO_7W");

constexpr DWORD DSPRINT_PUBLISH = 0x00000001;
constexpr DWORD DSPRINT_UPDATE = 0x00000002;
constexpr DWORD DSPRINT_UNPUBLISH = 0x00000004;

// Level 8: the printer's global default DEVMODE.
typedef struct _PRINTER_INFO_8W {
    LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;
static_assert(sizeof(PRINTER_INFO_8W) == 8, "PRINTER_INFO_8W");

typedef struct _DRIVER_INFO_1W {
    LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;
static_assert(sizeof(DRIVER_INFO_1W) == 8, "DRIVER_INFO_1W");

typedef struct _DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48, "DRIVER_INFO_2W");

typedef struct _DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;  // names, each NUL-terminated, ending with an empty one
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80, "DRIVER_INFO_3W");

// The ANSI level 3 of a driver; the dependent files end with an empty name.
typedef struct _DRIVER_INFO_3A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
    LPSTR pHelpFile;
    LPSTR pDependentFiles;
    LPSTR pMonitorName;
    LPSTR pDefaultDataType;
} DRIVER_INFO_3A, *PDRIVER_INFO_3A, *LPDRIVER_INFO_3A;
static_assert(sizeof(DRIVER_INFO_3A) == 80, "DRIVER_INFO_3A");

typedef struct _DRIVER_INFO_6A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
    LPSTR pHelpFile;
    LPSTR pDependentFiles;
    LPSTR pMonitorName;
    LPSTR pDefaultDataType;
    LPSTR pszzPreviousNames;
    FILETIME ftDriverDate;
    DWORDLONG dwlDriverVersion;
    LPSTR pszMfgName;
    LPSTR pszOEMUrl;
    LPSTR pszHardwareID;
    LPSTR pszProvider;
} DRIVER_INFO_6A, *PDRIVER_INFO_6A, *LPDRIVER_INFO_6A;
static_assert(sizeof(DRIVER_INFO_6A) == 136, "DRIVER_INFO_6A");
static_assert(offsetof(DRIVER_INFO_6A, ftDriverDate) == 88, "DRIVER_INFO_6A date");
static_assert(offsetof(DRIVER_INFO_6A, pszMfgName) == 104, "DRIVER_INFO_6A maker");

typedef struct _MONITOR_INFO_2A {
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDLLName;
} MONITOR_INFO_2A, *PMONITOR_INFO_2A, *LPMONITOR_INFO_2A;
static_assert(sizeof(MONITOR_INFO_2A) == 24, "MONITOR_INFO_2A");

typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPVOID pDevMode;  // the ANSI DEVMODE is not modelled
    DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

typedef struct _PORT_INFO_2A {
    LPSTR pPortName;
    LPSTR pMonitorName;
    LPSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
} PORT_INFO_2A, *PPORT_INFO_2A, *LPPORT_INFO_2A;
static_assert(sizeof(PORT_INFO_2A) == 32, "PORT_INFO_2A");

constexpr DWORD PORT_TYPE_WRITE = 0x1;
constexpr DWORD PORT_TYPE_READ = 0x2;

typedef struct _MONITOR_INFO_1A {
    LPSTR pName;
} MONITOR_INFO_1A, *PMONITOR_INFO_1A, *LPMONITOR_INFO_1A;

typedef struct _PRINTPROCESSOR_INFO_1A {
    LPSTR pName;
} PRINTPROCESSOR_INFO_1A, *PPRINTPROCESSOR_INFO_1A, *LPPRINTPROCESSOR_INFO_1A;

typedef struct _PRINTER_ENUM_VALUESW {
    LPWSTR pValueName;
    DWORD cbValueName;  // bytes of the name with its NUL
    DWORD dwType;
    LPBYTE pData;
    DWORD cbData;
} PRINTER_ENUM_VALUESW, *PPRINTER_ENUM_VALUESW;
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32, "PRINTER_ENUM_VALUESW");

// Access rights.
constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ACCESS_MANAGE_LIMITED = 0x00000040;
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;
constexpr DWORD PRINTER_READ = 0x00020008;
constexpr DWORD PRINTER_WRITE = 0x00020008;
constexpr DWORD PRINTER_EXECUTE = 0x00020008;
constexpr DWORD SERVER_ALL_ACCESS = 0x000F0003;

// Printer attributes.
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

// AddPrinterDriverEx file-copy flags.
constexpr DWORD APD_STRICT_UPGRADE = 0x00000001;
constexpr DWORD APD_STRICT_DOWNGRADE = 0x00000002;
constexpr DWORD APD_COPY_ALL_FILES = 0x00000004;
constexpr DWORD APD_COPY_NEW_FILES = 0x00000008;
constexpr DWORD APD_COPY_FROM_DIRECTORY = 0x00000010;

extern "C" {
// Drivers: level 2 or 3. A file given with a folder is copied into the driver folder (it must
// exist); a bare file name names a file of the driver folder.
BOOL AddPrinterDriverExW(LPWSTR name, DWORD level, LPBYTE driverInfo, DWORD fileCopyFlags);
BOOL AddPrinterDriverW(LPWSTR name, DWORD level, LPBYTE driverInfo);
BOOL GetPrinterDriverDirectoryW(LPWSTR name, LPWSTR environment, DWORD level, LPBYTE info,
                                DWORD size, LPDWORD needed);

// Printers: AddPrinterW takes level 2 and answers a handle with full access.
HANDLE AddPrinterW(LPWSTR name, DWORD level, LPBYTE printerInfo);
BOOL DeletePrinter(HANDLE printer);
BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed);
// Level 2 only, its texts converted to the ANSI code page; the same two-call size protocol
// (FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed for a short or missing buffer).
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed);
BOOL DeletePrinterDriverW(LPWSTR name, LPWSTR environment, LPWSTR driverName);
BOOL DeletePrinterDriverExW(LPWSTR name, LPWSTR environment, LPWSTR driverName, DWORD deleteFlag,
                            DWORD versionFlag);
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned);
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE info, DWORD size,
                       LPDWORD needed);

// Printer data. Reads answer ERROR_MORE_DATA for a short buffer and still report the size
// needed (0 for a value that does not exist); writes need a handle opened with
// PRINTER_ACCESS_ADMINISTER.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size);
// The ANSI form: the value name is ANSI text, a string value (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) comes back in the ANSI code page and its size counts ANSI bytes.
DWORD GetPrinterDataA(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed);
DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName);
DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type,
                        LPBYTE data, DWORD size, LPDWORD needed);
DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data,
                        DWORD size);
DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPBYTE enumValues, DWORD size,
                         LPDWORD needed, LPDWORD returned);
DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName);
DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR keyName);

// Document settings: the printer's driver answers through its printer interface module (the
// driver's configuration file), loaded for the call: DrvDocumentPropertySheets without a
// property-sheet request, with a DOCUMENTPROPERTYHEADER carrying the caller's handle, buffers
// and mode. A mode of 0 answers the size of the driver's DEVMODE; DM_OUT_BUFFER has the driver
// write into out its default or, with DM_IN_BUFFER and an input, the input merged into it,
// answering what the driver answers (IDOK). With DM_IN_PROMPT the driver's sheet is shown
// (CommonPropertySheetUIW over DrvDocumentPropertySheets, owned by hWnd): IDOK when it was
// closed with OK, or applied, and the driver's result is positive, the driver's DEVMODE then
// written to out with DM_OUT_BUFFER; IDCANCEL otherwise, out untouched; -1 when the driver's
// sheet did not start. Other failures answer -1 with the driver's last error
// (ERROR_UNKNOWN_PRINTER_DRIVER when the module or its entry point is missing).
LONG DocumentPropertiesW(HWND hWnd, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                         DWORD mode);
// The printer's device sheet: CommonPropertySheetUIW over DrvDevicePropertySheets with a
// DEVICEPROPERTYHEADER. TRUE once the sheet was shown and closed (whichever button); FALSE
// with the last error when the printer, its module or its entry point is missing
// (ERROR_UNKNOWN_PRINTER_DRIVER) or the driver's sheet did not start.
BOOL PrinterPropertiesW(HWND hWnd, HANDLE printer);

// A printer's capability (DC_*) as its driver answers it: DrvDeviceCapabilities of its printer
// interface module, called with the printer opened by the device name. The output, when not
// null, must hold every entry the answer counts. -1 when the printer cannot be opened or the
// module or its entry point is missing (ERROR_UNKNOWN_PRINTER_DRIVER), else the driver's
// answer.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                        const DEVMODEW* devMode);

// Port monitors: a handle opened by the name ",XcvPort <port>" (after "\\<server>\" for a
// server, which must be this machine) talks to the port's monitor. XcvDataW answers TRUE when
// the monitor was reached; its answer to the command is in *status. The standard TCP/IP port
// monitor answers "GetConfigInfo" (CONFIG_INFO_DATA_1 in, PORT_DATA_1 out, <tcpxcv.h>) for
// its ports; the local port monitor knows no command of it (*status
// ERROR_INVALID_PARAMETER).
BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE inputData, DWORD inputSize, PBYTE outputData,
              DWORD outputSize, PDWORD outputNeeded, PDWORD status);

// Print jobs of this process: StartDocPrinterW opens a job on a printer handle (level 1), the
// page calls count its pages, EndDocPrinter and AbortPrinter end it; GetJobW answers levels 1
// and 2 for jobs of the process, with the two-call size protocol.
//
// WritePrinter sends bytes of the open job to the printer's port as it is called: a local port
// that names a file ("C:\out\job.prn") receives them, the file emptied when the job starts; a
// standard TCP/IP port with the raw protocol sends them over one TCP connection per job to the
// host and port number of its configuration (other protocols fail with ERROR_NOT_SUPPORTED);
// other ports take them as sent. FALSE with ERROR_SPL_NO_STARTDOC without an open job. When the
// port fails (cannot be reached, a broken connection, a failed file write) the answer is FALSE
// with *written the bytes that did leave, and the job ends as JOB_STATUS_ERROR. Fault points,
// subject the port name: "WritePrinter" fails a call before the port or lets only partialBytes
// through (TRUE); "WritePort" makes the port take partialBytes (0 when -1) and then fail.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
BOOL StartPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD length, LPDWORD written);
BOOL EndPagePrinter(HANDLE printer);
BOOL EndDocPrinter(HANDLE printer);
BOOL AbortPrinter(HANDLE printer);
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed);

// The ANSI enumerations, local only, with the two-call size protocol: a short buffer answers
// FALSE with ERROR_INSUFFICIENT_BUFFER and the bytes needed; nothing to list answers TRUE with
// 0 needed. Drivers: level 3 of an environment ("Windows x64" when none is given; "Windows NT
// x86" and "Windows 4.0" list what the registry holds for them, usually nothing). Ports: level
// 2, the local ports with the monitor "Local Port" and the TCP/IP ports with theirs. Monitors
// and print processors: level 1, "Local Port" and "Standard TCP/IP Port", and "winprint",
// then those the registry adds.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned);
BOOL EnumPrinterDriversA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                         LPDWORD needed, LPDWORD returned);
BOOL EnumPortsA(LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL EnumMonitorsA(LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned);
BOOL EnumPrintProcessorsA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                          LPDWORD needed, LPDWORD returned);
BOOL GetPrinterDriverDirectoryA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                                LPDWORD needed);
// Keeps "printer,winspool,port" as the user's default printer; an unknown printer answers
// ERROR_INVALID_PRINTER_NAME.
BOOL SetDefaultPrinterA(LPCSTR printerName);

// Installing. A driver (levels 3 and 6) is kept for its environment and version as Windows
// keeps it; its files are bare names of the environment's driver folder or paths to copy from
// (APD_COPY_NEW_FILES: only files newer than the installed ones). Every file is found before
// anything changes (ERROR_FILE_NOT_FOUND leaves the installed driver as it was).
BOOL AddPrinterDriverExA(LPSTR name, DWORD level, LPBYTE driverInfo, DWORD fileCopyFlags);
BOOL AddPrinterDriverA(LPSTR name, DWORD level, LPBYTE driverInfo);
// Level 2: the monitor's DLL is a file of the system folder, loaded and initialised through
// its InitializePrintMonitor2; a monitor of that name answers
// ERROR_PRINT_MONITOR_ALREADY_INSTALLED.
BOOL AddMonitorA(LPSTR name, DWORD level, LPBYTE monitorInfo);
// The file is one of the print-processor folder ("spool\prtprocs\x64"); a print processor
// of that name answers ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED.
BOOL AddPrintProcessorA(LPSTR name, LPSTR environment, LPSTR pathName, LPSTR printProcessorName);
BOOL OpenPrinterA(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
// Level 2 with command 0 changes the printer's port, driver, texts, print processor, data type
// and numbers; its name stays, as does its DEVMODE when the record carries none. Level 8
// (command 0) replaces the printer's default DEVMODE, which level 2 answers; level 7 with
// DSPRINT_UPDATE is accepted and publishes nothing, as there is no directory (its fault point
// "PublishPrinter", subject the printer's name, counts the updates). The handle needs
// PRINTER_ACCESS_ADMINISTER.
BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command);
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command);
}

typedef struct _DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

typedef struct _JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;

typedef struct _JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;
    LPWSTR pStatus;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;
static_assert(sizeof(JOB_INFO_2W) == 160, "JOB_INFO_2W");

constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
