#include "platform/core/handle.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <windows.h>

namespace platform {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x1000;
};

Table& table() {
    static Table* t = new Table;  // outlives every static destructor that closes handles
    return *t;
}

// The process and thread ids, kept by each thread: getpid and gettid are system calls, and
// the named mutexes and the registry ask for them thousands of times a job. A forked child
// counts a new generation, so that its threads ask again.
struct Ids {
    unsigned generation = 0;
    DWORD process = 0;
    DWORD thread = 0;
};

std::atomic<unsigned> g_generation{1};
thread_local Ids t_ids;

const Ids& currentIds() {
    static const bool watched = [] {
        pthread_atfork(nullptr, nullptr, [] { g_generation.fetch_add(1); });
        return true;
    }();
    (void)watched;
    const unsigned generation = g_generation.load(std::memory_order_relaxed);
    if (t_ids.generation != generation) {
        t_ids.process = static_cast<DWORD>(::getpid());
        t_ids.thread = static_cast<DWORD>(::syscall(SYS_gettid));
        t_ids.generation = generation;
    }
    return t_ids;
}

// Pseudo handles, as on Windows.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

}  // namespace

HANDLE makeHandle(std::shared_ptr<KernelObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t id = t.next;
    t.next += 4;
    t.objects.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

size_t openHandleCount() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.objects.size();
}

}  // namespace platform

using platform::KernelObject;

extern "C" BOOL CloseHandle(HANDLE handle) {
    if (handle == platform::kCurrentProcess || handle == platform::kCurrentThread)
        return TRUE;
    std::shared_ptr<KernelObject> object;
    {
        auto& t = platform::table();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = it->second;
        t.objects.erase(it);
    }
    if (!object->onClose())
        return FALSE;
    return TRUE;  // the object dies here unless another handle still holds it
}

extern "C" BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL,
                                DWORD options) {
    auto object = platform::lookupHandle(source);
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = platform::makeHandle(object);
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}

extern "C" HANDLE GetCurrentProcess() {
    return platform::kCurrentProcess;
}
extern "C" HANDLE GetCurrentThread() {
    return platform::kCurrentThread;
}
extern "C" DWORD GetCurrentProcessId() {
    return platform::currentIds().process;
}
extern "C" DWORD GetCurrentThreadId() {
    return platform::currentIds().thread;
}
