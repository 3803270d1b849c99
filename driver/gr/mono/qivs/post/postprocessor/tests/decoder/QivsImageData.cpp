/*
 * Turns the pixel data of two image commands into plain bytes. decodeImageData picks the layout by
 * opcode, and the flags in the command's first argument then choose between raw data, the bilevel
 * run code and run-length coded rows. The low-level readers return false on a cut or overlong
 * code, and their callers turn that into a result that holds only an error text. Lengths are
 * compared with the space left before a position moves.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsImageData.h"

namespace QivsStream {

namespace {

// Reads from the highest bit of each byte down. Only the pointer is kept, so the data must outlive
// the reader.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t(size) * 8) {}
    bool bits(int n, uint32_t& v) {
        v = 0;
        for (int i = 0; i < n; ++i) {
            // Bits read before the data ran out stay consumed, so callers give up the whole image.
            if (pos_ >= bits_)
                return false;
            v = v << 1 | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
            ++pos_;
        }
        return true;
    }

  private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t pos_ = 0;
};

// Reads a number in 4-bit groups, lowest three bits first; a group's top bit marks the last one.
// Groups 0001 and 1010 give 1 + (2 << 3) = 17. Twenty groups without an end mark fail.
bool groups(BitReader& r, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 60; shift += 3) {
        uint32_t g;
        if (!r.bits(4, g))
            return false;
        v |= uint64_t(g & 7) << shift;
        if (g & 8)
            return true;
    }
    return false;
}

// The buffer starts as zeros, so a run of 0 only moves the position and the spare bits of the last
// byte stay 0.
class BitWriter {
  public:
    explicit BitWriter(uint64_t count) : count_(count), out_((count + 7) / 8, 0) {}
    bool run(int value, uint64_t n) {
        // A run that does not fit is refused before anything is written, which keeps pos_ at or
        // below count_.
        if (n > count_ - pos_)
            return false;
        if (value)
            for (uint64_t i = 0; i < n; ++i, ++pos_)
                out_[pos_ >> 3] |= uint8_t(0x80 >> (pos_ & 7));
        else
            pos_ += n;
        return true;
    }
    bool full() const { return pos_ == count_; }
    std::vector<uint8_t>& bytes() { return out_; }

  private:
    uint64_t count_;
    uint64_t pos_ = 0;
    std::vector<uint8_t> out_;
};

// Adds 255 for each FF byte and ends with the first other byte, added too: FF 03 gives 258, and
// exactly 255 needs FF 00.
bool extension(const uint8_t* in, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    while (pos < size && in[pos] == 0xFF) {
        value += 255;
        ++pos;
    }
    if (pos >= size)
        return false;
    value += in[pos++];
    return true;
}

// Expands one row. A head byte gives a count of zero bytes, then either a repeated byte (top bit
// set) or literal bytes. Head 92 hex is 2 zeros and 4 copies of the next byte; head 12 hex is 2
// zeros and 3 bytes copied as they stand.
bool decodeRunLength(const uint8_t* in, size_t size, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    size_t pos = 0;
    while (pos < size) {
        const uint8_t head = in[pos++];
        uint32_t z = (head >> 3) & 0x0F, c = (head & 7) + 1, e = 0;
        // A field at its maximum goes on in extension bytes; those of the zero count come first,
        // so the two reads cannot change places.
        if (z == 15) {
            if (!extension(in, size, pos, e))
                return false;
            z += e;
        }
        if (c == 8) {
            if (!extension(in, size, pos, e))
                return false;
            c += e;
        }
        if (z > length - out.size())
            return false;
        out.insert(out.end(), z, 0);
        if (head & 0x80) {
            // A repeat stores one less than a literal does: the shortest repeat is 2 bytes, the
            // shortest literal 1.
            if (pos >= size || c + 1 > length - out.size())
                return false;
            out.insert(out.end(), c + 1, in[pos++]);
        } else {
            if (c > size - pos || c > length - out.size())
                return false;
            out.insert(out.end(), in + pos, in + pos + c);
            pos += c;
        }
    }
    if (out.size() > length)
        return false;
    // The code may stop early, so empty code makes a row of zeros.
    out.resize(length, 0);
    return true;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The text must not be empty, since ok() tests nothing else.
ImageData failed(const std::string& why) {
    ImageData d;
    d.error = why;
    return d;
}

}  // namespace

// Runs alternate between 0 and 1, starting with 0. Prefix 0 with 3 bits is a run of 1 to 8, 10
// with 5 bits is 9 to 40, and 1110 with groups is 41 or more; 110 and 1111 reuse earlier lengths.
ImageData decodeBilevel(const uint8_t* data, size_t size, uint64_t bitCount) {
    BitReader r(data, size);
    BitWriter w(bitCount);
    // The last explicit length of each value, indexed by the value; repeats leave it unchanged.
    uint64_t previous[2] = {0, 0};
    int value = 0;
    while (!w.full()) {
        uint32_t b;
        if (!r.bits(1, b))
            return failed("bilevel code cut");
        uint64_t runs = 1, n = 0;
        bool repeat = false;
        if (b == 0) {
            if (!r.bits(3, b))
                return failed("bilevel short run cut");
            n = b + 1;
        } else {
            if (!r.bits(1, b))
                return failed("bilevel code cut");
            if (b == 0) {
                if (!r.bits(5, b))
                    return failed("bilevel middle run cut");
                n = b + 9;
            } else {
                if (!r.bits(1, b))
                    return failed("bilevel code cut");
                if (b == 0) {
                    repeat = true;
                } else {
                    if (!r.bits(1, b))
                        return failed("bilevel code cut");
                    uint64_t v;
                    if (!groups(r, v))
                        return failed("bilevel groups cut");
                    if (b == 0) {
                        n = v + 41;
                    } else {
                        repeat = true;
                        // An even number of runs, so the value is the same afterwards. After 5
                        // zeros and 3 ones, v = 0 gives 5 zeros and 3 ones again.
                        runs = 2 * v + 2;
                    }
                }
            }
        }
        for (uint64_t i = 0; i < runs; ++i) {
            const uint64_t len = repeat ? previous[value] : n;
            if (!repeat)
                previous[value] = n;
            if (!w.run(value, len))
                return failed("bilevel run past the image");
            value ^= 1;
        }
    }
    ImageData d;
    d.bytes = std::move(w.bytes());
    return d;
}

ImageData decodeRowRuns(const uint8_t* data, size_t size, size_t rows, size_t rowLength,
                        size_t* used) {
    ImageData d;
    size_t pos = 0;
    std::vector<uint8_t> row;
    for (size_t r = 0; r < rows; ++r) {
        if (size - pos < 4)
            return failed("row length cut in row " + std::to_string(r));
        const uint32_t n = be32(data + pos);
        pos += 4;
        if (n > size - pos)
            return failed("row code cut in row " + std::to_string(r));
        if (!decodeRunLength(data + pos, n, rowLength, row))
            return failed("row code does not make a row in row " + std::to_string(r));
        pos += n;
        d.bytes.insert(d.bytes.end(), row.begin(), row.end());
    }
    // A caller that passes used can read on from there; without it, bytes left over are an error.
    if (used)
        *used = pos;
    else if (pos != size)
        return failed("bytes after the last row");
    return d;
}

namespace {

ImageData bitImage(const Command& c, size_t rowBytes) {
    const uint8_t flags = uint8_t(c.args.at(0));
    const size_t rows = size_t(c.args.at(4));
    const size_t planes = (flags & 0x04) ? 4 : 1;
    const size_t planeBytes = rows * rowBytes;
    if (flags & 0x40) {
        if (planes != 1)
            return failed("bilevel code of four planes");
        return decodeBilevel(c.data.data(), c.data.size(), uint64_t(planeBytes) * 8);
    }
    if (flags & 0x20) {
        ImageData all;
        size_t pos = 0;
        for (size_t p = 0; p < planes; ++p) {
            size_t used = 0;
            // Planes carry no length of their own, so each starts where the previous call stopped.
            ImageData one =
                decodeRowRuns(c.data.data() + pos, c.data.size() - pos, rows, rowBytes, &used);
            if (!one.ok())
                return failed("plane " + std::to_string(p) + ": " + one.error);
            pos += used;
            all.bytes.insert(all.bytes.end(), one.bytes.begin(), one.bytes.end());
        }
        if (pos != c.data.size())
            return failed("bytes after the last plane");
        return all;
    }
    if (c.data.size() != planes * planeBytes)
        return failed("raw data of " + std::to_string(c.data.size()) + " bytes, not " +
                      std::to_string(planes * planeBytes));
    ImageData d;
    d.bytes = c.data;
    return d;
}

ImageData scaledImage(const Command& c) {
    const uint8_t flags = uint8_t(c.args.at(0));
    const size_t width = size_t(c.args.at(2)), rows = size_t(c.args.at(3));
    const int type = flags & 0x03;
    const bool colour24 = (flags & 0x07) == 7;
    const size_t bits = colour24 ? 24 : type == 0 ? 1 : type == 1 ? 4 : 8;
    const size_t rowBytes = (width * bits + 7) / 8;
    const int compression = (flags >> 5) & 0x03;
    if (compression == 3)
        return failed("block-coded data is not decoded");
    if (compression == 1) {
        const bool lineOrder = (flags & 0x08) != 0;
        if (!lineOrder || !colour24)
            return decodeRowRuns(c.data.data(), c.data.size(), rows, rowBytes);
        // Coded line-order rows span the source stride; only the first 3 W bytes are pixels.
        ImageData planes;
        size_t pos = 0;
        for (size_t r = 0; r < rows; ++r) {
            if (c.data.size() - pos < 4)
                return failed("row length cut in row " + std::to_string(r));
            const uint32_t n = be32(c.data.data() + pos);
            std::vector<uint8_t> row;
            // The limit of rowBytes + 4 leaves room for padding. Shorter rows are filled with
            // zeros, so the indexing below stays inside row.
            if (n > c.data.size() - pos - 4 ||
                !decodeRunLength(c.data.data() + pos + 4, n, rowBytes + 4, row))
                return failed("line-order row " + std::to_string(r));
            pos += 4 + n;
            // The row holds three stretches of width bytes, and pixel i takes byte i of each. With
            // width 2, bytes 0 to 5 come out as 0, 2, 4, 1, 3, 5.
            for (size_t i = 0; i < width; ++i)
                for (size_t k = 0; k < 3; ++k)
                    planes.bytes.push_back(row[k * width + i]);
        }
        if (pos != c.data.size())
            return failed("bytes after the last row");
        return planes;
    }
    // Raw rows follow each other bit to bit, while each output row starts on a byte. Three rows of
    // 10 one-bit pixels take 4 bytes in and 6 out; row 1 starts at input bit 10 and output byte 2.
    const size_t rowBits = width * bits;
    if (c.data.size() != (rowBits * rows + 7) / 8)
        return failed("raw data of " + std::to_string(c.data.size()) + " bytes");
    ImageData d;
    d.bytes.assign(rows * rowBytes, 0);
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < rowBits; ++i) {
            const size_t from = r * rowBits + i;
            if ((c.data[from >> 3] >> (7 - (from & 7))) & 1)
                d.bytes[r * rowBytes + (i >> 3)] |= uint8_t(0x80 >> (i & 7));
        }
    return d;
}

}  // namespace

// Only the bit block uses rowBytes; the stretched image works out its row size from width and
// flags.
ImageData decodeImageData(const Command& command, size_t rowBytes) {
    if (command.opcode == Op::kBitBlock)
        return bitImage(command, rowBytes);
    if (command.opcode == Op::kStretchImage)
        return scaledImage(command);
    return failed("not an image command");
}

}  // namespace QivsStream
