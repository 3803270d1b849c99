#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanlinev2.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Record layout: the head every drawing record shares, then the kind's own fields.
constexpr size_t kLengthAt = 4;
constexpr size_t kBoundsAt = 8;
constexpr size_t kRectAt = 24;       // Rect: the rectangle drawn (not for the clip kinds)
constexpr size_t kReferenceAt = 24;  // Scanline: the record referred to
constexpr size_t kSpansAt = 32;      // Scanline: {row, first, last} triples
constexpr DWORD kRectClipLength = 24;
constexpr DWORD kRectPaintLength = 40;
constexpr DWORD kPathHeadLength = 28;

constexpr BYTE kClosingFlag = 0x08;
constexpr BYTE kScanlineClip = 0x01;
constexpr BYTE kScanlineNever = 0x20;
constexpr BYTE kScanlineReference = 0x40;
constexpr BYTE kScanlineFill = 1;

constexpr BYTE kRopCopy = 0xCC;
constexpr BYTE QIVS_ROP = 0x60;
constexpr BYTE QIVS_CLIP_RESET = 0x64;
constexpr BYTE QIVS_LINE_STYLE_SHIFT = 0x62;
constexpr BYTE QIVS_LINE_CAP = 0x67;

// Trimming compares areas whose sides stay below this.
constexpr int64_t kTrimSideLimit = 0xFFFF;
constexpr float kTrimCoverShare = 0.8f;

struct Box {
    int32_t left, top, right, bottom;
};

[[gnu::always_inline]] inline Box boxAt(const BYTE* p) {
    return Box{i32At(p), i32At(p + 4), i32At(p + 8), i32At(p + 12)};
}
inline Box bounds(const BYTE* record) {
    return boxAt(record + kBoundsAt);
}

DWORD recordLength(const BYTE* record) {
    return u32At(record + kLengthAt);
}
BYTE objectClass(const BYTE* record) {
    return record[2] & SDL_CLASS_MASK;
}
bool isRect(const BYTE* record) {
    return record[0] == SDL_RECT;
}
bool hasMark(const BANDINFO* info) {
    return info && info->record && (info->record[3] & SDL_SCAN_CONVERT);
}
bool pendingClipMarked(const DEVSTATE* dev) {
    return hasMark(dev->pending.clip);
}

void trace(const char* message, const char* function, int line) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR)) {
        POSTLOG_Write(message, function, __FILE__, line);
    }
}

int writeBytes(DRIVERCTX* ctx, const BYTE* bytes, size_t count) {
    return dorwcwrite(ctx, bytes, count);
}

// Inline: made for every path command.
[[gnu::always_inline]] inline BYTE fullPathCode(const BYTE* record) {
    BYTE code = path_code(sdl_paint_kind(record), objectClass(record));
    if (record[2] & kClosingFlag) {
        code += 8;
    }
    if (record[2] & kCompoundPathFlag) {
        code += 0x10;
    }
    return code;
}

// The kept path commands of a page stop growing at this size.
constexpr size_t kKeptPathBytes = size_t{16} << 20;
constexpr size_t kKeptFirstBytes = size_t{64} << 10;
constexpr size_t kKeptSizeBytes = 4;  // each kept command follows its size (copy_kept_command)

// Room for size more kept bytes; null when the page keeps no more. The bytes kept so far move
// to memory twice as large when they need more.
BYTE* keptRoom(HANDLE heap, KEPTBYTES* kept, size_t size) {
    const size_t wanted = kept->used + size;
    if (wanted > kKeptPathBytes) {
        return nullptr;
    }
    if (kept->capacity < wanted) {
        const size_t capacity = std::max({wanted, 2 * kept->capacity, kKeptFirstBytes});
        auto* bytes = static_cast<BYTE*>(HeapAlloc(heap, 0, capacity));
        if (!bytes) {
            return nullptr;
        }
        if (kept->bytes) {
            std::memcpy(bytes, kept->bytes, kept->used);
            HeapFree(heap, 0, kept->bytes);
        }
        kept->bytes = bytes;
        kept->capacity = capacity;
    }
    return kept->bytes + kept->used;
}

// A path's first command: made (kept when the page's kept bytes have room) and sent. A path in
// its last band (drawn by its own command there) is not sent again: it is made where it is sent
// and not kept. Out of pathCommand's frame, which most often copies a kept command.
[[gnu::noinline]] int firstPathCommand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const int keptNow = info->countdown >= 0 ? dl_keep_path_command(dev, info) : -1;
    if (keptNow == 0) {
        return 0;
    }
    if (keptNow > 0) {
        const BYTE* at = dev->path_commands->bytes + (info->path_command - 1);
        return PrnPathAgain(ctx, at + kKeptSizeBytes, u32At(at));
    }
    const BYTE* record = info->record;
    return PrnPathData(ctx, dev, record, recordLength(record), fullPathCode(record));
}

// A path goes out again in every band after a flush cleared its object, and once more as a
// plain command in its last band, each time as the same bytes: the command made first is kept
// (its size, then its bytes) while the page is banded and copied after that.
int pathCommand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const KEPTBYTES* kept = dev->path_commands;
    if (kept && info->path_command != 0) {
        const BYTE* at = kept->bytes + (info->path_command - 1);
        return PrnPathAgain(ctx, at + kKeptSizeBytes, u32At(at));
    }
    return firstPathCommand(ctx, dev, info);
}

// The record's shape command: a rectangle, or a path.
int shapeCommand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (isRect(info->record)) {
        return rect_command(ctx, dev, info->record);
    }
    return pathCommand(ctx, dev, info);
}

// Defines the record as the next device object; its id goes to info.
inline int defineObject(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, BANDINFO* clipFor) {
    if (!getobjectid(ctx, dev, object_size(dev, info->record), clipFor)) {
        return 0;
    }
    const WORD id = dev->last_object_id;
    if (!write_object_command(ctx, QIVS_DEFINE_OBJECT, id) || !shapeCommand(ctx, dev, info)) {
        return 0;
    }
    info->object_id = id;
    return 1;
}

// Draws the record in this band. A device object pays off only when a later band draws it again
// by its id; in its last band (its only one, or the last after a flush cleared its id) the record
// goes out as its plain drawing command, which the device draws at once and keeps no memory for.
// Inline, with defineObject: every object passes here in its first band.
inline int drawObject(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (info->countdown < 0) {
        return shapeCommand(ctx, dev, info);
    }
    if (!defineObject(ctx, dev, info, info)) {
        return 0;
    }
    return write_object_command(ctx, QIVS_USE_OBJECT, info->object_id);
}

// A line attribute sent as command and value, when the page holds records of its kind.
int sendAttribute(DRIVERCTX* ctx, DEVSTATE* dev, BYTE opcode, DWORD dirtyBit, BYTE pending,
                  BYTE* sent) {
    if (pending == *sent) {
        return 1;
    }
    if (dev->pending.dirty & dirtyBit) {
        const BYTE cmd[2] = {opcode, pending};
        if (!writeBytes(ctx, cmd, sizeof cmd)) {
            return 0;
        }
    }
    *sent = pending;
    return 1;
}

// Checks the head fields the handlers read; a shorter record is corrupt.
bool wellFormed(const BYTE* record) {
    const DWORD length = recordLength(record);
    if (isRect(record)) {
        return length >=
               (sdl_is_clip_kind(sdl_paint_kind(record)) ? kRectClipLength : kRectPaintLength);
    }
    return length >= kPathHeadLength;
}

// ---- pass 1 ----

int32_t saturate(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// The band range of a box grown by margin on every side; the sums are taken wide, so that
// extreme coordinates of a corrupt record cannot overflow. Inline in pass 1's drawn records.
[[gnu::always_inline]] inline void bandRange(const Box& box, int64_t margin, BANDINFO* info,
                                             DEVSTATE* dev) {
    const int64_t left = int64_t{box.left} - margin;
    const int64_t top = int64_t{box.top} - margin;
    const int64_t width = int64_t{box.right} - box.left + 2 * margin;
    const int64_t height = int64_t{box.bottom} - box.top + 2 * margin;
    set_band_range(saturate(left), saturate(top), saturate(width), saturate(height), info, dev);
}

bool scanConverts(const DEVSTATE* dev, const BANDINFO* info) {
    return dev->scan_convert || (!isRect(info->record) && hasMark(info)) || pendingClipMarked(dev);
}

bool scanConvertRecord(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, const char* function) {
    BYTE* record = info->record;
    const BYTE kind = sdl_paint_kind(record);
    if (isRect(record)) {
        if ((kind == 1 || kind == 2) && dev->pending.clip_kind == CLIP_RESET) {
            record[3] |= SDL_SIMPLE_RECT;  // a plain fill, drawn as rows later
            return true;
        }
    } else {
        // The engine must hold the clip that the printer would otherwise apply; a clip record
        // is itself the pending clip and is converted once, below.
        BANDINFO* clip = dev->pending.clip;
        const bool printerClip =
            dev->pending.clip_kind == CLIP_RECT || dev->pending.clip_kind == CLIP_PATH;
        if (!dev->scan_convert && printerClip && clip != info &&
            scTrans(ctx, clip->record, clip, dev) != 0) {
            POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return false;
        }
    }
    if (scTrans(ctx, record, info, dev) != 0) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

void rememberFill(DEVSTATE* dev, BANDINFO* info) {
    if (is_opaque_fill(dev, info)) {
        trim_previous_fill(dev->previous_fill, info);
        dev->previous_fill = info;
    } else {
        dev->previous_fill = nullptr;
    }
}

DWORD mkbandinfoShape(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, const char* function) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    BYTE* record = info->record;
    if (!wellFormed(record)) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    const BYTE kind = sdl_paint_kind(record);
    if (sdl_is_clip_kind(kind)) {
        dev->pending.clip = info;
        dev->pending.clip_kind = isRect(record) ? CLIP_RECT : CLIP_PATH;
    }
    if (scanConverts(dev, info) && !scanConvertRecord(ctx, dev, info, function)) {
        return 0;
    }
    if (sdl_is_clip_kind(kind)) {
        info->countdown = dev->page_height;
        info->first_band = -1;
        info->band_count = 0;
        return recordLength(record);
    }
    const Box box = bounds(record);
    const int64_t margin = kind == 0 ? (int64_t{dev->pending.line_width} + 1) / 2 : 0;
    if (dev->current_color && graphic_color_applies(dev)) {
        graphic_color(ctx, dev, dev->current_color, kind, objectClass(record),
                      &dev->current_color_info->color_flags);
    }
    rememberFill(dev, info);
    bandRange(box, margin, info, dev);
    return recordLength(record);
}

}  // namespace

// ---- kept path commands ----

int dl_keep_path_command(DEVSTATE* dev, BANDINFO* info) {
    const BYTE* record = info->record;
    KEPTBYTES* kept = dev->path_commands;
    const DWORD length = recordLength(record);
    const size_t room = PrnPathCommandRoom(record, length);
    BYTE* at = kept && room ? keptRoom(dev->heap, kept, kKeptSizeBytes + room) : nullptr;
    if (!at) {
        return -1;
    }
    const size_t size =
        PrnPathCommand(dev, record, length, fullPathCode(record), at + kKeptSizeBytes);
    if (size == 0) {
        return 0;
    }
    putU32(at, static_cast<uint32_t>(size));
    info->path_command = static_cast<DWORD>(kept->used + 1);
    kept->used += kKeptSizeBytes + size;
    return 1;
}

// ---- codes and sizes ----

BYTE rect_code(const DEVSTATE* dev, BYTE paintKind, BYTE objectClass) {
    if (paintKind == 7) {
        return 0;
    }
    if (paintKind > 2 || !dev->modifier_mode) {
        return paintKind;
    }
    switch (objectClass) {
        case 0x20:
            return 0x28 | paintKind;
        case 0x40:
            return 0x08 | paintKind;
        case 0x80:
            return 0x20 | paintKind;
        default:
            return paintKind;
    }
}

BYTE path_code(BYTE paintKind, BYTE objectClass) {
    if (paintKind == 7) {
        return 0;
    }
    if (paintKind <= 2 && objectClass == 0x20) {
        return paintKind + 0x40;
    }
    return paintKind;
}

// ---- overdraw ----

namespace {

// The spans of a list of span records, record after record.
class SpanWalk {
  public:
    explicit SpanWalk(GEREGION* r) : r_(r) { settle(); }
    bool ended() const { return r_ == nullptr; }
    GESPAN& span() { return ge_regionspans(r_)[i_]; }
    void advance() {
        ++i_;
        settle();
    }

  private:
    void settle() {
        while (r_ && i_ >= r_->count) {
            r_ = r_->next;
            i_ = 0;
        }
    }
    GEREGION* r_;
    int i_ = 0;
};

// A first group whose records are all span records of one span per row.
bool plainSpanGroup(const SPANGROUP* group) {
    if (!group || !group->regions) {
        return false;
    }
    for (const GEREGION* r = group->regions; r; r = r->next) {
        if (r->flags & (GE_REGION_RECT | GE_REGION_SPARSE | GE_REGION_TRANSLATED)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_opaque_fill(const DEVSTATE* dev, const BANDINFO* info) {
    const BYTE* record = info->record;
    const BYTE kind = sdl_paint_kind(record);
    if (dev->pending.rop != kRopCopy || (kind != 1 && kind != 2)) {
        return false;
    }
    if (isRect(record) && (record[3] & SDL_SIMPLE_RECT)) {
        return true;
    }
    return plainSpanGroup(static_cast<const SPANGROUP*>(info->spans));
}

// Shortens P's spans where N's spans of the same row cover them; N is drawn later, opaque.
void trim_spans(GEREGION* p, GEREGION* n) {
    SpanWalk pw(p), nw(n);
    while (!pw.ended() && !nw.ended()) {
        GESPAN& ps = pw.span();
        const GESPAN& ns = nw.span();
        if (ps.y < ns.y) {
            pw.advance();
            continue;
        }
        if (ps.y > ns.y) {
            nw.advance();
            continue;
        }
        if (ps.x1 >= ns.x1) {
            if (ps.x2 <= ns.x2) {
                ps.x1 = ps.x2 + 1;
            } else if (ps.x1 <= ns.x2) {
                ps.x1 = ns.x2 + 1;
            }
        } else if (ns.x1 <= ps.x2 && ps.x2 <= ns.x2) {
            ps.x2 = ns.x1 - 1;
        }
        pw.advance();
        nw.advance();
    }
}

void trim_rect(int32_t* p, const int32_t* n) {
    int32_t& l = p[0];
    int32_t& t = p[1];
    int32_t& r = p[2];
    int32_t& b = p[3];
    const int32_t L = n[0], T = n[1], R = n[2], B = n[3];
    if (L <= l && T <= t && R >= r && B >= b) {
        l = t = r = b = -100;
    } else if (l < L) {
        if (L <= r && r <= R && t >= T && b <= B) {
            r = L;
        }
    } else if (l <= R && R < r && t >= T && b <= B) {
        l = R;
    } else if (T <= t && t <= B && B < b && r <= R) {
        t = B;
    } else if (t < T && T <= b && b <= B && r <= R) {
        b = T;
    }
}

void trim_previous_fill(BANDINFO* previous, BANDINFO* next) {
    if (!previous || !next) {
        return;
    }
    BYTE* p = previous->record;
    BYTE* n = next->record;
    if (p[0] != n[0] && (isRect(p) || isRect(n))) {
        return;
    }
    const Box P = bounds(p);
    const Box N = bounds(n);
    if (!(P.left < N.right && P.right > N.left && P.top < N.bottom && P.bottom > N.top)) {
        return;
    }
    const int64_t aw = int64_t{P.right} - P.left + 1;
    const int64_t ah = int64_t{P.bottom} - P.top + 1;
    const int64_t ow = int64_t{std::min(P.right, N.right)} - std::max(P.left, N.left) + 1;
    const int64_t oh = int64_t{std::min(P.bottom, N.bottom)} - std::max(P.top, N.top) + 1;
    if (aw > kTrimSideLimit || ah > kTrimSideLimit || ow > kTrimSideLimit || oh > kTrimSideLimit) {
        return;
    }
    if (static_cast<float>(aw * ah) * kTrimCoverShare > static_cast<float>(ow * oh)) {
        return;
    }
    if (isRect(p) && isRect(n)) {
        if ((p[3] & SDL_SIMPLE_RECT) && (n[3] & SDL_SIMPLE_RECT)) {
            int32_t pr[4], nr[4];
            std::memcpy(pr, p + kRectAt, sizeof pr);
            std::memcpy(nr, n + kRectAt, sizeof nr);
            trim_rect(pr, nr);
            std::memcpy(p + kRectAt, pr, sizeof pr);
        }
        return;
    }
    const auto* pg = static_cast<const SPANGROUP*>(previous->spans);
    const auto* ng = static_cast<const SPANGROUP*>(next->spans);
    if (plainSpanGroup(pg) && plainSpanGroup(ng) && pg->regions->count > 0 &&
        ng->regions->count > 0) {
        trim_spans(pg->regions, ng->regions);
    }
}

// ---- pass 1 handlers ----

DWORD mkbandinfo_rect(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return mkbandinfoShape(ctx, dev, info, "mkbandinfo_rect");
}

DWORD mkbandinfo_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return mkbandinfoShape(ctx, dev, info, "mkbandinfo_polybezier");
}

DWORD mkbandinfo_scanline(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const BYTE* record = info->record;
    const DWORD length = recordLength(record);
    if (length < kSpansAt) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    if (dev->current_color) {
        graphic_color(ctx, dev, dev->current_color, 1, 0, &dev->current_color_info->color_flags);
    }
    if (record[2] & kScanlineNever) {
        info->countdown = -1;
        info->first_band = -1;
        info->band_count = 0;
    } else if (record[2] & kScanlineClip) {
        info->countdown = dev->page_height;
        info->first_band = -1;
        info->band_count = 0;
    } else {
        bandRange(bounds(record), 0, info, dev);
    }
    return length;
}

// ---- the clip protocol ----

int send_clip(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* clip) {
    if (clip->spans) {
        return sc_send_saved_clip(ctx, clip, dev);
    }
    // Defined without a BANDINFO: a flush on the way must not send a clip from in here.
    if (clip->object_id == 0 && !defineObject(ctx, dev, clip, nullptr)) {
        return 0;
    }
    return write_object_command(ctx, QIVS_USE_OBJECT, clip->object_id);
}

int send_pending_clip(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    GSTATE& pending = dev->pending;
    GSTATE& sent = dev->sent;
    if (pending.clip_kind == CLIP_RESET) {
        if (sent.clip_kind == CLIP_RESET) {
            return CLIP_UP_TO_DATE;
        }
        const BYTE reset = QIVS_CLIP_RESET;
        if (!writeBytes(ctx, &reset, 1)) {
            return CLIP_FAILED;
        }
    } else if (pending.clip_kind == CLIP_RECT || pending.clip_kind == CLIP_PATH) {
        const Box object = bounds(info->record);
        const Box clip = bounds(pending.clip->record);
        if (object.top > clip.bottom || object.bottom < clip.top) {
            return CLIP_OUTSIDE;
        }
        // A clip the printer did not get would let the object print unclipped or not at all:
        // the page fails rather than lose the object silently.
        if (!send_clip(ctx, dev, pending.clip)) {
            return CLIP_FAILED;
        }
    }
    sent.clip = pending.clip;
    sent.clip_kind = pending.clip_kind;
    return CLIP_UP_TO_DATE;
}

int send_line_attributes(DRIVERCTX* ctx, DEVSTATE* dev) {
    GSTATE& pending = dev->pending;
    GSTATE& sent = dev->sent;
    if (sent.line_width != pending.line_width || sent.line_pattern != pending.line_pattern) {
        if (!PrnSetLineStyle(ctx, dev)) {
            return 0;
        }
        sent.line_width = pending.line_width;
        sent.line_pattern = pending.line_pattern;
    }
    if (!sendAttribute(ctx, dev, QIVS_LINE_STYLE_SHIFT, GSTATE_DIRTY_STYLESHIFT,
                       pending.style_shift, &sent.style_shift) ||
        !sendAttribute(ctx, dev, QIVS_LINE_CAP, GSTATE_DIRTY_LINECAP, pending.line_cap,
                       &sent.line_cap)) {
        return 0;
    }
    if (sent.line_join != pending.line_join || sent.miter_limit != pending.miter_limit) {
        if (!PrnSetLineJoin(ctx, dev)) {
            return 0;
        }
        sent.line_join = pending.line_join;
        sent.miter_limit = pending.miter_limit;
    }
    return 1;
}

// Changed a few times a page at most: out of the checks made before every object.
int send_paint_modes(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev->pending.bk_mode != dev->sent.bk_mode) {
        if (!PrnSetBackgroundMode(ctx, dev)) {
            return 0;
        }
        dev->sent.bk_mode = dev->pending.bk_mode;
    }
    if (dev->pending.rop != dev->sent.rop) {
        const BYTE cmd[2] = {QIVS_ROP, dev->pending.rop};
        if (!writeBytes(ctx, cmd, sizeof cmd)) {
            return 0;
        }
        dev->sent.rop = dev->pending.rop;
    }
    return 1;
}

// ---- objects ----

int rect_command(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record) {
    const BYTE kind = sdl_paint_kind(record);
    Box box = sdl_is_clip_kind(kind) ? bounds(record) : boxAt(record + kRectAt);
    if (dev->coord_width != CDCCOORD_4BYTE) {
        auto clamp = [](int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
        box = Box{clamp(box.left), clamp(box.top), clamp(box.right), clamp(box.bottom)};
    }
    return PrnRect(ctx, dev, box.left, box.top, box.right, box.bottom,
                   rect_code(dev, kind, objectClass(record)));
}

int out_rect_object(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    if (paint_kind_strokes(sdl_paint_kind(info->record)) && !send_line_attributes(ctx, dev)) {
        return 0;
    }
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip != CLIP_UP_TO_DATE) {
        return clip == CLIP_OUTSIDE ? 1 : 0;
    }
    if (!send_paint_state(ctx, dev)) {
        return 0;
    }
    return drawObject(ctx, dev, info);
}

namespace {

// out_path_object, inline in dl_out_polybezier: the first band of every path passes there.
inline int outPathObject(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip != CLIP_UP_TO_DATE) {
        return clip == CLIP_OUTSIDE ? 1 : 0;
    }
    if (!send_object_state(ctx, dev, info->record)) {
        return 0;
    }
    return drawObject(ctx, dev, info);
}

}  // namespace

int out_path_object(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    return outPathObject(ctx, info, dev);
}

int out_scanline_record(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip != CLIP_UP_TO_DATE) {
        return clip == CLIP_OUTSIDE ? 1 : 0;
    }
    if (!send_paint_state(ctx, dev)) {
        return 0;
    }
    const BYTE* record = info->record;
    if (record[2] & kScanlineReference) {
        std::memcpy(&record, record + kReferenceAt, sizeof record);
        if (!record || recordLength(record) < kSpansAt) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
    }
    const DWORD count = (recordLength(record) - kSpansAt) / sizeof(GESPAN);
    const auto* spans = reinterpret_cast<const GESPAN*>(record + kSpansAt);
    DWORD first = 0;
    while (first < count && spans[first].y < dev->band_top) {
        ++first;
    }
    DWORD end = first;
    while (end < count && spans[end].y < dev->band_bottom) {
        ++end;
    }
    if (end == first) {
        return 1;
    }
    return sc_send_spans(dev, ctx, spans + first, static_cast<int>(end - first), 0, 0,
                         kScanlineFill);
}

// ---- pass 2 handlers ----

int dl_out_rect(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const BYTE* record = info->record;
    if (sdl_is_clip_kind(sdl_paint_kind(record))) {
        dev->pending.clip = info;
        dev->pending.clip_kind = CLIP_RECT;
        return 1;
    }
    const Box box = bounds(record);
    if (box.top == box.bottom || box.left == box.right) {
        return 1;
    }
    int ok = 1;
    if (dev->scan_convert || pendingClipMarked(dev)) {
        if (info->spans) {
            ok = out_span_groups(ctx, dev, info);
        } else if (record[3] & SDL_SIMPLE_RECT) {
            ok = out_simple_rect(ctx, info, dev);
        }
    } else {
        ok = out_rect_object(ctx, info, dev);
    }
    if (!ok) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    return ok;
}

int dl_out_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (sdl_is_clip_kind(sdl_paint_kind(info->record))) {
        dev->pending.clip = info;
        dev->pending.clip_kind = CLIP_PATH;
        return 1;
    }
    if (!scanConverts(dev, info)) {
        if (!outPathObject(ctx, info, dev)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        return 1;
    }
    BANDINFO* clip = dev->pending.clip;
    if (clip && !hasMark(clip)) {
        const int result = dl_out_clip(ctx, info, dev);
        if (result == CLIP_OUTSIDE) {
            return 1;
        }
        if (result == CLIP_FAILED) {
            trace("ERROR in dl_out()", __func__, __LINE__);
            return 0;
        }
    }
    if (!out_span_groups(ctx, dev, info)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int dl_out_path_in_held_state(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!drawObject(ctx, dev, info)) {
        POSTLOG_Exception("dl_out_polybezier", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int dl_out_scanline(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (info->record[2] == kScanlineClip) {
        trace("Scanline Clip...., but it is not supported yet", __func__, __LINE__);
        dev->pending.clip = info;
        dev->pending.clip_kind = CLIP_SCANLINE;
        return 1;
    }
    if (!out_scanline_record(ctx, dev, info)) {
        trace("ERROR in dl_out()", __func__, __LINE__);
        return 0;
    }
    return 1;
}
