// optimizeSend and doOptimize: which re-coding an image gets (shrink divisor, depth, gray, tone
// table), and the record that goes on when an image cannot be re-coded.
#include <cstring>
#include <new>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_accentphoto.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_recode.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// A shrink setting of 900 is no divisor but a request to derive one from how much the image is
// enlarged.
constexpr SHORT kAutoShrink = 900;
constexpr DWORD kMinShrinkSide = 65;
constexpr DWORD kColorLimit = 256;
constexpr DWORD kMonoLimit = 2;

// g is the enlargement in percent. Below 1200 dpi the limits scale with the resolution: at 600, g
// = 150 gives 3, g = 500 gives 2 and g = 700 gives 1; at 300 the limits halve to 50, 200 and 300.
// 1200 has limits of its own, because doubling those of 600 would put the first at 200, not 100.
DWORD automaticDivisor(double g, WORD resolution) {
    if (resolution == 1200) {
        return g <= 100 ? 4 : g <= 800 ? 3 : g <= 1200 ? 2 : 1;
    }
    const double q = resolution / 600.0;
    return g <= 100 * q ? 4 : g <= 400 * q ? 3 : g <= 600 * q ? 2 : 1;
}

// The divisor survives only when the threshold is at least 100 and above the enlargement: d = 3
// with thr = 200 stays 3 at g = 150 and becomes 1 at g = 200.
DWORD finalTest(LONG d, LONG thr, double g) {
    return d <= 0 || thr == 0 || thr < 100 || thr <= g ? 1 : static_cast<DWORD>(d);
}

void setGray(BYTE* head, bool gray) {
    head[BLT_FORMAT] = static_cast<BYTE>(gray ? head[BLT_FORMAT] | BLT_FMT_GRAY
                                              : head[BLT_FORMAT] & ~BLT_FMT_GRAY);
}
bool isGray(const BYTE* head) {
    return (head[BLT_FORMAT] & BLT_FMT_GRAY) != 0;
}
bool isContinuation(const BYTE* head) {
    return (head[BLT_ATTR] & BLT_ATTR_CONTINUATION) != 0;
}

// A first piece leaves its gray decision; a continuation of a colour piece stays colour.
void continuationGrayRule(BYTE* head, OPTIMIZESTATE* state) {
    // The decision is kept in the page state, not in the working copy, which is gone before the
    // next piece arrives. A continuation of a gray first piece keeps its own flag.
    if (!isContinuation(head)) {
        state->firstGray = isGray(head) ? 1 : 0;
    } else if (!state->firstGray) {
        setGray(head, false);
    }
}

// The tone table of a colour photograph, or null.
const BYTE* accentTable(EDITMODULE* em, const BYTE* head, const OPTIMAGEVIEW* v, DWORD bodyLength,
                        OPTIMIZESTATE* w, OPTIMIZESTATE* state) {
    if (w->setup.accentPhoto == 0 || (head[BLT_ATTR] & BLT_ATTR_NOACCENT) != 0)
        return nullptr;
    // w was copied before doOptimize cleared the page state's accentValid, so it still tells
    // whether the previous piece left a table. Reusing that table gives all pieces of one
    // photograph the same tones; the flag is set again for the piece after this one.
    if (isContinuation(head) && w->accentValid) {
        state->accentValid = 1;
        return w->accent;
    }
    memset(w->accent, 0, sizeof w->accent);
    if (accentphoto2(em, head, v->pixels, bodyLength, w->accent, w->setup.dynamicRange) != 1) {
        state->accentValid = 0;
        return nullptr;
    }
    // The table must also reach the page state, since w is deleted after this image.
    memcpy(state->accent, w->accent, sizeof state->accent);
    state->accentValid = 1;
    return w->accent;
}

// Picks the smallest depth that holds the image's colours. In a colour job, 10 colours give 4 bit,
// 20 give 8 bit, and a count of 0 keeps 24 bit. The divisor is used only for the 24-bit and 8-bit
// results and for gray shrinking; 1-bit and 4-bit images keep their size.
int recode24(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, DWORD bodyLength,
             DWORD d, OPTIMIZESTATE* w, OPTIMIZESTATE* state) {
    head[BLT_ATTR] |= BLT_ATTR_WAS24;
    const bool color = w->setup.color != 0;
    std::vector<DWORD> table;
    const DWORD count = getColorTableBPP24(v, &table, color ? kColorLimit : kMonoLimit);
    if (count == 0 && !color) {
        return grayShrinkImageBPP24(em, out, v, d, w->setup.forceShrink, w);
    }
    if (count == 0) {
        const BYTE* accent = accentTable(em, head, v, bodyLength, w, state);
        continuationGrayRule(head, state);
        return d == 1 ? writeImageBPP24(em, out, head, *v, w, accent)
                      : shrinkImageBPP24(em, out, v, d, w, accent);
    }
    // Past this point a table exists; a mono job asked for at most two colours, so one bit per
    // pixel is enough.
    if (!color) {
        OPTIMAGE one = indexImageBPP24To1(v, table);
        return grayIndexImageBPP1(em, out, one.head, opt_view(one), w);
    }
    if (count <= 16) {
        OPTIMAGE four = indexImageBPP24To4(v, table);
        setGray(four.head, false);
        continuationGrayRule(four.head, state);
        return writeImageBPP4(em, out, four.head, opt_view(four), w);
    }
    OPTIMAGE eight = indexImageBPP24To8(v, table);
    setGray(eight.head, false);
    // The gray flag has just been cleared, so a continuation needs no correction and only a first
    // piece has a decision to record.
    if (!isContinuation(eight.head))
        state->firstGray = 0;
    const OPTIMAGEVIEW ev = opt_view(eight);
    return d == 1 ? writeImageBPP8(em, out, eight.head, ev, w)
                  : shrinkImageBPP8(em, out, &ev, d, w);
}

// An 8-bit colour image of at most 16 values becomes 4 bit: -2 when it has more.
int recode8As4(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, OPTIMIZESTATE* w) {
    // Values are listed in the order they are first met, and a value's place in the list becomes
    // its 4-bit code. If 200 and then 7 appear, index entry 0 is taken from 200 and entry 1 from
    // 7.
    std::vector<BYTE> values;
    bool seen[256] = {};
    for (DWORD y = 0; y < v->height; ++y) {
        const BYTE* row = v->pixels + y * v->rowBytes;
        for (DWORD x = 0; x < v->width; ++x) {
            if (seen[row[x]])
                continue;
            // This is the seventeenth distinct value, one more than 4 bits can number.
            if (values.size() == 16)
                return -2;
            seen[row[x]] = true;
            values.push_back(row[x]);
        }
    }
    BYTE index[48] = {};
    for (size_t i = 0; i < values.size(); ++i) {
        const BYTE value = values[i];
        if (v->index != nullptr) {
            memcpy(index + 3 * i, v->index + 3 * value, 3);
        } else {
            // Without an index the pixel value is itself the gray level, so it fills all three
            // components.
            memset(index + 3 * i, value, 3);
        }
    }
    OPTIMAGE four = indexImageBPP8To4(v, values, index);
    return isGray(four.head) ? grayIndexImageBPP4(em, out, four.head, opt_view(four), w)
                             : writeImageBPP4(em, out, four.head, opt_view(four), w);
}

int recode8(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, DWORD d,
            OPTIMIZESTATE* w, OPTIMIZESTATE* state) {
    const bool color = w->setup.color != 0;
    if (color) {
        // Only -2 goes on to the 8-bit paths; any other result, a failure included, is final. An
        // image that fits 4 bits is therefore not shrunk, whatever d is.
        const int four = recode8As4(em, out, v, w);
        if (four != -2)
            return four;
    }
    // The index is examined before the continuation rule, which records this result for a first
    // piece and may overrule it for a later one.
    if (v->index != nullptr && isGrayImageBPP8(v))
        setGray(head, true);
    continuationGrayRule(head, state);
    if (color && !isGray(head)) {
        return d == 1 ? writeImageBPP8(em, out, head, *v, w) : shrinkImageBPP8(em, out, v, d, w);
    }
    return grayShrinkImageBPP8(em, out, v, d, w->setup.forceShrink, w);
}

int recode4(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, OPTIMIZESTATE* w,
            OPTIMIZESTATE* state) {
    if (v->index != nullptr) {
        if (head[BLT_ATTR] & BLT_ATTR_ARTIFICIAL)
            setGray(head, false);
        if (isGrayImageBPP4(v))
            setGray(head, true);
    }
    continuationGrayRule(head, state);
    // An image without an index is written as it is even in a mono job, since there are no index
    // colours to turn gray.
    if ((w->setup.color && !isGray(head)) || v->index == nullptr) {
        return writeImageBPP4(em, out, head, *v, w);
    }
    return grayIndexImageBPP4(em, out, head, *v, w);
}

int recode1(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, OPTIMIZESTATE* w,
            OPTIMIZESTATE* state) {
    if (v->index != nullptr && v->width > 0) {
        // In a plain image only the entry its pixels use has to be gray, and the top bit of the
        // first byte tells which. With black and red entries and every pixel black, the image
        // counts as gray.
        if (isPlainImageBPP1(v)) {
            const int used = v->height > 0 && (v->pixels[0] & 0x80) ? 1 : 0;
            if (opt_is_gray(v->index + 3 * used))
                setGray(head, true);
        } else if (opt_is_gray(v->index) && opt_is_gray(v->index + 3)) {
            setGray(head, true);
        }
    }
    continuationGrayRule(head, state);
    if ((w->setup.color && !isGray(head)) || v->index == nullptr) {
        return writeImageBPP1(em, out, head, *v, w);
    }
    return grayIndexImageBPP1(em, out, head, *v, w);
}

// The divisor after the size and artificial-image rules.
DWORD adjustDivisor(BYTE* head, const OPTIMAGEVIEW* v, DWORD d, const OPTIMIZESTATE* w) {
    // d is at least 1 here, as doOptimize replaces anything lower. The quotient tests catch a
    // divisor larger than a side, which would leave no pixels: 65 / 70 is 0.
    if (v->width < kMinShrinkSide || v->height < kMinShrinkSide || v->width / d == 0 ||
        v->height / d == 0) {
        d = 1;
    }
    if (w->setup.artificial && isArtificialImage(v)) {
        head[BLT_ATTR] |= BLT_ATTR_ARTIFICIAL;
        // An artificial image loses its shrinking under a fixed setting and one step under the
        // automatic one, so 4 becomes 3.
        d = !w->autoShrink ? 1 : d > 1 ? d - 1 : 1;
    }
    return d;
}

}  // namespace

// Returns the divisor to shrink by, 1 meaning none. The axis with the greater enlargement decides:
// a 100 x 100 source drawn at 300 x 200 has g = 300.
DWORD opt_choose_divisor(const OPTIMIZESTATE* w, const BYTE* head) {
    const double srcW = opt_u32(head, BLT_SRC_WIDTH), srcH = opt_u32(head, BLT_SRC_HEIGHT);
    if (srcW == 0 || srcH == 0)
        return 1;
    const double dstW = opt_u32(head, BLT_DST_WIDTH), dstH = opt_u32(head, BLT_DST_HEIGHT);
    const double g = 100 * (dstW / srcW > dstH / srcH ? dstW / srcW : dstH / srcH);
    const LONG shrink = w->setup.shrink, thr = w->setup.threshold;
    if (shrink == kAutoShrink)
        return automaticDivisor(g, w->setup.resolution);
    const double lim = w->setup.resolution == 1200 ? 350 : 200;
    LONG d = shrink;
    // In this mono mode a fixed divisor applies only below the limit and only under a raster
    // operation other than SRCCOPY.
    if (!w->setup.color && w->setup.compressMode && w->setup.colorThreshold != 0) {
        if (w->rop == OPT_ROP_SRCCOPY || g >= lim || shrink == 0)
            return 1;
        return finalTest(d, thr, g);
    }
    if (w->setup.colorThreshold == 0) {
        if (thr <= g)
            d = 1;
        // A setting of 3 eases off as an enlarged image grows. At 600 dpi with thr = 400, g = 150
        // gives 3, g = 250 gives 2 and g = 450 gives 1. finalTest still has the last word: with
        // thr = 120, g = 150 ends at 1.
        if (shrink == 3 && (dstW > srcW || dstH > srcH)) {
            if (g < lim) {
                d = 3;
            } else if (g < thr) {
                d = 2;
            }
        }
    }
    if (shrink == 0)
        return 1;
    return finalTest(d, thr, g);
}

int doOptimize(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, DWORD bodyLength,
               OPTIMIZESTATE* w, OPTIMIZESTATE* state) {
    // Only the page state is cleared; w keeps the old flag for accentTable. An image of another
    // depth thus also ends the life of a stored table.
    if (w->setup.accentPhoto != 0)
        state->accentValid = 0;
    // In w, setup.shrink already holds the chosen divisor, not the user's setting.
    const DWORD d = adjustDivisor(head, v, w->setup.shrink > 0 ? w->setup.shrink : 1, w);
    if (v->depth == BLT_DEPTH_24)
        return recode24(em, out, head, v, bodyLength, d, w, state);
    // Must follow the 24-bit branch: a 24-bit image has no index either, yet is not gray for that
    // reason.
    if (v->index == nullptr)
        setGray(head, true);
    head[BLT_ATTR] &= static_cast<BYTE>(~BLT_ATTR_WAS24);
    switch (v->depth) {
        case BLT_DEPTH_8:
            return recode8(em, out, head, v, d, w, state);
        case BLT_DEPTH_4:
            return recode4(em, out, head, v, w, state);
        case BLT_DEPTH_1:
            return recode1(em, out, head, v, w, state);
        default:
            POSTLOG_EXCEPTION("Image Format Err");
            return OPT_NOT_RECODED;
    }
}

int optimizeSend(EDITMODULE* em, VSTOR* out, const BYTE* record, DWORD length,
                 OPTIMIZESTATE* state) {
    // Noted before anything else, so the working copy made for a later image carries the raster
    // operation in force.
    opt_note_rop(state, record, length);
    if (record[0] != OPT_ID_STRETCHBLT) {
        return WriteToPP(em, out, record, length) == length ? 1 : 0;
    }
    if (length == BLT_HEAD_SIZE)
        return 1;  // an image without pixels draws nothing
    BLTLAYOUT layout;
    const BYTE format = record[BLT_FORMAT];
    // Only plain rows with a colour index (or none) are re-coded; anything else goes as it came.
    const bool recodable = opt_blt_layout(record, length, &layout) &&
                           (record[BLT_FLAGS] & BLT_FLAG_COMPRESSED) == 0 &&
                           (record[BLT_ATTR] & BLT_ATTR_ACCENT) == 0 &&
                           (layout.depth == BLT_DEPTH_24 || (format & BLT_FMT_NOINDEX) != 0 ||
                            (format & BLT_FMT_GRAY) == 0);
    int result = OPT_NOT_RECODED;
    if (recodable) {
        // Re-coding changes flags in the head, so it works on a copy; the record itself must stay
        // intact for the fallback below.
        BYTE head[BLT_HEAD_SIZE];
        memcpy(head, record, BLT_HEAD_SIZE);
        OPTIMAGEVIEW v{};
        v.head = head;
        v.index = layout.indexBytes != 0 ? record + BLT_HEAD_SIZE : nullptr;
        v.indexBytes = layout.indexBytes;
        v.pixels = record + BLT_HEAD_SIZE + layout.indexBytes;
        v.rowBytes = layout.rowBytes;
        v.width = opt_u32(head, BLT_SRC_WIDTH);
        v.height = opt_u32(head, BLT_SRC_HEIGHT);
        v.depth = layout.depth;
        try {
            // The divisor overwrites setup.shrink, so each image gets its own copy of the state;
            // otherwise the next image would take this divisor for the page's setting. What must
            // outlast the image is written to state instead.
            auto* w = new OPTIMIZESTATE(*state);
            w->setup.shrink = static_cast<SHORT>(opt_choose_divisor(w, head));
            result = doOptimize(em, out, head, &v, length - BLT_HEAD_SIZE, w, state);
            delete w;
        } catch (const std::bad_alloc&) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            result = OPT_NOT_RECODED;
        }
    }
    // Images that were not eligible, had an unknown depth or ran out of memory go on as the
    // unchanged record, so they still print.
    if (result == OPT_NOT_RECODED) {
        return WriteToPP(em, out, record, length) == length ? 1 : 0;
    }
    return result;
}
