// Colour management (the virtual module "MSCMS.DLL"): ICC profiles opened from memory or a
// file, colour transforms from a logical colour space to a destination profile, and the
// translation of bitmap bits through them.
#pragma once

#include <windef.h>
#include <wingdi.h>

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;

constexpr DWORD PROFILE_FILENAME = 1;
constexpr DWORD PROFILE_MEMBUFFER = 2;
constexpr DWORD PROFILE_READ = 1;
constexpr DWORD PROFILE_READWRITE = 2;

typedef struct tagPROFILE {
    DWORD dwType;        // PROFILE_FILENAME or PROFILE_MEMBUFFER
    PVOID pProfileData;  // a path (WCHAR text) or the profile's bytes
    DWORD cbDataSize;
} PROFILE, *PPROFILE, *LPPROFILE;

// Transform quality and options (the low word is the mode).
constexpr DWORD PROOF_MODE = 0x00000001;
constexpr DWORD NORMAL_MODE = 0x00000002;
constexpr DWORD BEST_MODE = 0x00000003;
constexpr DWORD ENABLE_GAMUT_CHECKING = 0x00010000;
constexpr DWORD USE_RELATIVE_COLORIMETRIC = 0x00020000;
constexpr DWORD FAST_TRANSLATE = 0x00040000;

constexpr LONG LCS_WINDOWS_COLOR_SPACE = 0x57696E20;  // 'Win '
constexpr LONG PROFILE_LINKED = 0x4C494E4B;           // 'LINK'
constexpr LONG PROFILE_EMBEDDED = 0x4D424544;         // 'MBED'

typedef enum {
    BM_x555RGB = 0x0000,
    BM_565RGB = 0x0001,
    BM_RGBTRIPLETS = 0x0002,
    BM_BGRTRIPLETS = 0x0004,
    BM_xRGBQUADS = 0x0008,
    BM_xBGRQUADS = 0x0010,
    BM_CMYKQUADS = 0x0020,
    BM_GRAY = 0x0209,
} BMFORMAT;

typedef BOOL(WINAPI* PBMCALLBACKFN)(ULONG done, ULONG total, LPARAM data);

// Enumeration of installed and associated profiles.
constexpr DWORD ENUM_TYPE_VERSION = 0x0300;
constexpr DWORD ET_DEVICENAME = 0x00000001;
constexpr DWORD ET_DEVICECLASS = 0x00010000;
constexpr DWORD CLASS_PRINTER = 0x70727472;  // 'prtr'

typedef struct tagENUMTYPEA {
    DWORD dwSize;
    DWORD dwVersion;
    DWORD dwFields;
    PCSTR pDeviceName;
    DWORD dwMediaType;
    DWORD dwDitheringMode;
    DWORD dwResolution[2];
    DWORD dwCMMType;
    DWORD dwClass;
    DWORD dwDataColorSpace;
    DWORD dwConnectionSpace;
    DWORD dwSignature;
    DWORD dwPlatform;
    DWORD dwProfileFlags;
    DWORD dwManufacturer;
    DWORD dwModel;
    DWORD dwAttributes[2];
    DWORD dwRenderingIntent;
    DWORD dwCreator;
    DWORD dwDeviceClass;
} ENUMTYPEA, *PENUMTYPEA, *LPENUMTYPEA;
static_assert(sizeof(ENUMTYPEA) == 96, "ENUMTYPEA");

extern "C" {
// Null with ERROR_INVALID_PARAMETER for a bad description, ERROR_FILE_NOT_FOUND for a missing
// file and ERROR_INVALID_PROFILE for bytes that are no ICC profile.
HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD shareMode,
                           DWORD creationMode);
BOOL CloseColorProfile(HPROFILE profile);
// From the colour space (sRGB, the Windows colour space, calibrated RGB or a profile file named
// in it) to the destination profile, through the target profile when one is given; the
// colour space's intent picks the rendering intent.
HTRANSFORM CreateColorTransformW(LPLOGCOLORSPACEW colorSpace, HPROFILE destProfile,
                                 HPROFILE targetProfile, DWORD flags);
BOOL DeleteColorTransform(HTRANSFORM transform);
// Rows of stride bytes (0: the width's pixels padded to 4 bytes). The callback, when given, is
// called after each row; FALSE from it stops the translation (ERROR_CANCELLED).
BOOL TranslateBitmapBits(HTRANSFORM transform, PVOID srcBits, BMFORMAT srcFormat, DWORD width,
                         DWORD height, DWORD srcStride, PVOID destBits, BMFORMAT destFormat,
                         DWORD destStride, PBMCALLBACKFN callback, LPARAM callbackData);
// The folder of the colour profiles of the local machine (a null machine name); the size is in
// bytes, with the NUL.
BOOL GetColorDirectoryA(LPCSTR machineName, LPSTR buffer, PDWORD size);

// Installed profiles are the files of the colour folder (GetColorDirectoryA); installing a
// profile given by its path copies it there, one given by its name must be there already.
// Associations belong to a printer and name installed profiles by file name. Only the local
// machine (a null name). The enumeration answers a double-NUL-ended list of file names: by
// ET_DEVICENAME the printer's associated profiles in the order they were associated, by
// ET_DEVICECLASS with CLASS_PRINTER every installed profile; an empty list is the two NULs.
BOOL EnumColorProfilesA(PCSTR machineName, PENUMTYPEA enumRecord, PBYTE buffer, PDWORD bufferSize,
                        PDWORD profileCount);
BOOL InstallColorProfileA(PCSTR machineName, PCSTR profileName);
BOOL AssociateColorProfileWithDeviceA(PCSTR machineName, PCSTR profileName, PCSTR deviceName);
BOOL DisassociateColorProfileFromDeviceA(PCSTR machineName, PCSTR profileName, PCSTR deviceName);
}
