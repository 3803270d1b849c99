// How long a drawing record or a stream item is, from its id and its fixed head: the one table
// by which both readers of the stream (the edit module's optimiser and the post-processor's page
// reader) cut the data into whole records.
#pragma once

#include <cstdint>

namespace DisplayList {

// Where the number lies that gives a record's length beyond its fixed head.
enum class SizeField : uint8_t {
    None,          // the fixed head is the whole record
    WholeU32At4,   // the whole length, 32 bits at 4
    WholeU16At14,  // the whole length, 16 bits at 14
    WholeU8At1,    // the whole length, the byte at 1
    WholeU8At2,    // the whole length, the byte at 2
    DataU16At4,    // a brush: the head, its data length (16 bits at 4) and 2 bytes more
    BodyU32At4,    // a stream item: the head and its body, whose length is 32 bits at 4
};

// A fixed head of 0 bytes marks an id that starts no record.
struct Framing {
    uint8_t fixed;
    SizeField field;
};

constexpr Framing framingOf(uint8_t id) {
    switch (id) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x55:
        case 0x57:
            return {24, SizeField::WholeU32At4};
        case 0x20:
            return {56, SizeField::WholeU32At4};
        case 0x54:
            return {28, SizeField::WholeU32At4};
        case 0x50:
            return {24, SizeField::WholeU16At14};
        case 0x56:
            return {32, SizeField::WholeU16At14};
        case 0x40:
            return {6, SizeField::DataU16At4};
        case 0x30:
            return {4, SizeField::WholeU8At1};
        case 0x70:
            return {4, SizeField::WholeU8At2};
        case 0x60:
            return {16, SizeField::None};
        case 0x31:
        case 0x32:
        case 0x34:
        case 0x35:
        case 0x37:
        case 0x61:
            return {4, SizeField::None};
        case 0x33:
        case 0x36:
        case 0xF5:
        case 0xFF:
            return {8, SizeField::None};
        case 0xF0:
        case 0xF1:
        case 0xF2:
        case 0xF3:
        case 0xF4:
            return {8, SizeField::BodyU32At4};
        default:
            return {0, SizeField::None};
    }
}

// Every record of a page is framed: one look-up a record instead of a switch.
struct FramingTable {
    Framing of[256];
};

constexpr FramingTable makeFramingTable() {
    FramingTable table{};
    for (unsigned id = 0; id < 256; ++id)
        table.of[id] = framingOf(static_cast<uint8_t>(id));
    return table;
}

inline constexpr FramingTable kFraming = makeFramingTable();

inline uint32_t framingU16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t framingU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The ids of the stream items (0xF0 to 0xF7): they frame the edit module's input; a page's
// drawing data holds none.
constexpr bool isStreamItem(uint8_t id) {
    return id >= 0xF0 && id <= 0xF7;
}

// The whole length of the record framed by f whose fixed head (f.fixed bytes, all of them at
// hand) is at head; false when the head gives a length shorter than the head itself, which
// would be read past its end.
inline bool framedLength(const Framing& f, const uint8_t* head, uint64_t* length) {
    uint64_t whole = f.fixed;
    switch (f.field) {
        case SizeField::None:
            break;
        case SizeField::WholeU32At4:
            whole = framingU32(head + 4);
            break;
        case SizeField::WholeU16At14:
            whole = framingU16(head + 14);
            break;
        case SizeField::WholeU8At1:
            whole = head[1];
            break;
        case SizeField::WholeU8At2:
            whole = head[2];
            break;
        case SizeField::DataU16At4:
            whole = f.fixed + uint64_t{framingU16(head + 4)} + 2;
            break;
        case SizeField::BodyU32At4:
            whole = f.fixed + uint64_t{framingU32(head + 4)};
            break;
    }
    if (whole < f.fixed)
        return false;
    *length = whole;
    return true;
}

// The same by the table's framing of the head's id.
inline bool framedLength(const uint8_t* head, uint64_t* length) {
    return framedLength(kFraming.of[head[0]], head, length);
}

}  // namespace DisplayList
