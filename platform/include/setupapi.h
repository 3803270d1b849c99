// The Setup API (the virtual module "SetupApi.DLL") over INF files: sections, keyed and
// keyless lines, comma-separated fields, quoting, "\" line continuation, ";" comments,
// %key% substitution from [Strings], appended layout files, destination folders by directory
// id, source disks and the system INF store. Texts are in the machine's ANSI code page.
// Buffers follow the usual protocol: a null buffer asks for the size (in characters, with the
// NUL) through the required-size argument; a short one fails with ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include <windef.h>
#include <winerror.h>

typedef PVOID HINF;
typedef PVOID HDEVINFO;
typedef UINT* PUINT;
typedef CHAR* PSTR;

typedef struct _INFCONTEXT {
    PVOID Inf;
    PVOID CurrentInf;
    UINT Section;
    UINT Line;
} INFCONTEXT, *PINFCONTEXT;

typedef struct _SP_INF_INFORMATION {
    DWORD InfStyle;
    DWORD InfCount;
    BYTE VersionData[1];
} SP_INF_INFORMATION, *PSP_INF_INFORMATION;

typedef struct _SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

constexpr DWORD INF_STYLE_NONE = 0x0;
constexpr DWORD INF_STYLE_OLDNT = 0x1;
constexpr DWORD INF_STYLE_WIN4 = 0x2;

constexpr DWORD INFINFO_INF_SPEC_IS_HINF = 1;
constexpr DWORD INFINFO_INF_NAME_IS_ABSOLUTE = 2;
constexpr DWORD INFINFO_DEFAULT_SEARCH = 3;

constexpr UINT SRCINFO_PATH = 1;
constexpr UINT SRCINFO_TAGFILE = 2;
constexpr UINT SRCINFO_DESCRIPTION = 3;

constexpr DWORD SPOST_NONE = 0;
constexpr DWORD SPOST_PATH = 1;
constexpr DWORD SPOST_URL = 2;
constexpr DWORD SP_COPY_NOOVERWRITE = 0x0000008;

constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;

constexpr UINT FILE_COMPRESSION_NONE = 0;
constexpr UINT FILE_COMPRESSION_WINLZA = 1;

// The Setup API's own error codes.
constexpr DWORD ERROR_EXPECTED_SECTION_NAME = 0xE0000000;
constexpr DWORD ERROR_BAD_SECTION_NAME_LINE = 0xE0000001;
constexpr DWORD ERROR_SECTION_NAME_TOO_LONG = 0xE0000002;
constexpr DWORD ERROR_GENERAL_SYNTAX = 0xE0000003;
constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100;
constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101;
constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102;
constexpr DWORD ERROR_CLASS_MISMATCH = 0xE0000203;

extern "C" {
HINF SetupOpenInfFileA(PCSTR fileName, PCSTR infClass, DWORD infStyle, PUINT errorLine);
void SetupCloseInfFile(HINF inf);
BOOL SetupGetInfInformationA(LPCVOID infSpec, DWORD searchControl, PSP_INF_INFORMATION returnBuffer,
                             DWORD returnBufferSize, PDWORD requiredSize);
// A null file name appends the files named by [Version] LayoutFile, from the INF's folder.
BOOL SetupOpenAppendInfFileA(PCSTR fileName, HINF inf, PUINT errorLine);
// The fields after "=" joined by ",", substituted and unquoted; by context, or by the first
// line of the section with the key.
BOOL SetupGetLineTextA(PINFCONTEXT context, HINF inf, PCSTR section, PCSTR key, PSTR returnBuffer,
                       DWORD returnBufferSize, PDWORD requiredSize);
// A missing section or key fails with ERROR_LINE_NOT_FOUND; a null key finds the first line.
BOOL SetupFindFirstLineA(HINF inf, PCSTR section, PCSTR key, PINFCONTEXT context);
BOOL SetupFindNextLine(PINFCONTEXT contextIn, PINFCONTEXT contextOut);
// Field 0 is the key (empty for a line without one); a field beyond the line's last fails
// with ERROR_INVALID_PARAMETER.
BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD fieldIndex, PSTR returnBuffer,
                          DWORD returnBufferSize, PDWORD requiredSize);
// The folder of a [DestinationDirs] entry: by context, by section name (its entry, else
// DefaultDestDir), or DefaultDestDir for neither. "dirid[,subfolder]".
BOOL SetupGetTargetPathA(HINF inf, PINFCONTEXT context, PCSTR section, PSTR returnBuffer,
                         DWORD returnBufferSize, PDWORD requiredSize);
BOOL SetupCopyOEMInfA(PCSTR sourceInfFileName, PCSTR oemSourceMediaLocation,
                      DWORD oemSourceMediaType, DWORD copyStyle, PSTR destinationInfFileName,
                      DWORD destinationInfFileNameSize, PDWORD requiredSize,
                      PSTR* destinationInfFileNameComponent);
// [SourceDisksFiles]: the file's disk id and subfolder.
BOOL SetupGetSourceFileLocationA(HINF inf, PINFCONTEXT context, PCSTR fileName, PUINT sourceId,
                                 PSTR returnBuffer, DWORD returnBufferSize, PDWORD requiredSize);
// [SourceDisksNames]: description (field 1), tag file (field 2) or path (field 4) of a disk.
BOOL SetupGetSourceInfoA(HINF inf, UINT sourceId, UINT infoDesired, PSTR returnBuffer,
                         DWORD returnBufferSize, PDWORD requiredSize);
// The stand-in machine has no devices: every set is empty.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD memberIndex, PSP_DEVINFO_DATA deviceInfoData);
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA deviceInfoData,
                                       DWORD property, PDWORD propertyRegDataType,
                                       PBYTE propertyBuffer, DWORD propertyBufferSize,
                                       PDWORD requiredSize);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// A file stored whole or compressed in the "SZDD" format, under its name or with the last
// character of its extension replaced by "_". The actual name is a LocalAlloc block.
DWORD SetupGetFileCompressionInfoA(PCSTR sourceFileName, PSTR* actualSourceFileName,
                                   PDWORD sourceFileSize, PDWORD targetFileSize,
                                   PUINT compressionType);
}
