#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>

#include "platform/sync/sync.h"

#include "platform/core/root.h"

namespace {

// A child process that runs a script of steps, told when to go on through a pipe.
class Child {
  public:
    template <typename F>
    explicit Child(F body) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(toParent[0]);
            in_ = toChild[0];
            out_ = toParent[1];
            body(*this);
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        in_ = toParent[0];
        out_ = toChild[1];
    }
    ~Child() {
        close(in_);
        close(out_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    void send(char c) { (void)!write(out_, &c, 1); }
    char receive() {
        char c = 0;
        return read(in_, &c, 1) == 1 ? c : 0;
    }
    void wait() {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

size_t lockFiles() {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(platform::rootDirectory() + "/.machine/mutexes", ec)) {
        if (e.path().extension() == ".lock")
            ++n;
    }
    return n;
}

TEST(MutexTest, NamesExistOnceAndOpenOnlyWhenThere) {
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\m1"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE a = CreateMutexW(nullptr, FALSE, L"Global\\m1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateMutexW(nullptr, FALSE, L"Global\\m1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\m1");
    EXPECT_NE(c, nullptr);
    // Names keep their case; "Local\x" and "x" are one name, "Global\x" another.
    HANDLE d = CreateMutexW(nullptr, FALSE, L"Global\\M1");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE e = CreateMutexW(nullptr, FALSE, L"m1");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE f = CreateMutexW(nullptr, FALSE, L"Local\\m1");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    for (HANDLE h : {a, b, c, d, e, f})
        CloseHandle(h);
    // Once every handle is closed the object is gone; its lock files go when the process
    // lets go of the ones it keeps idle.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\m1"), nullptr);
    platform::trimIdleMutexes();
    EXPECT_EQ(lockFiles(), 0u);

    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Global\\C:\\a"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::wstring longName = L"Global\\" + std::wstring(MAX_PATH, L'x');
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, longName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    SECURITY_DESCRIPTOR sd = {};
    sa.lpSecurityDescriptor = &sd;  // never initialised
    EXPECT_EQ(CreateMutexW(&sa, FALSE, L"Global\\m2"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    HANDLE g = CreateMutexW(&sa, FALSE, L"Global\\m2");
    EXPECT_NE(g, nullptr);
    CloseHandle(g);
}

TEST(MutexTest, RecursiveForTheOwnerExclusiveForOthers) {
    HANDLE m = CreateMutexW(nullptr, TRUE, L"Global\\rec");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);  // owned twice now
    std::atomic<DWORD> other{0xFFu};
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    std::thread([&] { other = ReleaseMutex(m) ? 1u : GetLastError(); }).join();
    EXPECT_EQ(other.load(), ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 20); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);  // still owned once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // A waiter without limit gets it as soon as the owner lets go.
    ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        started = true;
        other = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    while (!started)
        std::this_thread::yield();
    EXPECT_TRUE(ReleaseMutex(m));
    waiter.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    CloseHandle(m);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(MutexTest, OwnerThreadEndingAbandonsTheMutex) {
    for (const wchar_t* name : {L"Global\\abandon", static_cast<const wchar_t*>(nullptr)}) {
        HANDLE m = CreateMutexW(nullptr, FALSE, name);
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // released properly this time
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST(MutexTest, ExclusiveAcrossProcesses) {
    Child child([](Child& self) {
        HANDLE m = CreateMutexW(nullptr, TRUE, L"Global\\xproc");
        self.send(m && GetLastError() == ERROR_SUCCESS ? 'o' : 'x');
        self.receive();  // hold until told
        ReleaseMutex(m);
        self.send('r');
        self.receive();
        CloseHandle(m);
    });
    ASSERT_EQ(child.receive(), 'o');
    HANDLE m = CreateMutexW(nullptr, TRUE, L"Global\\xproc");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // and not owned: it existed
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT);
    child.send('g');
    ASSERT_EQ(child.receive(), 'r');
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    child.send('e');
    child.wait();
    EXPECT_EQ(lockFiles(), 1u);  // still open here
    CloseHandle(m);
    platform::trimIdleMutexes();
    EXPECT_EQ(lockFiles(), 0u);
}

// A closed name's lock file is kept for reuse, but the object is gone for every process.
TEST(MutexTest, ClosedObjectIsGoneElsewhereThoughItsFileIsKept) {
    HANDLE m = CreateMutexW(nullptr, TRUE, L"Global\\kept");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    EXPECT_EQ(lockFiles(), 1u);
    Child child([](Child& self) {
        bool gone = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\kept") == nullptr;
        HANDLE h = CreateMutexW(nullptr, FALSE, L"Global\\kept");
        self.send(gone && h && GetLastError() == ERROR_SUCCESS ? 'o' : 'x');
        self.receive();
        CloseHandle(h);
    });
    ASSERT_EQ(child.receive(), 'o');
    HANDLE again = CreateMutexW(nullptr, FALSE, L"Global\\kept");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the child's object, reached again
    CloseHandle(again);
    child.send('e');
    child.wait();
    platform::trimIdleMutexes();
    EXPECT_EQ(lockFiles(), 0u);
}

// A kept lock file removed meanwhile is not reused: the next object is one other processes see.
TEST(MutexTest, KeptFileRemovedMeanwhileIsNotReused) {
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Global\\removed");
    CloseHandle(m);
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(platform::rootDirectory() + "/.machine/mutexes", ec)) {
        if (e.path().extension() == ".lock")
            std::filesystem::remove(e.path());
    }
    m = CreateMutexW(nullptr, FALSE, L"Global\\removed");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Child child([](Child& self) {
        HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\removed");
        self.send(h ? 'o' : 'x');
        CloseHandle(h);
    });
    EXPECT_EQ(child.receive(), 'o');
    child.wait();
    CloseHandle(m);
    platform::trimIdleMutexes();
}

TEST(MutexTest, OwnerProcessDyingAbandonsTheMutex) {
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Global\\dies");
    Child child([](Child& self) {
        HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\dies");
        self.send(h && WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 ? 'o' : 'x');
        // ends without releasing
    });
    ASSERT_EQ(child.receive(), 'o');
    child.wait();
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

// The file this process keeps idle is marked by an owner that died after the object was gone
// here: making the object again from the kept file starts a new object, not an abandoned one;
// and while another process has it open, the kept file is joined, not made.
TEST(MutexTest, AnObjectMadeAgainFromAKeptFileIsNew) {
    CloseHandle(CreateMutexW(nullptr, FALSE, L"Global\again"));  // its file kept idle here
    Child dies([](Child& self) {
        HANDLE h = CreateMutexW(nullptr, FALSE, L"Global\again");
        self.send(h && WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 ? 'o' : 'x');
    });
    ASSERT_EQ(dies.receive(), 'o');
    dies.wait();
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Global\again");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);

    Child holds([](Child& self) {
        HANDLE h = CreateMutexW(nullptr, TRUE, L"Global\again");
        self.send(h ? 'o' : 'x');
        self.receive();
        CloseHandle(h);  // ends owning it
    });
    ASSERT_EQ(holds.receive(), 'o');
    m = CreateMutexW(nullptr, FALSE, L"Global\again");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    holds.send('e');
    holds.wait();
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    platform::trimIdleMutexes();
    EXPECT_EQ(lockFiles(), 0u);
}

}  // namespace

namespace {

// A machine root of a test's own for the life of the object, the previous one restored after.
class OtherRoot {
  public:
    OtherRoot() {
        char folder[] = "/tmp/mutex-root-XXXXXX";
        path_ = mkdtemp(folder) ? folder : "";
        const char* old = std::getenv("QIVS_PLATFORM_ROOT");
        previous_ = old ? old : "";
        setenv("QIVS_PLATFORM_ROOT", path_.c_str(), 1);
    }
    ~OtherRoot() {
        setenv("QIVS_PLATFORM_ROOT", previous_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool made() const { return !path_.empty(); }

  private:
    std::string path_;
    std::string previous_;
};

}  // namespace

// A name still open from before the machine root changed is another machine's object: under
// the new root it is made again, and processes of the new machine are kept apart by it.
TEST(MutexTest, AnObjectOfAnEarlierRootIsNotTheNewRootsObject) {
    HANDLE before = CreateMutexW(nullptr, FALSE, L"Global\\moved");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(WaitForSingleObject(before, 0), WAIT_OBJECT_0);
    {
        OtherRoot root;
        ASSERT_TRUE(root.made());
        HANDLE now = CreateMutexW(nullptr, FALSE, L"Global\\moved");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(lockFiles(), 1u);
        Child child([](Child& self) {
            HANDLE h = CreateMutexW(nullptr, FALSE, L"Global\\moved");
            bool ok = h && GetLastError() == ERROR_ALREADY_EXISTS &&
                      WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0;
            self.send(ok ? 'o' : 'x');
            self.receive();
            ReleaseMutex(h);
            CloseHandle(h);
        });
        ASSERT_EQ(child.receive(), 'o');
        EXPECT_EQ(WaitForSingleObject(now, 30), WAIT_TIMEOUT);  // the child has the new one
        child.send('e');
        child.wait();
        EXPECT_EQ(WaitForSingleObject(now, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(now));
        CloseHandle(now);
        platform::trimIdleMutexes();
    }
    EXPECT_TRUE(ReleaseMutex(before));
    HANDLE again = CreateMutexW(nullptr, FALSE, L"Global\\moved");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the first root's, still open
    CloseHandle(again);
    CloseHandle(before);
    platform::trimIdleMutexes();
}
