// The page list (blocks, reservations, mapped files, the form list) and the record assembly
// and dispatch of a logical page's writes, with handlers that record what they are given.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "platform/testing/Machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every record each recording handler was given, id byte first.
std::vector<Bytes>& seen() {
    // Kept in a function static because the handlers are plain function pointers and cannot carry
    // a pointer to the test. It outlives each test, so SetUp and readCut clear it.
    static std::vector<Bytes> records;
    return records;
}

// One handler per id, so that each knows its record's id.
template <BYTE Id>
int handlerFor(IDLDISPATCH*, DRIVERCTX* ctx, DEVSTATE*) {
    // The dispatcher has already consumed the id byte, so it is filled in from the template
    // argument and reading goes on at head + 1. The longest head is 56 bytes and fits in 64.
    BYTE head[64] = {Id};
    const size_t headLength = drv_idl_head_length(Id);
    // The test for more than 1 keeps a head length of 0 from wrapping around in headLength - 1.
    if (headLength > 1 && Fread(ctx, head + 1, 1, headLength - 1) != headLength - 1)
        return -1;
    uint64_t length = 0;
    // Refuses a length shorter than the head, so the resize below can only extend the record and
    // never cuts off head bytes.
    if (!drv_idl_record_length(head, &length))
        return -1;
    Bytes record(head, head + headLength);
    record.resize(length);
    // A record that is all head, such as a SetRop, asks for no further bytes. A short read fails
    // before the record is stored, so seen() holds complete records only.
    if (length > headLength &&
        Fread(ctx, record.data() + headLength, 1, length - headLength) != length - headLength)
        return -1;
    seen().push_back(record);
    return 1;
}

Bytes u32le(uint32_t v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

// A Rect of kind 1 with its two rectangles.
Bytes rectRecord(int32_t left) {
    // Eight header bytes and eight values make the 40 bytes claimed. The values run from left to
    // left + 7, all different, so bytes lost or swapped at a cut change the record.
    Bytes r = {0x10, 0, 1, 0};
    r = r + u32le(40);
    for (int i = 0; i < 8; ++i)
        r = r + u32le(static_cast<uint32_t>(left + i));
    return r;
}

Bytes ropRecord(BYTE rop) {
    return {0x31, rop, 0, 0};
}

Bytes lineStyleRecord() {
    return {0x33, 1, 2, 0, 0xF0, 0xF0, 0xF0, 0xF0};
}

Bytes commentRecord(BYTE length) {
    // The whole length sits in the byte at 2, head included. At 4 the record is all head with no
    // text, which is an edge case the cut tests use; below 4 the resize would cut into the head.
    Bytes r = {0x70, 0, length, 0};
    r.resize(length, 0xAA);
    return r;
}

Bytes stretchBltHead(uint32_t length) {
    // The head of this id is 56 bytes, so a length of 56 gives an image without data and 60 leaves
    // four bytes after the head. The filler 0x5C covers the rest of the head as well.
    Bytes r = {0x20, 0, 0x20, 0};
    r = r + u32le(length);
    r.resize(length, 0x5C);
    return r;
}

const Bytes kPageEnd = {0x61, 0, 0, 0};

bool fileExists(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0;
}

}  // namespace

// Feeds bytes to drv_page_read_records in chosen pieces and compares what the recording handlers
// receive. Where a write is cut must not matter: the reader has to keep an incomplete record and
// dispatch it once, when its last byte arrives.
class PageList : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        enable();
        seen().clear();
        dispatch_.ctx = ctx_;
        dispatch_.dev = ctx_->dev;
        // Ids not set here keep a null handler from the zero-initialised table, which
        // AnIdWithoutHandlerFailsThePage relies on.
        dispatch_.handlers[0x10] = handlerFor<0x10>;
        dispatch_.handlers[0x20] = handlerFor<0x20>;
        dispatch_.handlers[0x31] = handlerFor<0x31>;
        dispatch_.handlers[0x33] = handlerFor<0x33>;
        dispatch_.handlers[0x61] = handlerFor<0x61>;
        dispatch_.handlers[0x70] = handlerFor<0x70>;
        ctx_->dispatch = &dispatch_;
    }
    void TearDown() override {
        // Drops any cut record still held, then frees both lists, before the base class tears down
        // the instance they belong to. drv_dl_form_end merely answers 0 when no form list is open,
        // so it needs no test.
        drv_idl_input_reset(ctx_);
        if (ctx_->sdl_head)
            dl_page_free(ctx_->dev, ctx_->sdl_head);
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        drv_dl_form_end(ctx_);
        // The table is a member of the fixture, so the instance must not keep its address beyond
        // the test.
        ctx_->dispatch = nullptr;
        PostInstance::TearDown();
    }

    // One write: the read loop over the bytes.
    int write(const Bytes& data, size_t from, size_t to) {
        // The input refers to the caller's bytes without copying them here. Each write replaces
        // the previous input completely, so a record cut at its end survives only in the reader's
        // own spill buffers.
        ctx_->input.start = data.data() + from;
        ctx_->input.cursor = data.data() + from;
        ctx_->input.total = ctx_->input.left = to - from;
        return drv_page_read_records(ctx_);
    }
    // The records the handlers saw when data arrives cut at the given points.
    std::vector<Bytes> readCut(const Bytes& data, std::vector<size_t> cuts, int* last = nullptr) {
        seen().clear();
        // Adds the end of the data as the last cut, so cuts of {4} on 12 bytes give the writes 0
        // to 4 and 4 to 12. The cuts must be in ascending order; two equal ones produce an empty
        // write.
        cuts.push_back(data.size());
        size_t from = 0;
        int result = 1;
        for (size_t to : cuts) {
            result = write(data, from, to);
            from = to;
            // Stops as a real caller would: anything but 1 ends the page, and the remaining bytes
            // are never offered.
            if (result != 1)
                break;
        }
        if (last)
            *last = result;
        // Returned by value, so the result stays valid when the next call clears the shared
        // records.
        return seen();
    }

    IDLDISPATCH dispatch_ = {};
};

TEST_F(PageList, EveryTwoWayCutGivesTheSameRecordsInOrder) {
    // The mix covers records that are all head, records with data after the head, and a comment of
    // length 4 with no text. Together they are 129 bytes, so cuts at 1 to 128 meet each byte
    // boundary.
    const Bytes page = ropRecord(0x66) + rectRecord(7) + lineStyleRecord() + stretchBltHead(60) +
                       commentRecord(4) + commentRecord(9) + kPageEnd;
    int last = 0;
    const std::vector<Bytes> whole = readCut(page, {}, &last);
    ASSERT_EQ(whole.size(), 7u);
    // The page end record also answers -1, so reaching it shows up here as -1, not 1.
    EXPECT_EQ(last, -1);
    for (size_t cut = 1; cut < page.size(); ++cut) {
        EXPECT_EQ(readCut(page, {cut}, &last), whole) << "cut at " << cut;
        EXPECT_EQ(last, -1) << "cut at " << cut;
    }
}

// The image record starts at byte 4 and its head ends at byte 60. The second cut is at most 59, so
// the first two writes bring no more than 55 of the 56 head bytes and the head has to be put
// together from three parts.
TEST_F(PageList, AHeadCutOverThreeWritesIsDispatchedOnce) {
    const Bytes page = ropRecord(1) + stretchBltHead(64) + ropRecord(2);
    // The 56-byte head of the image record spans the first three writes.
    for (size_t first = 5; first < 4 + 55; ++first) {
        for (size_t second = first + 1; second < 4 + 56; ++second) {
            const std::vector<Bytes> records = readCut(page, {first, second});
            // Exactly three records: a head collected in parts must not be dispatched again when
            // the rest of it arrives.
            ASSERT_EQ(records.size(), 3u) << first << "/" << second;
            EXPECT_EQ(records[1], stretchBltHead(64)) << first << "/" << second;
            EXPECT_EQ(records[2], ropRecord(2)) << first << "/" << second;
        }
    }
}

TEST_F(PageList, EveryThreeWayCutGivesTheSameRecords) {
    const Bytes page = rectRecord(3) + commentRecord(6) + lineStyleRecord() + kPageEnd;
    const std::vector<Bytes> whole = readCut(page, {});
    // Starting b at a includes an empty middle write, which must neither lose a held record nor
    // end the page.
    for (size_t a = 1; a < page.size(); ++a)
        for (size_t b = a; b < page.size(); ++b)
            ASSERT_EQ(readCut(page, {a, b}), whole) << a << "/" << b;
}

TEST_F(PageList, ARecordFillingTheRestOfAWriteIsDispatchedInThatWrite) {
    const Bytes page = ropRecord(1) + rectRecord(5);
    seen().clear();
    // The Rect's head completes in the first write; its rest arrives whole in the second.
    EXPECT_EQ(write(page, 0, 4 + 24), 1);
    EXPECT_EQ(seen().size(), 1u);
    // The second write brings exactly the 16 bytes still missing. The record must be dispatched
    // now, not held until another write arrives, since there may be none.
    EXPECT_EQ(write(page, 4 + 24, page.size()), 1);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[1], rectRecord(5));
}

TEST_F(PageList, ThePageEndRecordEndsTheLogicalPage) {
    dispatch_.dev->sdl_count = 0;
    const Bytes page = ropRecord(1) + kPageEnd;
    // -1 stands both for the end of a page and for a failure, so the tests look at the records
    // seen as well as at the result.
    EXPECT_EQ(write(page, 0, page.size()), -1);
    // Both the SetRop and the page end record are counted.
    EXPECT_EQ(dispatch_.dev->sdl_count, 2u);
    // A write that ends inside no record asks for the next write.
    EXPECT_EQ(write(ropRecord(2), 0, 4), 1);
}

TEST_F(PageList, DrvIdlReadAnswersZeroWithoutData) {
    ctx_->input = IDLINPUT{};
    EXPECT_EQ(drv_idl_read(&dispatch_), 0);
}

TEST_F(PageList, AnIdWithoutHandlerFailsThePage) {
    for (BYTE id : {BYTE(0x62), BYTE(0x21), BYTE(0xF5)}) {
        // The bad id stands between two good records. One record seen means that the first was
        // dispatched and that reading stopped before the last.
        const Bytes page = ropRecord(1) + Bytes{id, 0, 0, 0} + ropRecord(2);
        int last = 0;
        EXPECT_EQ(readCut(page, {}, &last).size(), 1u) << int(id);
        EXPECT_EQ(last, -1) << int(id);
    }
    EXPECT_NE(log().find("drv_idl_read"), std::string::npos);
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos);
}

TEST_F(PageList, AHandlerFailureFailsThePageAndDropsTheCutRecord) {
    // Cutting at 2 puts the failing SetRop into the spill buffers first. After the failure both
    // buffers must be released, or the next page would begin with the rest of a dead record.
    dispatch_.handlers[0x31] = [](IDLDISPATCH*, DRIVERCTX*, DEVSTATE*) { return -1; };
    const Bytes page = ropRecord(1) + lineStyleRecord();
    EXPECT_EQ(readCut(page, {2}).size(), 0u);
    EXPECT_EQ(ctx_->spill.start, nullptr);
    EXPECT_EQ(ctx_->head_spill.start, nullptr);
}

TEST_F(PageList, ALengthBelowItsHeadFailsThePage) {
    struct Case {
        const char* name;
        Bytes record;
    };
    // Each case carries its complete head, so it is the length that gets refused and not missing
    // bytes. The limits are 24 for the Rect, 56 for the image and 4 for the comment and the
    // colour.
    const Case cases[] = {
        {"Rect of length 10", Bytes{0x10, 0, 1, 0} + u32le(10) + Bytes(16, 0)},
        {"image of length 55", stretchBltHead(56)},
        {"comment of length 3", Bytes{0x70, 0, 3, 0}},
        {"colour of length 2", Bytes{0x30, 2, 0, 0}},
    };
    Bytes shortImage = cases[1].record;
    // The builder cannot make a length of 55 without shortening the record, so a 56-byte record is
    // made first and only its length byte is changed.
    shortImage[4] = 55;
    for (const Case& c : cases) {
        const Bytes record = std::string(c.name) == "image of length 55" ? shortImage : c.record;
        for (size_t cut = 0; cut < record.size(); ++cut) {
            int last = 0;
            // The first SetRop takes four bytes, so the cut falls at 4 + cut, inside the bad
            // record; 0 means no cut at all. Wherever it falls, only that first SetRop may be
            // dispatched.
            const Bytes page = ropRecord(1) + record + ropRecord(2);
            EXPECT_EQ(
                readCut(page, cut ? std::vector<size_t>{4 + cut} : std::vector<size_t>{}, &last)
                    .size(),
                1u)
                << c.name << ", cut " << cut;
            EXPECT_EQ(last, -1) << c.name << ", cut " << cut;
        }
    }
}

// Adds an open page list to the fixture. Reservations come from the tail block, so the tests
// follow sdl_tail to see when a new block was started.
class PageListBlocks : public PageList {
  protected:
    void SetUp() override {
        PageList::SetUp();
        ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    }
    size_t left() const { return static_cast<size_t>(ctx_->sdl_tail->end - ctx_->sdl_tail->free); }
    // Measured from the block header, which lies in front of the memory it manages. A block of
    // 65536 bytes therefore offers less than that for objects.
    size_t blockSize(const SDLBLOCK* b) const {
        return static_cast<size_t>(b->end - reinterpret_cast<const BYTE*>(b));
    }
};

// The first block counts towards sdl_bytes with its full size, header included. A second start
// must leave the open list as it is, since replacing the head would lose the blocks behind it.
TEST_F(PageListBlocks, SheetStartOpensOneBlockAndRefusesASecondList) {
    SDLBLOCK* head = ctx_->sdl_head;
    EXPECT_EQ(head, ctx_->sdl_tail);
    EXPECT_EQ(ctx_->dev->sdl, head);
    EXPECT_EQ(ctx_->sdl_bytes, 65536);
    EXPECT_EQ(blockSize(head), 65536u);
    EXPECT_EQ(head->free, reinterpret_cast<BYTE*>(head + 1));
    EXPECT_EQ(head->mapping, nullptr);
    EXPECT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 0);
    EXPECT_EQ(ctx_->sdl_head, head);
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
}

// A reservation is taken from the block in hand only if it is smaller than what is left. Taking
// all but one byte keeps the first block; asking for that one byte then opens a second, and
// sdl_bytes grows to 131072.
TEST_F(PageListBlocks, TheFitTestIsStrict) {
    SDLBLOCK* first = ctx_->sdl_tail;
    ASSERT_NE(_sdl_alloc(ctx_, left() - 1), nullptr);
    EXPECT_EQ(ctx_->sdl_tail, first);
    EXPECT_EQ(left(), 1u);
    // Exactly the byte left does not fit.
    BYTE* at = _sdl_alloc(ctx_, 1);
    ASSERT_NE(ctx_->sdl_tail, first);
    EXPECT_EQ(first->next, ctx_->sdl_tail);
    EXPECT_EQ(at, reinterpret_cast<BYTE*>(ctx_->sdl_tail + 1));
    EXPECT_EQ(ctx_->sdl_bytes, 2 * 65536);
}

TEST_F(PageListBlocks, ALargeReservationGetsABlockOfTheNextMultipleOf64KiB) {
    struct Case {
        size_t size;
        size_t block;
    };
    // Forty bytes are added to the request before rounding up to a multiple of 65536. So 131072 −
    // 40 just fills two units, while one byte more needs three, 196608. A request of 65536 needs
    // two for the same reason.
    for (const Case c : {Case{70000, 131072}, Case{65536, 131072}, Case{131072 - 40, 131072},
                         Case{131072 - 39, 196608}}) {
        // sdl_bytes is a running total over the cases, so each case compares only its own
        // increase.
        const int32_t before = ctx_->sdl_bytes;
        BYTE* at = _sdl_alloc(ctx_, c.size);
        ASSERT_NE(at, nullptr) << c.size;
        EXPECT_EQ(blockSize(ctx_->sdl_tail), c.block) << c.size;
        EXPECT_EQ(ctx_->sdl_bytes - before, static_cast<int32_t>(c.block)) << c.size;
        EXPECT_EQ(ctx_->sdl_tail->free, at + c.size) << c.size;
    }
}

// The limit is compared with the bytes already allocated, not with the total after the new block.
// The first reservation fits in the opening block; the second sees 65536, which is not above the
// limit; the third sees 131072 and goes to a file.
TEST_F(PageListBlocks, BeyondTheLimitBlocksAreMappedFilesDeletedWithTheList) {
    copy(options_.temp_file_base, "C:\\sdl");
    ctx_->memory_limit = 65536;
    ASSERT_NE(_sdl_alloc(ctx_, 65000), nullptr);
    ASSERT_NE(_sdl_alloc(ctx_, 65000), nullptr);  // 65536 bytes so far, not above: heap
    EXPECT_EQ(ctx_->sdl_tail->mapping, nullptr);
    BYTE* at = _sdl_alloc(ctx_, 65000);  // 131072 bytes so far: the next block is a file
    ASSERT_NE(at, nullptr);
    ASSERT_NE(ctx_->sdl_tail->mapping, nullptr);
    EXPECT_STREQ(ctx_->sdl_tail->mapping->name, "C:\\sdl.0");
    // Writes the whole reservation to show that the mapped memory is usable up to its end.
    std::memset(at, 0x7E, 65000);
    ASSERT_NE(_sdl_alloc(ctx_, 65000), nullptr);
    EXPECT_STREQ(ctx_->sdl_tail->mapping->name, "C:\\sdl.1");
    EXPECT_EQ(ctx_->sdl_files, 2);
    const std::string file0 = platform::hostPath(L"C:\\sdl.0");
    EXPECT_TRUE(fileExists(file0));
    dl_page_free(ctx_->dev, ctx_->sdl_head);
    // dl_page_free takes the blocks but the instance still holds their addresses. They are cleared
    // here because TearDown frees the list again whenever sdl_head is set.
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    EXPECT_FALSE(fileExists(file0));
    EXPECT_FALSE(fileExists(platform::hostPath(L"C:\\sdl.1")));
}

TEST_F(PageListBlocks, AFailedMappingLeavesTheListAsItWas) {
    copy(options_.temp_file_base, "C:\\no such folder\\sdl");
    // With a limit of 0 the next block has to be a file, and the folder for it does not exist. The
    // failure must come before the tail, the byte total or the file count changes, so the list
    // stays usable.
    ctx_->memory_limit = 0;
    SDLBLOCK* tail = ctx_->sdl_tail;
    EXPECT_EQ(_sdl_alloc(ctx_, 65536), nullptr);
    EXPECT_EQ(ctx_->sdl_tail, tail);
    EXPECT_EQ(tail->next, nullptr);
    EXPECT_EQ(ctx_->sdl_bytes, 65536);
    EXPECT_EQ(ctx_->sdl_files, 0);
    // What still fits is served from the block in hand.
    EXPECT_NE(_sdl_alloc(ctx_, 16), nullptr);
}

// Both lists share one base name. Page list files count up from 0 and form list files count down
// from −1, so the names cannot meet. Limits of 0 force each list's second block into a file.
TEST_F(PageListBlocks, FormListFilesAreNamedApartFromThePageList) {
    copy(options_.temp_file_base, "C:\\sdl");
    ctx_->memory_limit = ctx_->formlist_limit = 0;
    ASSERT_EQ(drv_dl_form_start(ctx_), 1);
    EXPECT_EQ(drv_dl_form_start(ctx_), 0);
    EXPECT_EQ(ctx_->dev->form_sdl, ctx_->formlist_head);
    ASSERT_NE(_sdl_alloc(ctx_, 65536), nullptr);
    ASSERT_NE(_sdl_alloc_form(ctx_, 65536), nullptr);
    ASSERT_NE(_sdl_alloc_form(ctx_, 65536), nullptr);
    EXPECT_STREQ(ctx_->sdl_tail->mapping->name, "C:\\sdl.0");
    EXPECT_STREQ(ctx_->formlist_head->next->mapping->name, "C:\\sdl.-1");
    EXPECT_STREQ(ctx_->formlist_tail->mapping->name, "C:\\sdl.-2");
    // The form list has three blocks but two files: its opening block is not mapped.
    EXPECT_EQ(ctx_->formlist_files, 2);
    EXPECT_EQ(drv_dl_form_end(ctx_), 1);
    EXPECT_EQ(ctx_->dev->form_sdl, nullptr);
    // A second end finds no list and answers 0, which lets teardown call it without asking first.
    EXPECT_EQ(drv_dl_form_end(ctx_), 0);
    EXPECT_FALSE(fileExists(platform::hostPath(L"C:\\sdl.-1")));
}

TEST_F(PageListBlocks, ANewPageStartsAFreshBlock) {
    SDLBLOCK* first = ctx_->sdl_tail;
    ASSERT_NE(_sdl_alloc(ctx_, 100), nullptr);
    // A new block is made although the first still has room. It is linked behind the given block,
    // but the test sets sdl_tail itself, so later reservations go to the new block only after
    // that.
    SDLBLOCK* next = drv_dl_new_page(&dispatch_, first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(first->next, next);
    EXPECT_EQ(next->free, reinterpret_cast<BYTE*>(next + 1));
    EXPECT_EQ(blockSize(next), 65536u);
    ctx_->sdl_tail = next;
}

// No list, no form list and no instance each give a null result instead of a new block, so callers
// have to check the pointer.
TEST_F(PageListBlocks, AllocatingWithoutAListFails) {
    dl_page_free(ctx_->dev, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    EXPECT_EQ(_sdl_alloc(ctx_, 4), nullptr);
    EXPECT_EQ(_sdl_alloc_form(ctx_, 4), nullptr);
    EXPECT_EQ(_sdl_alloc(nullptr, 4), nullptr);
}

// The reservation without the zero fill, in the block in hand and the long way: the same fit
// test and new block as _sdl_alloc, and the same failures without a list or a device.
TEST_F(PageListBlocks, AnUnwrittenReservationTakesTheSameBlocksAndFailures) {
    SDLBLOCK* first = ctx_->sdl_tail;
    BYTE* in = _sdl_alloc_unwritten(ctx_, left() - 1);
    EXPECT_EQ(in, reinterpret_cast<BYTE*>(first + 1));
    EXPECT_EQ(ctx_->sdl_tail, first);
    BYTE* at = _sdl_alloc_unwritten(ctx_, 1);
    ASSERT_NE(ctx_->sdl_tail, first);
    EXPECT_EQ(first->next, ctx_->sdl_tail);
    EXPECT_EQ(at, reinterpret_cast<BYTE*>(ctx_->sdl_tail + 1));
    EXPECT_EQ(ctx_->sdl_bytes, 2 * 65536);

    DEVSTATE* dev = ctx_->dev;
    // The device is taken away only for this one call and put back at once, because freeing the
    // list below and the teardown both use it.
    ctx_->dev = nullptr;
    EXPECT_EQ(_sdl_alloc_unwritten(ctx_, 4), nullptr) << "no device";
    ctx_->dev = dev;
    EXPECT_EQ(_sdl_alloc_unwritten(nullptr, 4), nullptr) << "no instance";
    dl_page_free(ctx_->dev, ctx_->sdl_head);
    // The device keeps its own pointer to the list, so it is cleared together with the head and
    // tail.
    ctx_->sdl_head = ctx_->sdl_tail = ctx_->dev->sdl = nullptr;
    EXPECT_EQ(_sdl_alloc_unwritten(ctx_, 4), nullptr) << "no list";
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos);
}

TEST_F(PageList, AClaimedLengthTakesNoMoreMemoryThanTheBytesThatCame) {
    // A Rect head claiming almost 4 GiB, followed by 100 bytes of the record.
    Bytes page = {0x10, 0, 1, 0};
    page = page + u32le(0xFFFFFFF0u);
    // The page is 124 bytes: the 24-byte head and 100 bytes of the rest. The claimed length may
    // only set spill_missing, while the buffer grows with the bytes received; reserving the claim
    // would ask for almost 4 GiB.
    page.resize(124, 0x11);
    EXPECT_EQ(write(page, 0, page.size()), 1);
    EXPECT_NE(ctx_->spill.start, nullptr);
    EXPECT_LE(ctx_->spill_capacity, 65536u + 124u);
    EXPECT_EQ(ctx_->spill_missing, 0xFFFFFFF0u - 124u);
    // More bytes grow it by what arrives.
    const Bytes more(200000, 0x22);
    EXPECT_EQ(write(more, 0, more.size()), 1);
    EXPECT_GE(ctx_->spill_capacity, 124u + 200000u);
    // Growing in steps may overshoot, but by no more than a factor of 4: 200124 bytes received
    // allow at most 800496.
    EXPECT_LE(ctx_->spill_capacity, 4u * (124u + 200000u));
    EXPECT_EQ(ctx_->spill_missing, 0xFFFFFFF0u - 124u - 200000u);
}

// Blocks are not zeroed when they are allocated (a released block may come back from the heap
// with the last sheet's objects in it); every reservation still comes zero-filled.
TEST_F(PageListBlocks, ReservationsComeZeroFilledInBlocksThatHeldOtherObjects) {
    auto dirty = [](BYTE* from, size_t n) { std::memset(from, 0xAB, n); };
    auto zeroed = [](const BYTE* at, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (at[i] != 0)
                return false;
        return true;
    };
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (size_t size : {size_t(1), size_t(112), size_t(4000), size_t(70000)}) {
            dirty(ctx_->sdl_tail->free, left());
            BYTE* at = _sdl_alloc(ctx_, size);
            ASSERT_NE(at, nullptr) << "sheet " << sheet << ", size " << size;
            EXPECT_TRUE(zeroed(at, size)) << "sheet " << sheet << ", size " << size;
            // Fills the reservation too, so that blocks the heap hands out again for the second
            // sheet hold old data.
            dirty(at, size);
        }
        // The next sheet's blocks may be this sheet's, with its objects still in them.
        dl_page_free(ctx_->dev, ctx_->sdl_head);
        // drv_dl_sheet_start refuses while a list exists, so the pointers must be cleared before
        // the next sheet begins.
        ctx_->sdl_head = ctx_->sdl_tail = ctx_->dev->sdl = nullptr;
        ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    }
}

namespace {

// A head of the given length whose length fields all hold distinct values: each id's rule
// picks exactly one of them.
Bytes headWithLengthFields(BYTE id, size_t headLength) {
    Bytes head(64, 0);
    head[0] = id;
    head[1] = 0xF1;                    // a colour's whole length
    head[2] = 0xF2;                    // a 0x70 record's whole length
    head[4] = 0x34, head[5] = 0x12;    // 32 bits at 4: 0x1234; a comment's text length
    head[14] = 0x00, head[15] = 0x01;  // 16 bits at 14: 0x100
    // An id with no head is left with its id byte alone, as nothing else of it may be needed.
    // Shorter heads are padded to 16 bytes, so that the fields at 4 and 14 are there whichever of
    // them a rule reads.
    head.resize(headLength == 0 ? 1 : headLength < 16 ? 16 : headLength);
    return head;
}

}  // namespace

TEST(RecordLengths, EachIdHasItsHeadAndItsLengthField) {
    struct Case {
        BYTE id;
        size_t head;
        uint64_t length;
    };
    // Most ids take their length from one field, and the distinct values show which. Ids with
    // equal head and length have a fixed size. For 0x40 the field counts only the text: 6 head
    // bytes + 4660 + 2 give 4668.
    const Case cases[] = {
        {0x10, 24, 0x1234}, {0x11, 24, 0x1234},
        {0x12, 24, 0x1234}, {0x13, 24, 0x1234},
        {0x20, 56, 0x1234}, {0x30, 4, 0xF1},
        {0x31, 4, 4},       {0x32, 4, 4},
        {0x33, 8, 8},       {0x34, 4, 4},
        {0x35, 4, 4},       {0x36, 8, 8},
        {0x37, 4, 4},       {0x40, 6, 6 + 0x1234 + 2},
        {0x50, 24, 0x100},  {0x51, 24, 0x1234},
        {0x52, 24, 0x1234}, {0x53, 24, 0x1234},
        {0x54, 28, 0x1234}, {0x55, 24, 0x1234},
        {0x56, 32, 0x100},  {0x57, 24, 0x1234},
        {0x60, 16, 16},     {0x61, 4, 4},
        {0x70, 4, 0xF2},    {0xFF, 8, 8},
        {0x00, 0, 0},       {0x14, 0, 0},
        {0xF0, 0, 0},       {0xF4, 0, 0},
        {0xFE, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drv_idl_head_length(c.id), c.head) << "id 0x" << std::hex << int(c.id);
        const Bytes head = headWithLengthFields(c.id, c.head);
        uint64_t length = 0;
        // Unknown ids also answer true, with a length of 0. The length rule does not reject them;
        // that happens when no handler is found.
        EXPECT_TRUE(drv_idl_record_length(head.data(), &length))
            << "id 0x" << std::hex << int(c.id);
        EXPECT_EQ(length, c.length) << "id 0x" << std::hex << int(c.id);
    }
}

TEST(RecordLengths, ALengthShorterThanTheHeadIsRefused) {
    for (BYTE id : {BYTE(0x10), BYTE(0x20), BYTE(0x30), BYTE(0x50), BYTE(0x70)}) {
        Bytes head(64, 0);
        head[0] = id;
        // Puts 3 into every field the five ids may read: byte 1 for 0x30, byte 2 for 0x70, offset
        // 4 for 0x10 and 0x20, and offset 14 for 0x50. The smallest head among them is 4 bytes, so
        // 3 is too short for each.
        head[1] = head[2] = 3;  // below every head length
        head[4] = 3;
        head[14] = 3;
        uint64_t length = 0;
        EXPECT_FALSE(drv_idl_record_length(head.data(), &length)) << "id 0x" << std::hex << int(id);
    }
}
