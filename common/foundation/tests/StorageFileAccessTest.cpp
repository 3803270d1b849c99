/*
 * Checks reading, writing, copying, listing and time stamping of files through StorageFileAccess,
 * both in normal use and with Windows calls made to fail. Paths are Windows paths; host() turns
 * them into real files, so a test can plant or inspect content without going through the class it
 * checks. An armed fault makes the named call fail or transfer too few bytes. The later tests use
 * processes and threads to show that access to a path is guarded by a mutex named after it, and
 * that an unfinished write stays in a side file.
 */
#include "common/foundation/StorageFileAccess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/testing/Bounded.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<unsigned char>;
using platform::testing::childExitsWithin;
using platform::testing::readFile;
using platform::testing::writeFile;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
std::string host(const std::wstring& path) {
    return platform::hostPath(path);
}

TEST(StorageFileAccessTest, ReadingFiles) {
    // The buffer starts with old bytes in these checks, so that a failed read is seen to clear it
    // rather than leave content that looks like a result.
    Bytes bytes = bytesOf("stale");
    EXPECT_FALSE(StorageFileAccess::readFile(L"C:\\missing.json", bytes));
    EXPECT_TRUE(bytes.empty());
    bytes = bytesOf("stale");
    EXPECT_FALSE(StorageFileAccess::readFile(L"C:\\no\\folder\\missing.json", bytes));
    EXPECT_TRUE(bytes.empty());
    // A file missing at one read and written since is read at the next.
    writeFile(host(L"C:\\missing.json"), "now");
    EXPECT_TRUE(StorageFileAccess::readFile(L"C:\\missing.json", bytes));
    EXPECT_EQ(bytes, bytesOf("now"));

    writeFile(host(L"C:\\empty.json"), "");
    bytes = bytesOf("stale");
    EXPECT_TRUE(StorageFileAccess::readFile(L"C:\\empty.json", bytes));
    EXPECT_TRUE(bytes.empty());  // the old bytes are not the empty file's content

    writeFile(host(L"C:\\doc.json"), "{\"a\":1}");
    EXPECT_TRUE(StorageFileAccess::readFile(L"C:\\doc.json", bytes));
    EXPECT_EQ(bytes, bytesOf("{\"a\":1}"));

    // A read cut short is a failed read.
    platform::faults::Fault cut;
    cut.partialBytes = 2;
    platform::faults::arm("ReadFile", cut);
    // Two of the seven bytes of {"a":1} arrive. The caller gets false and an empty buffer, not the
    // two bytes.
    bytes = bytesOf("x");
    EXPECT_FALSE(StorageFileAccess::readFile(L"C:\\doc.json", bytes));
    EXPECT_TRUE(bytes.empty());

    // When the path's mutex cannot be had, nothing is touched.
    platform::faults::Fault noMutex;
    noMutex.subject = L"doc.json";
    platform::faults::arm("CreateMutexW", noMutex);
    bytes = bytesOf("kept");
    EXPECT_FALSE(StorageFileAccess::readFile(L"C:\\doc.json", bytes));
    // A caller can meet two states after false: a failed open or read empties the buffer, while a
    // missing mutex leaves it as it was.
    EXPECT_EQ(bytes, bytesOf("kept"));
}

TEST(StorageFileAccessTest, WritingFiles) {
    // Neither C:\x nor C:\x\y is made beforehand; the write creates the missing folders itself.
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\x\\y\\z.json", bytesOf("zz")));
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\x"));
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\x\\y"));
    EXPECT_EQ(readFile(host(L"C:\\x\\y\\z.json")), "zz");

    // Writing no bytes is a real write: it empties the file, and neither skips nor removes it.
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\x\\y\\z.json", Bytes()));
    EXPECT_TRUE(PathFileExistsW(L"C:\\x\\y\\z.json"));
    EXPECT_EQ(readFile(host(L"C:\\x\\y\\z.json")), "");

    platform::faults::Fault shortWrite;
    shortWrite.partialBytes = 1;
    platform::faults::arm("WriteFile", shortWrite);
    EXPECT_FALSE(StorageFileAccess::writeFile(L"C:\\x\\short.json", bytesOf("abc")));

    // A write that fails half way keeps what the file held before, and leaves nothing beside it.
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\x\\kept.json", bytesOf("{\"old\":1}")));
    // Armed again because a fault is used up by the call it hits, as the successful write just
    // before shows.
    platform::faults::arm("WriteFile", shortWrite);
    EXPECT_FALSE(StorageFileAccess::writeFile(L"C:\\x\\kept.json", bytesOf("{\"new\":22}")));
    EXPECT_EQ(readFile(host(L"C:\\x\\kept.json")), "{\"old\":1}");
    // The dot at the end of the search text matches a name built on kept.json, but not kept.json
    // itself.
    for (const auto& name : StorageFileAccess::listFiles(L"C:\\x\\"))
        EXPECT_EQ(name.find(L"kept.json."), std::wstring::npos);

    platform::faults::Fault noOpen;
    platform::faults::arm("CreateFileW", noOpen);
    EXPECT_FALSE(StorageFileAccess::writeFile(L"C:\\x\\never.json", bytesOf("abc")));
    EXPECT_FALSE(PathFileExistsW(L"C:\\x\\never.json"));

    // A path too long for a mutex name gets no mutex and is not written.
    std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".json";
    EXPECT_EQ(StorageFileAccess::createPathMutex(longPath), nullptr);
    EXPECT_FALSE(StorageFileAccess::writeFile(longPath, bytesOf("abc")));
    EXPECT_FALSE(StorageFileAccess::exists(longPath));
}

TEST(StorageFileAccessTest, ExistsRemoveAndCopy) {
    writeFile(host(L"C:\\d\\a.txt"), "source");
    writeFile(host(L"C:\\d\\b.txt"), "dest");
    EXPECT_TRUE(StorageFileAccess::exists(L"C:\\d\\a.txt"));
    // A folder counts as existing too, so true does not mean that the path can be read as a file.
    EXPECT_TRUE(StorageFileAccess::exists(L"C:\\d"));
    EXPECT_FALSE(StorageFileAccess::exists(L"C:\\d\\none.txt"));

    // The last argument allows overwriting. With false an existing target makes the copy fail and
    // keeps its content, while a new target, as c.txt below, is still created.
    EXPECT_FALSE(StorageFileAccess::copy(L"C:\\d\\a.txt", L"C:\\d\\b.txt", false));
    EXPECT_EQ(readFile(host(L"C:\\d\\b.txt")), "dest");
    EXPECT_TRUE(StorageFileAccess::copy(L"C:\\d\\a.txt", L"C:\\d\\b.txt", true));
    EXPECT_EQ(readFile(host(L"C:\\d\\b.txt")), "source");
    EXPECT_TRUE(StorageFileAccess::copy(L"C:\\d\\a.txt", L"C:\\d\\c.txt", false));

    EXPECT_TRUE(StorageFileAccess::remove(L"C:\\d\\c.txt"));
    // Removing a file that is already gone reports false.
    EXPECT_FALSE(StorageFileAccess::remove(L"C:\\d\\c.txt"));
    EXPECT_FALSE(StorageFileAccess::exists(L"C:\\d\\c.txt"));
}

TEST(StorageFileAccessTest, FileTimes) {
    DateTime missing = StorageFileAccess::getFileTimeOf(L"C:\\missing.json");
    // 1601-01-01 is what a zero FILETIME stands for, so a missing file yields a valid-looking date
    // and not an error. Use exists() to tell the two apart.
    EXPECT_EQ(missing, (DateTime{1601, 1, 1, 0, 0, 0}));
    platform::faults::Fault noMutex;
    platform::faults::arm("CreateMutexW", noMutex);
    // Without the mutex the file is not looked at, and the answer is a default DateTime instead of
    // the 1601 date.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(L"C:\\missing.json"), DateTime());

    writeFile(host(L"C:\\t.json"), "{}");
    DateTime t{2015, 3, 13, 9, 5, 7};
    ASSERT_TRUE(StorageFileAccess::setFileTime(L"C:\\t.json", t));
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(L"C:\\t.json"), t);
    StorageFileAccess storage;
    FileAccess& access = storage;
    // The virtual getFileTime of the interface must agree with the static getFileTimeOf.
    EXPECT_EQ(access.getFileTime(L"C:\\t.json"), t);

    EXPECT_FALSE(StorageFileAccess::setFileTime(L"C:\\none.json", t));
    // 30 February cannot be turned into a file time, so the call fails; the check of the time
    // further down shows that the file still carries t.
    EXPECT_FALSE(StorageFileAccess::setFileTime(L"C:\\t.json", DateTime{2015, 2, 30, 0, 0, 0}));
    // Opened with no sharing: a file held open by someone else keeps its time.
    HANDLE h = CreateFileW(L"C:\\t.json", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_FALSE(StorageFileAccess::setFileTime(L"C:\\t.json", DateTime{2020, 1, 1, 0, 0, 0}));
    CloseHandle(h);
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(L"C:\\t.json"), t);
}

// A cache stamped with its source's time is read only while it carries that time.
TEST(StorageFileAccessTest, ReadingAFileOfAGivenTime) {
    const DateTime stamp{2015, 3, 13, 9, 5, 7};
    writeFile(host(L"C:\\c.dat"), "cache");
    ASSERT_TRUE(StorageFileAccess::setFileTime(L"C:\\c.dat", stamp));
    Bytes bytes = bytesOf("old");
    EXPECT_TRUE(StorageFileAccess::readFileOfTime(L"C:\\c.dat", stamp, bytes));
    EXPECT_EQ(bytes, bytesOf("cache"));
    // The first case is one second off. The last asks for 1601-01-01, the very time getFileTimeOf
    // reports for a missing file, so matching times alone must not count as a successful read.
    struct Case {
        const char* what;
        const wchar_t* path;
        DateTime time;
    } cases[] = {
        {"another time", L"C:\\c.dat", DateTime{2015, 3, 13, 9, 5, 8}},
        {"the default time", L"C:\\c.dat", DateTime()},
        {"a missing file", L"C:\\none.dat", DateTime{1601, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        bytes = bytesOf("old");
        EXPECT_FALSE(StorageFileAccess::readFileOfTime(c.path, c.time, bytes)) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
    // Written again, the file has a new time until it is stamped again.
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\c.dat", bytesOf("new")));
    // The content was replaced but the stamp was not renewed. A cache writer therefore has to call
    // setFileTime after writeFile, in that order, or its cache is refused.
    EXPECT_FALSE(StorageFileAccess::readFileOfTime(L"C:\\c.dat", stamp, bytes));
    ASSERT_TRUE(StorageFileAccess::setFileTime(L"C:\\c.dat", stamp));
    EXPECT_TRUE(StorageFileAccess::readFileOfTime(L"C:\\c.dat", stamp, bytes));
    EXPECT_EQ(bytes, bytesOf("new"));
    platform::faults::Fault noMutex;
    platform::faults::arm("CreateMutexW", noMutex);
    // The stamp matches here, as the read just before shows, so the failure comes from the mutex
    // alone.
    EXPECT_FALSE(StorageFileAccess::readFileOfTime(L"C:\\c.dat", stamp, bytes));
}

TEST(StorageFileAccessTest, EnumeratesFilesAtAnyDepthWithSlashes) {
    writeFile(host(L"C:\\store\\a.json"), "1");
    writeFile(host(L"C:\\store\\s\\b.json"), "2");
    writeFile(host(L"C:\\store\\s\\t\\c.json"), "3");
    writeFile(host(L"C:\\store\\z.json"), "4");
    // A folder link back into the tree is not followed.
    ASSERT_EQ(symlink(host(L"C:\\store").c_str(), host(L"C:\\store\\s\\loop").c_str()), 0);
    // enumerateFiles appends: what the vector held before stays in front of the files found.
    std::vector<std::wstring> files = {L"kept"};
    StorageFileAccess::enumerateFiles(L"C:\\store\\", files);
    // The order counts in this comparison: folder s is walked at its place between a.json and
    // z.json. Names come back with forward slashes although the folder was given with backslashes.
    EXPECT_EQ(files, (std::vector<std::wstring>{L"kept", L"C:/store/a.json", L"C:/store/s/b.json",
                                                L"C:/store/s/t/c.json", L"C:/store/z.json"}));
    StorageFileAccess storage;
    FileAccess& access = storage;
    EXPECT_EQ(access.list(L"C:\\store\\s\\"),
              (std::vector<std::wstring>{L"C:/store/s/b.json", L"C:/store/s/t/c.json"}));
    // A missing folder gives an empty list, the same answer as a folder without files.
    EXPECT_TRUE(StorageFileAccess::listFiles(L"C:\\nothing\\").empty());

    Bytes bytes;
    EXPECT_TRUE(access.write(L"C:\\store\\new.json", bytesOf("n")));
    EXPECT_TRUE(access.read(L"C:\\store\\new.json", bytes));
    EXPECT_EQ(bytes, bytesOf("n"));
}

TEST(StorageFileAccessTest, CreateDirectoriesBuildsEachLevel) {
    StorageFileAccess::createDirectories(L"C:\\p\\q\\r");
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\p\\q\\r"));
    // Levels that exist already are no obstacle, and a trailing backslash still gets the last
    // level built.
    StorageFileAccess::createDirectories(L"C:\\p\\q\\r\\s\\");
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\p\\q\\r\\s"));
    writeFile(host(L"C:\\file"), "x");
    // A file stands where a folder is needed, so nothing can be created below it. The caller has
    // to look at the folder itself to learn the outcome.
    StorageFileAccess::createDirectories(L"C:\\file\\sub");  // fails quietly
    EXPECT_FALSE(PathIsDirectoryW(L"C:\\file\\sub"));
}

// Two processes write the same file again and again while a third reads it: every read sees
// one writer's content whole.
TEST(StorageFileAccessTest, ProcessesNeverInterleave) {
    const std::wstring path = L"C:\\shared\\doc.json";
    const size_t size = 128 * 1024;
    // The file starts as all 'a', so a read that comes before either writer has begun also finds
    // whole content.
    ASSERT_TRUE(StorageFileAccess::writeFile(path, Bytes(size, 'a')));
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        // The child leaves through _exit, so it neither returns into the test runner nor runs the
        // cleanup inherited from the parent.
        if (writers[w] == 0) {
            Bytes content(size, w == 0 ? 'a' : 'b');
            bool ok = true;
            // writeFile stands to the left of &&, so one failed write is remembered while the
            // remaining ones still run.
            for (int i = 0; i < 60; ++i)
                ok = StorageFileAccess::writeFile(path, content) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    int whole = 0, failures = 0;
    for (int i = 0; i < 40; ++i) {
        Bytes bytes;
        if (!StorageFileAccess::readFile(path, bytes)) {
            ++failures;
            continue;
        }
        // Either writer's letter will do, but the length must be full and all bytes equal; a mix
        // of 'a' and 'b' or a shortened file is not counted as whole.
        bool same =
            bytes.size() == size &&
            std::all_of(bytes.begin(), bytes.end(), [&](unsigned char c) { return c == bytes[0]; });
        if (same)
            ++whole;
    }
    for (pid_t pid : writers)
        EXPECT_TRUE(childExitsWithin(pid, std::chrono::seconds(20)));
    // Failed reads are counted apart from torn ones: a reader must wait for its turn, not give up
    // because a writer is busy.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(whole, 40);
    Bytes last;
    ASSERT_TRUE(StorageFileAccess::readFile(path, last));
    EXPECT_EQ(last.size(), size);
}

// A process holding a file's mutex makes another process's write wait until it lets go.
TEST(StorageFileAccessTest, AWriterWaitsForTheProcessHoldingTheMutex) {
    const std::wstring path = L"C:\\held\\doc.json";
    ASSERT_TRUE(StorageFileAccess::writeFile(path, bytesOf("before")));
    // Through this pipe the holder reports that it owns the mutex. Without it the parent could
    // write first, and the test would measure nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    constexpr auto kHeld = std::chrono::milliseconds(300);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Made from the same path, the mutex has the same name in both processes and is therefore
        // one object.
        HANDLE mutex = StorageFileAccess::createPathMutex(path);
        bool ok = mutex && WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0;
        char c = ok ? 'y' : 'n';
        ok = write(ready[1], &c, 1) == 1 && ok;
        std::this_thread::sleep_for(kHeld);
        // Still the old content: nobody wrote while the mutex was held.
        std::vector<unsigned char> kept;
        // Opened directly on the host, so the check sees what is on disk without using the class
        // under test.
        FILE* f = std::fopen(platform::hostPath(path).c_str(), "rb");
        ok = f && ok;
        if (f) {
            int ch;
            while ((ch = std::fgetc(f)) != EOF)
                kept.push_back(static_cast<unsigned char>(ch));
            std::fclose(f);
        }
        ok = ok && kept == bytesOf("before");
        ok = ReleaseMutex(mutex) && ok;
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // The clock starts after the holder's sleep may already have begun, so slightly less than 300
    // ms can be measured. The 50 ms allowance below accepts 250 ms or more.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(StorageFileAccess::writeFile(path, bytesOf("after")));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(childExitsWithin(holder, std::chrono::seconds(20)));
    EXPECT_GE(waited, kHeld - std::chrono::milliseconds(50));
    Bytes bytes;
    ASSERT_TRUE(StorageFileAccess::readFile(path, bytes));
    EXPECT_EQ(bytes, bytesOf("after"));
    close(ready[0]);
    close(ready[1]);
}

// A writer killed inside a write leaves "<name>.~wr" beside the file.
TEST(StorageFileAccessTest, SideFilesOfWritesAreNeverListedAndStaleOnesAreRemoved) {
    writeFile(host(L"C:\\store\\a.json"), "1");
    writeFile(host(L"C:\\store\\a.json.~wr"), "torn");
    writeFile(host(L"C:\\store\\s\\gone.json.~wr"), "torn");
    writeFile(host(L"C:\\store\\busy.json.~wr"), "being written");
    // A live writer of busy.json holds its mutex (on another thread: the mutex is the
    // thread's).
    std::atomic<int> stage{0};
    // Windows lets the owning thread take its mutex again at once, so if this thread held it, the
    // listing would find busy.json free and remove its side file.
    std::thread writer([&] {
        HANDLE m = StorageFileAccess::createPathMutex(L"C:\\store\\busy.json");
        WaitForSingleObject(m, 5000);
        stage = 1;
        while (stage != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReleaseMutex(m);
        CloseHandle(m);
    });
    while (stage != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Listing also cleans up. A side file whose mutex is free belongs to no running write and is
    // deleted; the one of busy.json is left out of the list but kept on disk.
    EXPECT_EQ(StorageFileAccess::listFiles(L"C:\\store\\"),
              std::vector<std::wstring>{L"C:/store/a.json"});
    EXPECT_FALSE(PathFileExistsW(L"C:\\store\\a.json.~wr"));
    EXPECT_FALSE(PathFileExistsW(L"C:\\store\\s\\gone.json.~wr"));
    EXPECT_TRUE(PathFileExistsW(L"C:\\store\\busy.json.~wr"));
    stage = 2;
    // The thread uses stage by reference, so it must have ended before the test returns.
    writer.join();

    // Writing into a folder removes its stale side files too.
    writeFile(host(L"C:\\other\\b.json.~wr"), "torn");
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\other\\c.json", bytesOf("c")));
    EXPECT_FALSE(PathFileExistsW(L"C:\\other\\b.json.~wr"));
    EXPECT_TRUE(PathFileExistsW(L"C:\\other\\c.json"));
    // The write's own side file is gone as well once the write has succeeded.
    EXPECT_FALSE(PathFileExistsW(L"C:\\other\\c.json.~wr"));
}

// Copies in opposite directions at the same time take the two path mutexes in one order and
// so cannot wait for each other for ever.
TEST(StorageFileAccessTest, OppositeCopiesDoNotDeadlock) {
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\c\\one.json", Bytes(4096, '1')));
    ASSERT_TRUE(StorageFileAccess::writeFile(L"C:\\c\\two.json", Bytes(4096, '2')));
    // In a child process, so that a deadlock fails the test in seconds.
    EXPECT_TRUE(platform::testing::runsInChildWithin(std::chrono::seconds(20), [] {
        std::atomic<int> copied{0};
        auto run = [&](const wchar_t* from, const wchar_t* to) {
            for (int i = 0; i < 100; ++i) {
                if (StorageFileAccess::copy(from, to, true))
                    ++copied;
            }
        };
        std::thread a(run, L"C:\\c\\one.json", L"C:\\c\\two.json");
        std::thread b(run, L"C:\\c\\two.json", L"C:\\c\\one.json");
        a.join();
        b.join();
        // Two threads of 100 copies each: every copy has to succeed, not merely finish.
        return copied.load() == 200;
    }));
    Bytes bytes;
    ASSERT_TRUE(StorageFileAccess::readFile(L"C:\\c\\one.json", bytes));
    // Which digit ends up in the file depends on the timing, so the length is checked and not the
    // content.
    EXPECT_EQ(bytes.size(), 4096u);
}

}  // namespace
