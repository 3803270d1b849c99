// The delta-row image compressor.
#include "driver/gr/mono/qivs/post/editmodule/edt_deltarow.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"

namespace {

// The largest value of the 4-bit offset field. Since 15 itself announces an extension, an offset
// of exactly 15 needs one too, a single zero byte.
constexpr DWORD kLiteralOffsetMax = 15;
constexpr DWORD kLiteralCountMax = 8;  // a count field of 7 means 8 plus the extension
constexpr DWORD kRunOffsetMax = 3;
constexpr DWORD kRunCountMax = 33;  // a count field of 31 means 33 plus the extension

// The amount beyond a field's maximum, as bytes that are each added to it.
BYTE* putExtension(BYTE* out, DWORD remainder) {
    // A byte below 255 ends the extension, so a remainder of 255 becomes 255, 0 and a remainder of
    // 0 still takes one zero byte.
    while (remainder >= 255) {
        *out++ = 255;
        remainder -= 255;
    }
    *out++ = static_cast<BYTE>(remainder);
    return out;
}

// The top bit of the command byte stays clear; bits 3 to 6 hold the offset and bits 0 to 2 the
// count less one, so count must be at least 1. Three bytes at offset 2 start with 2 << 3 | 2,
// which is 0x12. The offset extension comes before the count extension.
BYTE* putLiteral(BYTE* out, DWORD offset, const BYTE* data, DWORD count) {
    const DWORD offsetField = offset < kLiteralOffsetMax ? offset : kLiteralOffsetMax;
    const DWORD countField = count < kLiteralCountMax ? count - 1 : 7;
    *out++ = static_cast<BYTE>(offsetField << 3 | countField);
    if (offsetField == kLiteralOffsetMax) {
        out = putExtension(out, offset - kLiteralOffsetMax);
    }
    if (countField == 7) {
        out = putExtension(out, count - kLiteralCountMax);
    }
    memcpy(out, data, count);
    return out + count;
}

// Bit 7 marks a run, and the repeated byte is stored once, behind the extensions. The field holds
// count - 2, so count must be at least 2: five equal bytes at offset 1 start with 0x80 | 0x20 | 3,
// which is 0xA3.
BYTE* putRun(BYTE* out, DWORD offset, BYTE value, DWORD count) {
    const DWORD offsetField = offset < kRunOffsetMax ? offset : kRunOffsetMax;
    const DWORD countField = count < kRunCountMax ? count - 2 : 31;
    *out++ = static_cast<BYTE>(0x80 | offsetField << 5 | countField);
    if (offsetField == kRunOffsetMax) {
        out = putExtension(out, offset - kRunOffsetMax);
    }
    if (countField == 31) {
        out = putExtension(out, count - kRunCountMax);
    }
    *out++ = value;
    return out;
}

// Where a literal that starts at p ends: in front of the first pair of equal neighbours.
DWORD literalEnd(const BYTE* row, DWORD p, DWORD end) {
    DWORD q = p + 1;
    // In A B C C the literal from A ends after B. The last byte of the span has no neighbour to
    // pair with and joins the literal.
    while (q < end && !(q + 1 < end && row[q] == row[q + 1])) {
        ++q;
    }
    return q;
}

DWORD runEnd(const BYTE* row, DWORD p, DWORD end) {
    DWORD q = p + 1;
    while (q < end && row[q] == row[p]) {
        ++q;
    }
    return q;
}

}  // namespace

BYTE* encodeReplacement(const BYTE* row, DWORD start, DWORD end, DWORD anchor, BYTE* output) {
    DWORD p = start;
    // The subtraction is unsigned, so start must not lie beyond end.
    while (end - p >= 2) {
        const DWORD offset = p - anchor;
        DWORD q;
        if (row[p] == row[p + 1]) {
            q = runEnd(row, p, end);
            output = putRun(output, offset, row[p], q - p);
        } else {
            q = literalEnd(row, p, end);
            output = putLiteral(output, offset, row + p, q - p);
        }
        // Offsets count from the end of the previous command, so later commands of the same span
        // have offset 0.
        anchor = p = q;
    }
    if (end - p == 1) {
        output = putLiteral(output, p - anchor, row + p, 1);
    }
    return output;
}

DWORD encodeDeltaRow(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* output) {
    auto seedAt = [seed](DWORD i) -> BYTE { return seed != nullptr ? seed[i] : 0; };
    BYTE* out = output;
    DWORD anchor = 0;
    DWORD i = 0;
    while (i < rowBytes) {
        // Matching bytes produce no output; they only widen the offset of the next command. A row
        // equal to its seed has length 0.
        if (row[i] == seedAt(i)) {
            ++i;
            continue;
        }
        DWORD end = i + 1;
        while (end < rowBytes && row[end] != seedAt(end)) {
            ++end;
        }
        out = encodeReplacement(row, i, end, anchor, out);
        anchor = i = end;
    }
    return static_cast<DWORD>(out - output);
}

int32_t compressDeltaRows(EDITMODULE* em, const BYTE* rows, BYTE* output, LONG rowBytes,
                          LONG rowCount, DWORD capacity, BYTE* work) {
    if (rowBytes <= 0) {
        return DELTAROW_BAD_ARGUMENT;
    }
    BYTE* own = nullptr;
    if (work == nullptr) {
        own = static_cast<BYTE*>(edit_alloc(em, deltaRowWorkSize(rowBytes)));
        if (own == nullptr) {
            return DELTAROW_BAD_ARGUMENT;
        }
        work = own;
    }
    // The total is kept wide: the result must fit the signed 32-bit answer as well.
    uint64_t total = 0;
    const BYTE* seed = nullptr;
    int32_t result = 0;
    for (LONG r = 0; r < rowCount; ++r) {
        const BYTE* row = rows + static_cast<uint64_t>(r) * rowBytes;
        // The row is coded into work first, so its length is checked against the capacity before
        // output is touched. On DELTAROW_NO_ROOM the rows already written stay in output.
        const DWORD length = encodeDeltaRow(row, seed, rowBytes, work);
        const uint64_t at = total;
        total += 4 + static_cast<uint64_t>(length);
        if (total > capacity || total > INT32_MAX) {
            result = DELTAROW_NO_ROOM;
            break;
        }
        BYTE* out = output + at;
        out[0] = static_cast<BYTE>(length);
        out[1] = static_cast<BYTE>(length >> 8);
        out[2] = static_cast<BYTE>(length >> 16);
        out[3] = static_cast<BYTE>(length >> 24);
        memcpy(out + 4, work, length);
        seed = row;
    }
    if (result == 0) {
        result = static_cast<int32_t>(total);
    }
    edit_free(em, own);
    return result;
}
