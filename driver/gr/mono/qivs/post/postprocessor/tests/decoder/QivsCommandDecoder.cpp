// The QIVS commands: one reader per opcode, each taking exactly the bytes its layout gives.
#include <cstdio>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsByteReader.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsCommandReader.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace QivsStream {

namespace {

struct OpcodeName {
    uint8_t opcode;
    const char* name;
};

// commandName() searches this table, so a new opcode needs an entry here as well as a case in
// readBody().
constexpr OpcodeName kNames[] = {
    {Op::kJobEnd, "job end"},
    {Op::kJobStart, "job start"},
    {Op::kPageStart, "page start"},
    {Op::kPageEnd, "page end"},
    {Op::kBandStart, "band start"},
    {Op::kBandEnd, "band end"},
    {Op::kJobAbort, "job abort"},
    {Op::kRect, "rectangle"},
    {Op::kLinePath, "line path"},
    {Op::kBezierPath, "Bezier path"},
    {Op::kSpans, "spans"},
    {Op::kDefineFont, "define font"},
    {Op::kFontControl, "font control"},
    {Op::kCharControl, "character control"},
    {Op::kPutChar, "put character"},
    {Op::kBitBlock, "bit-block image"},
    {Op::kStretchImage, "stretched image"},
    {Op::kRop, "raster operation"},
    {Op::kLineStyle, "line style"},
    {Op::kLineStyleShift, "line-style shift"},
    {Op::kBrushOrigin, "brush origin"},
    {Op::kClipReset, "clip reset"},
    {Op::kBackgroundMode, "background mode"},
    {Op::kColor, "colour"},
    {Op::kLineCap, "line cap"},
    {Op::kLineJoin, "line join"},
    {Op::kDefineObject, "define object"},
    {Op::kFlushObjects, "flush objects"},
    {Op::kDrawObject, "draw object"},
    {Op::kDefineBrush, "define brush"},
    {Op::kBrushControl, "brush control"},
    {Op::kDefineForm, "define form"},
    {Op::kDeleteForms, "delete forms"},
    {Op::kPaintForm, "paint form"},
    {Op::kDefineProfile, "define profile"},
    {Op::kComment, "comment"},
};

// Contributions to the size count of a path (as the record handler computes it).
constexpr int64_t kLineSubpathBase = 3;  // a line subpath: 3 + 2 per element
constexpr int64_t kLinePerElement = 2;
constexpr int64_t kBezierSubpath = 3;  // a Bezier subpath: 3 + 3 a line + 7 a curve
constexpr int64_t kBezierLine = 3;
constexpr int64_t kBezierCurve = 7;
// Added once to the whole path as soon as it has more than one subpath. A line subpath of four
// elements counts 3 + 4 * 2 = 11, and two of them 11 + 11 + 1 = 23. A Bezier subpath with one line
// and one curve counts 3 + 3 + 7 = 13.
constexpr int64_t kManySubpaths = 1;

// A form holds a job of its own; the writers never put a form inside a form's job, and a
// reader must not follow such nesting without end.
constexpr int kLargestFormDepth = 2;

// Bytes of a colour value by the colour type (flags bits 0 and 1); type 3 sends none.
constexpr int kColorValueBytes[4] = {1, 3, 4, 0};

std::string hex(unsigned value) {
    // The buffer holds up to five digits and the terminator; the callers pass single bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Reads one command and is built anew for the next. What must last between commands is in the
// shared DecoderState: the coordinate width, which a job start sets and coord() and point() use,
// and the form depth. Errors leave as DecodeError, with the reader somewhere inside the command.
class CommandReader {
  public:
    CommandReader(ByteReader& in, DecoderState& state) : in_(in), state_(state) {}

    Command read() {
        Command c;
        c.offset = in_.position();
        c.opcode = in_.byte("opcode");
        readBody(c);
        // The length is whatever the body reader consumed, opcode included, so it is right for
        // nested commands too.
        c.length = in_.position() - c.offset;
        return c;
    }

  private:
    int w() const { return state_.coordinateWidth; }
    int64_t coord(const char* what) { return in_.signedBe(w(), what); }
    void arg(Command& c, int64_t v) { c.args.push_back(v); }
    void u8(Command& c, const char* what) { arg(c, in_.byte(what)); }
    void u16(Command& c, const char* what) {
        arg(c, static_cast<int64_t>(in_.unsignedBe(2, what)));
    }
    void u32(Command& c, const char* what) {
        arg(c, static_cast<int64_t>(in_.unsignedBe(4, what)));
    }
    void coords(Command& c, int n, const char* what) {
        for (int i = 0; i < n; ++i) {
            arg(c, coord(what));
        }
    }
    // The four-byte count is not kept in args, as the size of c.data already tells it.
    void counted32(Command& c, const char* what) {
        const uint64_t n = in_.unsignedBe(4, what);
        c.data = in_.bytes(n, what);
    }

    // No command carries a general length, so an unknown opcode cannot be skipped. It ends the
    // decoding, with the error at the opcode's own offset.
    void readBody(Command& c) {
        switch (c.opcode) {
            case Op::kJobEnd:
            case Op::kPageEnd:
            case Op::kJobAbort:
            case Op::kClipReset:
                return;
            case Op::kJobStart:
                return jobStart(c);
            case Op::kPageStart:
                return pageStart(c);
            case Op::kBandStart:
            case Op::kBandEnd:
                return coords(c, 1, "band number");
            case Op::kRect:
                u8(c, "rectangle paint byte");
                return coords(c, 4, "rectangle coordinate");
            case Op::kLinePath:
            case Op::kBezierPath:
                return path(c);
            case Op::kSpans:
                return spans(c);
            case Op::kDefineFont:
                return defineFont(c);
            case Op::kFontControl:
                return fontControl(c);
            case Op::kCharControl:
                return charControl(c);
            case Op::kPutChar:
                return putChar(c);
            case Op::kBitBlock:
                u8(c, "bit-block flags");
                coords(c, 4, "bit-block coordinate");
                return counted32(c, "bit-block data");
            case Op::kStretchImage:
                return stretchImage(c);
            case Op::kRop:
            case Op::kLineStyleShift:
            case Op::kBackgroundMode:
            case Op::kLineCap:
                // The name doubles as the text for errors. It must not be null there, which holds
                // because all four opcodes are in kNames.
                return u8(c, commandName(c.opcode));
            case Op::kLineStyle:
                return lineStyle(c);
            case Op::kBrushOrigin:
                u8(c, "brush origin x");
                return u8(c, "brush origin y");
            case Op::kColor:
                return color(c);
            case Op::kLineJoin:
                u8(c, "line join");
                return miterLimit(c);
            case Op::kDefineObject:
                return defineObject(c);
            case Op::kFlushObjects:
                fixed(c, {2, 0, 0}, "flush objects");
                return;
            case Op::kDrawObject:
                return u16(c, "object number");
            case Op::kDefineBrush:
                return defineBrush(c);
            case Op::kBrushControl:
                return brushControl(c);
            case Op::kDefineForm:
                return defineForm(c);
            case Op::kDeleteForms:
                fixed(c, {2}, "delete forms");
                return;
            case Op::kPaintForm:
                return u16(c, "form number");
            case Op::kDefineProfile:
                return defineProfile(c);
            case Op::kComment:
                return comment(c);
            default:
                throw DecodeError("byte " + hex(c.opcode) + " is no QIVS opcode", c.offset);
        }
    }

    // The constant bytes are checked and also stored, so they appear in args; the constants of a
    // job start are checked but not stored.
    void fixed(Command& c, std::initializer_list<uint8_t> bytes, const char* what) {
        for (uint8_t b : bytes) {
            in_.expect(b, what);
            arg(c, b);
        }
    }

    void jobStart(Command& c) {
        in_.expect(0, "job start");
        u8(c, "job-start version");
        for (uint8_t b : {0, 1, 0, 0, 0}) {
            in_.expect(b, "job start");
        }
        const uint8_t n = in_.byte("feature count");
        // Two bytes is the default, so a job start without the letter '4' also takes back a width
        // of 4 set earlier or given in the options.
        int width = 2;
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t letter = in_.byte("feature letter");
            arg(c, letter);
            if (letter == '4') {
                width = 4;
            }
        }
        // Set after the whole feature list is read; the new width holds from the next command on.
        state_.coordinateWidth = width;
    }

    // The args are, in order, the two sizes, flags, two resolutions, band height, four budgets and
    // the option length: eleven values. The options follow separately in c.options.
    void pageStart(Command& c) {
        coords(c, 2, "page size");
        u8(c, "page flags");
        u8(c, "horizontal resolution");
        u8(c, "vertical resolution");
        coords(c, 1, "band height");
        for (int i = 0; i < 4; ++i) {
            u16(c, "memory budget");
        }
        const uint64_t length = in_.unsignedBe(2, "option length");
        arg(c, static_cast<int64_t>(length));
        // Checked before the loop, so that end lies within the data.
        in_.need(length, "option block");
        const size_t end = in_.position() + length;
        while (in_.position() < end) {
            PageOption option;
            const size_t at = in_.position();
            option.letter = static_cast<char>(in_.byte("option letter"));
            const int size = pageOptionSize(option.letter);
            if (size < 0) {
                throw DecodeError(std::string("page option '") + option.letter + "' is unknown",
                                  at);
            }
            // The limit is the end of the block and not of the data. Otherwise a cut option would
            // swallow the first bytes of the next command.
            if (in_.position() + size > end) {
                throw DecodeError(
                    std::string("page option '") + option.letter + "' runs past the option block",
                    at);
            }
            option.data = in_.bytes(size, "page option");
            c.options.push_back(option);
        }
    }

    // Gives the bytes after the letter: 0 for a letter that stands alone, -1 for an unknown one.
    // An 'r' thus takes 17 bytes in all. An unknown letter must be an error, because without its
    // size the next option cannot be found.
    static int pageOptionSize(char letter) {
        switch (letter) {
            case 't':
            case 'e':
            case 'T':
            case 'U':
            case 'W':
                return 0;
            case 'p':
            case 'g':
            case 'd':
            case 'w':
            case 'b':
            case 'B':
                return 1;
            case 'r':
                return 16;
            default:
                return -1;
        }
    }

    Point point(bool bezier) {
        // With two-byte coordinates a Bezier path uses three bytes for each value, so its point
        // takes 6 bytes against 4 in a line path. With four-byte coordinates both take 8.
        const int width = bezier ? w() + (w() == 2 ? 1 : 0) : w();
        const int64_t x = in_.signedBe(width, "path point");
        const int64_t y = in_.signedBe(width, "path point");
        return {x, y};
    }

    void path(Command& c) {
        const bool bezier = c.opcode == Op::kBezierPath;
        u8(c, "path paint byte");
        const int64_t sizeCount = static_cast<int64_t>(in_.unsignedBe(2, "path size count"));
        arg(c, sizeCount);
        int64_t sum = 0;
        // The number of subpaths is not sent; the size count alone tells when to stop. Each
        // subpath adds at least 3, so the loop ends. For two line subpaths of four elements and a
        // count of 23, the sum is 11 after the first, and 22 + 1 reaches the count after the
        // second. A count of 0 gives a path without subpaths.
        while (sum + (c.subpaths.size() > 1 ? kManySubpaths : 0) < sizeCount) {
            sum += subpath(c, bezier);
        }
        // The last subpath may overshoot the count, which shows that its element count and the
        // path's size count disagree.
        if (sum + (c.subpaths.size() > 1 ? kManySubpaths : 0) != sizeCount) {
            throw DecodeError("path subpaths give size count " + std::to_string(sum) +
                                  ", the command says " + std::to_string(sizeCount),
                              c.offset);
        }
        // 00 00 is no command, so it can only be the end mark.
        if (in_.left() >= 2 && in_.peek() == 0 && in_.peek(1) == 0) {
            in_.unsignedBe(2, "path end");
            c.terminated = true;
        } else if (c.subpaths.size() > 1) {
            // This separates data that ends too early from data that goes on with something other
            // than the end mark. A single subpath may lack the mark, and terminated records which
            // form was met.
            in_.need(2, "path end");
            throw DecodeError("a path of several subpaths lacks its end mark", in_.position());
        }
    }

    // Returns what this subpath adds to the size count, so that path() can check it against the
    // command's figure.
    int64_t subpath(Command& c, bool bezier) {
        Subpath s;
        const uint64_t n = in_.unsignedBe(2, "subpath element count");
        s.start = point(bezier);
        int64_t count = bezier ? kBezierSubpath : kLineSubpathBase;
        for (uint64_t i = 0; i < n; ++i) {
            PathElement e;
            if (bezier) {
                e.curve = in_.byte("Bezier element type") != 0;
            }
            // A curve brings three points and a line one; both start from the point before, which
            // is not sent again.
            for (int p = 0; p < (e.curve ? 3 : 1); ++p) {
                e.points.push_back(point(bezier));
            }
            count += bezier ? (e.curve ? kBezierCurve : kBezierLine) : kLinePerElement;
            s.elements.push_back(e);
        }
        c.subpaths.push_back(s);
        return count;
    }

    void spans(Command& c) {
        const uint8_t mode = in_.byte("span paint byte");
        arg(c, mode);
        // Other modes have one counted run of data. A span block is a chain of parts, closed by a
        // part length of zero.
        if (mode != kSpanBlock) {
            return counted32(c, "span data");
        }
        const uint64_t total = in_.unsignedBe(4, "span block length");
        arg(c, static_cast<int64_t>(total));
        uint64_t sum = 0;
        for (;;) {
            const size_t at = in_.position();
            const uint64_t length = in_.unsignedBe(4, "span part length");
            if (length == 0) {
                break;
            }
            if (length % 4 != 0) {
                throw DecodeError(
                    "span part length " + std::to_string(length) + " is no multiple of 4", at);
            }
            c.parts.push_back(in_.bytes(length, "span part"));
            // The total covers each part's length word and data but not the closing zero. Parts of
            // 8 and 12 bytes give 12 + 16 = 28.
            sum += 4 + length;
        }
        // The total does not steer the reading, so it can be compared with the parts afterwards.
        if (sum != total) {
            throw DecodeError("span block says " + std::to_string(total) + " bytes, its parts " +
                                  std::to_string(sum),
                              c.offset);
        }
    }

    void defineFont(Command& c) {
        const uint8_t flags = in_.byte("define-font flags");
        arg(c, flags);
        u16(c, "font number");
        // Bit 0 announces three further values; without it the command ends after the font number.
        if (flags & 0x01) {
            for (int i = 0; i < 3; ++i) {
                u16(c, "define-font value");
            }
        }
    }

    void fontControl(Command& c) {
        const size_t at = in_.position();
        const uint8_t sub = in_.byte("font control");
        arg(c, sub);
        // Controls 00 and 01 name a font, while 02 stands alone.
        if (sub == 0x00 || sub == 0x01) {
            return u16(c, "font number");
        }
        if (sub != 0x02) {
            throw DecodeError("font control " + hex(sub) + " is unknown", at);
        }
    }

    void charControl(Command& c) {
        const size_t at = in_.position();
        const uint8_t sub = in_.byte("character control");
        arg(c, sub);
        if (sub != 0x00 && sub != 0x08 && sub != 0x02) {
            throw DecodeError("character control " + hex(sub) + " is unknown", at);
        }
        u16(c, "font number");
        const uint64_t count = in_.unsignedBe(2, "character count");
        for (uint64_t i = 0; i < count; ++i) {
            // The id comes low byte first, unlike the other numbers here: 34 12 is 0x1234. The low
            // byte is read in a statement of its own because C++ does not fix the order in which
            // the operands of | are evaluated.
            const uint8_t low = in_.byte("character id");
            const uint16_t id = static_cast<uint16_t>(low | in_.byte("character id") << 8);
            // Control 02 lists bare ids, which go to args after the font number. The other two
            // controls bring size and data for each character and fill c.characters.
            if (sub == 0x02) {
                arg(c, id);
                continue;
            }
            RegisteredChar r;
            r.id = id;
            r.width = static_cast<uint16_t>(in_.unsignedBe(2, "character width"));
            r.height = static_cast<uint16_t>(in_.unsignedBe(2, "character height"));
            const uint64_t length = in_.unsignedBe(4, "character data length");
            r.data = in_.bytes(length, "character data");
            c.characters.push_back(r);
        }
    }

    void putChar(Command& c) {
        const uint8_t flags = in_.byte("put-character flags");
        arg(c, flags);
        if (flags & 0x04) {
            // Relative positions are signed and half as wide as coordinates: with a width of 2,
            // the byte FB means -5.
            const int width = w() == 4 ? 2 : 1;
            arg(c, in_.signedBe(width, "relative position"));
            arg(c, in_.signedBe(width, "relative position"));
        } else {
            coords(c, 2, "character position");
        }
        if (flags & 0x03) {
            // A cached character's id comes low byte first; a device code as it stands.
            const uint8_t b0 = in_.byte("character code");
            const uint8_t b1 = in_.byte("character code");
            // The bytes 41 00 give 0x0041 for a cached character and 0x4100 for a device code. If
            // both low bits are set, bit 1 decides.
            arg(c, (flags & 0x02) ? (b0 | b1 << 8) : (b0 << 8 | b1));
            return;
        }
        // With neither low bit set the glyph itself follows, as its size and a counted bitmap.
        u16(c, "glyph width");
        u16(c, "glyph height");
        counted32(c, "glyph bitmap");
    }

    void stretchImage(Command& c) {
        const size_t at = in_.position();
        const uint8_t flags = in_.byte("stretched-image flags");
        arg(c, flags);
        const uint8_t withPalette = in_.byte("palette flag");
        arg(c, withPalette);
        coords(c, 6, "stretched-image coordinate");
        const int type = flags & 0x07;
        if (type == 3) {
            throw DecodeError("stretched-image type 3 is unknown", at);
        }
        if (withPalette > 1) {
            // The palette flag is the byte after the flags, hence at + 1.
            throw DecodeError("palette flag " + std::to_string(withPalette), at + 1);
        }
        if (withPalette == 1) {
            if (type == 7) {
                throw DecodeError("a 24-bit stretched image with a palette", at);
            }
            // Types 3 and 7 are already refused here, so the remainders 0, 1 and 2 mean 2, 16 and
            // 256 entries. Types 4 to 6 have three bytes per entry and types 0 to 2 have one: type
            // 5 takes 16 * 3 = 48 bytes, type 2 takes 256.
            const int entries = type % 4 == 0 ? 2 : type % 4 == 1 ? 16 : 256;
            const int entrySize = (flags & 0x04) ? 3 : 1;
            c.palette = in_.bytes(entries * entrySize, "palette");
        }
        counted32(c, "stretched-image data");
    }

    void lineStyle(Command& c) {
        // In a wide job the line width takes four bytes. The upper two must be zero and are not
        // stored, so args look the same for both coordinate widths.
        if (w() == 4) {
            in_.expect(0, "line width");
            in_.expect(0, "line width");
        }
        u16(c, "line width");
        u32(c, "line pattern");
        fixed(c, {0}, "line style");
        u8(c, "line end");
    }

    void miterLimit(Command& c) {
        // Three bytes in a narrow job and four in a wide one, read without a sign.
        arg(c, static_cast<int64_t>(in_.unsignedBe(w() == 4 ? 4 : 3, "miter limit")));
    }

    void color(Command& c) {
        const uint8_t flags = in_.byte("colour flags");
        arg(c, flags);
        if (flags & 0x04) {
            u8(c, "colour data byte");
        }
        const int size = kColorValueBytes[flags & 0x03];
        // Bit 3 doubles the first group of values; bit 4 adds a second group, which bit 5 doubles.
        // Bit 5 without bit 4 changes nothing. Flags 0x39 mean type 1 with three bytes and 2 + 2
        // values, so 12 bytes follow.
        const int values =
            ((flags & 0x08) ? 2 : 1) + ((flags & 0x10) ? ((flags & 0x20) ? 2 : 1) : 0);
        for (int v = 0; v < values * size; ++v) {
            u8(c, "colour value");
        }
    }

    void defineObject(Command& c) {
        u16(c, "object number");
        const size_t at = in_.position();
        // peek() does not check bounds, so one byte must be known to be left.
        in_.need(1, "stored command");
        // Looked at before it is read, so that objects inside objects are never followed.
        const uint8_t opcode = in_.peek();
        if (opcode != Op::kRect && opcode != Op::kLinePath && opcode != Op::kBezierPath) {
            const char* name = commandName(opcode);
            throw DecodeError(std::string("an object holds ") + (name ? name : "no command"), at);
        }
        // The stored command is read by the same reader from the same data, so its offset counts
        // from the start of that data.
        c.nested.push_back(read());
    }

    void defineBrush(Command& c) {
        u8(c, "brush flags");
        u8(c, "brush number");
        u8(c, "brush size");
        u8(c, "brush magnification");
        // The length here has two bytes, not the four that counted32() reads.
        const uint64_t n = in_.unsignedBe(2, "brush data length");
        c.data = in_.bytes(n, "brush data");
    }

    void brushControl(Command& c) {
        const size_t at = in_.position();
        const uint8_t sub = in_.byte("brush control");
        arg(c, sub);
        if (sub == 0x00) {
            return u8(c, "brush number");
        }
        if (sub != 0x02) {
            throw DecodeError("brush control " + hex(sub) + " is unknown", at);
        }
        fixed(c, {0}, "brush reset");
    }

    void defineForm(Command& c) {
        fixed(c, {0}, "define form");
        u16(c, "form number");
        const uint64_t n = in_.unsignedBe(4, "form length");
        in_.need(n, "form data");
        const size_t base = in_.position();
        c.data = in_.bytes(n, "form data");
        // A form met at depth 0 or 1 is decoded and one at depth 2 is refused. This bounds the
        // recursion through readCommands().
        if (state_.formDepth >= kLargestFormDepth) {
            throw DecodeError(
                "forms nested more than " + std::to_string(kLargestFormDepth) + " deep", c.offset);
        }
        // The form is a job of its own, with its own coordinate width.
        DecoderState formState = state_;
        ++formState.formDepth;
        try {
            c.nested = readCommands(c.data.data(), c.data.size(), formState);
        } catch (const DecodeError& e) {
            // The form is read as data of its own, starting at 0. Adding base turns the offset
            // into one of the enclosing data, and with nested forms this happens at each level.
            throw DecodeError(std::string("in the form: ") + e.what(), base + e.offset());
        }
    }

    void defineProfile(Command& c) {
        u32(c, "profile number");
        const uint64_t size = in_.unsignedBe(4, "profile size");
        // The size is kept in args although c.data has it too, so it shows among the numbers in
        // toString().
        arg(c, static_cast<int64_t>(size));
        c.data = in_.bytes(size, "profile data");
    }

    void comment(Command& c) {
        for (;;) {
            const uint8_t b = in_.byte("comment end 0xFF");
            // The end byte is not stored, and a comment cannot contain 0xFF. If it is missing, the
            // read past the last byte reports it as an error.
            if (b == 0xFF) {
                return;
            }
            c.data.push_back(b);
        }
    }

    ByteReader& in_;
    DecoderState& state_;
};

}  // namespace

Command readCommand(ByteReader& in, DecoderState& state) {
    return CommandReader(in, state).read();
}

// A fault throws away the commands already read and passes to the caller, which suits a form: it
// is decoded whole or not at all.
std::vector<Command> readCommands(const uint8_t* data, size_t size, DecoderState& state) {
    ByteReader in(data, size);
    std::vector<Command> out;
    while (!in.atEnd()) {
        out.push_back(readCommand(in, state));
    }
    return out;
}

// Returns null for a byte that is no opcode, so a caller with an unchecked byte must test the
// result.
const char* commandName(uint8_t opcode) {
    for (const OpcodeName& n : kNames) {
        if (n.opcode == opcode) {
            return n.name;
        }
    }
    return nullptr;
}

// Unlike readCommands(), this turns a DecodeError into a result: the commands before the fault
// stay in out.commands, with its message and offset beside them. The faulty command is left out
// entirely, since it is appended only after it has been read.
DecodedCommands decodeCommands(const uint8_t* data, size_t size, const DecodeOptions& options) {
    DecodedCommands out;
    DecoderState state{options.coordinateWidth};
    ByteReader in(data, size);
    try {
        while (!in.atEnd()) {
            out.commands.push_back(readCommand(in, state));
        }
    } catch (const DecodeError& e) {
        out.error = e.what();
        out.errorOffset = e.offset();
    }
    return out;
}

// The offset and length are left out on purpose of comparison, so equal commands at different
// places in two streams match. Nested commands are compared by the same rule.
bool Command::operator==(const Command& o) const {
    return opcode == o.opcode && args == o.args && data == o.data && subpaths == o.subpaths &&
           terminated == o.terminated && characters == o.characters && options == o.options &&
           parts == o.parts && palette == o.palette && nested == o.nested;
}

// Numbers and page options are written out, while subpaths, characters, palette and data appear
// only as counts. Two commands that differ can therefore give the same text; equality is for
// operator== to decide.
std::string toString(const Command& c) {
    const char* name = commandName(c.opcode);
    std::string s = hex(c.opcode) + " " + (name ? name : "?");
    for (int64_t a : c.args) {
        s += " " + std::to_string(a);
    }
    if (!c.subpaths.empty()) {
        s += " [" + std::to_string(c.subpaths.size()) + " subpaths]";
    }
    if (!c.characters.empty()) {
        s += " [" + std::to_string(c.characters.size()) + " characters]";
    }
    for (const PageOption& o : c.options) {
        s += std::string(" '") + o.letter + "'";
        for (uint8_t b : o.data) {
            s += " " + std::to_string(b);
        }
    }
    if (!c.palette.empty()) {
        s += " palette " + std::to_string(c.palette.size());
    }
    if (!c.data.empty()) {
        s += " data " + std::to_string(c.data.size());
    }
    for (const Command& n : c.nested) {
        // Nested commands are printed by recursion, each in its own braces.
        s += " {" + toString(n) + "}";
    }
    return s;
}

}  // namespace QivsStream
