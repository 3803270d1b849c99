// A post-processor stand-in for tests that call the module's drawing functions directly: a
// DrvSplWritePrinter that keeps what it is sent, and the drawing records of that stream.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

namespace graphics_test {

struct CapturedStream {
    std::vector<uint8_t> bytes;

    static BOOL WINAPI write(HANDLE spool, LPVOID buffer, DWORD n, LPDWORD written) {
        auto* b = static_cast<const uint8_t*>(buffer);
        auto& out = static_cast<CapturedStream*>(spool)->bytes;
        out.insert(out.end(), b, b + n);
        *written = n;
        return TRUE;
    }
    void bindTo(RecordBuffer& buffer) {
        buffer.bind(reinterpret_cast<HMODULE>(this), this, &CapturedStream::write);
    }
    // Every drawing record of the stream, read back by the reference decoder.
    std::vector<DisplayList::DecodedRecord> records() const {
        auto stream = DisplayList::DisplayListDecoder::decodeStream(bytes);
        EXPECT_TRUE(stream.ok()) << stream.error;
        std::vector<DisplayList::DecodedRecord> out;
        for (auto& item : stream.items)
            out.insert(out.end(), item.records.begin(), item.records.end());
        return out;
    }
};

}  // namespace graphics_test
