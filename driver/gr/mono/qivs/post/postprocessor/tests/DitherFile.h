// Dither files of both layouts, built from their tables for the tests: a first-layout file in
// either byte order and a second-layout (big-endian) file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ditherfile {

struct Table {
    uint16_t selector1 = 600;
    uint16_t selector2 = 600;
    uint8_t kind = 1;
    uint8_t ditherType = 0;
    uint8_t extra[3] = {7, 8, 9};
    uint16_t width = 0;  // 0: no threshold block
    uint16_t height = 0;
    std::vector<uint8_t> thresholds;  // width x height, row by row
    std::vector<uint8_t> params;      // empty: no parameter block
};

class Bytes {
  public:
    explicit Bytes(bool bigEndian) : big_(bigEndian) {}
    std::vector<uint8_t> data;
    void at(size_t offset, uint32_t value, int width) {
        if (data.size() < offset + width)
            data.resize(offset + width);
        for (int i = 0; i < width; ++i) {
            int shift = big_ ? 8 * (width - 1 - i) : 8 * i;
            data[offset + i] = static_cast<uint8_t>(value >> shift);
        }
    }
    void u8(size_t offset, uint8_t value) { at(offset, value, 1); }
    void u16(size_t offset, uint16_t value) { at(offset, value, 2); }
    void u32(size_t offset, uint32_t value) { at(offset, value, 4); }
    size_t append(const std::vector<uint8_t>& bytes) {
        size_t offset = data.size();
        data.insert(data.end(), bytes.begin(), bytes.end());
        return offset;
    }
    size_t reserve(size_t count) {
        size_t offset = data.size();
        data.resize(offset + count);
        return offset;
    }

  private:
    bool big_;
};

// Header 168 bytes, the directory behind it, then each table: its 180-byte header, its
// threshold block (12-byte head) and its parameter block (8-byte head).
inline std::string layoutA(const std::vector<Table>& tables, bool bigEndian,
                           uint32_t headerLength = 168) {
    Bytes f(bigEndian);
    f.reserve(168);
    f.u32(0, 0x20261227);
    f.u32(4, headerLength);
    f.u8(8, bigEndian ? 1 : 0);
    f.u32(128, static_cast<uint32_t>(tables.size()));
    f.u32(140, 168);
    const size_t directory = f.reserve(4 * tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        const size_t head = f.reserve(180);
        f.u32(directory + 4 * i, static_cast<uint32_t>(head));
        f.u16(head + 24, t.selector1);
        f.u16(head + 26, t.selector2);
        f.u8(head + 28, t.kind);
        f.u8(head + 29, t.extra[0]);
        f.u8(head + 30, t.ditherType);
        f.u8(head + 31, t.extra[1]);
        f.u8(head + 32, t.extra[2]);
        if (t.width != 0) {
            const size_t block = f.reserve(12);
            f.u16(block + 8, t.width);
            f.u16(block + 10, t.height);
            f.append(t.thresholds);
            f.u32(head + 44, static_cast<uint32_t>(block));
            f.u32(head + 48, static_cast<uint32_t>(12 + t.thresholds.size()));
        }
        if (!t.params.empty()) {
            const size_t block = f.reserve(8);
            f.append(t.params);
            f.u32(head + 52, static_cast<uint32_t>(block));
            f.u32(head + 56, static_cast<uint32_t>(8 + t.params.size()));
        }
    }
    return std::string(f.data.begin(), f.data.end());
}

// Header 132 bytes, the table offset list, then each table: its 84-byte header, its parameter
// block and its threshold block (8-byte heads holding their sizes). sizeSlack adds to the
// threshold block's stated size.
inline std::string layoutB(const std::vector<Table>& tables, uint32_t sizeSlack = 0) {
    Bytes f(true);
    f.reserve(132);
    f.u32(0, 0x20261227);
    f.u32(100, static_cast<uint32_t>(tables.size()));
    f.u32(120, 132);
    const size_t list = f.reserve(4 * tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        const size_t head = f.reserve(84);
        f.u32(list + 4 * i, static_cast<uint32_t>(head));
        f.u16(head + 46, t.selector1);
        f.u16(head + 48, t.selector2);
        f.u16(head + 50, t.ditherType);
        f.u8(head + 52, t.kind);
        const size_t params = f.reserve(8);
        f.u32(params, static_cast<uint32_t>(8 + t.params.size()));
        f.append(t.params);
        const size_t thresholds = f.reserve(8);
        f.u32(thresholds, static_cast<uint32_t>(8 + t.thresholds.size() + sizeSlack));
        f.u8(thresholds + 6, static_cast<uint8_t>(t.width));
        f.u8(thresholds + 7, static_cast<uint8_t>(t.height));
        f.append(t.thresholds);
        f.u32(head + 56, static_cast<uint32_t>(params - head));
        f.u32(head + 64, static_cast<uint32_t>(thresholds - head));
    }
    return std::string(f.data.begin(), f.data.end());
}

}  // namespace ditherfile
