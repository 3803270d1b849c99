
/*
 * Maps Win32 critical sections onto recursive pthread mutexes, and thread-local slots and thread
 * priorities onto per-thread variables. Slots are claimed and freed in a process-wide table under
 * one mutex, while the values lie in a vector of each thread, so one thread cannot clear
 * another's. A generation number ties the two together: TlsSetValue stamps the value with it and
 * TlsGetValue compares it.
 */
#include <atomic>
#include <mutex>
#include <vector>

#include <windows.h>

#include "platform/module/module.h"

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    InitializeCriticalSectionAndSpinCount(section, 0);
}

// A pthread mutex does not spin first: the count is not used.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    if (!section)
        return FALSE;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Win32 lets the owning thread enter its section again; a default pthread mutex could deadlock
    // there. Each enter then needs its own leave.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->initialized = rc == 0;
    if (rc != 0)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return rc == 0;
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount, DWORD) {
    return InitializeCriticalSectionAndSpinCount(section, spinCount);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    // Does not wait: FALSE while another thread holds the section, TRUE for a thread that already
    // owns it.
    return pthread_mutex_trylock(&section->mutex) == 0;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_unlock(&section->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    // The flag makes a second delete, or one after a failed initialization, do nothing.
    if (!section || !section->initialized)
        return;
    pthread_mutex_destroy(&section->mutex);
    section->initialized = FALSE;
}

}  // extern "C"

namespace {

// Every slot has a generation, bumped when it is given out or freed; a thread's value counts
// only while it carries the slot's current generation.
constexpr DWORD kSlotCount = 1088;

struct ThreadValue {
    uint64_t generation = 0;
    void* value = nullptr;
};

std::mutex g_slotMutex;
bool g_used[kSlotCount];
// Atomic because TlsGetValue and TlsSetValue read it after inUse has let go of the lock.
std::atomic<uint64_t> g_generation[kSlotCount];
thread_local std::vector<ThreadValue> t_values;

// Made on a thread's first TlsSetValue, after its values: when the thread ends it tells the
// modules while the thread's values can still be read.
struct ThreadExitNotice {
    ~ThreadExitNotice() { platform::notifyThreadDetach(); }
};
thread_local ThreadExitNotice t_exitNotice;

bool inUse(DWORD index) {
    if (index >= kSlotCount)
        return false;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    return g_used[index];
}

}  // namespace

extern "C" {

DWORD TlsAlloc() {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    for (DWORD i = 0; i < kSlotCount; ++i) {
        if (!g_used[i]) {
            g_used[i] = true;
            // Hides values left by an earlier owner: a value stored at generation 1 stays in its
            // thread when the slot is freed (2) and given out again (3), and reads as null since 1
            // is not 3. A never-written entry has generation 0, which the first allocation already
            // passes.
            g_generation[i].fetch_add(1);
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD index) {
    if (!inUse(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A stored null and a failure both return null; the last error tells them apart.
    SetLastError(ERROR_SUCCESS);
    if (index >= t_values.size())
        return nullptr;
    const ThreadValue& v = t_values[index];
    return v.generation == g_generation[index].load() ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
    if (!inUse(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= t_values.size())
        t_values.resize(index + 1);
    t_values[index] = ThreadValue{g_generation[index].load(), value};
    (void)&t_exitNotice;  // odr-use: the notice is made after the values
    return TRUE;
}

BOOL TlsFree(DWORD index) {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    // Tests the table directly: inUse would lock g_slotMutex again, and std::mutex is not
    // recursive.
    if (index >= kSlotCount || !g_used[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_used[index] = false;
    g_generation[index].fetch_add(1);
    return TRUE;
}

}  // extern "C"

namespace {
thread_local int threadPriority = THREAD_PRIORITY_NORMAL;
}

extern "C" int GetThreadPriority(HANDLE thread) {
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return threadPriority;
}

extern "C" BOOL SetThreadPriority(HANDLE thread, int priority) {
    const bool known = (priority >= -2 && priority <= 2) || priority == -15 ||
                       priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (thread != GetCurrentThread() || !known) {
        SetLastError(thread != GetCurrentThread() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only remembered for GetThreadPriority on this same thread; no scheduling call is made.
    threadPriority = priority;
    return TRUE;
}
