/*
 * Converts colours in place for the controls in dev->cmm: an optional adjustment by adjust_color,
 * then matching through a profile table by one of two methods. init_CmmCtrl_Obj has to run first,
 * since it sets up the adjustment, the caches and the tables the other functions use;
 * end_CmmCtrl_Obj releases caches and profiles. Record and brush colours are matched one at a
 * time, while palettes and pixels go through convertRun, which picks the method and uses the
 * control's result cache. A stretch-blt image may carry its own tone curve, which is worked into
 * the shared table for that image and then taken out again.
 */
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_merge_qcm.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr size_t kStretchBltHead = 56;
constexpr BYTE kImageToneCurve = 0x10;  // image flags: a 256-byte tone curve follows the rows
constexpr BYTE kRopSourceOrDestination = 0xEE;

// The memory comes zero-filled, and the caches rely on that: a slot whose used field is 0 counts
// as empty.
void* heapAlloc(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

// Null is accepted, so a cache that could not be allocated needs no check at the end.
void heapFree(DEVSTATE* dev, void* p) {
    if (p)
        HeapFree(dev->heap, 0, p);
}

CMMCACHE* allocCache(DEVSTATE* dev) {
    return static_cast<CMMCACHE*>(heapAlloc(dev, sizeof(CMMCACHE) * CMM_CACHE_SLOTS));
}

void clearCache(CMMCACHE* cache) {
    if (cache)
        std::memset(cache, 0, sizeof(CMMCACHE) * CMM_CACHE_SLOTS);
}

// Puts the first byte highest: blue-green-red bytes 0x10, 0x20, 0x30 become 0x102030, with red in
// the low byte. The key is 0 for pure black and for no other colour, which the black tests below
// use.
DWORD pack(const BYTE* bgr) {
    return DWORD(bgr[0]) << 16 | DWORD(bgr[1]) << 8 | bgr[2];
}

void unpack(DWORD v, BYTE* bgr) {
    bgr[0] = static_cast<BYTE>(v >> 16);
    bgr[1] = static_cast<BYTE>(v >> 8);
    bgr[2] = static_cast<BYTE>(v);
}

// The cached result of a colour, or null.
const CMMCACHE* lookup(const CMMCACHE* cache, DWORD key) {
    // Without a cache every colour is a miss and is computed again, so a failed allocation costs
    // time but does not change the result.
    if (!cache)
        return nullptr;
    const CMMCACHE& slot = cache[key % CMM_CACHE_SLOTS];
    // The used test matters for black: its key is 0, the same as in a cleared slot, and would
    // otherwise be found in an empty cache.
    return slot.used && slot.key == key ? &slot : nullptr;
}

void store(CMMCACHE* cache, DWORD key, DWORD value) {
    if (!cache)
        return;
    // Each key has a single slot, so a colour whose key leaves the same remainder replaces the one
    // held there. The full key is stored so that lookup can tell the two apart.
    CMMCACHE& slot = cache[key % CMM_CACHE_SLOTS];
    slot.used = 1;
    slot.key = key;
    slot.value = value;
}

// A packed colour through the control's method-0 table.
DWORD matchPacked(const CMMCTRL* c, DWORD v) {
    // CMM_ConvertColor is given red first, so the packed value is taken apart from its low byte:
    // 0x102030 goes in as 0x30, 0x20, 0x10, and the result is put together the same way round.
    const BYTE in[3] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                        static_cast<BYTE>(v >> 16)};
    BYTE out[3];
    CMM_ConvertColor(c->table, in, out);
    return DWORD(out[2]) << 16 | DWORD(out[1]) << 8 | out[0];
}

// Red-green-blue in place by the control's method.
void matchRgb(CMMCTRL* c, BYTE* rgb) {
    if (!c->table)
        return;
    if (c->method == CMM_METHOD_TRIANGLE) {
        CMM_ConvertColor(c->table, rgb, rgb);
    } else if (c->method == CMM_METHOD_TETRA) {
        // The tetra conversion works on blue-green-red, so the colour is turned round before the
        // call and back after it.
        BYTE bgr[3] = {rgb[2], rgb[1], rgb[0]};
        CMM_ConvertColor_TET(c->table, bgr, 1, c->tetra_cache);
        rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
    }
}

// Method 0: each pixel adjusted and matched once per distinct colour, through the cache.
void convertTriangle(CMMCTRL* c, BYTE* px, DWORD count, bool adjust, bool match, bool keepBlack) {
    // A control without a table can still adjust; only the matching step drops out.
    match = match && c->table;
    for (DWORD i = 0; i < count; ++i, px += 3) {
        const DWORD key = pack(px);
        if (keepBlack && key == 0)
            continue;
        DWORD v;
        if (const CMMCACHE* hit = lookup(c->result_cache, key)) {
            v = hit->value;
        } else {
            v = adjust ? adjust_color(c->adjust, key) : key;
            if (match)
                v = matchPacked(c, v);
            // The value stored has been through both steps, so it depends on the table's contents
            // as well as on the colour. Whoever changes the table has to clear this cache, as
            // CmmStretchBlt_24BPP does.
            store(c->result_cache, key, v);
        }
        unpack(v, px);
    }
}

// Method 1: the adjustment through the result cache, then the whole run matched at once.
void convertTetra(CMMCTRL* c, BYTE* px, DWORD count, bool adjust, bool match, bool keepBlack) {
    if (adjust) {
        BYTE* p = px;
        for (DWORD i = 0; i < count; ++i, p += 3) {
            const DWORD key = pack(p);
            if (keepBlack && key == 0)
                continue;
            const CMMCACHE* hit = lookup(c->result_cache, key);
            const DWORD v = hit ? hit->value : adjust_color(c->adjust, key);
            // Only the adjusted colour is stored here. Matching comes afterwards and has its own
            // tetra_cache, so a change of table leaves these entries valid.
            if (!hit)
                store(c->result_cache, key, v);
            unpack(v, p);
        }
    }
    if (match && c->table)
        CMM_ConvertColor_TET(c->table, px, count, c->tetra_cache);
}

// A method other than these two leaves the pixels as they are.
void convertRun(CMMCTRL* c, BYTE* px, DWORD count, bool adjust, bool match, bool keepBlack) {
    if (c->method == CMM_METHOD_TRIANGLE)
        convertTriangle(c, px, count, adjust, match, keepBlack);
    else if (c->method == CMM_METHOD_TETRA)
        convertTetra(c, px, count, adjust, match, keepBlack);
}

// Rows of three-byte pixels are padded to a multiple of four bytes: a width of 5 takes 15 bytes
// and steps by 16, a width of 4 takes exactly 12.
DWORD rowStep(int32_t width) {
    return (3u * static_cast<DWORD>(width) + 3u) / 4u * 4u;
}

void convertRows(CMMCTRL* c, BYTE* bits, int32_t width, int32_t height, bool adjust, bool match,
                 bool keepBlack) {
    if (width <= 0 || height <= 0)
        return;
    // The rows are converted one by one so that the padding bytes between them are not read as
    // pixels.
    for (int32_t y = 0; y < height; ++y)
        convertRun(c, bits + size_t(y) * rowStep(width), static_cast<DWORD>(width), adjust, match,
                   keepBlack);
}

// The positions, in colours, of a record's colours: the first always, then one for each of
// the flag bits 3, 4 and 5 that is set. Answers the count; owner[i] is 0 for the first and the
// bit-3 colour, 1 for the colours of bits 4 and 5.
int recordColours(BYTE flags, int owner[4]) {
    int n = 0;
    // The colours are packed without gaps, so a colour's place depends on which bits come before
    // it. Flags 0x29 have bits 3 and 5 set, which gives three colours with owners 0, 0, 1, and the
    // bit-5 colour lies at byte 6 rather than 9.
    owner[n++] = 0;
    if (flags & 0x08)
        owner[n++] = 0;
    if (flags & 0x10)
        owner[n++] = 1;
    if (flags & 0x20)
        owner[n++] = 1;
    return n;
}

// Bit 0x01 of the flags asks for conversion. Bit 0x02 of colorFlags marks a record already
// converted; because colours are changed in place, a second pass would match them twice.
bool skipRecord(BYTE flags, const WORD* colorFlags) {
    return (flags & 0x01) == 0 || (colorFlags && (*colorFlags & 0x02));
}

// Copies the bytes because the field need not be aligned for a DWORD.
DWORD read32le(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Adjusts and matches the image's rows by the control's choice of conversion.
void convertImage(DEVSTATE* dev, CMMCTRL* c, BYTE* bits, int32_t width, int32_t height,
                  bool match) {
    // Under an OR operation a black source pixel leaves the destination unchanged, so black is
    // kept out of the adjustment. adjust_on is tested here because the keep-black call adjusts
    // whatever that switch says.
    if (c->adjust_on && dev->pending.rop == kRopSourceOrDestination)
        CmmImageRowsKeepBlack(match, bits, width, height, c);
    else
        CmmImageRows(match, bits, width, height, c);
}

// The table's arrays of the method, for saving and restoring around a tone-curve image.
struct TableBytes {
    BYTE* at[3];
    size_t size;
    int count;
};

// The pointers lead into the live table, so the same description serves to copy the arrays out and
// back. Any method but the triangle one is taken as tetra, so the caller has to rule out others
// first.
TableBytes tableBytes(CMMTABLE* t, BYTE method) {
    if (method == CMM_METHOD_TRIANGLE)
        return {{t->plane[0], t->plane[1], t->plane[2]}, CMM_NODES, 3};
    return {{t->lut, nullptr, nullptr}, 3 * CMM_NODES, 1};
}

}  // namespace

// ---- opening and closing ----

int init_CmmFileCtrl_Obj(DRIVERCTX* ctx, DEVSTATE* dev, CMMCTRL* control) {
    if (CMM_IsMergedProfile(dev)) {
        if (CMM_OpenMergedProfile(ctx, dev, control))
            return 1;
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // A missing name gives the same value as a failed open, so one test covers both.
    control->profile_file =
        control->profile_name ? CreateFileA(control->profile_name, GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (control->profile_file == INVALID_HANDLE_VALUE) {
        control->profile_file = nullptr;
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // The reader closes the file.
    CMMTABLE* table = CMM_OpenProfile(control->method, nullptr, 0, control->profile_file, dev);
    // The handle has been handed over and must not be used or closed again from here.
    control->profile_file = nullptr;
    if (!table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    control->profile = table;
    control->table = table;
    return 1;
}

void init_CmmCtrl_Obj(DRIVERCTX* ctx, DEVSTATE* dev) {
    // A mono device only has its adjustment set up: no caches are allocated and no profile is
    // opened, which is why end_CmmCtrl_Obj returns at once for it.
    if (dev->mono) {
        for (CMMCTRL& c : dev->cmm) {
            if (c.adjust_on)
                init_color_adjust(&c, dev);
        }
        return;
    }
    for (CMMCTRL& c : dev->cmm) {
        c.result_cache = allocCache(dev);
        c.tetra_cache = allocCache(dev);
        if (c.adjust_on) {
            c.profile_file = nullptr;
            c.profile = nullptr;
            c.table = nullptr;
            init_color_adjust(&c, dev);
        }
        // Dropping the mode after a failed open keeps end_CmmCtrl_Obj from closing a profile that
        // was never opened.
        if (c.mode == CMM_MODE_PROFILE && !init_CmmFileCtrl_Obj(ctx, dev, &c))
            c.mode = CMM_MODE_NONE;
    }
}

void end_CmmCtrl_Obj(DEVSTATE* dev) {
    if (dev->mono)
        return;
    for (CMMCTRL& c : dev->cmm) {
        if (c.mode == CMM_MODE_PROFILE)
            CMM_CloseProfile(c.profile, dev, c.method);
        heapFree(dev, c.result_cache);
        heapFree(dev, c.tetra_cache);
        c.profile = nullptr;
        c.table = nullptr;
        c.result_cache = nullptr;
        c.tetra_cache = nullptr;
    }
}

// ---- set-colour records and brushes ----

void CmmSetOneColor(BYTE* color, BYTE force, CMMCTRL* control) {
    // Greys, with black and white among them, stay exactly as they are unless force is set.
    if (color[0] == color[1] && color[1] == color[2] && force == 0)
        return;
    matchRgb(control, color);
}

void CmmSetColor(DEVSTATE*, BYTE flags, BYTE force, BYTE* colors, CMMCTRL* control,
                 WORD* colorFlags) {
    if (skipRecord(flags, colorFlags))
        return;
    int owner[4];
    const int n = recordColours(flags, owner);
    for (int i = 0; i < n; ++i)
        CmmSetOneColor(colors + 3 * i, force, control);
    if (colorFlags)
        *colorFlags |= 0x02;
}

// Like CmmSetColor, but with two controls: the first colour and the bit-3 colour go through the
// first, those of bits 4 and 5 through the second, each with its own force switch.
void CmmSetColorPair(BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second, BYTE forceFirst,
                     BYTE forceSecond, WORD* colorFlags) {
    if (skipRecord(flags, colorFlags))
        return;
    int owner[4];
    const int n = recordColours(flags, owner);
    for (int i = 0; i < n; ++i) {
        if (owner[i] == 0)
            CmmSetOneColor(colors + 3 * i, forceFirst, first);
        else
            CmmSetOneColor(colors + 3 * i, forceSecond, second);
    }
    if (colorFlags)
        *colorFlags |= 0x02;
}

// The brush colour is in blue-green-red order, unlike the record colours above, so here it is the
// triangle method that needs the bytes turned round. Greys are matched too.
void CmmBrushColor(BYTE flags, BYTE* color, CMMCTRL* control) {
    if ((flags & 0x01) == 0 || !control->table)
        return;
    if (control->method == CMM_METHOD_TRIANGLE) {
        BYTE rgb[3] = {color[2], color[1], color[0]};
        CMM_ConvertColor(control->table, rgb, rgb);
        color[0] = rgb[2], color[1] = rgb[1], color[2] = rgb[0];
    } else if (control->method == CMM_METHOD_TETRA) {
        CMM_ConvertColor_TET(control->table, color, 1, control->tetra_cache);
    }
}

// ---- palettes and pixels ----

void CmmPalette(BYTE* palette, CMMCTRL* control) {
    // Takes 256 entries of three bytes, 768 bytes in all, and matches them without adjustment.
    convertRun(control, palette, 256, false, true, false);
}

void CmmImageColor(bool match, BYTE* pixels, DWORD count, CMMCTRL* control) {
    convertRun(control, pixels, count, control->adjust_on != 0, match, false);
}

void CmmImageColorKeepBlack(bool match, BYTE* pixels, DWORD count, CMMCTRL* control) {
    convertRun(control, pixels, count, true, match, true);
}

void CmmImageRows(bool match, BYTE* bits, int32_t width, int32_t height, CMMCTRL* control) {
    convertRows(control, bits, width, height, control->adjust_on != 0, match, false);
}

void CmmImageRowsKeepBlack(bool match, BYTE* bits, int32_t width, int32_t height,
                           CMMCTRL* control) {
    convertRows(control, bits, width, height, true, match, true);
}

int CmmStretchBlt_24BPP(DEVSTATE* dev, CMMCTRL* control, IDLStretchBltOBJ* obj, bool match) {
    BYTE* record = reinterpret_cast<BYTE*>(obj);
    const DWORD length = read32le(record + 4);
    const int32_t width = IMG_Field(record, IMG_SRC_W);
    const int32_t height = IMG_Field(record, IMG_SRC_H);
    const bool curve = (record[3] & kImageToneCurve) != 0;
    // A 24-bit image has no palette: its rows follow the head.
    BYTE* bits = record + kStretchBltHead;
    // The product is formed in 64 bits so that a large height cannot wrap it past the length
    // check. Non-positive sizes count as no rows, as in convertRows.
    const uint64_t rows = width > 0 && height > 0 ? uint64_t(rowStep(width)) * uint64_t(height) : 0;
    // The head is tested first because the subtraction would wrap for a shorter record. A 5 by 10
    // image has 160 bytes of rows, so with a curve the record needs at least 56 + 160 + 256 = 472
    // bytes.
    if (length < kStretchBltHead || rows + (curve ? 256 : 0) > length - kStretchBltHead) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);  // the record cannot hold its pixels
        return 0;
    }
    if (!curve || !control->table) {
        convertImage(dev, control, bits, width, height, match);
        return 1;
    }
    if (control->method != CMM_METHOD_TRIANGLE && control->method != CMM_METHOD_TETRA)
        return 1;
    const BYTE* toneCurve = bits + rows;
    const TableBytes table = tableBytes(control->table, control->method);
    BYTE* saved = static_cast<BYTE*>(heapAlloc(dev, table.size * table.count));
    // Without room to save the table it cannot be changed and put back, so the image is converted
    // without its tone curve and the call still succeeds.
    if (!saved) {
        convertImage(dev, control, bits, width, height, match);
        return 1;
    }
    for (int i = 0; i < table.count; ++i)
        std::memcpy(saved + i * table.size, table.at[i], table.size);
    const bool tetra = control->method == CMM_METHOD_TETRA;
    const int composed = tetra ? UpdateCMM_Table_TET(dev, control->table, toneCurve, control)
                               : UpdateCMM_Table(dev, control->table, toneCurve);
    if (!composed) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        heapFree(dev, saved);
        return 0;
    }
    // The cache cleared is the one whose results depend on the table: tetra_cache for the tetra
    // method, result_cache for the triangle one. It is emptied before the image to drop results of
    // the plain table, and again after the restore to drop those made with this image's curve.
    CMMCACHE* cache = tetra ? control->tetra_cache : control->result_cache;
    clearCache(cache);
    convertImage(dev, control, bits, width, height, match);
    for (int i = 0; i < table.count; ++i)
        std::memcpy(table.at[i], saved + i * table.size, table.size);
    clearCache(cache);
    heapFree(dev, saved);
    return 1;
}

// Answers 0 both when the profile is not a merged one and when the lookup fails; only the failure
// is logged.
int GetPaperTypeIDFromMergedProfile(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* paperTypeId) {
    if (!CMM_IsMergedProfile(dev))
        return 0;
    if (CMM_GetMergedProfilePaperTypeID(ctx, dev, dev->cmm[CMM_IMAGE].profile_id, paperTypeId))
        return 1;
    POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return 0;
}
