// The prepared extension archive built from the raw one under the raw archive's lock, which a
// second process may hold, and archives rebuilt with the serialised data of their models.
#include "driver/capsdb/capsdb/ArchiveUpdates.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"
#include "platform/testing/Bounded.h"

using namespace storetest;
using platform::testing::childExitsWithin;
using testsupport::SampleModelArchive;

namespace {

// One conversion works on these three files, all in the driver's common folder. With a null first
// argument updateExtensionArchive reads kRaw; kTemporary must be gone after every outcome checked
// here, and kPrepared is the only result.
const std::wstring kCommon = PsdStore::commonFolderPath(kDriverName);
const std::wstring kRaw = kCommon + L"\\extraw.psz";
const std::wstring kPrepared = kCommon + L"\\extbin.psz";
const std::wstring kTemporary = kCommon + L"\\tmp_extbin.psz";

// The archive holds one document and no model list, so a modelssdlist.msl found in the prepared
// archive can only come from the conversion.
std::string rawExtensionArchive() {
    return testsupport::ZipBuilder()
        .file("finisherkit.psd",
              "<psd version='1.0'><model id='QIVS 4536F'>"
              "<item name='x' category='attribute' default='1'/></model></psd>")
        .bytes();
}

// The read's result is not checked here; callers compare the bytes with the expected content
// instead.
std::vector<unsigned char> contentOf(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    StorageFileAccess::readFile(path, bytes);
    return bytes;
}

// A second process holding a path's mutex for a while.
class LockHolder {
  public:
    // Forks a child that takes the mutex, reports 'y' or 'n' through the pipe and sleeps for the
    // hold time. The parent blocks in read until that report, so when the constructor returns the
    // lock is already held. A separate process is needed because a Windows mutex belongs to its
    // owning thread: the test's own thread would simply acquire it again.
    LockHolder(const std::wstring& path, std::chrono::milliseconds hold) {
        EXPECT_EQ(pipe(ready_), 0);
        pid_ = fork();
        if (pid_ == 0) {
            HANDLE mutex = StorageFileAccess::createPathMutex(path);
            bool ok = mutex && WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0;
            const char c = ok ? 'y' : 'n';
            // Reporting comes before the sleep, so the test runs while the lock is held and not
            // after it.
            ok = write(ready_[1], &c, 1) == 1 && ok;
            std::this_thread::sleep_for(hold);
            // The release stands first in the expression; with ok first, an earlier failure would
            // short-circuit and skip it.
            ok = ReleaseMutex(mutex) && ok;
            // _exit ends the child without running the exit handlers and static destructors copied
            // from the test process by the fork.
            _exit(ok ? 0 : 1);
        }
        char c = 0;
        held_ = read(ready_[0], &c, 1) == 1 && c == 'y';
    }
    // Waits for the child at the end of the test's scope, so a test lasts at least about as long
    // as its hold time. A hold must stay below the 20 seconds.
    ~LockHolder() {
        EXPECT_TRUE(childExitsWithin(pid_, std::chrono::seconds(20)));
        close(ready_[0]);
        close(ready_[1]);
    }
    // Tests assert this before converting; without a held lock they would prove nothing about
    // waiting.
    bool held() const { return held_; }

  private:
    int ready_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace

using ArchiveUpdatesTest = ModelStoreTest;

TEST_F(ArchiveUpdatesTest, TheRawArchiveBecomesThePreparedOne) {
    writeArchive(SampleModelArchive());
    write(kRaw, rawExtensionArchive());
    ASSERT_TRUE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    EXPECT_FALSE(StorageFileAccess::exists(kTemporary));
    std::unique_ptr<ZipArchive> prepared(ZipArchive::open(kPrepared));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->listNames(),
              (std::vector<std::wstring>{L"finisherkit.psd", L"modelssdlist.msl"}));
    // The raw archive stays.
    EXPECT_TRUE(StorageFileAccess::exists(kRaw));
}

// A missing raw archive counts as success: the prepared one is derived from it and goes too.
TEST_F(ArchiveUpdatesTest, NoRawArchiveRemovesThePreparedOne) {
    write(kPrepared, "old");
    EXPECT_TRUE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    EXPECT_FALSE(StorageFileAccess::exists(kPrepared));
    // Also when there is nothing to remove.
    EXPECT_TRUE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
}

// The raw file is no zip, so the conversion fails before the prepared archive is replaced, and its
// old bytes remain.
TEST_F(ArchiveUpdatesTest, AFailedConversionKeepsThePreparedArchive) {
    writeArchive(SampleModelArchive());
    write(kPrepared, "old");
    write(kRaw, "not an archive");
    EXPECT_FALSE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    EXPECT_EQ(contentOf(kPrepared), bytes("old"));
}

TEST_F(ArchiveUpdatesTest, AFailedCopyIsNoSuccess) {
    writeArchive(SampleModelArchive());
    write(kRaw, rawExtensionArchive());
    // A folder where the prepared archive goes: the copy cannot replace it.
    StorageFileAccess::createDirectories(kPrepared + L"\\");
    EXPECT_FALSE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    // The temporary file is removed on this path as well, though it was never copied to its place.
    EXPECT_FALSE(StorageFileAccess::exists(kTemporary));
}

TEST_F(ArchiveUpdatesTest, AnExplicitRawArchiveStillPreparesTheDriversArchive) {
    writeArchive(SampleModelArchive());
    // An explicit path replaces only the input and the lock; the output still follows from the
    // driver name.
    const std::wstring elsewhere = L"C:\\Staging\\kit.psz";
    write(elsewhere, rawExtensionArchive());
    // The lock is the given path's: a holder of the driver's raw archive does not block it.
    LockHolder holder(kRaw, std::chrono::milliseconds(200));
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(ArchiveUpdates::updateExtensionArchive(&elsewhere, kDriverName));
    EXPECT_TRUE(StorageFileAccess::exists(kPrepared));
    EXPECT_FALSE(StorageFileAccess::exists(kTemporary));
}

TEST_F(ArchiveUpdatesTest, AConversionWaitsForAShortHolder) {
    writeArchive(SampleModelArchive());
    write(kRaw, rawExtensionArchive());
    // 300 ms has to stay shorter than ArchiveUpdates::kLockWaitMs, or the conversion would give up
    // instead of waiting.
    LockHolder holder(kRaw, std::chrono::milliseconds(300));
    ASSERT_TRUE(holder.held());
    EXPECT_TRUE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    EXPECT_TRUE(StorageFileAccess::exists(kPrepared));
}

TEST_F(ArchiveUpdatesTest, AHolderBeyondTheWaitLeavesEveryFile) {
    writeArchive(SampleModelArchive());
    write(kRaw, rawExtensionArchive());
    write(kPrepared, "old");
    // The hold starts before the conversion begins to wait, so it needs a margin over the full
    // wait: 400 ms keeps the lock taken until the conversion has given up.
    LockHolder holder(kRaw, std::chrono::milliseconds(ArchiveUpdates::kLockWaitMs + 400));
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(ArchiveUpdates::updateExtensionArchive(nullptr, kDriverName));
    EXPECT_EQ(contentOf(kPrepared), bytes("old"));
    EXPECT_FALSE(StorageFileAccess::exists(kTemporary));
}

TEST_F(ArchiveUpdatesTest, AnArchiveRebuiltWithItsSerialisedModels) {
    writeArchive(SampleModelArchive());
    const std::wstring target = kDriverFolder + L"rebuilt.psz";
    ASSERT_TRUE(ArchiveUpdates::updateSsd(kArchive, target));
    std::unique_ptr<ZipArchive> out(ZipArchive::open(target));
    ASSERT_TRUE(out);
    size_t serialised = 0;
    // Counts the names ending in ".ssd" with at least one character before it: "a.ssd" has length
    // 5 and adds 1, a bare ".ssd" has length 4 and adds 0.
    for (const std::wstring& name : out->listNames())
        serialised += name.size() > 4 && name.compare(name.size() - 4, 4, L".ssd") == 0;
    EXPECT_GT(serialised, 0u);
    // A missing source must fail without leaving an empty target behind.
    EXPECT_FALSE(ArchiveUpdates::updateSsd(kDriverFolder + L"missing.psz", target + L"2"));
    EXPECT_FALSE(StorageFileAccess::exists(target + L"2"));
}
