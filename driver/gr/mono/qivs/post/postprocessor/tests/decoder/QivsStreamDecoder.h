// The reference reader of the printer stream the post-processor writes: the remote-print block
// framing, the job-language lines and the QIVS commands between them. Every length is checked
// against the bytes at hand; a truncated or unknown command ends the decoding with an error that
// names the command and its byte offset, and what was read before it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QivsStream {

// QIVS opcodes.
namespace Op {
constexpr uint8_t kJobEnd = 0x04;
constexpr uint8_t kExit = 0x1B;  // universal exit, "\x1B%-12345X"
constexpr uint8_t kJobStart = 0x20;
constexpr uint8_t kPageStart = 0x22;
constexpr uint8_t kPageEnd = 0x23;
constexpr uint8_t kBandStart = 0x24;
constexpr uint8_t kBandEnd = 0x25;
constexpr uint8_t kJobAbort = 0x26;
constexpr uint8_t kRect = 0x30;
constexpr uint8_t kLinePath = 0x31;
constexpr uint8_t kBezierPath = 0x32;
constexpr uint8_t kSpans = 0x33;  // span list, or span block with sub-command 0x0D
constexpr uint8_t kDefineFont = 0x40;
constexpr uint8_t kFontControl = 0x41;
constexpr uint8_t kCharControl = 0x42;
constexpr uint8_t kPutChar = 0x43;
constexpr uint8_t kBitBlock = 0x50;
constexpr uint8_t kStretchImage = 0x51;
constexpr uint8_t kRop = 0x60;
constexpr uint8_t kLineStyle = 0x61;
constexpr uint8_t kLineStyleShift = 0x62;
constexpr uint8_t kBrushOrigin = 0x63;
constexpr uint8_t kClipReset = 0x64;
constexpr uint8_t kBackgroundMode = 0x65;
constexpr uint8_t kColor = 0x66;
constexpr uint8_t kLineCap = 0x67;
constexpr uint8_t kLineJoin = 0x68;
constexpr uint8_t kDefineObject = 0x70;
constexpr uint8_t kFlushObjects = 0x71;
constexpr uint8_t kDrawObject = 0x72;
constexpr uint8_t kDefineBrush = 0x80;
constexpr uint8_t kBrushControl = 0x81;
constexpr uint8_t kDefineForm = 0x90;
constexpr uint8_t kDeleteForms = 0x91;
constexpr uint8_t kPaintForm = 0x92;
constexpr uint8_t kDefineProfile = 0xA0;
constexpr uint8_t kComment = 0xF0;
}  // namespace Op

constexpr uint8_t kSpanBlock = 0x0D;  // the sub-command of a span block

// A path point: whole pixels in a line path, 1/256 pixel in a Bezier path.
struct Point {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct PathElement {
    bool curve = false;
    std::vector<Point> points;  // one for a line, three for a curve
    bool operator==(const PathElement& o) const { return curve == o.curve && points == o.points; }
};

struct Subpath {
    Point start;
    std::vector<PathElement> elements;
    bool operator==(const Subpath& o) const { return start == o.start && elements == o.elements; }
};

// One character of a registration list.
struct RegisteredChar {
    uint16_t id = 0;
    uint16_t width = 0;  // a multiple of 32
    uint16_t height = 0;
    std::vector<uint8_t> data;
    bool operator==(const RegisteredChar& o) const {
        return id == o.id && width == o.width && height == o.height && data == o.data;
    }
};

// One entry of the page-start option block: its letter and its data bytes.
struct PageOption {
    char letter = 0;
    std::vector<uint8_t> data;
    bool operator==(const PageOption& o) const { return letter == o.letter && data == o.data; }
};

// One decoded command. `args` holds its numbers in stream order, with the sub-command byte
// first where the opcode has one ('A', 'B', 0x81, 0x71, the span block); counted bytes go to
// `data`. The numbers of each opcode:
//   0x20 version, feature letters...        0x22 width, height, flags, hres/10, vres/10,
//   0x24/0x25 band                               band height, 4 budgets (KB), option length
//   0x30 paint, left, top, right, bottom    0x31/0x32 paint, size count (points: subpaths)
//   0x33 paint (data: spans)                0x33 0x0D: 0x0D, total (parts: the parts)
//   0x40 flags, font[, value, em x, em y]   0x41 sub[, font]   0x42 sub, font[, ids...]
//   0x43 flags, x, y[, code] or flags, x, y, width, height (data: glyph bitmap)
//   0x50 flags, x, y, width, height         0x51 flags, palette flag, 6 coordinates
//   0x60 rop   0x61 width, pattern, 0, end  0x62/0x65/0x67 value   0x66 flags, bytes...
//   0x68 join, miter limit                  0x70 object (nested: the stored command)
//   0x71 2, 0, 0                            0x72 object
//   0x80 flags, brush, size, magnification  0x81 sub[, brush]      0x63 x, y
//   0x90 0, form (nested: the form's job)   0x91 2      0x92 form
//   0xA0 profile, size                      0xF0 (data: the text)
struct Command {
    uint8_t opcode = 0;
    size_t offset = 0;  // in the QIVS data it was read from
    size_t length = 0;  // bytes of the command
    std::vector<int64_t> args;
    std::vector<uint8_t> data;
    std::vector<Subpath> subpaths;            // path commands
    bool terminated = false;                  // path ended by a 16-bit zero
    std::vector<RegisteredChar> characters;   // character registration
    std::vector<PageOption> options;          // page start
    std::vector<std::vector<uint8_t>> parts;  // span block
    std::vector<uint8_t> palette;             // stretched image
    std::vector<Command> nested;

    // Equal in content; offsets and lengths are not compared.
    bool operator==(const Command& o) const;
    bool operator!=(const Command& o) const { return !(*this == o); }
};

struct DecodeOptions {
    int coordinateWidth = 2;  // until a job-start command says otherwise
};

struct DecodedCommands {
    std::vector<Command> commands;
    std::string error;  // empty when every byte was read
    size_t errorOffset = 0;
    bool ok() const { return error.empty(); }
};

// One part of the printer stream.
struct Element {
    enum class Kind { Exit, JobLanguage, Command };
    Kind kind = Kind::Command;
    size_t offset = 0;    // in the stream, or in the joined framed data when framed
    bool framed = false;  // read from inside the remote-print blocks
    std::string text;     // a job-language line with its line end
    Command command;
};

struct DecodedStream {
    std::vector<Element> elements;
    std::vector<uint32_t> blockLengths;  // the remote-print blocks, the closing 0 included
    std::string error;
    size_t errorOffset = 0;
    bool ok() const { return error.empty(); }

    std::vector<Command> commands() const;         // the QIVS commands in order
    std::vector<std::string> jobLanguage() const;  // the job-language lines in order
};

// QIVS commands alone, to the end of the data.
DecodedCommands decodeCommands(const uint8_t* data, size_t size, const DecodeOptions& options = {});
inline DecodedCommands decodeCommands(const std::vector<uint8_t>& data,
                                      const DecodeOptions& options = {}) {
    return decodeCommands(data.data(), data.size(), options);
}

// A whole printer stream: universal exits, job-language lines ("@PJL ..." up to the line feed),
// the QIVS data after "@PJL ENTER LANGUAGE = QIVS", and after an "@PJL REMOTEPRINTJOB" line the
// framed blocks up to the closing zero-length block header.
DecodedStream decodeStream(const uint8_t* data, size_t size, const DecodeOptions& options = {});
inline DecodedStream decodeStream(const std::vector<uint8_t>& data,
                                  const DecodeOptions& options = {}) {
    return decodeStream(data.data(), data.size(), options);
}

// The command's name ("rectangle", "page start"), or null for a byte that is no opcode.
const char* commandName(uint8_t opcode);
// A short readable form of a command, for test messages.
std::string toString(const Command& command);

}  // namespace QivsStream
