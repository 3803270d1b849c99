// A post-processor instance with an open output stream whose write procedure records every
// byte, for the command-writer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace CommandTesting {

using Bytes = std::vector<uint8_t>;

inline std::string hexOf(const Bytes& b) {
    std::string s;
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

// The write procedure of the fixture: the printer handle is the byte sink.
inline BOOL recordBytes(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
    auto* sink = reinterpret_cast<Bytes*>(printer);
    const auto* bytes = static_cast<const uint8_t*>(data);
    sink->insert(sink->end(), bytes, bytes + length);
    *written = length;
    return TRUE;
}

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\qivs.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        heap_ = HeapCreate(0, 1024, 0);
        ASSERT_NE(heap_, nullptr);
        dev = std::make_unique<DEVSTATE>();
        dev->heap = heap_;
        dev->coord_width = CDCCOORD_2BYTE;
        dev->qijl = &qijl;
        qijl.QIVSMODE = QIVSMODE_MODE1;
        qijl.CDCCOORD = CDCCOORD_2BYTE;
        options.write_proc = recordBytes;
        ctx.tag = DRIVERCTX_TAG;
        ctx.heap = heap_;
        ctx.dev = dev.get();
        ctx.options = &options;
        ctx.printer = reinterpret_cast<HANDLE>(&sink_);
        ASSERT_NE(Fopen(&ctx), nullptr);
    }
    void TearDown() override {
        Fclose(&ctx);
        HeapDestroy(heap_);
        POSTLOG_SetFlags(0xFFFF);
    }

    void wide() {
        dev->coord_width = CDCCOORD_4BYTE;
        qijl.CDCCOORD = CDCCOORD_4BYTE;
    }
    // The bytes written since the last call.
    Bytes out() {
        EXPECT_EQ(Fflush(&ctx), 0);
        Bytes b;
        b.swap(sink_);
        return b;
    }
    // The commands written since the last call, read back by the reference decoder.
    std::vector<QivsStream::Command> decoded() {
        const Bytes b = out();
        const QivsStream::DecodedCommands d =
            QivsStream::decodeCommands(b, {dev->coord_width == CDCCOORD_4BYTE ? 4 : 2});
        EXPECT_TRUE(d.ok()) << d.error << " at " << d.errorOffset << " in " << hexOf(b);
        return d.commands;
    }
    // Makes every later write of the stream fail, as after a refused block: failed, no room.
    void breakStream() {
        ctx.stream->flags |= PRNFILE_FLAG_ERROR;
        ctx.stream->free = 0;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\qivs.log"));
    }

    platform::testing::TempRoot root_;
    HANDLE heap_ = nullptr;
    Bytes sink_;
    GLOBALQIJL qijl{};
    OPTIONDATA options{};
    DRIVERCTX ctx{};
    std::unique_ptr<DEVSTATE> dev;
};

}  // namespace CommandTesting
