// The graphics states of a sheet and the colour-matching choices of page start: device profile
// numbers and rendering intents.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// A colour record that no SetColor matches: kind 0x30, 8 bytes compared, flags 9.
constexpr BYTE kStartColor[16] = {0x30, 8, 9};

// Value initialisation comes first, so a field not listed here gets its default and nothing of an
// earlier sheet is left behind.
void initGstate(GSTATE* g) {
    *g = GSTATE{};
    g->line_pattern = 0xFFFFFFFF;
    g->line_width = 1;
    g->bk_mode = 2;
    g->rop = 0xCC;
    g->miter_limit = 256;
    // All 16 bytes are copied: the three given ones and 13 zeros behind them.
    std::memcpy(g->color, kStartColor, sizeof kStartColor);
}

struct ProfileEntry {
    BYTE first, last;  // choices
    BYTE profile;      // of the first choice; the range counts on from it
};

// The ranges do not overlap and together cover choices 2 to 33. Choice 13 falls in {11, 18, 33}
// and gives 33 + (13 - 11) = 35. Two choices may share a number, as 5 and 27 do with 4.
const ProfileEntry kProfiles[] = {
    {2, 2, 1},    {3, 3, 2},    {4, 4, 3},   {5, 5, 4},    {27, 27, 4},  {6, 6, 17},   {7, 7, 12},
    {8, 8, 14},   {33, 33, 14}, {9, 9, 20},  {10, 10, 21}, {11, 18, 33}, {19, 19, 11}, {20, 25, 49},
    {26, 26, 55}, {28, 28, 5},  {29, 29, 6}, {30, 30, 7},  {31, 31, 8},  {32, 32, 9},
};

// Settings values.
constexpr BYTE kColorSelectMono = 2;
// Compared with ICM20 and also with each object's CMMOBJ, where it means no matching for that
// object.
constexpr BYTE kIcmOff = 1;
constexpr BYTE kIcmDriver = 3;
constexpr BYTE kCmmEmulatePrinter = 2;
constexpr BYTE kWhitePaperMode1 = 2;

// A setting stored less 1; 0 leaves the value as it was.
void lessOne(BYTE setting, BYTE* value) {
    // Setting 1 stores 0 and setting 3 stores 2. With 0 the target keeps its earlier value, so it
    // must hold a usable one before the copy.
    if (setting != 0)
        *value = static_cast<BYTE>(setting - 1);
}

BYTE biased(BYTE value) {
    // The sum is cut to a byte, so a negative setting held as a byte still comes out right: 246
    // (-10) + 50 = 296, stored as 40.
    return static_cast<BYTE>(value == 0 ? 50 : value + 50);
}

void copyPerObject(DEVSTATE* dev, const QIJLDATA* s) {
    // The four arrays keep one order: image, text, fill, line. The position becomes the index into
    // the device arrays, so a new object type must go to the same place in each.
    const BYTE gray[CMM_OBJECTS] = {s->IMAGEGRAYOBJ, s->TEXTGRAYOBJ, s->FILLGRAYOBJ,
                                    s->LINEGRAYOBJ};
    const BYTE dither[CMM_OBJECTS] = {s->IMAGEDITHEROBJ, s->TEXTDITHEROBJ, s->FILLDITHEROBJ,
                                      s->LINEDITHEROBJ};
    const BYTE overprint[CMM_OBJECTS] = {s->IMAGEBLACKOVERPRINT, s->TEXTBLACKOVERPRINT,
                                         s->FILLBLACKOVERPRINT, s->LINEBLACKOVERPRINT};
    const BYTE economy[CMM_OBJECTS] = {s->IMAGEECONOMODE, s->TEXTECONOMODE, s->FILLECONOMODE,
                                       s->LINEECONOMODE};
    for (int i = 0; i < CMM_OBJECTS; ++i) {
        lessOne(gray[i], &dev->gray_mode[i]);
        lessOne(dither[i], &dev->dither_mode[i]);
        lessOne(overprint[i], &dev->black_overprint[i]);
        // Copied as it stands, unlike the three above: here 0 is a value and overwrites the old
        // one.
        dev->economy_level[i] = economy[i];
    }
}

// Gives 0 when economy mode is off, 1 when it is on but off for all four object types, and 2 as
// soon as one type has its own setting.
BYTE economyKind(const QIJLDATA* s) {
    if (s->ECONOMODE == QIJL_OFF)
        return 0;
    const bool allOff = s->ECONOMODEFILL == QIJL_OFF && s->ECONOMODELINE == QIJL_OFF &&
                        s->ECONOMODETEXT == QIJL_OFF && s->ECONOMODEIMAGE == QIJL_OFF;
    return allOff ? 1 : 2;
}

// The page-start command's device memory: image, objects, fonts, brushes.
void copyMemorySizes(DRIVERCTX* ctx, DEVSTATE* dev) {
    // Read from the context's own record, not from the settings passed to the page. Without a
    // record the coordinates count as two-byte and the mode as not mode 1, which gives 307200.
    const bool twoByte = !ctx->qijl || ctx->qijl->CDCCOORD == CDCCOORD_2BYTE;
    const bool mode1 = ctx->qijl && ctx->qijl->QIVSMODE < 2;
    dev->image_memory = 1024000;
    // Coordinates that are not two-byte double the budget: 204800 becomes 409600 in mode 1, and
    // 307200 becomes 614400 otherwise.
    dev->object_memory_budget = twoByte ? (mode1 ? 204800 : 307200) : (mode1 ? 409600 : 614400);
    dev->font_memory = 512000;
    dev->brush_memory = 16384;
}

void copyColorSelection(DRIVERCTX* ctx, DEVSTATE* dev, const QIJLDATA* s) {
    // Must be set before copyAdjustments and copyColorMatching run, as both branch on it.
    dev->mono = s->COLORSELECT == kColorSelectMono;
    dev->two_color = s->TWINCOLORMODE == QIJL_ON;
    dev->check_page_mono = s->CHECKPAGEMONO == QIJL_ON;
    // A coloured watermark makes every page coloured: no page is checked for monochrome.
    if (dev->check_page_mono && s->WMKINFO.WATERMARK == QIJL_ON &&
        (QWMK_CheckWaterMarkColor(ctx, &s->WMKINFO) & 0xFFFF) != 0)
        dev->check_page_mono = 0;
    dev->tone = dev->mono ? s->COLORMODE.MONOTONE : s->COLORMODE.COLORTONE;
    dev->thickness = dev->mono ? s->COLORMODE.MTHICKNESS : s->COLORMODE.CTHICKNESS;
}

void copyAdjustments(DEVSTATE* dev, const QIJLDATA* s) {
    for (int i = 0; i < CMM_OBJECTS; ++i) {
        const CPARAM& p = s->COLORMODE.objects[i];
        const BYTE raw[6] = {p.LUMIOBJ, p.CONTOBJ, p.SATUOBJ, p.CLBROBJ, p.CLBGOBJ, p.CLBBOBJ};
        CMMCTRL& c = dev->cmm[i];
        // The unbiased values are kept for all six adjustments, whatever the output colour. In
        // monochrome adjust[0] and adjust[1] are not written and keep what they held.
        std::memcpy(c.adjust_setting, raw, sizeof raw);
        // Luminosity and contrast are biased for colour output only.
        for (int k = dev->mono ? 2 : 0; k < 6; ++k)
            c.adjust[k] = static_cast<int8_t>(biased(raw[k]));
    }
}

// Sets the matching mode of each object: 0 for none in the driver, 1 for a rendering intent, 2 for
// a numbered profile. Returns 0 at the first unknown intent, with the objects before it already
// written.
int copyColorMatching(DRIVERCTX* ctx, DEVSTATE* dev, const QIJLDATA* s) {
    const ICMPARAM& icm = s->ICMPARAM;
    for (int i = 0; i < CMM_OBJECTS; ++i) {
        CMMCTRL& c = dev->cmm[i];
        const ICM& o = icm.objects[i];
        // The name is borrowed, not copied, so the settings must outlive its use. An empty name
        // becomes null.
        c.profile_name = o.COLORPROFILE[0] ? o.COLORPROFILE : nullptr;
        if (dev->mono) {
            c.mode = 0;
            c.profile_name = nullptr;
            continue;
        }
        if (icm.ICM20 == kIcmDriver) {
            c.mode = 1;
            if (!setICMParam(ctx, dev, &c, o.ICMMETHOD))
                return 0;
        } else if (icm.ICM20 == kIcmOff) {
            c.printer_side = s->CMMEMULATE == kCmmEmulatePrinter;
            c.mode = o.CMMOBJ == kIcmOff ? 0 : 2;
            // Run for an object that is off too: choice 1 is in no range, so its profile number
            // becomes 0.
            drv_page_set_profile_id(&c, o.CMMOBJ);
            // Settings 1 and 2 become methods 0 and 1; another value leaves the method as it was.
            if (o.CMMINTERPOLATE == 1 || o.CMMINTERPOLATE == 2)
                c.method = static_cast<BYTE>(o.CMMINTERPOLATE - 1);
        } else {
            c.mode = 0;  // the system or the application matches
        }
    }
    const COLORMODEPARAM& m = s->COLORMODE;
    // One bit per selected plane, rebuilt from zero: K and M alone give 0x01 | 0x04 = 0x05.
    // Monochrome output leaves it 0.
    dev->plane_select = 0;
    if (!dev->mono) {
        dev->plane_select |= m.PLANESELECTK == QIJL_ON ? 0x01 : 0;
        dev->plane_select |= m.PLANESELECTC == QIJL_ON ? 0x02 : 0;
        dev->plane_select |= m.PLANESELECTM == QIJL_ON ? 0x04 : 0;
        dev->plane_select |= m.PLANESELECTY == QIJL_ON ? 0x08 : 0;
    }
    return 1;
}

void copyText(DEVSTATE* dev, const QIJLDATA* s) {
    dev->black_text = s->BLACKTEXT == QIJL_ON;
    // Settings 1 to 3 become 0 to 2. A value outside that range also gives 0, the same as setting
    // 1.
    dev->enhance_bold = s->ENHANCEBOLD >= 1 && s->ENHANCEBOLD <= 3 ? BYTE(s->ENHANCEBOLD - 1) : 0;
    dev->white_paper_suppress = s->WHITEPAPERSUPPRESSMODE == kWhitePaperMode1;
    dev->tt_font_mode = s->FONTPARAM.TTFONTMODE;
    dev->font_substitutes = s->FONTPARAM.SUBFONTTABLE;
    dev->device_fonts = s->FONTPARAM.DEVFONTID;
}

}  // namespace

// Fills the device state from the settings, colour selection ahead of the steps that read
// dev->mono. A 0 from colour matching leaves the state partly filled, with the text settings not
// copied.
int drv_page_copy_settings(DRIVERCTX* ctx, DEVSTATE* dev, const QIJLDATA* s) {
    if (!ctx || !dev || !s) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    dev->economy_kind = economyKind(s);
    dev->smoothing = s->SMOOTHING;
    copyPerObject(dev, s);
    dev->error_diffusion = s->ERRORDIFFUSION == 1;
    dev->image_coder = s->CWACS;
    dev->min_line_width = s->MINLINEWIDTH;
    copyMemorySizes(ctx, dev);
    copyColorSelection(ctx, dev, s);
    copyAdjustments(dev, s);
    if (!copyColorMatching(ctx, dev, s))
        return 0;
    copyText(dev, s);
    return 1;
}

// Both states start out identical, so neither differs from the other until one is changed.
void drv_page_init_gstate(DEVSTATE* dev) {
    initGstate(&dev->pending);
    initGstate(&dev->sent);
}

void drv_page_set_profile_id(CMMCTRL* control, BYTE choice) {
    // Cleared first, so a choice outside the table (0, 1 or above 33) ends with 0 and not with the
    // number of an earlier call.
    control->profile_id = 0;
    for (const ProfileEntry& e : kProfiles) {
        if (choice >= e.first && choice <= e.last) {
            control->profile_id = static_cast<BYTE>(e.profile + (choice - e.first));
            return;
        }
    }
}

// Translates the method into an intent bit. The bits do not follow the order of the methods: 1, 2,
// 3, 4 give 1, 4, 2, 8, so they cannot be computed by a shift. An unknown method, 0 included, is
// logged and leaves the intent unchanged.
int setICMParam(DRIVERCTX*, DEVSTATE*, CMMCTRL* control, BYTE method) {
    switch (method) {
        case 1:  // SATURATION
            control->icm_intent = 1;
            return 1;
        case 2:  // PERCEPTUAL
            control->icm_intent = 4;
            return 1;
        case 3:  // COLORIMETRIC
            control->icm_intent = 2;
            return 1;
        case 4:  // ABSCOLORIM
            control->icm_intent = 8;
            return 1;
        default:
            POSTLOG_EXCEPTION("error icmmethod.");
            return 0;
    }
}
