// The QIVS command writers: framing, graphics state, drawing, text, brushes, forms and profiles.
#include "driver/gr/mono/qivs/post/postprocessor/command.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_room.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// A command under construction: numbers big-endian, coordinates of the device state's width.
// Short commands stay in the object; long ones (lists, glyph rows) move to the heap. Bytes go
// through a cursor checked once per number: commands are built for every glyph and object.
class CommandBytes {
  public:
    explicit CommandBytes(const DEVSTATE* dev)
        : width_(dev != nullptr && dev->coord_width == CDCCOORD_4BYTE ? 4 : 2) {}
    CommandBytes(const CommandBytes&) = delete;
    CommandBytes& operator=(const CommandBytes&) = delete;

    int coordWidth() const { return width_; }
    const BYTE* data() const { return begin_; }
    size_t size() const { return static_cast<size_t>(at_ - begin_); }
    BYTE* cursor() const { return at_; }
    void moveTo(BYTE* at) { at_ = at; }

    void u8(DWORD v) {
        room(1);
        *at_++ = static_cast<BYTE>(v);
    }
    void u16(DWORD v) { number(v, 2); }
    void u24(DWORD v) { number(v, 3); }
    void u32(DWORD v) { number(v, 4); }
    // Two's complement cut to the coordinate width.
    void coord(int64_t v) { number(static_cast<uint64_t>(v), width_); }
    void text(const char* s) { bytes(s, std::strlen(s)); }
    // Data (lists, glyph rows) is copied at once.
    void bytes(const void* p, size_t n) {
        if (n == 0) {
            return;
        }
        room(n);
        std::memcpy(at_, p, n);
        at_ += n;
    }

  private:
    void number(uint64_t v, int n) {
        room(static_cast<size_t>(n));
        for (int i = n - 1; i >= 0; --i) {
            *at_++ = static_cast<BYTE>(v >> (8 * i));
        }
    }
    void room(size_t n) {
        if (static_cast<size_t>(end_ - at_) < n) {
            grow(n);
        }
    }
    // Moves the bytes to the heap with room for n more, at least twice what there was. The room
    // is not cleared: only the bytes written are ever read.
    void grow(size_t n) {
        const size_t used = size();
        const size_t capacity = std::max(2 * static_cast<size_t>(end_ - begin_), used + n);
        std::unique_ptr<BYTE[]> bigger(new BYTE[capacity]);
        std::memcpy(bigger.get(), begin_, used);
        big_ = std::move(bigger);
        begin_ = big_.get();
        at_ = begin_ + used;
        end_ = begin_ + capacity;
    }

    int width_;
    BYTE small_[64];
    std::unique_ptr<BYTE[]> big_;
    BYTE* begin_ = small_;
    BYTE* at_ = small_;
    BYTE* end_ = small_ + sizeof small_;
};

// Hands a whole command to the stream; a refused write is logged under the writer's name.
int sendCommandBytes(DRIVERCTX* ctx, const BYTE* bytes, size_t size, const char* writer, int line) {
    if (!dorwcwrite(ctx, bytes, size)) {
        POSTLOG_Exception(writer, __FILE__, line, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int sendCommand(DRIVERCTX* ctx, const CommandBytes& cmd, const char* writer, int line) {
    return sendCommandBytes(ctx, cmd.data(), cmd.size(), writer, line);
}

// A command head followed by its counted data.
int sendCommandAndData(DRIVERCTX* ctx, const CommandBytes& cmd, const void* data, uint64_t length,
                       const char* writer, int line) {
    if (!sendCommand(ctx, cmd, writer, line)) {
        return 0;
    }
    if (!dorwcwrite(ctx, data, length)) {
        POSTLOG_Exception(writer, __FILE__, line, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int sendByte(DRIVERCTX* ctx, BYTE value, const char* writer, int line) {
    CommandBytes cmd(nullptr);
    cmd.u8(value);
    return sendCommand(ctx, cmd, writer, line);
}

constexpr char kExitText[] = "\x1B%-12345X";

// Paint kinds and modifier bits of a drawing record's flags.
constexpr BYTE kPaintKindMask = 0x07;
constexpr BYTE kModifier20 = 0x20;
constexpr BYTE kModifier40 = 0x40;
constexpr BYTE kModifier80 = 0x80;
constexpr BYTE kPathFlagBits = 0x18;  // closed figure and several subpaths, sent as they are
constexpr BYTE kPathSubpaths = 0x10;

// Page flags and options.
constexpr BYTE kPageColor = 0x80;
constexpr BYTE kGrayModeFour = 4;
constexpr BYTE kTwoColorPlanes = 3;
constexpr BYTE kLastResidentProfile = 32;
constexpr BYTE kProcessModeConvert = 3;

}  // namespace

// ---- Framing --------------------------------------------------------------------------------

int PrnUELStart(DRIVERCTX* ctx) {
    CommandBytes cmd(nullptr);
    cmd.text(kExitText);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnJobStart(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr || dev->qijl == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const bool wide = dev->coord_width == CDCCOORD_4BYTE;
    const bool mode3 = dev->qijl->QIVSMODE == QIVSMODE_MODE3;
    CommandBytes cmd(dev);
    cmd.u8(QIVS_JOB_START);
    cmd.u8(0x00);
    cmd.u8(wide || mode3 ? 2 : 1);
    for (BYTE b : {0x00, 0x01, 0x00, 0x00, 0x00}) {
        cmd.u8(b);
    }
    cmd.u8((wide ? 1 : 0) + (mode3 ? 1 : 0));
    if (wide) {
        cmd.u8('4');
    }
    if (mode3) {
        cmd.u8('r');
    }
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnJobEnd(DRIVERCTX* ctx) {
    if (!dorwcwriteJobEnd(ctx)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int PrnJobAbort(DRIVERCTX* ctx) {
    return sendByte(ctx, QIVS_JOB_ABORT, __func__, __LINE__);
}

int PrnPageEnd(DRIVERCTX* ctx) {
    return sendByte(ctx, QIVS_PAGE_END, __func__, __LINE__);
}

namespace {

BYTE depthCode(DWORD depthPerDots) {
    switch (depthPerDots) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        default:
            return 0;
    }
}

bool anyNonZero(const BYTE (&values)[CMM_OBJECTS]) {
    for (BYTE v : values) {
        if (v != 0) {
            return true;
        }
    }
    return false;
}

// The colour bit of the page flags; the page's colour mark is used up by the test.
bool colorPage(DEVSTATE* dev) {
    const bool colorOutput = !dev->mono || dev->two_color;
    bool color = false;
    if (dev->gray_mode[CMM_IMAGE] == 3 && colorOutput) {
        color = true;
    } else if (colorOutput) {
        color = !dev->check_page_mono || dev->page_is_color || anyNonZero(dev->gray_mode);
        dev->page_is_color = 0;
    }
    return color;
}

// Horizontal and vertical resolution, each divided by 10.
void resolutionBytes(const DEVSTATE* dev, BYTE* h, BYTE* v) {
    const DWORD res = dev->resolution;
    *h = *v = static_cast<BYTE>(res / 10);
    if (dev->bits_per_dot == 2 && res == 600) {
        *h = 120;
        *v = 60;
    } else if (dev->bits_per_dot_v == 2 && res == 600) {
        *h = 60;
        *v = 120;
    }
}

// Four 2-bit modes in the page-start order: image, fill, text, line.
BYTE packModes(const BYTE (&modes)[CMM_OBJECTS], bool fourAsThree) {
    const int order[CMM_OBJECTS] = {CMM_IMAGE, CMM_FILL, CMM_TEXT, CMM_LINE};
    BYTE packed = 0;
    for (int i = 0; i < CMM_OBJECTS; ++i) {
        BYTE m = modes[order[i]];
        if (fourAsThree && m == kGrayModeFour) {
            m = 3;
        }
        packed = static_cast<BYTE>(packed << 2 | (m & 0x03));
    }
    return packed;
}

bool allControlsActive(const DEVSTATE* dev) {
    for (const CMMCTRL& c : dev->cmm) {
        if (!c.adjust_on) {
            return false;
        }
    }
    return true;
}

void pageOptions(DEVSTATE* dev, CommandBytes& o) {
    if (dev->economy_kind == 1) {
        o.u8('t');
    } else if (dev->economy_kind == 2) {
        o.u8('e');
    }
    if (dev->two_color) {
        o.u8('p');
        o.u8(kTwoColorPlanes);
    } else if (dev->plane_select != 0) {
        o.u8('p');
        o.u8(dev->plane_select);
    }
    o.u8('g');
    o.u8(packModes(dev->gray_mode, true));
    o.u8('d');
    o.u8(packModes(dev->dither_mode, false));
    o.u8('w');
    o.u8(dev->min_line_width);
    if (anyNonZero(dev->black_overprint)) {
        o.u8('b');
        o.u8(packModes(dev->black_overprint, false));
    }
    if (allControlsActive(dev)) {
        o.u8('r');
        for (int c : {CMM_IMAGE, CMM_FILL, CMM_TEXT, CMM_LINE}) {
            const BYTE profile = dev->cmm[c].profile_id;
            const bool resident = profile >= 1 && profile <= kLastResidentProfile;
            const BYTE paper = dev->paper_type_id != 0 ? dev->paper_type_id : 1;
            o.u8(0x00);
            o.u8(resident ? paper : 0);
            o.u8(0x00);
            o.u8(profile);
        }
    }
    if (dev->two_color) {
        o.u8('T');
    }
    if (dev->white_paper_suppress) {
        o.u8('B');
        o.u8(1);
    }
    if (dev->gray_mode[CMM_IMAGE] == 3) {
        o.u8('U');
    }
    if (dev->charobj.info.process_mode == kProcessModeConvert) {
        o.u8('W');
    }
}

}  // namespace

int PrnPageStart(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (ctx == nullptr || dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (dev->band_height <= 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const int64_t height = dev->page_height > 0 ? dev->page_height : 0;
    const int bands = static_cast<int>((height + dev->band_height - 1) / dev->band_height);

    CommandBytes options(dev);
    pageOptions(dev, options);
    CommandBytes cmd(dev);
    cmd.u8(QIVS_PAGE_START);
    cmd.coord(dev->page_width);
    cmd.coord(dev->page_height);
    cmd.u8(depthCode(dev->depth_per_dots) | (colorPage(dev) ? kPageColor : 0));
    BYTE h = 0, v = 0;
    resolutionBytes(dev, &h, &v);
    cmd.u8(h);
    cmd.u8(v);
    cmd.coord(dev->band_height);
    for (DWORD budget :
         {dev->image_memory, dev->object_memory_budget, dev->font_memory, dev->brush_memory}) {
        cmd.u16(budget >> 10);
    }
    cmd.u16(static_cast<DWORD>(options.size()));
    cmd.bytes(options.data(), options.size());
    if (!sendCommand(ctx, cmd, __func__, __LINE__)) {
        return 0;
    }
    dev->band_count = bands;
    ctx->page_start_written = 1;
    return bands;
}

int PrnBandStart(DRIVERCTX* ctx, DEVSTATE* dev, int32_t band) {
    CommandBytes cmd(dev);
    cmd.u8(QIVS_BAND_START);
    cmd.coord(band);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnBandEnd(DRIVERCTX* ctx, DEVSTATE* dev, int32_t band) {
    CommandBytes cmd(dev);
    cmd.u8(QIVS_BAND_END);
    cmd.coord(band);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnComment(DRIVERCTX* ctx, const char* text) {
    if (text == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_COMMENT);
    for (const char* p = text; *p != '\0'; ++p) {
        if (static_cast<BYTE>(*p) != QIVS_COMMENT_END) {
            cmd.u8(static_cast<BYTE>(*p));
        }
    }
    cmd.u8(QIVS_COMMENT_END);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

// ---- Graphics state -------------------------------------------------------------------------

int PrnSetLineStyle(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const GSTATE& g = dev->pending;
    if (!(g.dirty & GSTATE_DIRTY_LINESTYLE)) {
        return 1;
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_LINE_STYLE);
    if (dev->coord_width == CDCCOORD_4BYTE) {
        cmd.u32(g.line_width);
    } else {
        cmd.u16(g.line_width);
    }
    cmd.u32(g.line_pattern);
    cmd.u8(0x00);
    cmd.u8(g.style_unit);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnSetLineJoin(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const GSTATE& g = dev->pending;
    if (!(g.dirty & GSTATE_DIRTY_LINEJOIN)) {
        return 1;
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_LINE_JOIN);
    cmd.u8(g.line_join);
    if (dev->coord_width == CDCCOORD_4BYTE) {
        cmd.u32(g.miter_limit);
    } else {
        cmd.u24(g.miter_limit);
    }
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnSetBackgroundMode(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!(dev->pending.dirty & GSTATE_DIRTY_BKMODE)) {
        return 1;
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_BACKGROUND_MODE);
    cmd.u8(dev->pending.bk_mode);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

namespace {

constexpr size_t kColorRecord = PRN_COLOR_RECORD;
static_assert(sizeof(GSTATE::color) == kColorRecord, "the device state's colours are records");
constexpr size_t kColorData = 4;  // kind, compared length, flags, one byte
constexpr BYTE kColorExtraByte = 0x04;
constexpr BYTE kColorTwoValues = 0x08;
constexpr BYTE kColorSecond = 0x10;
constexpr BYTE kColorSecondTwoValues = 0x20;
constexpr size_t kColorValueBytes[4] = {1, 3, 4, 0};  // gray, RGB, four components, none

// Bytes of colour data that the flags call for after the flags byte.
constexpr size_t colorDataBytes(BYTE flags) {
    size_t values = (flags & kColorTwoValues) ? 2 : 1;
    if (flags & kColorSecond) {
        values += (flags & kColorSecondTwoValues) ? 2 : 1;
    }
    return ((flags & kColorExtraByte) ? 1 : 0) + values * kColorValueBytes[flags & 0x03];
}

// The colour command's size for each flags byte, at most 2 + 12 bytes; 0 when the flags ask
// for more bytes than the record holds. A table: a colour goes out before most objects.
struct ColorCommandSizes {
    BYTE bySize[256] = {};
};
constexpr ColorCommandSizes colorCommandSizes() {
    ColorCommandSizes sizes;
    for (size_t flags = 0; flags < 256; ++flags) {
        const size_t n = colorDataBytes(static_cast<BYTE>(flags));
        sizes.bySize[flags] = static_cast<BYTE>(kColorData + n > kColorRecord ? 0 : 2 + n);
    }
    return sizes;
}
constexpr ColorCommandSizes kColorCommandSizes = colorCommandSizes();

size_t colorCommandSize(const BYTE* color) {
    return kColorCommandSizes.bySize[color[2]];
}

// Writes the colour command into out, which has room for the longest one: all data bytes the
// record can hold are copied, a fixed-size move, and those past the command are not sent.
void colorCommand(const BYTE* color, BYTE* out) {
    out[0] = QIVS_COLOR;
    out[1] = color[2];
    std::memcpy(out + 2, color + kColorData, kColorRecord - kColorData);
}

constexpr size_t kLongestColorCommand = 2 + kColorRecord - kColorData;

// Writes the colour command; built in the output block when it has room, since a colour goes
// before nearly every object of a vector page in every band (inline there for the same reason).
inline int sendColor(DRIVERCTX* ctx, const BYTE (&color)[kColorRecord], const char* writer,
                     int line) {
    const size_t size = colorCommandSize(color);
    if (size == 0) {
        POSTLOG_Exception(writer, __FILE__, line, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (BYTE* room = dorwcroom(ctx, kLongestColorCommand)) {
        colorCommand(color, room);
        dorwcadvance(ctx, size);
        return 1;
    }
    BYTE bytes[kLongestColorCommand];
    colorCommand(color, bytes);
    return sendCommandBytes(ctx, bytes, size, writer, line);
}

}  // namespace

int PrnSetColor(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!dev->force_color && PrnSameColor(dev->pending.color, dev->sent.color)) {
        return 1;
    }
    if (!sendColor(ctx, dev->pending.color, __func__, __LINE__)) {
        return 0;
    }
    std::memcpy(dev->sent.color, dev->pending.color, kColorRecord);
    dev->force_color = 0;
    return 1;
}

PRNCOLORCOMMAND PrnColorCommand(const BYTE* color) {
    static_assert(kLongestColorCommand <= sizeof PRNCOLORCOMMAND::bytes, "room for the size");
    PRNCOLORCOMMAND command{};
    colorCommand(color, command.bytes);
    command.size = static_cast<BYTE>(colorCommandSize(color));
    return command;
}

int PrnPutSetColor(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return sendColor(ctx, dev->pending.color, __func__, __LINE__);
}

// ---- Drawing --------------------------------------------------------------------------------

BYTE PrnPathPaintByte(BYTE recordFlags) {
    const BYTE kind = recordFlags & kPaintKindMask;
    BYTE code = kind;
    if (kind <= 2 && (recordFlags & kModifier20)) {
        code |= 0x40;
    }
    return static_cast<BYTE>(code | (recordFlags & kPathFlagBits));
}

BYTE PrnRectPaintByte(const DEVSTATE* dev, BYTE recordFlags) {
    const BYTE kind = recordFlags & kPaintKindMask;
    if (dev == nullptr || !dev->modifier_mode || kind > 2) {
        return kind;
    }
    if (recordFlags & kModifier20) {
        return kind | 0x28;
    }
    if (recordFlags & kModifier40) {
        return kind | 0x08;
    }
    if (recordFlags & kModifier80) {
        return kind | 0x20;
    }
    return kind;
}

BYTE PrnScanlinePaintByte(const DEVSTATE* dev, BYTE recordFlags) {
    const BYTE kind = recordFlags & kPaintKindMask;
    if (kind >= 5) {
        return 0x05;
    }
    if (dev != nullptr && dev->modifier_mode) {
        if (recordFlags & kModifier20) {
            return 0x44;
        }
        if (recordFlags & kModifier40) {
            return 0x84;
        }
        if (recordFlags & kModifier80) {
            return 0xC4;
        }
    }
    return kind == 0 ? 0x14 : 0x04;
}

namespace {

int32_t clamp16(int32_t v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

}  // namespace

int PrnRect(DRIVERCTX* ctx, DEVSTATE* dev, int32_t left, int32_t top, int32_t right, int32_t bottom,
            BYTE code) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_RECT);
    cmd.u8(code);
    for (int32_t v : {left, top, right, bottom}) {
        cmd.coord(dev->coord_width == CDCCOORD_4BYTE ? v : clamp16(v));
    }
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

namespace {

using DisplayList::IdlCurveElement;
using DisplayList::IdlLineElement;
using DisplayList::IdlPathHead;
using DisplayList::IdlSubpathHead;

// Big-endian fields written through a cursor, with no room check: the caller took the room.
class FieldCursor {
  public:
    explicit FieldCursor(BYTE* at) : at_(at) {}

    BYTE* cursor() const { return at_; }
    void moveTo(BYTE* at) { at_ = at; }

    void u8(uint32_t v) { *at_++ = static_cast<BYTE>(v); }
    void u16(uint32_t v) {
        putBE16(at_, v);
        at_ += 2;
    }
    void u24(uint32_t v) {
        putBE24(at_, v);
        at_ += 3;
    }
    void u32(uint32_t v) {
        putBE32(at_, v);
        at_ += 4;
    }

  private:
    BYTE* at_;
};

// The bytes of a path command, written through a cursor into room taken once: paths are the
// most frequent long commands of a vector page (every object define carries one), and a
// capacity check and a byte-order loop per byte were most of a define's cost. The room is the
// output block itself when it has enough, which spares the copy.
class PathBytes : public FieldCursor {
  public:
    PathBytes(DRIVERCTX* ctx, size_t capacity)
        : FieldCursor(nullptr),
          ctx_(ctx),
          begin_(dorwcroom(ctx, capacity)),
          inPlace_(begin_ != nullptr) {
        if (!inPlace_ && capacity > sizeof local_) {
            heap_.resize(capacity);
            begin_ = heap_.data();
        } else if (!inPlace_) {
            begin_ = local_;
        }
        moveTo(begin_);
    }
    PathBytes(const PathBytes&) = delete;
    PathBytes& operator=(const PathBytes&) = delete;

    size_t size() const { return static_cast<size_t>(cursor() - begin_); }

    int send(const char* writer, int line) {
        if (inPlace_) {
            dorwcadvance(ctx_, size());
            return 1;
        }
        return sendCommandBytes(ctx_, begin_, size(), writer, line);
    }

  private:
    DRIVERCTX* ctx_;
    BYTE local_[1024];
    std::vector<BYTE> heap_;
    BYTE* begin_;
    bool inPlace_;
};

// The subpaths of a path record as the path command sends them; false when the record does not
// hold what its counts say. No element writes more bytes than it takes in the record, so the
// command fits in the record's length and a few bytes of head and end. The path kind and the
// coordinate width are template arguments: they hold for every point of the path.
// The writer keeps its own cursor, in an object that never leaves writeSubpaths: a byte store
// may alias any object whose address is known elsewhere, so a cursor kept in PathBytes was
// reloaded after every byte.
template <bool Bezier, bool Wide>
class PathWriter : FieldCursor {
  public:
    PathWriter(const BYTE* record, DWORD length, BYTE* out)
        : FieldCursor(out), record_(record), end_(length) {}

    bool subpaths() {
        if constexpr (!Bezier) {
            return lineSubpaths();
        } else {
            size_t at = sizeof(IdlPathHead);
            while (end_ - at >= sizeof(IdlSubpathHead)) {
                if (!subpath(at)) {
                    return false;
                }
            }
            return true;
        }
    }

    // Where the bytes written so far end.
    using FieldCursor::cursor;

  private:
    // Element fields, in the record's order (IdlSubpathHead, IdlLineElement, IdlCurveElement).
    int32_t field(size_t at, int i) const { return i32At(record_ + at + 4 * i); }

    // A Bezier path's subpath: its elements each say their kind.
    bool subpath(size_t& at) {
        const uint32_t count = u32At(record_ + at);
        const int32_t x = field(at, 1), y = field(at, 2);
        at += sizeof(IdlSubpathHead);
        if (count > 0xFFFF) {
            return false;
        }
        u16(count);
        point(x, y);
        for (uint32_t i = 0; i < count; ++i) {
            if (!element(at)) {
                return false;
            }
        }
        return true;
    }

    // A line path's subpaths: a head (its line count and start point) and that many lines (a kind
    // and a point), all of one size, so that each subpath's room is checked once and its lines
    // are asked only their kind (most subpaths of a page are the few lines of a dash).
    bool lineSubpaths() {
        static_assert(sizeof(IdlSubpathHead) == sizeof(IdlLineElement), "triples alike");
        constexpr size_t kTriple = sizeof(IdlLineElement);
        const BYTE* p = record_ + sizeof(IdlPathHead);
        const BYTE* const end = p + (end_ - sizeof(IdlPathHead)) / kTriple * kTriple;
        BYTE* out = cursor();
        while (p != end) {
            const uint32_t count = u32At(p);
            const size_t size = (size_t{count} + 1) * kTriple;
            if (count > 0xFFFF || size > static_cast<size_t>(end - p)) {
                return false;
            }
            putBE16(out, count);
            out = linePoint(out + 2, p);
            const BYTE* const stop = p + size;
            for (p += kTriple; p != stop; p += kTriple) {
                if (u32At(p) != DisplayList::kLineElement) {
                    return false;
                }
                out = linePoint(out, p);
            }
        }
        moveTo(out);
        return true;
    }

    // The point of a triple at p in whole pixels, cut to the field's width.
    static BYTE* linePoint(BYTE* out, const BYTE* p) {
        const uint32_t x = static_cast<uint32_t>(i32At(p + 4) >> 4);
        const uint32_t y = static_cast<uint32_t>(i32At(p + 8) >> 4);
        if (Wide) {
            putBE32(out, x);
            putBE32(out + 4, y);
            return out + 8;
        }
        putBE16(out, x);
        putBE16(out + 2, y);
        return out + 4;
    }

    bool element(size_t& at) {
        if (end_ - at < sizeof(IdlLineElement)) {
            return false;
        }
        const uint32_t type = u32At(record_ + at);
        if (type == DisplayList::kLineElement) {
            const int32_t x = field(at, 1), y = field(at, 2);
            u8(0);
            point(x, y);
            at += sizeof(IdlLineElement);
            return true;
        }
        if (type != DisplayList::kCurveElement || end_ - at < sizeof(IdlCurveElement)) {
            return false;
        }
        std::array<int32_t, 6> p;
        for (int i = 0; i < 6; ++i) {
            p[i] = field(at, i + 1);
        }
        u8(1);
        point(p[0], p[1]);
        point(p[2], p[3]);
        point(p[4], p[5]);
        at += sizeof(IdlCurveElement);
        return true;
    }

    // A 28.4 point of a Bezier path: 8 fraction bits, 3 bytes in 2-byte mode, cut to the
    // field's width (a line path's points are linePoint's).
    void point(int32_t x, int32_t y) {
        for (int32_t v : {x, y}) {
            const auto fixed = static_cast<uint32_t>(static_cast<int64_t>(v) * 16);
            Wide ? u32(fixed) : u24(fixed);
        }
    }

    const BYTE* record_;
    size_t end_;
};

// Where the subpaths written at out end; null when the record does not hold what it says.
template <bool Bezier, bool Wide>
BYTE* writeSubpaths(const BYTE* record, DWORD length, BYTE* out) {
    PathWriter<Bezier, Wide> writer(record, length, out);
    return writer.subpaths() ? writer.cursor() : nullptr;
}

template <bool Bezier>
BYTE* writeSubpaths(const BYTE* record, DWORD length, bool wide, BYTE* out) {
    return wide ? writeSubpaths<Bezier, true>(record, length, out)
                : writeSubpaths<Bezier, false>(record, length, out);
}

// The path command of a record at out, which has room for 8 + the record's length: where it
// ends, or null (logged) when the record does not hold what it says.
BYTE* pathCommandBytes(const DEVSTATE* dev, const BYTE* record, DWORD length, BYTE code,
                       BYTE* out) {
    const BYTE id = record[0];
    const uint32_t recordLength = u32At(record + offsetof(IdlPathHead, length));
    const uint32_t sizeCount = u32At(record + offsetof(IdlPathHead, sizeCount));
    const bool bezier = id == static_cast<BYTE>(DisplayList::RecordId::PolyBezier);
    const bool line = id == static_cast<BYTE>(DisplayList::RecordId::PolyLine);
    // The 16-bit size count tells the device where the path ends: a larger one cannot go.
    if ((!bezier && !line) || recordLength > length || recordLength < sizeof(IdlPathHead) ||
        sizeCount > 0xFFFF) {
        POSTLOG_Exception("PrnPathData", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    out[0] = bezier ? QIVS_BEZIER_PATH : QIVS_LINE_PATH;
    out[1] = code;
    putBE16(out + 2, sizeCount);
    const bool wide = dev->coord_width == CDCCOORD_4BYTE;
    BYTE* const end = bezier ? writeSubpaths<true>(record, recordLength, wide, out + 4)
                             : writeSubpaths<false>(record, recordLength, wide, out + 4);
    if (!end) {
        POSTLOG_Exception("PrnPathData", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return nullptr;
    }
    if (record[offsetof(IdlPathHead, flags)] & kPathSubpaths) {
        putBE16(end, 0);
        return end + 2;
    }
    return end;
}

bool pathArguments(const DEVSTATE* dev, const BYTE* record, DWORD length) {
    if (dev == nullptr || record == nullptr) {
        POSTLOG_Exception("PrnPathData", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (length < sizeof(IdlPathHead)) {
        POSTLOG_Exception("PrnPathData", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

// Head (opcode, code, size count) and the closing zero: 6 bytes the record's own head covers.
size_t pathCommandRoom(const BYTE* record) {
    return size_t{8} + u32At(record + offsetof(IdlPathHead, length));
}

}  // namespace

int PrnPathData(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, DWORD length, BYTE code) {
    if (!pathArguments(dev, record, length)) {
        return 0;
    }
    PathBytes cmd(ctx, pathCommandRoom(record));
    BYTE* const end = pathCommandBytes(dev, record, length, code, cmd.cursor());
    if (!end) {
        return 0;
    }
    cmd.moveTo(end);
    return cmd.send(__func__, __LINE__);
}

size_t PrnPathCommandRoom(const BYTE* record, DWORD length) {
    return length < sizeof(IdlPathHead) ? 0 : pathCommandRoom(record);
}

size_t PrnPathCommand(const DEVSTATE* dev, const BYTE* record, DWORD length, BYTE code, BYTE* out) {
    if (!pathArguments(dev, record, length)) {
        return 0;
    }
    const BYTE* const end = pathCommandBytes(dev, record, length, code, out);
    return end ? static_cast<size_t>(end - out) : 0;
}

int PrnPathAgain(DRIVERCTX* ctx, const BYTE* bytes, size_t size) {
    if (BYTE* room = dorwcroom(ctx, size)) {
        std::memcpy(room, bytes, size);
        dorwcadvance(ctx, size);
        return 1;
    }
    return sendCommandBytes(ctx, bytes, size, "PrnPathData", __LINE__);
}

int PrnScanline(DRIVERCTX* ctx, DEVSTATE* dev, BYTE mode, DWORD length, const BYTE* data) {
    if (data == nullptr && length != 0) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_SPANS);
    cmd.u8(mode);
    cmd.u32(length);
    return sendCommandAndData(ctx, cmd, data, length, __func__, __LINE__);
}

int PrnScanManyHeader(DRIVERCTX* ctx, void* /*ignored*/, DWORD size) {
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_SPANS);
    cmd.u8(QIVS_SPAN_BLOCK);
    cmd.u32(size);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnScanManyData(DRIVERCTX* ctx, const BYTE* data, DWORD length) {
    // A part length of 0 ends the block in the device: an empty part is left out.
    if (length == 0) {
        return 1;
    }
    if (data == nullptr || length > 0xFFFFFFFCu) {
        POSTLOG_EXCEPTION(data == nullptr ? POSTLOG_NULL_EXCEPTION : POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const DWORD rounded = (length + 3) & ~DWORD{3};
    CommandBytes cmd(nullptr);
    cmd.u32(rounded);
    if (!sendCommandAndData(ctx, cmd, data, length, __func__, __LINE__)) {
        return 0;
    }
    const BYTE zeros[3] = {0, 0, 0};
    if (!dorwcwrite(ctx, zeros, rounded - length)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int PrnScanManyEnd(DRIVERCTX* ctx) {
    CommandBytes cmd(nullptr);
    cmd.u32(0);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

// ---- Text -----------------------------------------------------------------------------------

namespace {

constexpr BYTE kFontResident = 0x01;
constexpr BYTE kFontStyleBits[4] = {0x00, 0x20, 0x10, 0x30};

BYTE rotationBits(WORD rotation) {
    switch (rotation) {
        case 90:
            return 0x0E;
        case 180:
            return 0x08;
        case 270:
            return 0x06;
        default:
            return 0x00;
    }
}

bool fitsSigned(int64_t v, int bytes) {
    const int64_t limit = int64_t{1} << (8 * bytes - 1);
    return v >= -limit && v < limit;
}

// The position of a put-character command whose relative position is known to fit its field:
// two signed bytes (2-byte mode) or 16-bit values (4-byte mode) when relative, else two
// coordinates. Written at out (room for 8 bytes); answers the bytes written.
inline size_t positionBytes(BYTE* out, bool wide, bool relative, int32_t x, int32_t y) {
    if (!relative && wide) {
        putBE32(out, static_cast<uint32_t>(x));
        putBE32(out + 4, static_cast<uint32_t>(y));
        return 8;
    }
    if (wide || !relative) {
        putBE16(out, static_cast<uint32_t>(x));
        putBE16(out + 2, static_cast<uint32_t>(y));
        return 4;
    }
    out[0] = static_cast<BYTE>(x);
    out[1] = static_cast<BYTE>(y);
    return 2;
}

// The position bytes of the flags' kind (as positionBytes), or 0 when a relative position does
// not fit its field.
size_t charPosition(BYTE* out, bool wide, BYTE flags, int32_t x, int32_t y) {
    const bool relative = (flags & PRN_CHAR_RELATIVE) != 0;
    const int bytes = wide ? 2 : 1;
    if (relative && (!fitsSigned(x, bytes) || !fitsSigned(y, bytes))) {
        return 0;
    }
    return positionBytes(out, wide, relative, x, y);
}

// Opcode, flags byte and position of the put-character commands, at most 10 bytes; 0 when the
// position does not fit.
size_t putCharHead(const DEVSTATE* dev, BYTE flags, int32_t x, int32_t y, BYTE* out) {
    out[0] = QIVS_PUT_CHAR;
    out[1] = flags;
    const bool wide = dev != nullptr && dev->coord_width == CDCCOORD_4BYTE;
    const size_t position = charPosition(out + 2, wide, flags, x, y);
    return position == 0 ? 0 : 2 + position;
}

constexpr size_t kLongestPutChar = 10 + 4;  // head, then the code or the width and rows

// Writes a put-character command that `finish` completes after its head; built in the output
// block when it has room, since one goes out for every character drawn.
template <class Finish>
int sendPutChar(DRIVERCTX* ctx, const DEVSTATE* dev, BYTE flags, int32_t x, int32_t y,
                Finish finish, const char* writer, int line) {
    BYTE local[kLongestPutChar];
    BYTE* room = dorwcroom(ctx, kLongestPutChar);
    BYTE* out = room ? room : local;
    const size_t head = putCharHead(dev, flags, x, y, out);
    if (head == 0) {
        POSTLOG_Exception(writer, __FILE__, line, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const size_t size = head + finish(out + head);
    if (room) {
        dorwcadvance(ctx, size);
        return 1;
    }
    return sendCommandBytes(ctx, local, size, writer, line);
}

}  // namespace

int PrnSetFont(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* entry, WORD fontId, WORD rotation) {
    if (dev == nullptr || entry == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const bool resident = entry->device_font != 0;
    CommandBytes cmd(dev);
    cmd.u8(QIVS_DEFINE_FONT);
    cmd.u8((resident ? kFontResident : 0) | rotationBits(rotation) |
           kFontStyleBits[entry->key.flags & 0x03]);
    cmd.u16(fontId);
    if (resident) {
        cmd.u16(static_cast<WORD>(entry->device_font_no));
        cmd.u16(entry->key.width);
        cmd.u16(entry->key.height);
    }
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

namespace {

// PrnCharPosition's rule (see command.h): whether the next character goes relative to the
// previous one, and the position it is sent with. The new position becomes the previous.
struct CharPlace {
    bool relative;
    int32_t x, y;
};

inline CharPlace placeChar(DEVSTATE* dev, int32_t x, int32_t y) {
    const int64_t dx = static_cast<int64_t>(dev->last_char_x) - x;
    const int64_t dy = static_cast<int64_t>(dev->last_char_y) - y;
    const int bytes = dev->coord_width == CDCCOORD_4BYTE ? 2 : 1;
    const bool fits = fitsSigned(dx, bytes) && fitsSigned(dy, bytes);
    const bool relative = !dev->charobj.info.next_absolute && fits;
    dev->charobj.info.next_absolute = 0;
    dev->last_char_x = x;
    dev->last_char_y = y;
    if (relative) {
        return {true, static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
    }
    return {false, x, y};
}

}  // namespace

void PrnCharPosition(DEVSTATE* dev, int32_t x, int32_t y, BYTE* flags, int32_t* outX,
                     int32_t* outY) {
    const CharPlace place = placeChar(dev, x, y);
    *flags = place.relative ? static_cast<BYTE>(*flags | PRN_CHAR_RELATIVE)
                            : static_cast<BYTE>(*flags & ~PRN_CHAR_RELATIVE);
    *outX = place.x;
    *outY = place.y;
}

int PrnPutChar(DRIVERCTX* ctx, DEVSTATE* dev, BYTE flags, int32_t x, int32_t y, WORD code,
               int codeOrder) {
    const BYTE high = static_cast<BYTE>(code >> 8);
    const BYTE low = static_cast<BYTE>(code);
    const bool highFirst = codeOrder == 0 && low != 0;
    auto code16 = [&](BYTE* out) {
        out[0] = highFirst ? high : low;
        out[1] = highFirst ? low : high;
        return size_t{2};
    };
    return sendPutChar(ctx, dev, flags, x, y, code16, __func__, __LINE__);
}

int PrnPutCachedChar(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x, int32_t y, WORD id) {
    PRNCHARPEN pen{dev->last_char_x, dev->last_char_y, dev->coord_width == CDCCOORD_4BYTE,
                   dev->charobj.info.next_absolute != 0};
    BYTE local[PRN_CACHED_CHAR_LONGEST];
    BYTE* room = dorwcroom(ctx, PRN_CACHED_CHAR_LONGEST);
    const size_t size = prn_cached_char(pen, room ? room : local, x, y, id);
    dev->last_char_x = pen.x;
    dev->last_char_y = pen.y;
    dev->charobj.info.next_absolute = 0;
    if (room) {
        dorwcadvance(ctx, size);
        return 1;
    }
    return sendCommandBytes(ctx, local, size, __func__, __LINE__);
}

int PrnPutCharDirect(DRIVERCTX* ctx, DEVSTATE* dev, BYTE flags, int32_t x, int32_t y,
                     WORD widthField, WORD rows) {
    auto size = [&](BYTE* out) {
        putBE16(out, widthField);
        putBE16(out + 2, rows);
        return size_t{4};
    };
    return sendPutChar(ctx, dev, flags, x, y, size, __func__, __LINE__);
}

int PrnPutCharBitmap(DRIVERCTX* ctx, const BYTE* data, DWORD length) {
    if (data == nullptr && length != 0) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u32(length);
    return sendCommandAndData(ctx, cmd, data, length, __func__, __LINE__);
}

namespace {

// A heap block of the device state, freed with its owner.
class HeapBlock {
  public:
    HeapBlock(HANDLE heap, size_t size)
        : heap_(heap), data_(static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size))) {}
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock() {
        if (data_ != nullptr) {
            HeapFree(heap_, 0, data_);
        }
    }
    BYTE* get() const { return data_; }

  private:
    HANDLE heap_;
    BYTE* data_;
};

// Rows padded to 32 bits, as CreateAlignedBitmap gives them; a copy it made is freed here.
class AlignedRows {
  public:
    AlignedRows(DRIVERCTX* ctx, DEVSTATE* dev, WORD width, DWORD rows, const BYTE* bits)
        : heap_(dev->heap),
          result_(CreateAlignedBitmap(ctx, dev, width, 0, rows, bits, 0, &bits_, &allocated_)) {}
    AlignedRows(const AlignedRows&) = delete;
    AlignedRows& operator=(const AlignedRows&) = delete;
    ~AlignedRows() {
        if (result_ == 0 && allocated_) {
            HeapFree(heap_, 0, const_cast<BYTE*>(bits_));
        }
    }
    DWORD result() const { return result_; }
    const BYTE* bits() const { return bits_; }

  private:
    HANDLE heap_;
    const BYTE* bits_ = nullptr;
    BYTE allocated_ = 0;
    DWORD result_;
};

DWORD alignedRowBytes(DWORD width) {
    return (width + 31) / 32 * 4;
}

// One put-character command with its bitmap, placed by PrnCharPosition.
int putGlyphCommand(DRIVERCTX* ctx, DEVSTATE* dev, BYTE flags, int32_t x, int32_t y,
                    DWORD widthField, WORD rows, const BYTE* data, DWORD length) {
    int32_t px = 0, py = 0;
    PrnCharPosition(dev, x, y, &flags, &px, &py);
    return PrnPutCharDirect(ctx, dev, flags, px, py, static_cast<WORD>(widthField), rows) &&
           PrnPutCharBitmap(ctx, data, length);
}

// Out of memory, as the glyph output answers it.
constexpr DWORD kGlyphNoMemory = 8;

// The MMR form of a glyph when it is shorter than its byte-padded rows: 1 sent, 0 failed,
// -1 not used.
int putGlyphCoded(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x, int32_t y, WORD width, WORD rows,
                  const BYTE* bits, DWORD* failure) {
    const DWORD rowBytes = (width + 7u) / 8u;
    const DWORD plain = rowBytes * rows;
    const DWORD capacity = (rows + 1u) * rowBytes * 3u;
    HeapBlock buffer(dev->heap, capacity);
    if (buffer.get() == nullptr) {
        *failure = kGlyphNoMemory;
        return 0;
    }
    const int32_t coded = bitmap_comp_ex(dev, bits, width, rows, capacity, buffer.get());
    if (coded <= 0 || static_cast<DWORD>(coded) >= plain) {
        return -1;
    }
    return putGlyphCommand(ctx, dev, PRN_CHAR_MMR, x, y, rowBytes * 8, rows, buffer.get(),
                           static_cast<DWORD>(coded));
}

}  // namespace

int PrnPutGlyph(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x, int32_t y, WORD width, WORD rows,
                const BYTE* bits, DWORD* failure) {
    DWORD unused = 0;
    if (failure == nullptr) {
        failure = &unused;
    }
    *failure = 1;
    if (dev == nullptr || bits == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (rows == 0) {
        return 1;
    }
    const DWORD widthField = (width + 31u) / 32u * 32u;
    if (widthField > 0xFFFF) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const bool uncompressedMode = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    if (!uncompressedMode) {
        const int coded = putGlyphCoded(ctx, dev, x, y, width, rows, bits, failure);
        if (coded >= 0) {
            if (coded == 0) {
                POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            }
            return coded;
        }
    }
    AlignedRows aligned(ctx, dev, width, rows, bits);
    if (aligned.result() != 0) {
        POSTLOG_ERRORCODE(aligned.result());
        *failure = aligned.result();
        return 0;
    }
    const DWORD rowBytes = alignedRowBytes(width);
    const DWORD plain = (width + 7u) / 8u * rows;
    WORD strip = rows;
    if (uncompressedMode && plain > PRN_GLYPH_STRIP_BYTES) {
        const DWORD strips = (plain + PRN_GLYPH_STRIP_BYTES - 1) / PRN_GLYPH_STRIP_BYTES;
        if (rows / strips > 0) {
            strip = static_cast<WORD>(rows / strips);
        }
    }
    for (DWORD done = 0; done < rows; done += strip) {
        const WORD n = static_cast<WORD>(rows - done < strip ? rows - done : strip);
        if (!putGlyphCommand(ctx, dev, 0, x, static_cast<int32_t>(y + done), widthField, n,
                             aligned.bits() + done * rowBytes, rowBytes * n)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}

namespace {

// Walks the cache chain from first up to end; false when it breaks off before end.
template <class Visit>
bool walkEntries(CACHEDBITMAPOBJ* first, CACHEDBITMAPOBJ* end, Visit visit) {
    for (CACHEDBITMAPOBJ* e = first; e != end;
         e = reinterpret_cast<CACHEDBITMAPOBJ*>(e->link.chain_next)) {
        if (e == nullptr) {
            return false;
        }
        visit(e);
    }
    return true;
}

void characterId(CommandBytes& cmd, const CACHEDBITMAPOBJ* e) {
    cmd.u8(static_cast<BYTE>(e->key));
    cmd.u8(static_cast<BYTE>(e->key >> 8));
}

constexpr BYTE kPlaceholder[3] = {0x26, 0xA0, 0xD4};  // MMR code of one blank 32-pixel row

// The head and data of one registration in cache mode 2: rows padded to 32 bits.
DWORD registUncompressed(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* e, CommandBytes& cmd) {
    AlignedRows aligned(ctx, dev, e->bitmap_width, e->bitmap_height, e->bitmap);
    if (aligned.result() != 0) {
        return aligned.result();
    }
    const DWORD length = alignedRowBytes(e->bitmap_width) * e->bitmap_height;
    characterId(cmd, e);
    cmd.u16((e->bitmap_width + 31u) & 0xFFE0u);
    cmd.u16(e->bitmap_height);
    cmd.u32(length);
    cmd.bytes(aligned.bits(), length);
    return 0;
}

// The head and data of one MMR-coded registration, or of the placeholder when coding fails;
// *coded tells which.
bool registCoded(DEVSTATE* dev, CACHEDBITMAPOBJ* e, CommandBytes& cmd, BYTE* coded) {
    const DWORD capacity = (e->bitmap_height + 1u) * ((e->bitmap_width + 7u) / 8u) * 3u;
    if (capacity < sizeof kPlaceholder) {
        return false;
    }
    HeapBlock buffer(dev->heap, capacity);
    if (buffer.get() == nullptr) {
        return false;
    }
    const int32_t n =
        bitmap_comp_ex(dev, e->bitmap, e->bitmap_width, e->bitmap_height, capacity, buffer.get());
    characterId(cmd, e);
    if (n < 0) {
        cmd.u16(32);
        cmd.u16(1);
        cmd.u32(sizeof kPlaceholder);
        cmd.bytes(kPlaceholder, sizeof kPlaceholder);
        *coded = 0;
        return true;
    }
    cmd.u16((e->bitmap_width + 31u) & 0xFFE0u);
    cmd.u16(e->bitmap_height);
    cmd.u32(static_cast<DWORD>(n));
    cmd.bytes(buffer.get(), static_cast<size_t>(n));
    *coded = 1;
    return true;
}

}  // namespace

int PrnCharCTRLRegist(DRIVERCTX* ctx, DEVSTATE* dev, WORD count, CACHEDBITMAPOBJ* first,
                      CACHEDBITMAPOBJ* end) {
    if (dev == nullptr || first == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    std::vector<CACHEDBITMAPOBJ*> entries;
    if (!walkEntries(first, end, [&](CACHEDBITMAPOBJ* e) { entries.push_back(e); })) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The device reads as many characters as the count says.
    if (entries.size() != count) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const bool uncompressed = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    CommandBytes cmd(dev);
    cmd.u16(count);
    std::vector<BYTE> coded(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        CACHEDBITMAPOBJ* e = entries[i];
        if (e->bitmap == nullptr) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        if (uncompressed) {
            const DWORD error = registUncompressed(ctx, dev, e, cmd);
            if (error != 0) {
                POSTLOG_ERRORCODE(error);
                return 0;
            }
        } else if (!registCoded(dev, e, cmd, &coded[i])) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    if (!sendCommand(ctx, cmd, __func__, __LINE__)) {
        return 0;
    }
    if (!uncompressed) {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i]->coded_regist = coded[i];
        }
    }
    return 1;
}

int PrnCharCTRLDelete(DRIVERCTX* ctx, WORD count, CACHEDBITMAPOBJ* first, CACHEDBITMAPOBJ* end) {
    if (first == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CommandBytes ids(nullptr);
    DWORD registered = 0;
    const bool whole = walkEntries(first, end, [&](CACHEDBITMAPOBJ* e) {
        if (e->registered == 1) {
            characterId(ids, e);
            ++registered;
        }
    });
    if (!whole) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The device reads as many identifiers as the count says.
    if (registered != count) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u16(count);
    cmd.bytes(ids.data(), ids.size());
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

// ---- Brushes --------------------------------------------------------------------------------

namespace {

constexpr BYTE kBrush24Bit = 0x01;
constexpr BYTE kBrushFlagsCleared = 0x84;
constexpr BYTE kBrushFlagSet = 0x04;

}  // namespace

DWORD PrnBrushMemory(BYTE brushFlags, BYTE size) {
    const DWORD s = size;
    if (brushFlags & kBrush24Bit) {
        return (s * s + 3) * 4;
    }
    return (s + 15) / 16 * 16 * s / 8 + 12;
}

int PrnDefineBrush(DRIVERCTX* ctx, DEVSTATE* dev, BYTE brushFlags, BYTE number, BYTE size,
                   const BYTE* data, DWORD length) {
    if (dev == nullptr || (data == nullptr && length != 0)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The command carries a 16-bit length.
    if (length > 0xFFFF) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const BYTE jobMagnification = dev->brush_magnification != 0 ? dev->brush_magnification : 1;
    BYTE magnification = 1;
    if (dev->resolution == 600) {
        magnification = jobMagnification;
    } else if (dev->resolution == 1200) {
        magnification = static_cast<BYTE>(jobMagnification * 2);
    }
    CommandBytes cmd(dev);
    cmd.u8(QIVS_DEFINE_BRUSH);
    cmd.u8((brushFlags & static_cast<BYTE>(~kBrushFlagsCleared)) | kBrushFlagSet);
    cmd.u8(number);
    cmd.u8(size);
    cmd.u8(magnification);
    cmd.u16(length);
    return sendCommandAndData(ctx, cmd, data, length, __func__, __LINE__);
}

int PrnBrushControl(DRIVERCTX* ctx, BYTE operation, BYTE number) {
    if (operation != PRN_BRUSH_SELECT && operation != PRN_BRUSH_RESET) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_BRUSH_CONTROL);
    cmd.u8(operation);
    cmd.u8(operation == PRN_BRUSH_SELECT ? number : 0);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnDefineBrushSolid(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!PrnBrushControl(ctx, PRN_BRUSH_SELECT, 0)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    dev->current_brush = nullptr;
    return 1;
}

int PrnSetBrushOrg(DRIVERCTX* ctx, BYTE x, BYTE y) {
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_BRUSH_ORIGIN);
    cmd.u8(x);
    cmd.u8(y);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

// ---- Forms and profiles ---------------------------------------------------------------------

int PrnDeleteForm(DRIVERCTX* ctx) {
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_DELETE_FORMS);
    cmd.u8(0x02);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnDefineForm(DRIVERCTX* ctx, WORD form, uint64_t size) {
    if (size > 0xFFFFFFFFu) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_DEFINE_FORM);
    cmd.u8(0x00);
    cmd.u16(form);
    cmd.u32(static_cast<DWORD>(size));
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

int PrnPaintForm(DRIVERCTX* ctx, WORD form) {
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_PAINT_FORM);
    cmd.u16(form);
    return sendCommand(ctx, cmd, __func__, __LINE__);
}

namespace {

class FileHandle {
  public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
    }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

bool readExactly(HANDLE file, BYTE* into, DWORD count) {
    DWORD read = 0;
    return ReadFile(file, into, count, &read, nullptr) && read == count;
}

// The whole profile file, whose first four bytes give its size; empty when the file does not
// hold exactly that many bytes. The size is checked against the file before any buffer is made.
std::vector<BYTE> readProfile(HANDLE file) {
    BYTE head[4];
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize) || !readExactly(file, head, sizeof head)) {
        return {};
    }
    const DWORD size = DWORD{head[0]} << 24 | DWORD{head[1]} << 16 | DWORD{head[2]} << 8 | head[3];
    if (size < sizeof head || static_cast<uint64_t>(fileSize.QuadPart) != size) {
        return {};
    }
    std::vector<BYTE> profile(size);
    std::memcpy(profile.data(), head, sizeof head);
    if (!readExactly(file, profile.data() + sizeof head, size - sizeof head)) {
        return {};
    }
    return profile;
}

}  // namespace

int PrnDefineProfile(DRIVERCTX* ctx, DWORD profile, const char* path) {
    if (path == nullptr || *path == '\0') {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    std::vector<BYTE> data = readProfile(file.get());
    if (data.empty()) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    CommandBytes cmd(nullptr);
    cmd.u8(QIVS_DEFINE_PROFILE);
    cmd.u32(profile);
    cmd.bytes(data.data(), 4);
    std::swap(data[0], data[3]);
    std::swap(data[1], data[2]);
    return sendCommandAndData(ctx, cmd, data.data(), data.size(), __func__, __LINE__);
}
