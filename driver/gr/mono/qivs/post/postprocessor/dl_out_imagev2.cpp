// Image colour preparation: the palette or pixels of a StretchBlt record adjusted and matched in
// place once, in the first pass, and the generated gray palette of 8-bit images.
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr BYTE kRopKeepBlack = 0xEE;
constexpr BYTE kFlagColourHint1 = 0x02;
constexpr BYTE kFlagColourHint2 = 0x04;
constexpr BYTE kFlagNoMatching = 0x80;
constexpr int kLuminance = 0, kContrast = 1;

struct Choice {
    CMMCTRL* control;
    BYTE force;
};

// The text control for an image drawn as text, unless the selection says otherwise.
Choice chooseControl(DEVSTATE* dev, const BYTE* record) {
    // The control and its force byte come from the same slot, so the two must be picked together.
    // A control_select of 1 sends even a text-flagged image to the image slot.
    if ((record[2] & IMG_FMT_TEXT) && dev->control_select != 1)
        return {&dev->cmm[CMM_TEXT], dev->force_gray[CMM_TEXT]};
    return {&dev->cmm[CMM_IMAGE], dev->force_gray[CMM_IMAGE]};
}

// Source row bytes by depth code; 0 for a depth that has none.
uint64_t rowBytesOf(BYTE depth, uint64_t w) {
    // Rows are padded to four bytes: a width of 33 gives 8 bytes at depth 0, 9 gives 8 at depth 1,
    // 5 gives 8 at depth 2 and 5 gives 16 at depth 4, where (w + 1) * 3 = 18 is rounded down.
    // image_color rejects the image when the answer is 0.
    switch (depth) {
        case 0:
            return ((w + 31) >> 5) * 4;
        case 1:
            return ((w + 7) >> 3) * 4;
        case 2:
            return (w + 3) & ~3ull;
        case 4:
            return ((w + 1) * 3) & ~3ull;
        default:
            return 0;
    }
}

// Derives the working luminance and contrast from the stored settings, which stay untouched. The
// settings are centred on 0; adjust_gray_levels is run on values with bias 0, while the image byte
// adjustment takes 50 as neutral, so a setting of 10 becomes 10 or 60. Code that switches to 0 for
// a gray pass has to put the other bias back for the colour passes.
void setWorkingGray(CMMCTRL* c, int bias) {
    c->adjust[kLuminance] = static_cast<int8_t>(c->adjust_setting[kLuminance] + bias);
    c->adjust[kContrast] = static_cast<int8_t>(c->adjust_setting[kContrast] + bias);
}

bool grayAdjustSet(const CMMCTRL* c) {
    return c->adjust_setting[kLuminance] != 0 || c->adjust_setting[kContrast] != 0;
}

// Entries 2 to 5 are the saturation and balance settings; luminance and contrast are left to
// grayAdjustSet.
bool colourAdjustSet(const CMMCTRL* c) {
    for (int i = 2; i < 6; ++i)
        if (c->adjust_setting[i] != 0)
            return true;
    return false;
}

void adjustBytes(CMMCTRL* c, BYTE* p, uint32_t n, bool keepBlack) {
    if (keepBlack)
        adjust_image_bytes_keepblack(c, p, n);
    else
        adjust_image_bytes(c, p, n);
}

// Works on whole rows, padding included, so rowBytes must be the padded length.
void adjustRowsGray(CMMCTRL* c, BYTE* rows, uint64_t rowBytes, uint32_t height) {
    for (uint32_t r = 0; r < height; ++r)
        adjust_gray_levels(c->adjust, rows + r * rowBytes, static_cast<uint32_t>(rowBytes));
}

}  // namespace

// Prepares a colour in place: color[2] holds its flags and the bytes from color + 4 its value. The
// steps run in a fixed order, adjustment, then matching, then the two-colour step, each working on
// what the one before left in those bytes.
void image_setcolor(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image, BYTE* color,
                    WORD* colorFlags) {
    if (!ctx || !dev || !image || !color || !colorFlags) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    // A colour without bit 0 is left entirely alone; for the others the top flag bit is cleared
    // before the flags are handed on.
    if (!(color[2] & 1))
        return;
    color[2] &= 0x7F;
    const Choice ch = chooseControl(dev, reinterpret_cast<const BYTE*>(image));
    if (ch.control->adjust_on && !(dev->mono && dev->two_color && dev->two_color_value))
        adjust_setcolor(color[2], color + 4, ch.control, dev, ch.force, colorFlags);
    if (!dev->mono && ch.control->mode == CMM_MODE_PROFILE && !ch.control->printer_side)
        CmmSetColor(dev, color[2], ch.force, color + 4, ch.control, colorFlags);
    if (dev->mono && dev->two_color)
        twin_color_setcolor(dev, color[2], color + 4, colorFlags);
}

// Builds the 256-entry table for 8-bit images that carry no palette, starting from a ramp where
// entry i is (i, i, i). It is built once: while palette_adjusted is set, later calls return at
// once, whatever control they pass.
void image_make_adjusted_palette(DEVSTATE* dev, CMMCTRL* control, int colourRequest) {
    if (dev->palette_adjusted)
        return;
    for (int i = 0; i < 256; ++i)
        dev->palette[3 * i] = dev->palette[3 * i + 1] = dev->palette[3 * i + 2] =
            static_cast<BYTE>(i);
    if (dev->pending.rop == kRopKeepBlack) {
        adjust_image_bytes_keepblack(control, dev->palette, sizeof dev->palette);
    } else {
        // Set when adjust_image_bytes has already applied all six settings to the table, so that
        // the saturation and balance pass below does not apply them a second time.
        bool allSix = false;
        if (grayAdjustSet(control)) {
            if (colourRequest) {
                adjust_image_bytes(control, dev->palette, sizeof dev->palette);
                allSix = true;
            } else {
                // Without a colour request each level is adjusted as a single gray byte and copied
                // to all three components, so the entries stay neutral.
                setWorkingGray(control, 0);
                for (int i = 0; i < 256; ++i) {
                    BYTE v = static_cast<BYTE>(i);
                    adjust_gray_levels(control->adjust, &v, 1);
                    dev->palette[3 * i] = dev->palette[3 * i + 1] = dev->palette[3 * i + 2] = v;
                }
            }
        }
        // saturation and balance alone: luminance and contrast are applied once, above, and
        // the cache does not keep results of these passing working values
        if (!allSix && colourAdjustSet(control)) {
            const int8_t l = control->adjust[kLuminance], c = control->adjust[kContrast];
            CMMCACHE* cache = control->result_cache;
            control->adjust[kLuminance] = control->adjust[kContrast] = 50;
            control->result_cache = nullptr;
            adjust_image_bytes(control, dev->palette, sizeof dev->palette);
            control->result_cache = cache;
            control->adjust[kLuminance] = l;
            control->adjust[kContrast] = c;
        }
    }
    // The gray branch above leaves bias 0 behind; the working values go back to bias 50 on every
    // path.
    setWorkingGray(control, 50);
    dev->palette_adjusted = 1;
    dev->palette_present = 1;
}

void image_make_matched_palette(DEVSTATE* dev, CMMCTRL* control) {
    // The ramp is filled only when nothing has been done to the table yet; an adjusted table is
    // matched as it stands, so that the adjustment survives.
    if (!dev->palette_adjusted && !dev->palette_matched)
        for (int i = 0; i < 256; ++i)
            dev->palette[3 * i] = dev->palette[3 * i + 1] = dev->palette[3 * i + 2] =
                static_cast<BYTE>(i);
    if (!dev->palette_matched) {
        CmmPalette(dev->palette, control);
        dev->palette_matched = 1;
        dev->palette_present = 1;
    }
}

// Handles 8-bit images without a palette. On a mono device, or for a plain luminance and contrast
// change, the pixels themselves are rewritten; otherwise they stay as they are and the generated
// palette carries the change. The caller must have checked that rowBytes times the height fits the
// record.
void image_gray_adjust(DRIVERCTX*, DEVSTATE* dev, IDLStretchBltOBJ* image, CMMCTRL* control,
                       uint32_t rowBytes, BYTE force, int match) {
    BYTE* record = reinterpret_cast<BYTE*>(image);
    BYTE* rows = record + IMG_STRETCHBLT_HEAD;
    const uint32_t height = static_cast<uint32_t>(IMG_Field(record, IMG_SRC_H));
    const int colourRequest = (record[3] & (kFlagColourHint1 | kFlagColourHint2)) != 0;
    if (dev->mono) {
        // The working values are used as they stand here, which is why image_color puts bias 0
        // back on a mono device after a palette adjustment.
        if (control->adjust_on)
            adjustRowsGray(control, rows, rowBytes, height);
        return;
    }
    if (control->adjust_on) {
        if (force != 0) {
            image_make_adjusted_palette(dev, control, colourRequest);
        } else if (grayAdjustSet(control)) {
            if (colourRequest) {
                image_make_adjusted_palette(dev, control, colourRequest);
            } else {
                setWorkingGray(control, 0);
                adjustRowsGray(control, rows, rowBytes, height);
                setWorkingGray(control, 50);
            }
        }
    }
    // Matching comes after adjustment because making the adjusted palette refills the table with
    // the ramp and would wipe out a match.
    if (match && control->mode == CMM_MODE_PROFILE)
        image_make_matched_palette(dev, control);
}

// Answers 1 when the image is ready, including when nothing had to be changed, and -1 when an
// argument is null, the record is inconsistent or the 24-bit conversion fails. The data is changed
// in place, so a second run on the same record would adjust it again.
int image_color(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image) {
    if (!ctx || !dev || !image) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    BYTE* record = reinterpret_cast<BYTE*>(image);
    const Choice ch = chooseControl(dev, record);
    CMMCTRL* control = ch.control;
    if (dev->mono && dev->current_color) {
        WORD* flags = dev->current_color_info ? &dev->current_color_info->color_flags : nullptr;
        twin_color_setcolor(dev, dev->current_color[2], dev->current_color + 4, flags);
    }
    const BYTE imageFlags = record[3];
    bool match = false;
    if (!dev->mono && !(imageFlags & kFlagNoMatching))
        match = (imageFlags & (kFlagColourHint1 | kFlagColourHint2)) || ch.force != 0;
    // This switches off the chosen control itself, not a copy, so the setting outlasts this image.
    if (dev->force_gray[CMM_IMAGE] == 4) {
        match = false;
        control->mode = CMM_MODE_NONE;
        control->adjust_on = 0;
    }
    // sizes from the record, checked in 64 bits against its length before anything is touched
    const BYTE depth = IMG_Depth(record);
    const int64_t w = IMG_Field(record, IMG_SRC_W), h = IMG_Field(record, IMG_SRC_H);
    const uint64_t rowBytes = w > 0 ? rowBytesOf(depth, static_cast<uint64_t>(w)) : 0;
    // Catches an unsupported depth as well as a zero or negative size, since rowBytes is 0 for
    // both a bad depth and a bad width.
    if (rowBytes == 0 || h <= 0) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return -1;
    }
    if (imageFlags & IMG_FLAG_DENSITY)
        return 1;
    const uint64_t length = static_cast<uint32_t>(IMG_Field(record, 4));
    const bool keepBlack = dev->pending.rop == kRopKeepBlack;
    const bool palette = IMG_HasPalette(record) && depth != 4;
    const uint32_t entries = depth == 0 ? 2 : depth == 1 ? 16 : 256;
    // A gray palette has one byte per entry and a colour one three: 256 or 768 bytes at depth 2.
    // With a colour palette, a 5 by 3 image there needs 768 + 3 * 8 = 792 bytes after the header.
    const uint64_t paletteBytes = palette ? uint64_t(entries) * (IMG_IsGray(record) ? 1 : 3) : 0;
    if (IMG_STRETCHBLT_HEAD + paletteBytes + rowBytes * static_cast<uint64_t>(h) > length) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);  // the record does not hold its image
        return -1;
    }
    // Points at the palette when the record has one, otherwise at the first row. Palette images
    // have just their palette changed, so the pixel offset is not needed.
    BYTE* data = record + IMG_STRETCHBLT_HEAD;
    if (depth == 4) {
        // In profile mode the whole conversion is left to CmmStretchBlt_24BPP; the adjustment
        // below serves the other modes.
        if (control->mode == CMM_MODE_PROFILE) {
            if (!CmmStretchBlt_24BPP(dev, control, image, match)) {
                POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
                return -1;
            }
        } else if (control->adjust_on) {
            if (keepBlack)
                adjust_image_rows_keepblack(control, data, static_cast<int32_t>(w),
                                            static_cast<int32_t>(h),
                                            static_cast<uint32_t>(rowBytes));
            else
                adjust_image_rows(control, data, static_cast<int32_t>(w), static_cast<int32_t>(h),
                                  static_cast<uint32_t>(rowBytes));
        }
        return 1;
    }
    // Depths 0 and 1 without a palette pass through unchanged.
    if (!palette) {
        if (depth == 2)
            image_gray_adjust(ctx, dev, image, control, static_cast<uint32_t>(rowBytes), ch.force,
                              match);
        return 1;
    }
    // Gray palettes are adjusted but not matched, having one byte per entry rather than a colour
    // triple.
    if (IMG_IsGray(record)) {
        if (control->adjust_on)
            adjust_gray_image(control, depth, data, entries);
        return 1;
    }
    // A colour palette is matched even without a colour hint or a force byte, unless the record or
    // the device setting rules it out.
    if (!(imageFlags & kFlagNoMatching) && dev->force_gray[CMM_IMAGE] != 4)
        match = true;
    switch (control->mode) {
        case CMM_MODE_PROFILE:
            if (control->adjust_on && keepBlack)
                CmmImageColorKeepBlack(match, data, entries, control);
            else
                CmmImageColor(match, data, entries, control);
            break;
        case CMM_MODE_DRIVER:
            if (control->adjust_on)
                adjustBytes(control, data, 3 * entries, keepBlack);
            break;
        default:
            if (control->adjust_on) {
                // adjustBytes needs the bias 50 values, while the mono row adjustment of later
                // images reads bias 0, hence the switch back.
                setWorkingGray(control, 50);
                adjustBytes(control, data, 3 * entries, keepBlack);
                if (dev->mono)
                    setWorkingGray(control, 0);
            }
            break;
    }
    return 1;
}
