#include "driver/gr/mono/qivs/post/postprocessor/charbmprun.h"

#include <cstring>

namespace {

// Reads the code item by item; every read and write is checked against its end.
class RunReader {
  public:
    RunReader(const BYTE* coded, DWORD length, BYTE* out, DWORD outSize)
        : in_(coded), inEnd_(coded + length), out_(out), outLeft_(outSize) {}

    bool more() const { return in_ < inEnd_; }
    bool next(BYTE* b) {
        if (in_ >= inEnd_) {
            return false;
        }
        *b = *in_++;
        return true;
    }
    // A count of 7 or 15 goes on in bytes of its own, up to the first that is not 255.
    bool extend(DWORD* count) {
        BYTE b = 255;
        while (b == 255) {
            if (!next(&b)) {
                return false;
            }
            *count += b;
            if (*count > 0x7FFFFFFF) {
                return false;  // longer than any bitmap
            }
        }
        return true;
    }
    bool fill(BYTE value, DWORD n) {
        if (n > outLeft_) {
            return false;
        }
        std::memset(out_, value, n);
        out_ += n;
        outLeft_ -= n;
        return true;
    }
    bool copy(DWORD n) {
        if (n > outLeft_ || n > static_cast<DWORD>(inEnd_ - in_)) {
            return false;
        }
        std::memcpy(out_, in_, n);
        in_ += n;
        out_ += n;
        outLeft_ -= n;
        return true;
    }
    BYTE* position() const { return out_; }

  private:
    const BYTE* in_;
    const BYTE* inEnd_;
    BYTE* out_;
    DWORD outLeft_;
};

// One item: zero bytes, then a run of one byte (bit 7 set) or literal bytes.
bool decodeItem(RunReader& r) {
    BYTE control = 0;
    r.next(&control);
    DWORD zeros = (control >> 3) & 0x0F;
    if (!r.fill(0, zeros)) {
        return false;
    }
    if (zeros == 15) {
        // Each extension byte is a zero count of its own, which bounds what one fill asks for.
        BYTE b = 255;
        while (b == 255) {
            if (!r.next(&b) || !r.fill(0, b)) {
                return false;
            }
        }
    }
    DWORD count = control & 0x07;
    if (count == 7 && !r.extend(&count)) {
        return false;
    }
    if (control & 0x80) {
        BYTE value = 0;
        return r.next(&value) && r.fill(value, count + 2);
    }
    return r.copy(count + 1);
}

}  // namespace

DWORD DecodeCharBitmapRuns(DWORD codedLength, const BYTE* coded, BYTE* output, DWORD outputSize) {
    if (codedLength == 0) {
        return 0;
    }
    if (coded == nullptr || output == nullptr) {
        return CHARBMP_RUNS_INVALID;
    }
    RunReader r(coded, codedLength, output, outputSize);
    while (r.more()) {
        if (!decodeItem(r)) {
            return CHARBMP_RUNS_INVALID;
        }
    }
    return static_cast<DWORD>(r.position() - output);
}
