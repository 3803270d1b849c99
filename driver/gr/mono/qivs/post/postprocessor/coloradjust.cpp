/*
 * Shifts lightness, contrast, saturation and channel balance of colours in place, and reduces
 * colours to gray or to a two-colour form. The arithmetic sits in adjust_color, which reads six
 * working values with 50 as neutral; init_color_adjust derives them from the settings and must run
 * before. Colour records go to adjust_color directly, image pixels through the control's result
 * cache. On a mono device luminance and contrast rest in the form they were set in, and the record
 * functions switch them to the plus-50 form for one call. A flag word, when passed, keeps a
 * set-colour record from being adjusted twice.
 */
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"

#include <algorithm>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

namespace {

constexpr int kNeutral = 50;
constexpr int kLuminance = 0;
constexpr int kContrast = 1;
constexpr int kSaturation = 2;

// Colours of a set-colour record: the first, then one for each of these flag bits.
constexpr BYTE kExtraColorBits[3] = {0x08, 0x10, 0x20};

constexpr WORD kFlagAdjusted = 0x01;
constexpr WORD kFlagTwinColor = 0x04;

// Flags 0x18 give 3 colours. They lie back to back with no gap for an absent one, so the count
// alone bounds the walk over a record.
int colorCount(BYTE flags) {
    int n = 1;
    for (BYTE bit : kExtraColorBits)
        n += (flags & bit) ? 1 : 0;
    return n;
}

bool isBlackOrWhite(const BYTE* c) {
    return (c[0] == 0 && c[1] == 0 && c[2] == 0) || (c[0] == 255 && c[1] == 255 && c[2] == 255);
}

int clampByte(int v) {
    return std::min(255, std::max(0, v));
}

// A piecewise line through (0, 0), (128, 128 + k) and (255, 255).
int lift(int k, int v) {
    // With k = 30, 100 becomes 158 * 100 / 128 = 123 and 200 becomes (7650 + 98 * 200) / 128 =
    // 212. A negative v takes the lower branch, so a colour difference is simply scaled by (128 +
    // k) / 128.
    return v > 128 ? (255 * k + (128 - k) * v) / 128 : ((128 + k) * v) / 128;
}

DWORD packBgr(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[2];
}

void unpackBgr(DWORD c, BYTE* p) {
    p[0] = static_cast<BYTE>(c >> 16);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c);
}

// The colour operations want the plus-50 form, which a mono page keeps only for them.
class ColorFormOnMono {
  public:
    ColorFormOnMono(CMMCTRL* control, const DEVSTATE* dev)
        : control_(dev && dev->mono ? control : nullptr) {
        if (control_)
            setWorking(control_, kNeutral);
    }
    ~ColorFormOnMono() {
        if (control_)
            setWorking(control_, 0);
    }
    ColorFormOnMono(const ColorFormOnMono&) = delete;
    ColorFormOnMono& operator=(const ColorFormOnMono&) = delete;

  private:
    static void setWorking(CMMCTRL* c, int bias) {
        // Computed from the settings, not from the present working values, so two objects on one
        // control neither add 50 twice nor leave it behind.
        c->adjust[kLuminance] = static_cast<int8_t>(c->adjust_setting[kLuminance] + bias);
        c->adjust[kContrast] = static_cast<int8_t>(c->adjust_setting[kContrast] + bias);
    }
    CMMCTRL* control_;
};

// The adjusted colour through the control's result cache, when it has one.
DWORD cachedAdjust(CMMCTRL* control, DWORD color) {
    CMMCACHE* cache = control->result_cache;
    if (!cache)
        return adjust_color(control->adjust, color);
    // One slot per remainder: a colliding colour replaces the entry. The key is the colour alone,
    // so entries hold only while the working values stay the same.
    CMMCACHE& slot = cache[color % CMM_CACHE_SLOTS];
    // The used mark tells an empty slot with key 0 from a stored black, whose key is also 0.
    if (slot.used && slot.key == color)
        return slot.value;
    const DWORD result = adjust_color(control->adjust, color);
    slot.used = 1;
    slot.key = color;
    slot.value = result;
    return result;
}

void adjustPixels(CMMCTRL* control, BYTE* p, uint32_t count, bool keepBlack) {
    for (uint32_t i = 0; i < count; ++i, p += 3) {
        const DWORD color = packBgr(p);
        // Contrast can lift black: at a working value of 30 it turns 0 into 0 - 30 + 50 = 20.
        if (keepBlack && color == 0)
            continue;
        unpackBgr(cachedAdjust(control, color), p);
    }
}

void adjustRows(CMMCTRL* control, BYTE* pixels, int32_t width, int32_t height, uint32_t step,
                bool keepBlack) {
    if (!control || !pixels || width <= 0 || height <= 0)
        return;
    for (int32_t r = 0; r < height; ++r)
        adjustPixels(control, pixels + static_cast<size_t>(r) * step, static_cast<uint32_t>(width),
                     keepBlack);
}

}  // namespace

int init_color_adjust(CMMCTRL* control, DEVSTATE* dev) {
    if (!control)
        return 1;
    for (int i = 0; i < 6; ++i)
        control->adjust[i] = static_cast<int8_t>(control->adjust_setting[i] + kNeutral);
    // Undoes the plus 50 for these two on mono; saturation and the channel values keep it.
    if (dev && dev->mono) {
        control->adjust[kLuminance] = control->adjust_setting[kLuminance];
        control->adjust[kContrast] = control->adjust_setting[kContrast];
    }
    return 1;
}

DWORD adjust_color(const int8_t* adjust, DWORD color) {
    const int L = adjust[kLuminance], C = adjust[kContrast], S = adjust[kSaturation];
    int r = static_cast<int>(color & 0xFF);
    int g = static_cast<int>((color >> 8) & 0xFF);
    int b = static_cast<int>((color >> 16) & 0xFF);
    if (L != kNeutral || S != kNeutral) {
        // Splits the colour into luminance and the red and blue differences from it. For (200,
        // 100, 50) y is 124, dr 76 and db -74.
        int y = (59 * g + 11 * b + 30 * r) / 100;
        int dr = r - y, db = b - y;
        if (L != kNeutral)
            y = lift((3 * (L - kNeutral)) / 2, y);
        if (S != kNeutral) {
            const int k = (3 * (S - kNeutral)) / 2;
            dr = lift(k, dr);
            db = lift(k, db);
        }
        r = std::max(0, y + dr);
        // Green comes from the weights, 30 dr + 59 dg + 11 db = 0, so a saturation change roughly
        // keeps the luminance. With S = 70 the colour above has dr 93 and db -91, giving (217, 93,
        // 33). Values over 255 wait for the final clamp.
        g = std::max(0, y - (30 * dr) / 59 + (-11 * db) / 59);
        b = std::max(0, y + db);
    }
    r += adjust[3] - kNeutral;
    g += adjust[4] - kNeutral;
    b += adjust[5] - kNeutral;
    if (C != kNeutral) {
        // The line turns about 128, which every C maps to itself. With C = 70, 200 becomes 231 -
        // 20 = 211 and 100 becomes 115 - 20 = 95.
        r = (2 * r * (C + 78)) / 256 - C + kNeutral;
        g = (2 * g * (C + 78)) / 256 - C + kNeutral;
        b = (2 * b * (C + 78)) / 256 - C + kNeutral;
    }
    return static_cast<DWORD>(clampByte(b)) << 16 | static_cast<DWORD>(clampByte(g)) << 8 |
           static_cast<DWORD>(clampByte(r));
}

void adjust_one_color(BYTE* color, CMMCTRL* control, BYTE force) {
    if (!color || !control || (force == 0 && isBlackOrWhite(color)))
        return;
    const DWORD packed =
        color[0] | static_cast<DWORD>(color[1]) << 8 | static_cast<DWORD>(color[2]) << 16;
    const DWORD out = adjust_color(control->adjust, packed);
    color[0] = static_cast<BYTE>(out);
    color[1] = static_cast<BYTE>(out >> 8);
    color[2] = static_cast<BYTE>(out >> 16);
}

void adjust_setcolor(BYTE flags, BYTE* colors, CMMCTRL* control, DEVSTATE* dev, BYTE force,
                     WORD* colorFlags) {
    // Without a flag word nothing records the adjustment, and a repeated call adjusts the colours
    // again.
    if (!colors || !control || !(flags & 1) || (colorFlags && (*colorFlags & kFlagAdjusted)))
        return;
    {
        ColorFormOnMono form(control, dev);
        const int n = colorCount(flags);
        for (int i = 0; i < n; ++i)
            adjust_one_color(colors + 3 * i, control, force);
    }
    if (colorFlags)
        *colorFlags |= kFlagAdjusted;
}

void adjust_setcolor_pair(DEVSTATE* dev, BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second,
                          BYTE forceFirst, BYTE forceSecond, WORD* colorFlags) {
    if (!colors || !first || !second || !(flags & 1) ||
        (colorFlags && (*colorFlags & kFlagAdjusted)))
        return;
    {
        ColorFormOnMono formFirst(first, dev);
        ColorFormOnMono formSecond(second, dev);
        BYTE* c = colors;
        adjust_one_color(c, first, forceFirst);
        for (BYTE bit : kExtraColorBits) {
            if (!(flags & bit))
                continue;
            // Moves on only for colours that are present: with flags 0x11 the colour of bit 0x10
            // sits at byte 3 and goes to the second control.
            c += 3;
            if (bit == 0x08)
                adjust_one_color(c, first, forceFirst);
            else
                adjust_one_color(c, second, forceSecond);
        }
    }
    if (colorFlags)
        *colorFlags |= kFlagAdjusted;
}

void adjust_brush_color(BYTE flags, BYTE* color, CMMCTRL* control, DEVSTATE* dev) {
    if (!color || !control || !(flags & 1))
        return;
    // Unlike the set-colour records, the brush colour is blue first, has no exemption for black or
    // white and carries no mark against a second adjustment.
    ColorFormOnMono form(control, dev);
    unpackBgr(adjust_color(control->adjust, packBgr(color)), color);
}

void adjust_image_rows(CMMCTRL* control, BYTE* pixels, int32_t width, int32_t height,
                       uint32_t rowStep) {
    adjustRows(control, pixels, width, height, rowStep, false);
}

void adjust_image_rows_keepblack(CMMCTRL* control, BYTE* pixels, int32_t width, int32_t height,
                                 uint32_t rowStep) {
    adjustRows(control, pixels, width, height, rowStep, true);
}

void adjust_image_bytes(CMMCTRL* control, BYTE* pixels, uint32_t length) {
    if (control && pixels)
        adjustPixels(control, pixels, length / 3, false);
}

void adjust_image_bytes_keepblack(CMMCTRL* control, BYTE* pixels, uint32_t length) {
    if (control && pixels)
        adjustPixels(control, pixels, length / 3, true);
}

void adjust_gray_levels(const int8_t* adjust, BYTE* levels, uint32_t length) {
    if (!adjust || !levels)
        return;
    const double L = adjust[kLuminance], C = adjust[kContrast];
    // Gain b runs from 0.5 at L = -50 through 1 at 0 to 1.5 at 50, slope d from 0.5 to 2 likewise.
    // Testing the sign first keeps the divisor at 50 or more.
    const double b = L > 0 ? (L + 100) / 100 : 50 / (50 - L);
    const double d = C > 0 ? (C + 50) / 50 : 50 / (50 - C);
    // Neutral settings give b = d = 1 and e = 0, which leaves each level as it is. L = 50 with C =
    // 0 gives e = 1/3 and f = 85, so level 100 becomes 185.
    const double e = b > 1 ? 1 - 0.5 / b - 0.5 * d / b : 0.5 * d * b + 0.5 * b - d;
    const double f = 255 * e;
    const double t = 0.5 - f / d;
    for (uint32_t i = 0; i < length; ++i) {
        const double x = levels[i];
        double v;
        if (e > 0)
            v = x * d + f + 0.5;
        else
            v = x < t ? 0 : (x - t) * d + 0.5;
        levels[i] = static_cast<BYTE>(std::min(v, 255.0));
    }
}

void adjust_gray_image(CMMCTRL* control, BYTE polarity, BYTE* levels, uint32_t length) {
    if (!control || !levels)
        return;
    // The curve needs the values as set, whichever form the control is in, so they are swapped in
    // and put back before returning.
    const int8_t savedL = control->adjust[kLuminance], savedC = control->adjust[kContrast];
    control->adjust[kLuminance] = control->adjust_setting[kLuminance];
    control->adjust[kContrast] = control->adjust_setting[kContrast];
    const bool inverted = polarity != 2;
    // Complementing before and after makes a raised luminance lower these levels: with L = 50, 155
    // turns to 100, then 185, then 70.
    if (inverted)
        for (uint32_t i = 0; i < length; ++i)
            levels[i] = static_cast<BYTE>(255 - levels[i]);
    adjust_gray_levels(control->adjust, levels, length);
    if (inverted)
        for (uint32_t i = 0; i < length; ++i)
            levels[i] = static_cast<BYTE>(255 - levels[i]);
    control->adjust[kLuminance] = savedL;
    control->adjust[kContrast] = savedC;
}

void gray_one_color(BYTE* color) {
    if (!color || isBlackOrWhite(color))
        return;
    // The record is red first, hence the reversed arguments compared with the blue-first pixels of
    // gray_brush_pattern.
    const BYTE g = img_gray(color[2], color[1], color[0]);
    color[0] = color[1] = color[2] = g;
}

void gray_setcolor(BYTE flags, BYTE* colors) {
    if (!colors || !(flags & 1))
        return;
    const int n = colorCount(flags);
    for (int i = 0; i < n; ++i)
        gray_one_color(colors + 3 * i);
}

void twin_color_setcolor(DEVSTATE* dev, BYTE flags, BYTE* colors, WORD* colorFlags) {
    if (!dev || !colors || !dev->two_color)
        return;
    if (dev->two_color_value == 0) {
        gray_setcolor(flags, colors);
        return;
    }
    // A second pass would misread the result: (155, 0, 0) has green 0 and would become (255, 0,
    // 0).
    if (colorFlags && (*colorFlags & kFlagTwinColor))
        return;
    if (flags & 1) {
        BYTE* c = colors;
        // Only the record's first colour is converted. Black becomes (0, 1, 1), and a gray of 100
        // becomes (155, 0, 0).
        if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
            c[1] = c[2] = 1;
        } else {
            const BYTE v = c[1];  // the gray, or the green of a colour
            // Level 255 gives 1 instead of 0, so white does not end up as (0, 0, 0), the value
            // that stands for black.
            c[0] = v == 255 ? 1 : static_cast<BYTE>(255 - v);
            c[1] = c[2] = 0;
        }
    }
    if (colorFlags)
        *colorFlags |= kFlagTwinColor;
}

void gray_brush_pattern(BYTE flags, BYTE* pixels, BYTE n, CMMCTRL* control) {
    if (!pixels || !(flags & 1))
        return;
    CMMCACHE* cache = control ? control->result_cache : nullptr;
    const uint32_t count = static_cast<uint32_t>(n) * n;
    BYTE* p = pixels;
    for (uint32_t i = 0; i < count; ++i, p += 3) {
        const DWORD color = packBgr(p);
        BYTE g;
        CMMCACHE* slot = cache ? &cache[color % CMM_CACHE_SLOTS] : nullptr;
        // A hit is taken whatever stored it, so the cache must hold gray results for these
        // colours.
        if (slot && slot->used && slot->key == color) {
            g = static_cast<BYTE>(slot->value);
        } else {
            g = img_gray(p[0], p[1], p[2]);
            if (slot) {
                slot->used = 1;
                slot->key = color;
                // Repeats the gray in all three bytes, so the entry is a packed colour like those
                // of cachedAdjust.
                slot->value = g * 0x010101u;
            }
        }
        p[0] = p[1] = p[2] = g;
    }
}
