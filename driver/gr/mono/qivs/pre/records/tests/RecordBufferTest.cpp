/*
 * Reserves raw bytes in a RecordBuffer and reads back the items that reach a sink, checking how
 * records are spread over chunks, sent in pieces, dropped or withdrawn. A flush writes one 0xF5
 * item for each chunk and then frees the heap chunks, which the host counts in blocks. The sink
 * can be told to fail or cut short a given call. StreamItemWriter sends its texts and page marks
 * through the same buffer, so it shares the failure flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"
#include "driver/gr/mono/qivs/pre/records/StreamItemWriter.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using Item = std::pair<uint8_t, uint32_t>;  // type, body length

// The item headers of a stream, each checked to lie inside it.
std::vector<Item> itemsOf(const std::vector<uint8_t>& s) {
    std::vector<Item> out;
    size_t at = 0;
    while (at + 8 <= s.size()) {
        // The length is little-endian in bytes 4 to 7 of the head. The top byte is widened to
        // unsigned first, because shifting it as an int could reach the sign bit.
        uint32_t n = s[at + 4] | s[at + 5] << 8 | s[at + 6] << 16 | uint32_t(s[at + 7]) << 24;
        out.emplace_back(s[at], n);
        at += 8 + n;
    }
    EXPECT_EQ(at, s.size()) << "items run to the end of the stream";
    return out;
}

// The contents need not form a real record, since these tests look at item heads and lengths
// alone. Returns null, with nothing written, when the reservation fails.
uint8_t* fill(RecordBuffer& b, size_t n, uint8_t value = 0x37) {
    uint8_t* at = b.allocateRecord(n);
    if (at)
        std::memset(at, value, n);
    return at;
}

struct RecordBufferTest : ::testing::Test {
    TestRecordHost host;
    RecordBuffer buffer{host};
    PostProcessorSink sink;
    void SetUp() override { sink.bindTo(buffer); }
};

// A chunk is 10240 bytes. After 10140, another 100 would leave no free byte, so they go to the
// next chunk. A record too large for the first chunk leaves it empty, and that chunk still becomes
// an item of length 0. A heap chunk is rounded up to whole chunks, 20000 to 20480, and its first
// record alone may fill it entirely.
TEST_F(RecordBufferTest, RecordsGoIntoChunksThatKeepAByteFree) {
    struct Case {
        const char* what;
        std::vector<size_t> records;
        std::vector<uint32_t> items;  // drawing-data item lengths after a flush
    } cases[] = {
        {"fits", {100, 200}, {300}},
        {"one byte stays free", {10239}, {10239}},
        {"exactly the rest goes on", {10140, 100}, {10140, 100}},
        {"a whole chunk goes on", {10240}, {0, 10240}},
        {"a large first record", {20000}, {0, 20000}},
        {"heap chunks fill like the first", {10240, 8000, 2000}, {0, 10240, 10000}},
        {"a heap chunk is a whole number of chunks", {20000, 479, 1}, {0, 20479, 1}},
    };
    for (const auto& c : cases) {
        sink.bytes.clear();
        for (size_t n : c.records)
            ASSERT_NE(fill(buffer, n), nullptr) << c.what;
        ASSERT_TRUE(buffer.flush()) << c.what;
        std::vector<Item> want;
        for (uint32_t n : c.items)
            want.emplace_back(0xF5, n);
        EXPECT_EQ(itemsOf(sink.bytes), want) << c.what;
        EXPECT_EQ(host.blocks, 0) << c.what << ": heap chunks are freed by the flush";
        EXPECT_EQ(buffer.reservedBytes(), 0u) << c.what;
    }
}

TEST_F(RecordBufferTest, HandsOverAtMost4096BytesACallAndNothingWhenEmpty) {
    EXPECT_TRUE(buffer.flush());
    EXPECT_TRUE(sink.calls.empty()) << "a flush with nothing reserved writes nothing";
    fill(buffer, 10000);
    ASSERT_TRUE(buffer.flush());
    // The 8-byte item head goes out by itself, then the body: 4096 + 4096 + 1808 = 10000.
    EXPECT_EQ(sink.calls, (std::vector<DWORD>{8, 4096, 4096, 1808}));
    EXPECT_TRUE(buffer.writePieces("", 0));
    EXPECT_EQ(sink.calls.size(), 4u) << "zero bytes make no call";
}

TEST_F(RecordBufferTest, WithoutAPostProcessorWritesSucceedAndSendNothing) {
    buffer.unbind();
    fill(buffer, 5000);
    EXPECT_TRUE(buffer.writePieces("abc", 3));
    EXPECT_TRUE(buffer.flush());
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_FALSE(host.writeFailure);
}

TEST_F(RecordBufferTest, AFailedOrShortWriteSetsTheFlagAndEmptiesTheBuffer) {
    for (bool shortWrite : {false, true}) {
        // Calls are counted from 0, so the 1 set below lets the first write through and breaks the
        // second.
        PostProcessorSink failing;
        (shortWrite ? failing.shortAtCall : failing.failAtCall) = 1;
        failing.bindTo(buffer);
        host.writeFailure = false;
        // Too large for the first chunk, so a heap chunk is in use when the write fails and has to
        // be freed all the same.
        fill(buffer, 15000);
        EXPECT_FALSE(buffer.flush()) << "short " << shortWrite;
        EXPECT_TRUE(host.writeFailure) << "short " << shortWrite;
        EXPECT_EQ(host.blocks, 0) << "short " << shortWrite;
        EXPECT_EQ(buffer.reservedBytes(), 0u) << "short " << shortWrite;
    }
}

TEST_F(RecordBufferTest, APageBeyondOneMebibyteGoesOutInBursts) {
    const size_t record = 5000;
    size_t total = 0, sentBeforeEnd = 0;
    // Stops at 213 records, 1065000 bytes, safely past the 1048576 at which the buffer starts
    // sending by itself.
    while (total <= 0x100000 + 3 * record) {
        ASSERT_NE(fill(buffer, record), nullptr);
        total += record;
    }
    // Must be read before the final flush, which would send the rest and hide whether anything had
    // gone out earlier.
    sentBeforeEnd = sink.bytes.size();
    ASSERT_TRUE(buffer.flush());
    EXPECT_GT(sentBeforeEnd, 0x100000u) << "the allocator flushed on its own";
    size_t drawn = 0;
    for (const auto& [type, n] : itemsOf(sink.bytes)) {
        EXPECT_EQ(type, 0xF5);
        EXPECT_LE(n, 10240u) << "one item a chunk";
        // Two records of 5000 fit into a chunk and a third does not, so each length is a multiple
        // of 5000.
        EXPECT_EQ(n % record, 0u) << "no record is split";
        drawn += n;
    }
    EXPECT_EQ(drawn, total);
}

TEST_F(RecordBufferTest, PassThroughDropsTheFirstPagesDrawing) {
    // Dropping a page still counts as a successful flush: the chunks are freed, but the sink gets
    // no call.
    host.dropPage = true;
    fill(buffer, 20000);
    EXPECT_TRUE(buffer.flush());
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(host.blocks, 0);
    host.dropPage = false;
    fill(buffer, 8);
    EXPECT_TRUE(buffer.flush());
    EXPECT_EQ(itemsOf(sink.bytes), (std::vector<Item>{{0xF5, 8}}));
}

TEST_F(RecordBufferTest, AnExhaustedHeapFailsTheRecordButKeepsWhatWasThere) {
    fill(buffer, 10000);
    host.failAllocations = true;
    // 240 bytes are left in the first chunk, so this needs a heap chunk and fails without
    // disturbing the 10000 already reserved.
    EXPECT_EQ(buffer.allocateRecord(1000), nullptr);
    // Zero bytes would fit into the room left, yet the request is refused.
    EXPECT_EQ(buffer.allocateRecord(0), nullptr);
    host.failAllocations = false;
    ASSERT_TRUE(buffer.flush());
    EXPECT_EQ(itemsOf(sink.bytes), (std::vector<Item>{{0xF5, 10000}}));
}

TEST_F(RecordBufferTest, GivesBackAndWithdrawsRecords) {
    fill(buffer, 8);
    uint8_t* generous = fill(buffer, 400);
    buffer.giveBack(generous, 13);  // rounded up to 16
    fill(buffer, 8);
    // 8 + 16 + 8 bytes are in use, and another 10220 would pass the end of the first chunk.
    uint8_t* late = fill(buffer, 10220);  // into a heap chunk
    fill(buffer, 8);
    // Takes back this record and the one after it, hence the count of 2. The next reservation
    // continues in the first chunk.
    buffer.withdrawSince(late, 2);
    EXPECT_EQ(host.blocks, 0) << "the withdrawn heap chunk is freed";
    fill(buffer, 4);
    ASSERT_TRUE(buffer.flush());
    EXPECT_EQ(itemsOf(sink.bytes), (std::vector<Item>{{0xF5, 8 + 16 + 8 + 4}}));
}

TEST_F(RecordBufferTest, ResetEmptiesWithoutWriting) {
    fill(buffer, 30000);
    buffer.reset();
    EXPECT_EQ(host.blocks, 0);
    EXPECT_TRUE(buffer.flush());
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(RecordBufferTest, ItemWritersFrameTheirBodies) {
    StreamItemWriter items(buffer);
    // writeDevmode takes no length and always sends 4840 bytes, so the source must be at least
    // that long.
    std::vector<uint8_t> devmode(4840);
    for (size_t i = 0; i < devmode.size(); ++i)
        devmode[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(items.writeJobText("@PJL JOB\r\n", 10));
    ASSERT_TRUE(items.writeDevmode(devmode.data()));
    // The flag picks the item type: true gives page text, 0xF4, and false gives job text, 0xF3.
    ASSERT_TRUE(items.writeText(true, "page", 4));
    ASSERT_TRUE(items.writePageStart());
    ASSERT_TRUE(items.writePageEnd());
    ASSERT_TRUE(items.writeText(false, "end", 3));
    auto stream = DisplayList::DisplayListDecoder::decodeStream(sink.bytes);
    ASSERT_TRUE(stream.ok()) << stream.error;
    std::vector<Item> got;
    for (const auto& i : stream.items)
        got.emplace_back(i.type, i.length);
    EXPECT_EQ(got, (std::vector<Item>{
                       {0xF3, 10}, {0xF7, 4840}, {0xF4, 4}, {0xF0, 0}, {0xF1, 0}, {0xF3, 3}}));
    EXPECT_EQ(std::string(stream.items[0].body.begin(), stream.items[0].body.end()),
              "@PJL JOB\r\n");
    EXPECT_EQ(stream.items[1].body, devmode);

    // Null or empty input is refused before the item head is sent; a head without its body would
    // put the rest of the stream out of step.
    const size_t before = sink.calls.size();
    EXPECT_FALSE(items.writeJobText(nullptr, 3));
    EXPECT_FALSE(items.writePageText("x", 0));
    EXPECT_FALSE(items.writeDevmode(nullptr));
    EXPECT_EQ(sink.calls.size(), before) << "refused texts write nothing";

    PostProcessorSink failing;
    // Breaks the very first call, the page start's head, which is the whole item since it has no
    // body.
    failing.failAtCall = 0;
    failing.bindTo(buffer);
    EXPECT_FALSE(items.writePageStart());
    EXPECT_TRUE(host.writeFailure);
}

}  // namespace
