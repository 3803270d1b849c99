// The per-object colour-matching control, filled by page start and opened by colour matching.
#pragma once

#include <cstdint>

#include <windows.h>

// The four controls of the device state, in this order.
enum CMMOBJECT { CMM_IMAGE = 0, CMM_TEXT = 1, CMM_FILL = 2, CMM_LINE = 3, CMM_OBJECTS = 4 };

struct CMMTABLE;

// One slot of a result cache: a cache is CMM_CACHE_SLOTS of them, zero-filled, a colour's slot
// being its packed value (0x00BBGGRR) mod CMM_CACHE_SLOTS; direct-mapped, a new result replaces
// what the slot held.
struct CMMCACHE {
    BYTE used;
    DWORD key;    // packed input colour
    DWORD value;  // packed result
};
constexpr DWORD CMM_CACHE_SLOTS = 6007;

// Matching kinds of a control.
constexpr BYTE CMM_MODE_NONE = 0;
constexpr BYTE CMM_MODE_DRIVER = 1;   // colour management by the driver setting: nothing here
constexpr BYTE CMM_MODE_PROFILE = 2;  // through the control's profile

// Interpolations of a control.
constexpr BYTE CMM_METHOD_TRIANGLE = 0;  // triangle-pole on three planes
constexpr BYTE CMM_METHOD_TETRA = 1;     // tetrahedral on one interleaved table

// The colour-matching control of one object kind, for one page.
struct CMMCTRL {
    HANDLE profile_file;  // the plain profile file while it is read
    CMMTABLE* profile;    // the table opened from the profile
    CMMTABLE* table;      // the table the conversions use
    CMMCACHE* result_cache;
    CMMCACHE* tetra_cache;  // the tetrahedral interpolation's own
    BYTE mode;
    BYTE printer_side;  // 1: the printer matches, the callers leave the control alone
    BYTE method;
    BYTE profile_id;  // device profile number; selects the entry of a merged profile
    const char* profile_name;
    int8_t adjust[6];          // working values: luminance, contrast, saturation, red, green, blue
    int8_t adjust_setting[6];  // the same as the job sets them, 0 neutral
    BYTE adjust_on;
    BYTE icm_intent;  // rendering intent of mode 1: 1, 2, 4 or 8
};

struct DRIVERCTX;
struct DEVSTATE;
// The StretchBlt record (0x20): a 56-byte head, then the rows and, with image flag 0x10, a
// 256-byte tone curve.
struct IDLStretchBltOBJ;

// Colour matching in place through one control or a pair (fill first, line second).
void CmmSetColor(DEVSTATE* dev, BYTE flags, BYTE force, BYTE* colors, CMMCTRL* control,
                 WORD* colorFlags);
void CmmSetColorPair(BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second, BYTE forceFirst,
                     BYTE forceSecond, WORD* colorFlags);
void CmmBrushColor(BYTE flags, BYTE* color, CMMCTRL* control);

// Blue-green-red pixels in place through the control's result cache: adjusted (by adjust_on,
// always in the keep-black forms) and then matched when match is set. The keep-black forms
// leave black pixels to the matching alone.
void CmmPalette(BYTE* palette, CMMCTRL* control);  // 256 entries, matched only
void CmmImageColor(bool match, BYTE* pixels, DWORD count, CMMCTRL* control);
void CmmImageColorKeepBlack(bool match, BYTE* pixels, DWORD count, CMMCTRL* control);
// The pixels of a 24-bit image record, with its tone curve composed into the table for the time
// of the image; 0 when the curve could not be composed or the record cannot hold its pixels.
int CmmStretchBlt_24BPP(DEVSTATE* dev, CMMCTRL* control, IDLStretchBltOBJ* record, bool match);
