// ICC profiles for the tests, written byte by byte: a header, the tag table and the tags'
// data, with a B2A0 tag in the lut8 layout whose colour table the test gives node by node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace iccprofile {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void putSig(Bytes& b, size_t at, const char* sig) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(sig[i]);
}

// A B2A0 lut8 tag: g^3 nodes of red, green, blue (red slowest) from `node`, identity input and
// output curves unless changed afterwards.
struct Lut8 {
    uint8_t inputs = 3, outputs = 3, grid = 17;
    Bytes inputCurves, nodes, outputCurves;

    explicit Lut8(std::function<void(int r, int g, int b, uint8_t out[3])> node = nullptr,
                  uint8_t gridPoints = 17)
        : grid(gridPoints) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                inputCurves.push_back(static_cast<uint8_t>(i)), outputCurves.push_back(i);
        for (int r = 0; r < grid; ++r)
            for (int g = 0; g < grid; ++g)
                for (int b = 0; b < grid; ++b) {
                    uint8_t out[3] = {0, 0, 0};
                    if (node)
                        node(r, g, b, out);
                    nodes.insert(nodes.end(), out, out + 3);
                }
    }

    Bytes bytes() const {
        Bytes t;
        putSig(t, 0, "mft1");
        t.resize(48);
        t[8] = inputs, t[9] = outputs, t[10] = grid;
        for (int i = 0; i < 3; ++i)
            put32(t, 12 + 16 * i, 0x00010000);  // identity matrix, s15.16
        t.insert(t.end(), inputCurves.begin(), inputCurves.end());
        t.insert(t.end(), nodes.begin(), nodes.end());
        t.insert(t.end(), outputCurves.begin(), outputCurves.end());
        return t;
    }
};

struct Tag {
    std::string signature;
    Bytes data;
};

// A printer profile of colour space "RGB " and the given connection space; the tags' data
// follows the tag table, each on a 4-byte boundary.
inline Bytes profile(const char* connectionSpace, const std::vector<Tag>& tags) {
    Bytes p(128);
    put32(p, 8, 0x02100000);
    putSig(p, 12, "prtr");
    putSig(p, 16, "RGB ");
    putSig(p, 20, connectionSpace);
    putSig(p, 36, "acsp");
    put32(p, 68, 0x0000F6D6);  // D50 illuminant
    put32(p, 72, 0x00010000);
    put32(p, 76, 0x0000D32D);
    put32(p, 128, static_cast<uint32_t>(tags.size()));
    size_t data = 132 + 12 * tags.size();
    for (size_t i = 0; i < tags.size(); ++i) {
        data = (data + 3) & ~size_t(3);
        const size_t entry = 132 + 12 * i;
        putSig(p, entry, tags[i].signature.c_str());
        put32(p, entry + 4, static_cast<uint32_t>(data));
        put32(p, entry + 8, static_cast<uint32_t>(tags[i].data.size()));
        if (p.size() < data)
            p.resize(data);
        p.insert(p.end(), tags[i].data.begin(), tags[i].data.end());
        data = p.size();
    }
    put32(p, 0, static_cast<uint32_t>(p.size()));
    return p;
}

inline Bytes rgbProfile(const Lut8& lut) {
    return profile("RGB ", {{"desc", Bytes(12)}, {"B2A0", lut.bytes()}});
}

}  // namespace iccprofile
