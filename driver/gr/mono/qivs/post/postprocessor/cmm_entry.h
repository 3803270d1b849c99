// The per-object colour-matching control, filled by page start and opened by colour matching.
#pragma once

#include <windows.h>

// The four controls of the device state, in this order.
enum CMMOBJECT { CMM_IMAGE = 0, CMM_TEXT = 1, CMM_FILL = 2, CMM_LINE = 3, CMM_OBJECTS = 4 };

struct CMMCTRL {
    BYTE mode;          // matching kind: 0 none, 1 driver, 2 by choice
    BYTE printer_side;  // printer emulation
    BYTE profile_id;    // device profile number
    BYTE method;        // interpolation: 0 triangle-pole, 1 tetrahedron
    BYTE icm_intent;    // rendering intent: 1, 2, 4 or 8
    const char* profile_name;
    BYTE raw[6];      // luminosity, contrast, saturation, balance R, G, B as set
    BYTE biased[6];   // the same biased by 50
    DWORD adjust_on;  // the control is active
};

struct DEVSTATE;

// Colour matching in place through one control or a pair (fill first, line second).
void CmmSetColor(DEVSTATE* dev, BYTE flags, BYTE force, BYTE* colors, CMMCTRL* control,
                 WORD* colorFlags);
void CmmSetColorPair(BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second, BYTE forceFirst,
                     BYTE forceSecond, WORD* colorFlags);
void CmmBrushColor(BYTE flags, BYTE* color, CMMCTRL* control);
