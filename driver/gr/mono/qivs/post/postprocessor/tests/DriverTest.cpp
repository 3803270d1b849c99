// Driver control behind the entry points: the instance, call order, argument checks, and the
// mapped page-list files.
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "platform/testing/Faults.h"

namespace {

// The printer, options, settings, page text and the instance pointer ctx_ used below are inherited
// from PostInstance.
class DriverTest : public PostInstance {};

// Leaves out one argument at a time. Failure is reported as DRIVERCTX_INVALID and not as null, so
// callers have to compare against that value.
TEST_F(DriverTest, EnableNeedsPrinterOptionsAndJobLanguage) {
    EXPECT_EQ(ZOZEzoEnable(nullptr, &options_, &global_), DRIVERCTX_INVALID);
    EXPECT_EQ(ZOZEzoEnable(printer_.handle(), nullptr, &global_), DRIVERCTX_INVALID);
    EXPECT_EQ(ZOZEzoEnable(printer_.handle(), &options_, nullptr), DRIVERCTX_INVALID);
    EXPECT_NE(log().find("NULL EXCEPTION (ZOZEzoEnable()"), std::string::npos);
}

TEST_F(DriverTest, EnabledInstanceOwnsItsPoolPathEngineAndWorkBuffer) {
    // Any pointer the test can recognise will do here; the instance must hand it on unchanged.
    options_.module_context = &options_;
    enable();
    EXPECT_EQ(ctx_->tag, 0x51495653u);
    // The same tag seen as memory: on a little-endian machine 0x51495653 is stored as 53 56 49 51,
    // which reads "SVIQ".
    EXPECT_EQ(std::memcmp(&ctx_->tag, "SVIQ", 4), 0);
    EXPECT_EQ(ctx_->printer, printer_.handle());
    EXPECT_EQ(ctx_->options, &options_);
    EXPECT_EQ(ctx_->qijl, &global_);
    EXPECT_EQ(ctx_->module_context, &options_);
    DEVSTATE* dev = ctx_->dev;
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->heap, ctx_->heap);
    const MMPOOL* pool = dev->pool;
    ASSERT_NE(pool, nullptr);
    // Together with the 8 bytes that precede the blocks in the chunk, this makes 512000 bytes.
    EXPECT_EQ(pool->capacity, 511992u);
    // The path-engine context took the front of the first chunk; the rest is one free block.
    EXPECT_GT(pool->in_use, 0u);
    // The block lists are rings through a head inside the pool: an empty list points at its own
    // head, so a different next means that something is in use.
    EXPECT_NE(pool->used.next, &pool->used);
    const MMBLOCK* free = pool->free.next;
    // Blocks start 8 bytes into the chunk and are handed out from the front, so the free block
    // begins right behind the bytes in use.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(free), ctx_->path_pool_chunk + 8 + pool->in_use);
    // The size of a free block leaves out 24 bytes of its own, so size, those 24 and the bytes in
    // use must add up to the capacity. A change to the block header moves this sum.
    EXPECT_EQ(free->size + 24 + pool->in_use, 511992u);
    // Next and prev both lead back to the list head, which proves that the ring holds exactly one
    // free block.
    EXPECT_EQ(free->next, &pool->free);
    EXPECT_EQ(pool->free.prev, free);
    EXPECT_EQ(pool->first_chunk->next, nullptr);
    EXPECT_NE(dev->ge, nullptr);
    ASSERT_NE(dev->work_buffer, nullptr);
    EXPECT_EQ(dev->work_buffer, ctx_->work_buffer);
    ASSERT_EQ(ZOZEzoDisable(ctx_), 1);
    // The instance is gone after a successful disable, so the pointer is dropped before other code
    // can use it.
    ctx_ = nullptr;
}

TEST_F(DriverTest, MemoryLimitIsAShareOfThePhysicalMemory) {
    // With this much memory the 100 percent case exceeds 32 bits, so a limit computed or stored in
    // 32 bits would show. The 33 percent case gives 8000000000 * 33 / 100 = 2640000000.
    platform::setMachineSetting(L"TotalPhysicalMemory", L"8000000000");
    struct Case {
        WORD percentage;
        uint64_t limit;
    } cases[] = {{0, 0}, {50, 4000000000ull}, {100, 8000000000ull}, {33, 2640000000ull}};
    for (const Case& c : cases) {
        options_.memory_percentage = c.percentage;
        enable();
        EXPECT_EQ(ctx_->memory_limit, c.limit) << c.percentage;
        EXPECT_EQ(ctx_->formlist_limit, c.limit) << c.percentage;
        ZOZEzoDisable(ctx_);
        ctx_ = nullptr;
    }
    // The percentage is still 33 from the last case, so the limit of 0 comes from the failed
    // memory query.
    platform::faults::arm("GlobalMemoryStatusEx");
    enable();
    EXPECT_EQ(ctx_->memory_limit, 0u);
}

TEST_F(DriverTest, EnableFailureLeavesNothing) {
    platform::faults::Fault once;
    once.skip = 2;  // the device state and the instance, then the pool's chunk
    platform::faults::arm("HeapAlloc", once);
    EXPECT_EQ(ZOZEzoEnable(printer_.handle(), &options_, &global_), DRIVERCTX_INVALID);
    EXPECT_NE(log().find("NULL EXCEPTION (driver_enable()"), std::string::npos);
}

TEST_F(DriverTest, UntaggedInstancesAreRefused) {
    enable();
    // The copy matches a working instance in everything but its tag, so a refusal can be due to
    // the tag alone.
    DRIVERCTX copy = *ctx_;
    copy.tag = 0;
    // Null, the failure value of ZOZEzoEnable and a structure with a wrong tag must all be turned
    // away by each entry point with 0, and the first two must not be read through.
    for (DRIVERCTX* bad : {static_cast<DRIVERCTX*>(nullptr), DRIVERCTX_INVALID, &copy}) {
        EXPECT_EQ(ZOZEzoDisable(bad), 0);
        EXPECT_EQ(ZOZEzoJobStart(bad, 1, &settings_, storage_), 0);
        EXPECT_EQ(ZOZEzoJobEnd(bad), 0);
        EXPECT_EQ(ZOZEzoJobReset(bad, 1, &settings_, storage_), 0);
        EXPECT_EQ(ZOZEzoAbort(bad), 0);
        EXPECT_EQ(ZOZEzoPageStart(bad, 1, geometry(), pageText_), 0);
        EXPECT_EQ(ZOZEzoPageEnd(bad), 0);
        EXPECT_EQ(ZOZEzoPageReset(bad, 0, 0, geometry()), 0);
        EXPECT_EQ(ZOZEzoWrite(bad, 1, 0, geometry(), reinterpret_cast<const BYTE*>(geometry()), 4),
                  0);
        EXPECT_EQ(ZOZEzoPageFeed(bad), 0);
    }
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_TRUE(printer_.writes.empty());
}

TEST_F(DriverTest, SecondJobStartFailsAndKeepsTheOpenJob) {
    enable();
    ASSERT_TRUE(startJob(1));
    PPJOB* job = ctx_->job;
    // Different settings and another job number are passed, so that a start which overwrote the
    // open job before failing would be noticed below.
    QIJLDATA other = {};
    EXPECT_EQ(ZOZEzoJobStart(ctx_, 2, &other, storage_), 0);
    EXPECT_EQ(ctx_->job, job);
    EXPECT_EQ(job->job_no, 1);
    EXPECT_EQ(job->settings, &settings_);
    EXPECT_NE(log().find("FALSE EXCEPTION (driver_job_start()"), std::string::npos);
}

TEST_F(DriverTest, JobCallsNeedTheirArguments) {
    enable();
    EXPECT_EQ(ZOZEzoJobStart(ctx_, 1, nullptr, storage_), 0);
    EXPECT_EQ(ZOZEzoJobStart(ctx_, 1, &settings_, nullptr), 0);
    // The arguments are complete here; the reset, the end and the abort below fail because no job
    // is open.
    EXPECT_EQ(ZOZEzoJobReset(ctx_, 1, &settings_, storage_), 0);
    EXPECT_NE(log().find("NULL EXCEPTION (driver_job_reset()"), std::string::npos);
    EXPECT_EQ(ZOZEzoJobEnd(ctx_), 0);
    EXPECT_EQ(ZOZEzoAbort(ctx_), 0);
}

TEST_F(DriverTest, PagesNeedAJobAndComeOneAtATime) {
    enable();
    EXPECT_FALSE(startPage());
    EXPECT_NE(log().find("NULL EXCEPTION (driver_page_start()"), std::string::npos);
    ASSERT_TRUE(startJob());
    EXPECT_EQ(ZOZEzoPageStart(ctx_, 1, nullptr, pageText_), 0);
    EXPECT_EQ(ZOZEzoPageStart(ctx_, 1, geometry(), nullptr), 0);
    ASSERT_TRUE(startPage(1));
    EXPECT_FALSE(startPage(2));
    EXPECT_EQ(ctx_->page->sheet_no, 1);
    EXPECT_NE(ctx_->dev->charobj.fontex_ids.first_block, nullptr) << "the sheet's caches";
    // The open sheet is ended first, so that the next start can fail only for want of memory.
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    platform::faults::Fault always;
    // A count of 0 sets no limit: the fault stays active until it is disarmed.
    always.count = 0;
    platform::faults::arm("HeapAlloc", always);
    EXPECT_FALSE(startPage(2));
    platform::faults::disarmAll();
    EXPECT_NE(log().find("FALSE EXCEPTION (driver_page_start()"), std::string::npos);
}

TEST_F(DriverTest, WriteChecksItsPointersBeforeTheLength) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    const BYTE data[4] = {0x61, 0, 0, 0};
    // A null pointer is refused even with length 0. With both pointers given, length 0 succeeds
    // but places no cell, as the counter shows.
    EXPECT_EQ(ZOZEzoWrite(ctx_, 1, 0, nullptr, data, 0), 0);
    EXPECT_EQ(ZOZEzoWrite(ctx_, 1, 0, geometry(), nullptr, 0), 0);
    EXPECT_EQ(ZOZEzoWrite(ctx_, 1, 0, geometry(), data, 0), 1);
    EXPECT_EQ(ctx_->cells_placed, 0);
    EXPECT_EQ(ZOZEzoWrite(ctx_, 1, 0, geometry(), data, 4), 1);
    EXPECT_EQ(ctx_->cells_placed, 1);
}

TEST_F(DriverTest, PageResetReplacesACellsGeometryOnlyBetweenLogicalPages) {
    enable();
    BYTE other[16] = {};
    PAGEQIJL* second = reinterpret_cast<PAGEQIJL*>(other);
    // Without a page the call still returns 1 but stores nothing. The result therefore does not
    // tell whether the geometry was replaced; the cell has to be looked at.
    EXPECT_EQ(ZOZEzoPageReset(ctx_, 0, 3, geometry()), 1);
    EXPECT_EQ(ctx_->cells[3].geometry, nullptr);
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    EXPECT_EQ(ZOZEzoPageReset(ctx_, 0, 3, geometry()), 1);
    EXPECT_EQ(ctx_->cells[3].geometry, geometry());
    PPPAGEDATA reading = {};
    // Any non-null logical page means that one is being read, and its cell geometry must not
    // change underneath it.
    ctx_->logical_page = &reading;
    EXPECT_EQ(ZOZEzoPageReset(ctx_, 0, 3, second), 1);
    EXPECT_EQ(ctx_->cells[3].geometry, geometry());
    // Cleared again because it points to a local variable, which ends with this test while the
    // instance is torn down later.
    ctx_->logical_page = nullptr;
    // One below the range, the first index past cells 0 to 15, and one far outside: they are
    // ignored with result 1, whereas a null geometry gives 0.
    for (int32_t cell : {-1, 16, 1000})
        EXPECT_EQ(ZOZEzoPageReset(ctx_, 0, cell, second), 1) << cell;
    EXPECT_EQ(ZOZEzoPageReset(ctx_, 0, 3, nullptr), 0);
}

TEST_F(DriverTest, DisableEndsAnOpenJobWithItsTrailer) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    // The second sheet is left open on purpose, so disabling has to finish the page, then the job,
    // then the instance.
    ASSERT_TRUE(startPage(2));
    ASSERT_EQ(ZOZEzoDisable(ctx_), 1);
    ctx_ = nullptr;
    const std::vector<uint8_t> all = printer_.bytes();
    const std::string tail = "\x1B%-12345X@PJL EOJ NAME = \"report\"\r\n";
    // Without this check the iterator all.end() - tail.size() could fall before the start of the
    // output. Comparing from the end also proves that nothing follows the trailer.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(std::string(all.end() - tail.size(), all.end()), tail);
    EXPECT_EQ(countOf(opcodes(), 0x23), 2u) << "both sheets printed";
}

TEST_F(DriverTest, PageFeedGoesToPageOutput) {
    enable();
    ASSERT_TRUE(startJob());
    // No page was started, so the feed itself has to bring a sheet into being; the opcodes counted
    // after the job end show exactly one.
    EXPECT_EQ(ZOZEzoPageFeed(ctx_), 1);
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(countOf(opcodes(), 0x22), 1u) << "the fed side has its page start";
    EXPECT_EQ(countOf(opcodes(), 0x23), 1u);
}

TEST_F(DriverTest, FormListGoesInFrontOfThePageList) {
    enable();
    ASSERT_TRUE(startJob());
    DEVSTATE* dev = ctx_->dev;
    SDLBLOCK* page = dl_page_init(dev);
    // Sets up by hand the state of a page whose list is a single block: head, tail and the
    // device's current block agree.
    ctx_->sdl_head = ctx_->sdl_tail = dev->sdl = page;

    ASSERT_EQ(driver_form_list_start(ctx_), 1);
    SDLBLOCK* form = ctx_->sdl_head;
    EXPECT_NE(form, page);
    EXPECT_EQ(dev->sdl, form);
    ASSERT_EQ(driver_form_list_end(ctx_), 1);  // nothing was stored: the page list is back
    EXPECT_EQ(ctx_->sdl_head, page);
    EXPECT_EQ(dev->sdl, page);

    ASSERT_EQ(driver_form_list_start(ctx_), 1);
    form = ctx_->sdl_head;
    // Moving the free position imitates a stored record without going through the list writer; it
    // is what keeps the form list from being dropped at the end.
    form->free += 24;  // one record
    ASSERT_EQ(driver_form_list_end(ctx_), 1);
    EXPECT_EQ(ctx_->sdl_head, form);
    // The form's block comes first and links to the page's block, so its contents are drawn before
    // the page's, and the tail remains the page's block.
    EXPECT_EQ(form->next, page);
    EXPECT_EQ(ctx_->sdl_tail, page);
    dl_page_free(dev, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = dev->sdl = nullptr;
    EXPECT_EQ(driver_form_list_end(ctx_), 0);
}

TEST_F(DriverTest, MappedFileBacksABlockUntilUnmapped) {
    MMAPFILE map = {};
    std::strcpy(map.name, "C:\\sdl0.tmp");
    auto* view = static_cast<BYTE*>(Mmap(&map, 65536));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map.size, 65536u);
    view[0] = 'Q';
    // The last byte of the mapping; touching both ends shows that the full 65536 bytes are backed
    // by the file.
    view[65535] = 'Z';
    const std::string host = platform::hostPath(L"C:\\sdl0.tmp");
    // The file is read while the view is still mapped, since Munmap deletes it.
    EXPECT_EQ(platform::testing::readFile(host).size(), 65536u);
    EXPECT_EQ(platform::testing::readFile(host)[65535], 'Z');
    Munmap(&map, view);
    EXPECT_EQ(GetFileAttributesA("C:\\sdl0.tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(map.file, nullptr);
}

TEST_F(DriverTest, MappingThatFailsLeavesNoFile) {
    MMAPFILE map = {};
    std::strcpy(map.name, "C:\\sdl1.tmp");
    // By the time the mapping fails the file has been created, so Mmap must remove it again. The
    // second case fails earlier: its folder does not exist and no file can be created.
    platform::faults::arm("CreateFileMapping");
    EXPECT_EQ(Mmap(&map, 4096), nullptr);
    EXPECT_EQ(GetFileAttributesA("C:\\sdl1.tmp"), INVALID_FILE_ATTRIBUTES);
    std::strcpy(map.name, "C:\\no\\such\\folder\\sdl2.tmp");
    EXPECT_EQ(Mmap(&map, 4096), nullptr);
}

}  // namespace
