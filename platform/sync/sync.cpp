#include "platform/sync/sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/core/bytelock.h"
#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/security/security.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// One mutex of this process. A named one holds its lock file open: a shared lock on byte 0
// says the process has the object open, flock says it owns it, and the file's content names
// the owner while it is owned (left behind by an owner that died: the mutex is abandoned).
struct MutexState {
    ~MutexState();

    std::wstring name;
    int fd = -1;
    std::string lockPath;   // the lock file, and the file that guards making and removing
    std::string guardPath;  // lock files (kept: the machine root may change meanwhile)
    pid_t process = 0;      // a forked child leaves the parent's lock files alone
    std::mutex m;
    std::condition_variable cv;
    DWORD owner = 0;
    unsigned count = 0;
    bool acquiring = false;
    bool abandoned = false;  // unnamed mutexes only
};

// Mutexes the calling thread owns; abandoned when the thread ends.
struct OwnedMutexes {
    std::vector<std::shared_ptr<MutexState>> items;
    ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

// The file that guards making and removing lock files, kept open while its folder stands:
// a named mutex is made and closed many times a job, and opening it each time is most of it.
struct GuardFile {
    std::string path;
    int fd = -1;
};

// The lock file of a name this process no longer has open, kept open for the next object of
// that name: a job makes and closes the same path mutexes hundreds of times, and making,
// removing and opening their files was most of what a mutex cost. It holds no presence byte,
// so to other processes the object is gone.
struct IdleLock {
    std::string lockPath;
    int fd = -1;
    std::list<std::wstring>::iterator age;
};

const size_t kIdleLimit = 256;

struct Registry {
    std::mutex m;
    std::map<std::wstring, std::weak_ptr<MutexState>> named;
    GuardFile guard;                        // under m
    std::map<std::wstring, IdleLock> idle;  // under m
    std::list<std::wstring> idleAge;        // oldest first, under m
};

Registry* g_registry = nullptr;

void afterFork() {
    // The child keeps copies of the parent's lock descriptors; it must neither use nor
    // release them (a flock on a shared description would not exclude the parent).
    // Objects opened from now on are its own.
    if (g_registry && g_registry->guard.fd >= 0)
        ::close(g_registry->guard.fd);
    g_registry = new Registry;
    auto* inherited = new std::vector<std::shared_ptr<MutexState>>;
    inherited->swap(t_owned.items);
}

Registry& registry() {
    static Registry* r = [] {
        g_registry = new Registry;
        pthread_atfork(nullptr, nullptr, afterFork);
        return g_registry;
    }();
    (void)r;
    return *g_registry;
}

// The marker's first byte says whether the mutex is owned; the owner's process and thread
// follow it. It is overwritten in place, not truncated: each acquire and release writes it.
const char kOwned = 'O';
const char kFree = '-';

void writeMarker(int fd) {
    std::string marker = kOwned + std::to_string(GetCurrentProcessId()) + " " +
                         std::to_string(GetCurrentThreadId()) + "\n";
    marker.resize(32, ' ');
    ssize_t n = ::pwrite(fd, marker.data(), marker.size(), 0);
    (void)n;
}

void clearMarker(int fd) {
    ssize_t n = ::pwrite(fd, &kFree, 1, 0);
    (void)n;
}

bool hasMarker(int fd) {
    char first = 0;
    return ::pread(fd, &first, 1, 0) == 1 && first == kOwned;
}

void forgetOwned(const std::shared_ptr<MutexState>& state) {
    auto& items = t_owned.items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (*it == state) {
            items.erase(it);
            return;
        }
    }
}

OwnedMutexes::~OwnedMutexes() {
    for (auto& state : items) {
        std::lock_guard<std::mutex> lock(state->m);
        state->owner = 0;
        state->count = 0;
        if (state->fd >= 0) {
            ::flock(state->fd, LOCK_UN);  // the marker stays: the next owner hears of it
        } else {
            state->abandoned = true;
        }
        state->cv.notify_all();
    }
    items.clear();
}

// Takes the cross-process lock by the deadline (none: without limit).
bool lockFile(int fd, bool unlimited, SteadyClock::time_point deadline) {
    if (unlimited) {
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        auto now = SteadyClock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(pause, deadline - now));
        if (pause < std::chrono::milliseconds(5))
            pause *= 2;
    }
}

DWORD acquire(const std::shared_ptr<MutexState>& state, DWORD milliseconds) {
    const DWORD me = GetCurrentThreadId();
    const bool unlimited = milliseconds == INFINITE;
    const auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(unlimited ? 0 : milliseconds);
    std::unique_lock<std::mutex> lock(state->m);
    if (state->owner == me) {
        if (state->count == 0xFFFFFFFFu) {
            SetLastError(ERROR_NOT_OWNER);
            return WAIT_FAILED;
        }
        ++state->count;
        return WAIT_OBJECT_0;
    }
    while (state->owner != 0 || state->acquiring) {
        if (unlimited) {
            state->cv.wait(lock);
        } else if (state->cv.wait_until(lock, deadline) == std::cv_status::timeout &&
                   (state->owner != 0 || state->acquiring)) {
            return WAIT_TIMEOUT;
        }
    }
    bool abandoned = false;
    if (state->fd >= 0) {
        state->acquiring = true;
        lock.unlock();
        bool locked = lockFile(state->fd, unlimited, deadline);
        if (locked) {
            abandoned = hasMarker(state->fd);
            writeMarker(state->fd);
        }
        lock.lock();
        state->acquiring = false;
        if (!locked) {
            state->cv.notify_all();
            return WAIT_TIMEOUT;
        }
    } else {
        abandoned = state->abandoned;
        state->abandoned = false;
    }
    state->owner = me;
    state->count = 1;
    t_owned.items.push_back(state);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

class MutexHandle : public WaitableObject {
  public:
    explicit MutexHandle(std::shared_ptr<MutexState> s) : state(std::move(s)) {}
    DWORD wait(DWORD milliseconds) override { return acquire(state, milliseconds); }
    std::shared_ptr<MutexState> state;
};

std::string lockFolder() {
    return rootDirectory() + "/.machine/mutexes";
}

// The lock file of a name in folder: a stable 64-bit hash of its UTF-8 text.
std::string lockFileOf(const std::string& folder, const std::wstring& name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : toUtf8(name)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return folder + "/" + buf + ".lock";
}

// Takes the guard file's exclusive lock, opening it again when its file was removed (with
// the machine root). folder: made when missing; empty:
// an existing guard only. Answers the locked descriptor, or -1. Called under the registry's
// mutex, which keeps the process's own threads apart.
int lockGuard(GuardFile& guard, const std::string& path, const std::string& folder) {
    struct stat st;
    bool current =
        guard.fd >= 0 && guard.path == path && ::fstat(guard.fd, &st) == 0 && st.st_nlink > 0;
    if (!current) {
        if (guard.fd >= 0)
            ::close(guard.fd);
        guard = GuardFile();
        int flags = O_RDWR | O_CLOEXEC;
        if (!folder.empty()) {
            makeHostDirectories(folder);
            flags |= O_CREAT;
        }
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0)
            return -1;
        guard = GuardFile{path, fd};
    }
    while (::flock(guard.fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return -1;
    }
    return guard.fd;
}

// Byte 0 of a lock file, held shared by every process that has the object open.
bool presenceElsewhere(int fd) {
    return byteHeldElsewhere(fd, 0);
}

bool markPresence(int fd) {
    return holdByte(fd, 0);
}

// An idle lock file of key at lockPath, still linked (another process may have removed it
// since), or -1. Called under the registry's mutex and the guard.
int takeIdle(Registry& r, const std::wstring& key, const std::string& lockPath) {
    auto it = r.idle.find(key);
    if (it == r.idle.end())
        return -1;
    IdleLock idle = it->second;
    r.idleAge.erase(idle.age);
    r.idle.erase(it);
    struct stat st;
    if (idle.lockPath == lockPath && ::fstat(idle.fd, &st) == 0 && st.st_nlink > 0)
        return idle.fd;
    ::close(idle.fd);  // removed meanwhile, or of an earlier machine root
    return -1;
}

// Closes the oldest idle lock file; it goes when no process has its object open. Called
// under the registry's mutex.
void evictOldest(Registry& r) {
    auto it = r.idle.find(r.idleAge.front());
    r.idleAge.pop_front();
    IdleLock idle = it->second;
    r.idle.erase(it);
    std::string folder = idle.lockPath.substr(0, idle.lockPath.rfind('/'));
    int guard = lockGuard(r.guard, folder + "/.registry", std::string());
    if (guard >= 0 && !presenceElsewhere(idle.fd))
        ::unlink(idle.lockPath.c_str());
    ::close(idle.fd);
    if (guard >= 0)
        ::flock(guard, LOCK_UN);
}

// Keeps an open lock file for the next object of key. Called under the registry's mutex.
void keepIdle(Registry& r, const std::wstring& key, const std::string& lockPath, int fd) {
    auto old = r.idle.find(key);
    if (old != r.idle.end()) {  // cannot happen while the name is open; be safe
        ::close(old->second.fd);
        r.idleAge.erase(old->second.age);
        r.idle.erase(old);
    }
    auto age = r.idleAge.insert(r.idleAge.end(), key);
    r.idle[key] = IdleLock{lockPath, fd, age};
    while (r.idle.size() > kIdleLimit)
        evictOldest(r);
}

// Checks a name and turns it into its key: "Global\x" stays, "Local\x" and "x" are one.
bool namespaceKey(LPCWSTR name, std::wstring& key) {
    std::wstring n = name;
    if (n.size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::wstring prefix = L"Local\\";
    std::wstring rest = n;
    if (n.rfind(L"Global\\", 0) == 0) {
        prefix = L"Global\\";
        rest = n.substr(7);
    } else if (n.rfind(L"Local\\", 0) == 0) {
        rest = n.substr(6);
    }
    if (rest.find(L'\\') != std::wstring::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    key = prefix + rest;
    return true;
}

bool checkAttributes(LPSECURITY_ATTRIBUTES attributes) {
    if (!attributes)
        return true;
    if (attributes->nLength < sizeof(SECURITY_ATTRIBUTES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (attributes->lpSecurityDescriptor &&
        !IsValidSecurityDescriptor(attributes->lpSecurityDescriptor)) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    return true;
}

// The process's state of a named mutex. create: make the object when no process has it.
// existed tells whether some process (this one included) had it open before.
std::shared_ptr<MutexState> namedState(const std::wstring& key, bool create, bool& existed) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.named.find(key);
    if (it != r.named.end()) {
        if (auto s = it->second.lock()) {
            existed = true;
            return s;
        }
    }
    std::string folder = lockFolder();
    const std::string guardPath = folder + "/.registry";
    int guard = lockGuard(r.guard, guardPath, folder);
    if (guard < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::shared_ptr<MutexState> result;
    const std::string lockPath = lockFileOf(folder, key);
    int fd = takeIdle(r, key, lockPath);
    if (fd < 0)
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
    } else {
        existed = presenceElsewhere(fd);
        if (!existed && !create) {
            ::flock(guard, LOCK_UN);
            keepIdle(r, key, lockPath, fd);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        } else {
            if (!existed && hasMarker(fd))
                clearMarker(fd);  // a new object: nothing of an old one is left
            markPresence(fd);
            result = std::make_shared<MutexState>();
            result->name = key;
            result->fd = fd;
            result->lockPath = lockPath;
            result->guardPath = guardPath;
            result->process = static_cast<pid_t>(GetCurrentProcessId());
            r.named[key] = result;
        }
    }
    ::flock(guard, LOCK_UN);
    return result;
}

// The last handle of this process is gone: the name is forgotten and the process no longer
// has the object open; its lock file is kept idle (it goes when the idle list outgrows its
// limit and no other process has the object open).
MutexState::~MutexState() {
    if (fd < 0)
        return;
    if (process != static_cast<pid_t>(GetCurrentProcessId())) {
        ::close(fd);
        return;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.named.find(name);
    if (it != r.named.end() && it->second.expired())
        r.named.erase(it);
    releaseByte(fd, 0);
    keepIdle(r, name, lockPath, fd);
}

}  // namespace

// Closes every idle lock file, removing those no process has open.
void trimIdleMutexes() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    while (!r.idle.empty())
        evictOldest(r);
}

namespace {}  // namespace

}  // namespace platform

using namespace platform;

extern "C" HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES mutexAttributes, BOOL initialOwner,
                               LPCWSTR name) {
    faults::Fault fault;
    if (faults::hit("CreateMutexW", name ? name : L"", &fault)) {
        SetLastError(fault.error);
        return nullptr;
    }
    if (!checkAttributes(mutexAttributes))
        return nullptr;
    std::shared_ptr<MutexState> state;
    bool existed = false;
    if (name && *name) {
        std::wstring key;
        if (!namespaceKey(name, key))
            return nullptr;
        state = namedState(key, true, existed);
        if (!state)
            return nullptr;
    } else {
        state = std::make_shared<MutexState>();
    }
    HANDLE h = makeHandle(std::make_shared<MutexHandle>(state));
    if (initialOwner && !existed)
        acquire(state, INFINITE);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

extern "C" HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES mutexAttributes, LPCWSTR name, DWORD flags,
                                 DWORD) {
    return CreateMutexW(mutexAttributes, (flags & CREATE_MUTEX_INITIAL_OWNER) != 0, name);
}

extern "C" HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring key;
    if (!namespaceKey(name, key))
        return nullptr;
    bool existed = false;
    auto state = namedState(key, false, existed);
    if (!state)
        return nullptr;
    SetLastError(ERROR_SUCCESS);
    return makeHandle(std::make_shared<MutexHandle>(state));
}

extern "C" BOOL ReleaseMutex(HANDLE mutex) {
    auto handle = lookupHandleAs<MutexHandle>(mutex);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto& state = handle->state;
    std::lock_guard<std::mutex> lock(state->m);
    if (state->owner != GetCurrentThreadId() || state->count == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--state->count == 0) {
        state->owner = 0;
        if (state->fd >= 0) {
            clearMarker(state->fd);
            ::flock(state->fd, LOCK_UN);
        }
        forgetOwned(state);
        state->cv.notify_all();
    }
    return TRUE;
}

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = lookupHandleAs<WaitableObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->wait(milliseconds);
}
