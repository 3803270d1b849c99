#include "platform/sync/sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "platform/core/bytelock.h"
#include "platform/core/faults.h"
#include "platform/core/filehead.h"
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
    char* marker = nullptr;  // the lock file's marker, mapped shared
    std::string lockPath;    // the lock file, and the file that guards making and removing
    std::string guardPath;   // lock files (kept: the machine root may change meanwhile)
    std::string root;        // the machine root it was opened under
    pid_t process = 0;       // a forked child leaves the parent's lock files alone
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
    char* marker = nullptr;
    std::list<std::wstring>::iterator age;
};

const size_t kIdleLimit = 256;

// By name: a job's path mutexes are long names that share most of their text, which an
// ordered map compares again at every level.
using NamedStates = std::unordered_map<std::wstring, std::weak_ptr<MutexState>>;

// The open objects by machine root, then by name: an object still open from before the root
// changed is another machine's, and a process of the new machine locks the new root's file.
struct Registry {
    std::mutex m;
    std::unordered_map<std::string, NamedStates> named;
    GuardFile guard;                                  // under m
    std::unordered_map<std::wstring, IdleLock> idle;  // under m
    std::list<std::wstring> idleAge;                  // oldest first, under m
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
// follow it. It is overwritten in place, never truncated: each acquire and release writes it.
// Every process maps it shared, so reading and writing it takes no system call; the flock
// around each use orders the accesses between processes.
const char kOwned = 'O';
const char kFree = '-';
const size_t kMarkerSize = 32;

// The marker of an open lock file, mapped; nullptr when the system refuses.
char* mapMarker(int fd) {
    return static_cast<char*>(mapFileHead(fd, kMarkerSize, true));
}

void closeLockFile(int fd, char* marker) {
    unmapFileHead(marker, kMarkerSize);
    ::close(fd);
}

void writeMarker(char* marker) {
    std::string text = kOwned + std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string(GetCurrentThreadId()) + "\n";
    text.resize(kMarkerSize, ' ');
    std::memcpy(marker + 1, text.data() + 1, kMarkerSize - 1);
    __atomic_store_n(marker, kOwned, __ATOMIC_RELEASE);
}

void clearMarker(char* marker) {
    __atomic_store_n(marker, kFree, __ATOMIC_RELEASE);
}

bool hasMarker(const char* marker) {
    return __atomic_load_n(marker, __ATOMIC_ACQUIRE) == kOwned;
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
            abandoned = hasMarker(state->marker);
            writeMarker(state->marker);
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
    static const char kDigits[] = "0123456789abcdef";
    std::string path;
    path.reserve(folder.size() + 22);
    path.append(folder).append(1, '/');
    for (int shift = 60; shift >= 0; shift -= 4)
        path.push_back(kDigits[(h >> shift) & 0xf]);
    return path.append(".lock");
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

// Byte 0 of a lock file is held shared by every process that has the object open. It is held
// alone only for a moment: by the process that makes the object (no other had it open) and
// by one that removes the file, so that a process reusing a file it kept open needs no guard.
enum class Presence { Failed, Made, Joined };

// Holds the presence byte of fd, telling whether this process made the object. A maker clears
// a marker left by an object gone before (its last owner died holding it).
Presence claimPresence(int fd, char* marker) {
    if (takeByteAlone(fd, 0)) {
        if (hasMarker(marker))
            clearMarker(marker);
        return holdByte(fd, 0) ? Presence::Made : Presence::Failed;
    }
    // Held elsewhere; waiting outlasts a maker's or a remover's moment alone.
    return waitForByte(fd, 0) ? Presence::Joined : Presence::Failed;
}

bool isLinked(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// The idle lock file of key at lockPath, taken off the idle list, or -1 (none, or of an
// earlier machine root). Called under the registry's mutex.
int takeIdle(Registry& r, const std::wstring& key, const std::string& lockPath, char*& marker) {
    auto it = r.idle.find(key);
    if (it == r.idle.end())
        return -1;
    IdleLock idle = it->second;
    r.idleAge.erase(idle.age);
    r.idle.erase(it);
    if (idle.lockPath == lockPath) {
        marker = idle.marker;
        return idle.fd;
    }
    closeLockFile(idle.fd, idle.marker);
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
    // Held alone, no process can join the object until the file is gone and closed.
    if (guard >= 0 && takeByteAlone(idle.fd, 0))
        ::unlink(idle.lockPath.c_str());
    closeLockFile(idle.fd, idle.marker);
    if (guard >= 0)
        ::flock(guard, LOCK_UN);
}

// Keeps an open lock file for the next object of key. Called under the registry's mutex.
void keepIdle(Registry& r, const std::wstring& key, const std::string& lockPath, int fd,
              char* marker) {
    auto old = r.idle.find(key);
    if (old != r.idle.end()) {  // cannot happen while the name is open; be safe
        closeLockFile(old->second.fd, old->second.marker);
        r.idleAge.erase(old->second.age);
        r.idle.erase(old);
    }
    auto age = r.idleAge.insert(r.idleAge.end(), key);
    r.idle[key] = IdleLock{lockPath, fd, marker, age};
    while (r.idle.size() > kIdleLimit)
        evictOldest(r);
}

// Checks a name and turns it into its key: "Global\x" stays, "Local\x" and "x" are one.
bool namespaceKey(LPCWSTR name, std::wstring& key) {
    const size_t length = std::wcslen(name);
    if (length > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const wchar_t* prefix = L"Local\\";
    const wchar_t* rest = name;
    if (std::wcsncmp(name, L"Global\\", 7) == 0) {
        prefix = L"Global\\";
        rest = name + 7;
    } else if (std::wcsncmp(name, L"Local\\", 6) == 0) {
        rest = name + 6;
    }
    if (std::wcschr(rest, L'\\')) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    key.reserve(7 + length);
    key.assign(prefix).append(rest);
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

// Opens key's lock file at lockPath and holds its presence byte, both under the guard, which
// keeps them apart from a removal. fd is -1 on failure, with the last error set.
Presence openLockFile(Registry& r, const std::string& folder, const std::string& lockPath, int& fd,
                      char*& marker) {
    int guard = lockGuard(r.guard, folder + "/.registry", folder);
    if (guard < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Presence::Failed;
    }
    Presence presence = Presence::Failed;
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    marker = fd >= 0 ? mapMarker(fd) : nullptr;
    if (marker)
        presence = claimPresence(fd, marker);
    if (presence == Presence::Failed && fd >= 0) {
        closeLockFile(fd, marker);
        fd = -1;
    }
    ::flock(guard, LOCK_UN);
    if (presence == Presence::Failed)
        SetLastError(ERROR_ACCESS_DENIED);
    return presence;
}

// Holds the presence byte of key's lock file: of the one kept idle, unless it was removed
// meanwhile (a remover holds the byte alone until the file is unlinked and closed, so the
// link count read once the byte is held is current), else of the file as it is now.
Presence joinLockFile(Registry& r, const std::wstring& key, const std::string& folder,
                      const std::string& lockPath, int& fd, char*& marker) {
    fd = takeIdle(r, key, lockPath, marker);
    if (fd >= 0) {
        Presence presence = claimPresence(fd, marker);
        if (presence != Presence::Failed && isLinked(fd))
            return presence;
        closeLockFile(fd, marker);
    }
    return openLockFile(r, folder, lockPath, fd, marker);
}

// The process's state of a named mutex. create: make the object when no process has it.
// existed tells whether some process (this one included) had it open before.
std::shared_ptr<MutexState> namedState(const std::wstring& key, bool create, bool& existed) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    const std::string& root = rootDirectory();
    auto states = r.named.find(root);
    if (states != r.named.end()) {
        auto it = states->second.find(key);
        if (it != states->second.end()) {
            if (auto s = it->second.lock()) {
                existed = true;
                return s;
            }
        }
    }
    const std::string folder = lockFolder();
    const std::string lockPath = lockFileOf(folder, key);
    int fd = -1;
    char* marker = nullptr;
    Presence presence = joinLockFile(r, key, folder, lockPath, fd, marker);
    if (presence == Presence::Failed)
        return nullptr;
    existed = presence == Presence::Joined;
    if (!existed && !create) {
        releaseByte(fd, 0);
        keepIdle(r, key, lockPath, fd, marker);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto result = std::make_shared<MutexState>();
    result->name = key;
    result->fd = fd;
    result->marker = marker;
    result->lockPath = lockPath;
    result->guardPath = folder + "/.registry";
    result->root = root;
    result->process = static_cast<pid_t>(GetCurrentProcessId());
    r.named[root][key] = result;
    return result;
}

// The last handle of this process is gone: the name is forgotten and the process no longer
// has the object open; its lock file is kept idle (it goes when the idle list outgrows its
// limit and no other process has the object open).
MutexState::~MutexState() {
    if (fd < 0)
        return;
    if (process != static_cast<pid_t>(GetCurrentProcessId())) {
        closeLockFile(fd, marker);
        return;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto states = r.named.find(root);
    if (states != r.named.end()) {
        auto it = states->second.find(name);
        if (it != states->second.end() && it->second.expired())
            states->second.erase(it);
        if (states->second.empty())
            r.named.erase(states);
    }
    releaseByte(fd, 0);
    keepIdle(r, name, lockPath, fd, marker);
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
            clearMarker(state->marker);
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
