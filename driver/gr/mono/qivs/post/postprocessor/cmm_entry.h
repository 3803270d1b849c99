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

struct DEVSTATE;

// Colour matching in place through one control or a pair (fill first, line second).
void CmmSetColor(DEVSTATE* dev, BYTE flags, BYTE force, BYTE* colors, CMMCTRL* control,
                 WORD* colorFlags);
void CmmSetColorPair(BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second, BYTE forceFirst,
                     BYTE forceSecond, WORD* colorFlags);
void CmmBrushColor(BYTE flags, BYTE* color, CMMCTRL* control);
