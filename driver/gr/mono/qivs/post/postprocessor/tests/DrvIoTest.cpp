// The printer output stream: blocks, framing, the bounded retry and the count-only mode; and
// the display-list input.
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_room.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/FilePortPrinter.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The frame header is 8 bytes, the first four holding the block's length with the high byte first:
// 00 00 10 00 is 4096. The other four are zero.
const Bytes kFullHeader = {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};

// Steps of 7 modulo 256 visit all 256 values before repeating (1, 8, 15, ...), so a byte that is
// lost, doubled or moved by a few places shows up in a comparison.
Bytes counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

// An instance reduced to what the stream uses: heap, printer, write procedure, device state.
class DrvIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\io.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
        // With a fixed clock the waits between retries can be checked to the exact tick.
        platform::clock::fix(SYSTEMTIME{2026, 12, 0, 27, 9, 0, 0, 0});
        heap_ = HeapCreate(0, 0, 0);
        // The stream sends through the procedure in the options, so the double sees each write as
        // its own entry; SpooledStreamTest puts the real WritePrinter here.
        options_.write_proc = PostDoubles::recordingWrite;
        ctx_.heap = heap_;
        ctx_.printer = printer_.handle();
        ctx_.options = &options_;
        ctx_.dev = &dev_;
        // Opened last, because opening takes memory from the instance's heap and looks at the
        // device state's count-only setting.
        ASSERT_NE(Fopen(&ctx_), nullptr);
    }
    void TearDown() override {
        // Tests that close the stream themselves leave a null pointer here. An open one must be
        // closed before its heap is destroyed.
        if (ctx_.stream)
            Fclose(&ctx_);
        HeapDestroy(heap_);
        POSTLOG_SetFlags(0xFFFF);
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\io.log"));
    }
    // The assertion returns from this helper only; a test that goes on after a failed put is
    // marked as failed but still runs its remaining lines.
    void put(const Bytes& bytes) { ASSERT_TRUE(dorwcwrite(&ctx_, bytes.data(), bytes.size())); }

    HANDLE heap_ = nullptr;
    PostDoubles::RecordingPrinter printer_;
    OPTIONDATA options_ = {};
    DEVSTATE dev_ = {};
    DRIVERCTX ctx_ = {};
};

TEST_F(DrvIoTest, OpenStreamIsEmpty) {
    EXPECT_EQ(ctx_.stream->free, PRNFILE_BLOCK_SIZE);
    EXPECT_EQ(ctx_.stream->cursor, ctx_.stream->block);
    EXPECT_EQ(ctx_.stream->flags, PRNFILE_FLAGS_OPEN);
}

TEST_F(DrvIoTest, FullBlockGoesOutAtTheFlush) {
    const Bytes data = counting(4096);
    put(data);
    // A block that is exactly full is held back. It goes out when the next byte needs room or at a
    // flush.
    EXPECT_TRUE(printer_.writes.empty());
    ASSERT_EQ(Fflush(&ctx_), 0);
    ASSERT_EQ(printer_.writes.size(), 1u);
    EXPECT_EQ(printer_.writes[0], data);
    EXPECT_EQ(ctx_.stream->free, PRNFILE_BLOCK_SIZE);
}

TEST_F(DrvIoTest, FramedBlockHasItsOwnHeaderWrite) {
    ctx_.block_framing = 1;
    const Bytes data = counting(4096);
    put(data);
    ASSERT_EQ(Fflush(&ctx_), 0);
    ASSERT_EQ(printer_.writes.size(), 2u);
    EXPECT_EQ(printer_.writes[0], kFullHeader);
    EXPECT_EQ(printer_.writes[1], data);
}

TEST_F(DrvIoTest, ByteBeyondAFullBlockWritesTheBlockFirst) {
    ctx_.block_framing = 1;
    const Bytes data = counting(4097);
    put(data);
    ASSERT_EQ(printer_.writes.size(), 2u);
    EXPECT_EQ(printer_.writes[0], kFullHeader);
    EXPECT_EQ(printer_.writes[1], Bytes(data.begin(), data.begin() + 4096));
    // The byte that pushed the full block out is now the first of the new block, and the flush
    // below sends it in a frame of length 1.
    EXPECT_EQ(ctx_.stream->free, PRNFILE_BLOCK_SIZE - 1);
    ASSERT_EQ(Fflush(&ctx_), 0);
    ASSERT_EQ(printer_.writes.size(), 4u);
    EXPECT_EQ(printer_.writes[2], (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(printer_.writes[3], Bytes{data.back()});
}

TEST_F(DrvIoTest, OneLongWriteGoesOutInTheBlocksOfSingleBytes) {
    ctx_.block_framing = 1;
    const Bytes head = counting(100);
    const Bytes data = counting(10000);
    put(head);
    put(data);
    Bytes all = head;
    all.insert(all.end(), data.begin(), data.end());
    // 100 + 10000 bytes are two full blocks and 1908 bytes. The two blocks are out, each as a
    // header and its data, and the 1908 bytes wait, leaving 2188 free. The flush then adds writes
    // 4 and 5.
    ASSERT_EQ(printer_.writes.size(), 4u);
    EXPECT_EQ(printer_.writes[0], kFullHeader);
    EXPECT_EQ(printer_.writes[1], Bytes(all.begin(), all.begin() + 4096));
    EXPECT_EQ(printer_.writes[3], Bytes(all.begin() + 4096, all.begin() + 8192));
    EXPECT_EQ(ctx_.stream->free, PRNFILE_BLOCK_SIZE - int32_t(all.size() - 8192));
    ASSERT_EQ(Fflush(&ctx_), 0);
    EXPECT_EQ(printer_.writes[5], Bytes(all.begin() + 8192, all.end()));
}

TEST_F(DrvIoTest, ShortWritesOfEveryLengthArriveWholeAndInOrder) {
    // Every length up to 20 bytes, again and again, so that the writes also meet the end of a
    // block at every offset.
    Bytes all;
    // One round adds 0 + 1 + ... + 20 = 210 bytes, so 59 rounds or 12390 bytes are needed to pass
    // three blocks. 4096 is not a multiple of 210, so the block ends fall at different places
    // within a round.
    for (int round = 0; all.size() < 3 * 4096; ++round) {
        for (size_t n = 0; n <= 20; ++n) {
            Bytes b = counting(n);
            // Shifting the values by the round number makes neighbouring rounds differ, so that a
            // dropped or doubled round cannot go unnoticed.
            for (uint8_t& v : b)
                v = static_cast<uint8_t>(v + round);
            put(b);
            all.insert(all.end(), b.begin(), b.end());
        }
    }
    ASSERT_EQ(Fflush(&ctx_), 0);
    Bytes sent;
    for (const Bytes& w : printer_.writes) {
        EXPECT_LE(w.size(), 4096u);
        sent.insert(sent.end(), w.begin(), w.end());
    }
    EXPECT_EQ(sent, all);
}

TEST_F(DrvIoTest, LongWriteStopsAtTheBlockThatCannotGoOut) {
    // A write gets 21 attempts, the first and 20 retries, so 21 refusals are the smallest number
    // that makes it fail.
    printer_.refuse = 21;
    const Bytes data = counting(5000);
    EXPECT_FALSE(dorwcwrite(&ctx_, data.data(), data.size()));
    EXPECT_TRUE(ctx_.stream->flags & PRNFILE_FLAG_ERROR);
    // The first 4096 bytes filled the block, and byte 4097 could not be stored because the block
    // could not be sent. The block stays full with its contents untouched, and the rest of the
    // data is not taken.
    EXPECT_EQ(ctx_.stream->free, 0);
    EXPECT_EQ(Bytes(ctx_.stream->block, ctx_.stream->block + 4096),
              Bytes(data.begin(), data.begin() + 4096));
    EXPECT_NE(log().find("FALSE EXCEPTION (Fputc()"), std::string::npos);
    EXPECT_NE(log().find("FALSE EXCEPTION (dorwcwrite()"), std::string::npos);
    EXPECT_EQ(printer_.bytes(), Bytes{});
}

TEST_F(DrvIoTest, FlushOfAnEmptyBlockSendsNothing) {
    ctx_.block_framing = 1;
    EXPECT_EQ(Fflush(&ctx_), 0);
    put(counting(10));
    EXPECT_EQ(Fflush(&ctx_), 0);
    EXPECT_EQ(Fflush(&ctx_), 0);
    // One header and one block for the 10 bytes. An empty flush must not send a header of length 0
    // either.
    EXPECT_EQ(printer_.writes.size(), 2u);
}

TEST_F(DrvIoTest, TwentyRefusalsLoseNothing) {
    printer_.refuse = 20;
    const Bytes data = counting(100);
    put(data);
    ASSERT_EQ(Fflush(&ctx_), 0);
    // 20 refusals and the attempt that succeeds: the last one allowed.
    EXPECT_EQ(printer_.calls, 21u);
    EXPECT_EQ(printer_.bytes(), data);
    const std::string text = log();
    EXPECT_NE(text.find("WritePrinter Error Occurred, Retry..."), std::string::npos) << text;
    EXPECT_NE(text.find("WritePrinter Retry Fail(19), System Error No 21: "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Process Stopped"), std::string::npos) << text;
}

TEST_F(DrvIoTest, TwentyOneRefusalsFailTheStreamForGood) {
    printer_.refuse = 21;
    const DWORD before = GetTickCount();
    put(counting(100));
    EXPECT_EQ(Fflush(&ctx_), -1);
    EXPECT_EQ(printer_.calls, 21u);
    // Half a second passes between attempts, which makes 20 waits for 21 attempts; there is no
    // wait after the last one.
    EXPECT_EQ(GetTickCount() - before, 20u * 500u);
    EXPECT_TRUE(ctx_.stream->flags & PRNFILE_FLAG_ERROR);
    EXPECT_NE(log().find("WritePrinter Error ,Process Stopped."), std::string::npos);
    // The error flag is permanent: although the double has used up its refusals and would accept
    // data now, these calls fail without reaching the printer, and the call count at the end is
    // still 21.
    EXPECT_EQ(Fputc(&ctx_, 'x'), -1);
    EXPECT_EQ(Fflush(&ctx_), -1);
    // The 100 bytes still held leave no room to build a command in.
    EXPECT_EQ(dorwcroom(&ctx_, 1), nullptr);
    const BYTE b = 1;
    EXPECT_FALSE(dorwcwrite(&ctx_, &b, 1));
    EXPECT_NE(log().find("Exception was raised. Reason = FALSE EXCEPTION (dorwcwrite()"),
              std::string::npos);
    EXPECT_EQ(printer_.calls, 21u);
}

TEST_F(DrvIoTest, FailedFullBlockFailsThePut) {
    printer_.refuse = 21;
    // Filling the block succeeds because nothing has to be sent yet. The refusals take effect at
    // the following byte, so a caller learns of a failed block one call later.
    put(counting(4096));
    EXPECT_EQ(Fputc(&ctx_, 'x'), -1);
    EXPECT_TRUE(ctx_.stream->flags & PRNFILE_FLAG_ERROR);
    EXPECT_NE(log().find("FALSE EXCEPTION (Fputc()"), std::string::npos);
}

TEST_F(DrvIoTest, ShortWriteSendsTheRestOnTheNextAttempt) {
    printer_.shortWrites = 2;
    printer_.shortLength = 30;
    const Bytes data = counting(100);
    put(data);
    ASSERT_EQ(Fflush(&ctx_), 0);
    // 30 + 30 + 40 bytes: each attempt starts where the one before it stopped.
    EXPECT_EQ(printer_.calls, 3u);
    EXPECT_EQ(printer_.bytes(), data);
}

TEST_F(DrvIoTest, RefusedWriteThatSentSomeBytesIsNotSentTwice) {
    printer_.refuse = 2;
    // The call reports failure yet has taken 30 bytes. The stream must go by the number of bytes
    // written and not just by the result, or those 30 would be printed twice.
    printer_.refusedPart = 30;
    const Bytes data = counting(100);
    put(data);
    ASSERT_EQ(Fflush(&ctx_), 0);
    EXPECT_EQ(printer_.calls, 3u);
    EXPECT_EQ(printer_.bytes(), data);
}

TEST_F(DrvIoTest, EndlessShortWritesFailTheWrite) {
    printer_.shortWrites = 21;
    // Writes that report success but take nothing count as attempts too; otherwise the stream
    // would loop here for ever.
    printer_.shortLength = 0;
    put(counting(10));
    EXPECT_EQ(Fflush(&ctx_), -1);
    EXPECT_EQ(printer_.calls, 21u);
}

TEST_F(DrvIoTest, CountOnlyModeSendsNothingAndCountsEveryByte) {
    drv_set_count_only(&ctx_, true);
    put(counting(5000));
    ASSERT_TRUE(dorwcwriteJobEnd(&ctx_));
    ASSERT_TRUE(dorwcwrite(&ctx_, nullptr, 0));
    // 5000 bytes and the single job-end byte. The empty write adds nothing and is allowed to pass
    // a null pointer.
    EXPECT_EQ(dev_.byte_count, 5001u);
    EXPECT_EQ(Fflush(&ctx_), 0);
    EXPECT_TRUE(printer_.writes.empty());
    drv_set_count_only(&ctx_, false);
    // Repeated in normal mode to show that the counted bytes were dropped, not held: the printer
    // receives this one byte and nothing from before.
    ASSERT_TRUE(dorwcwriteJobEnd(&ctx_));
    ASSERT_EQ(Fflush(&ctx_), 0);
    EXPECT_EQ(printer_.bytes(), Bytes{0x04});
}

// Commands built in place ask the stream, not the device state: count-only mode must reach it
// whether it was set before or after the stream was opened, and leave with it.
TEST_F(DrvIoTest, CountOnlyModeKeepsNoRoomInTheBlock) {
    put(counting(3));
    drv_set_count_only(&ctx_, true);
    // Bytes built straight into the block would bypass the counter, so the stream offers no room
    // and the caller has to take the counted path.
    EXPECT_EQ(dorwcroom(&ctx_, 1), nullptr);
    drv_set_count_only(&ctx_, false);
    EXPECT_EQ(dorwcroom(&ctx_, 1), ctx_.stream->cursor);
    // Switching the mode on and off leaves the three bytes already held and the free count as they
    // were.
    EXPECT_EQ(ctx_.stream->free, PRNFILE_BLOCK_SIZE - 3);

    ASSERT_EQ(Fclose(&ctx_), 0);
    // No stream exists at this point, so the setting has to be kept in the device state, from
    // which the next Fopen takes it over.
    drv_set_count_only(&ctx_, true);
    EXPECT_EQ(dev_.count_only, 1);
    ASSERT_NE(Fopen(&ctx_), nullptr);
    EXPECT_EQ(dorwcroom(&ctx_, 1), nullptr) << "a stream opened in count-only mode";
    drv_set_count_only(&ctx_, false);
    EXPECT_EQ(dev_.count_only, 0);
    // The flags must return to exactly their opening value, with no trace of count-only mode left.
    EXPECT_EQ(ctx_.stream->flags, PRNFILE_FLAGS_OPEN);
    EXPECT_NE(dorwcroom(&ctx_, 1), nullptr);
}

TEST_F(DrvIoTest, CloseFlushesAndClearsTheStream) {
    put({1, 2, 3});
    EXPECT_EQ(Fclose(&ctx_), 0);
    EXPECT_EQ(ctx_.stream, nullptr);
    EXPECT_EQ(printer_.bytes(), (Bytes{1, 2, 3}));
    // A second close finds no stream and reports -1 with a logged exception instead of going
    // through the null pointer.
    EXPECT_EQ(Fclose(&ctx_), -1);
    EXPECT_NE(log().find("NULL EXCEPTION (Fclose()"), std::string::npos);
}

TEST_F(DrvIoTest, OpenFailsWhenTheHeapRefuses) {
    Fclose(&ctx_);
    // The heap is limited to 64 bytes, far less than one 4096-byte block, so the allocation for
    // the stream has to fail.
    HANDLE full = HeapCreate(0, 0, 64);
    ctx_.heap = full;
    EXPECT_EQ(Fopen(&ctx_), nullptr);
    EXPECT_EQ(ctx_.stream, nullptr);
    EXPECT_NE(log().find("NULL EXCEPTION (Fopen()"), std::string::npos);
    // The instance gets its usual heap back before the small one is destroyed, so it is not left
    // with a dead handle.
    ctx_.heap = heap_;
    HeapDestroy(full);
}

TEST_F(DrvIoTest, InputReadsTheSpillFirstThenThePage) {
    const Bytes page = {10, 11, 12, 13};
    // The spill is allocated from the instance's own heap, unlike the page bytes, which stay with
    // the test.
    auto* spill = static_cast<BYTE*>(HeapAlloc(heap_, 0, 3));
    spill[0] = 1, spill[1] = 2, spill[2] = 3;
    ctx_.input = IDLINPUT{page.data(), page.data(), page.size(), page.size()};
    ctx_.spill = IDLINPUT{spill, spill, 3, 3};
    BYTE two[2];
    ASSERT_EQ(Fread(&ctx_, two, 1, 2), 2u);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    EXPECT_EQ(Fgetc(&ctx_), 3);
    // Reading the spill's last byte clears it at once, which is what sends the next read to the
    // page.
    EXPECT_EQ(ctx_.spill.total, 0u);
    EXPECT_EQ(ctx_.spill.start, nullptr);
    EXPECT_EQ(Fgetc(&ctx_), 10);
    BYTE three[3];
    // As with the C library's fread, the result counts items, not bytes: one item of 3 bytes gives
    // 1.
    ASSERT_EQ(Fread(&ctx_, three, 3, 1), 1u);
    EXPECT_EQ(three[2], 13);
    EXPECT_EQ(ctx_.input.left, 0u);
}

TEST_F(DrvIoTest, InputBeyondItsBytesIsRefused) {
    const Bytes page = {1, 2};
    ctx_.input = IDLINPUT{page.data(), page.data(), page.size(), page.size()};
    BYTE buffer[4] = {9, 9, 9, 9};
    // A request that cannot be met in full delivers nothing: the result is 0, not 2, the buffer is
    // untouched, and both bytes can still be read below.
    EXPECT_EQ(Fread(&ctx_, buffer, 1, 3), 0u);
    EXPECT_EQ(buffer[0], 9);
    // 2^63 * 2 wraps to 0 in a 64-bit size_t, so a plain product would look like a request that
    // fits.
    EXPECT_EQ(Fread(&ctx_, buffer, size_t(1) << 63, 2), 0u);
    EXPECT_EQ(Fgetc(&ctx_), 1);
    EXPECT_EQ(Fgetc(&ctx_), 2);
    EXPECT_EQ(Fgetc(&ctx_), -1);
}

// The stream on the stand-in spooler: a job on a port that names a file, whose port fails.
class SpooledStreamTest : public DrvIoTest {
  protected:
    void SetUp() override {
        // The base opens the stream on the recording double. Replacing the procedure and the
        // printer afterwards is enough, because the stream takes both from the instance when it
        // sends.
        DrvIoTest::SetUp();
        spooler_ = FilePortPrinter::open();
        ASSERT_NE(spooler_, nullptr);
        DOC_INFO_1W doc{const_cast<LPWSTR>(L"job"), nullptr, const_cast<LPWSTR>(L"RAW")};
        ASSERT_NE(StartDocPrinterW(spooler_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        options_.write_proc = WritePrinter;
        ctx_.printer = spooler_;
    }
    void TearDown() override {
        // The base goes first: closing the stream may still send held bytes through the spooler's
        // handle. The print job is then aborted, and the handle is closed last.
        DrvIoTest::TearDown();
        AbortPrinter(spooler_);
        ClosePrinter(spooler_);
    }
    Bytes portFile() const {
        const std::string bytes = platform::testing::readFile(platform::hostPath(kPort));
        return Bytes(bytes.begin(), bytes.end());
    }
    // The port accepts partialBytes of a write and then reports failure; this happens count times,
    // or without limit when count is 0.
    static void failPort(long long partialBytes, unsigned count) {
        platform::faults::Fault fault;
        fault.partialBytes = partialBytes;
        fault.count = count;
        platform::faults::arm("WritePort", fault);
    }

    static constexpr const wchar_t* kPort = FilePortPrinter::kFilePort;
    HANDLE spooler_ = nullptr;
};

TEST_F(SpooledStreamTest, PortFailingInTheMiddleOfABlockLosesAndRepeatsNothing) {
    // The first block meets the failure three times with 1000 bytes accepted each time, so its
    // last 1096 bytes go out on the fourth attempt. The port's file must show neither a gap nor a
    // repeat at those seams.
    failPort(1000, 3);
    const Bytes data = counting(5000);
    put(data);
    ASSERT_EQ(Fflush(&ctx_), 0);
    // The port writes its file in large pieces: all of it is there once the job has ended.
    ASSERT_TRUE(EndDocPrinter(spooler_));
    EXPECT_EQ(portFile(), data);
}

TEST_F(SpooledStreamTest, PortThatKeepsFailingLeavesAWholePrefixAndNothingAfter) {
    failPort(100, 0);
    const Bytes data = counting(4096);
    put(data);
    // The block was filled without being sent; this byte forces it out and uses up the attempts.
    EXPECT_EQ(Fputc(&ctx_, 'x'), -1);
    EXPECT_EQ(platform::faults::firedCount("WritePort"), 21u);
    platform::faults::disarm("WritePort");
    // The port works again, but the stream stays failed: a later byte would follow a hole.
    const BYTE more = 1;
    EXPECT_FALSE(dorwcwrite(&ctx_, &more, 1));
    // Closing reports the failure as well, so a caller that checks nothing but the close still
    // learns that output is missing.
    EXPECT_EQ(Fclose(&ctx_), -1);
    // 21 attempts with 100 bytes accepted in each leave the first 2100 bytes of the block.
    EXPECT_EQ(portFile(), Bytes(data.begin(), data.begin() + 2100));
}

}  // namespace
