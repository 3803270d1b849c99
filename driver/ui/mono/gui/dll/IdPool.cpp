/*
 * Serves ids from a stack of released ones before advancing the counter; duplicates aren't
 * filtered, so release each id once.
 */
#include "driver/ui/mono/gui/dll/IdPool.h"

int32_t IdPool::acquire() {
    if (!released_.empty()) {
        const int32_t id = released_.back();
        released_.pop_back();
        return id;
    }
    if (next_ > last_)
        return noId_;
    return static_cast<int32_t>(next_++);
}

void IdPool::release(int32_t id) {
    if (id < first_ || id > last_ || id == noId_)
        return;
    released_.push_back(id);
}
