// The engine's lock over its shared tables.
#pragma once

#include <atomic>

namespace platform::gdi {

// Recursive, as an object's destructor or a driver's callback may come back into the engine
// while it is held. Taking and giving it back free is an inline compare-and-swap: a page takes
// it four times for each line it draws (pen made, selected, put back, deleted), and a pthread
// call pair cost more than the table work it guards. A thread that finds it held sleeps.
class EngineLock {
  public:
    constexpr EngineLock() = default;
    void lock() {
        const void* self = threadToken();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        int free = kFree;
        if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            waitForIt();
        // Only this thread ever stores its own token, so a stale read elsewhere is harmless.
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() {
        if (--depth_ > 0)
            return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor)
            wakeOne();
    }

  private:
    enum : int { kFree = 0, kHeld = 1, kWaitedFor = 2 };
    // Out of line: one thread-local of the library names the thread for every caller.
    static const void* threadToken();
    void waitForIt();
    void wakeOne();

    std::atomic<int> state_{kFree};
    std::atomic<const void*> owner_{nullptr};
    unsigned depth_ = 0;  // touched by the owner only
};

}  // namespace platform::gdi
