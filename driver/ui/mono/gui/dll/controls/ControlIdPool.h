// The control ids of one screen: the most recently freed id first, then the next unused one,
// and the no-id value 0xFFFF once the range is used up. Components give their ids back when
// they are destroyed.
#pragma once

#include <cstdint>

#include "driver/ui/mono/gui/dll/IdPool.h"

class ControlIdPool : public IdPool {
  public:
    ControlIdPool(uint16_t first = 1000, uint16_t last = 32767, uint16_t none = 0xFFFF,
                  uint16_t next = 1000)
        : IdPool(first, last, none, next) {}

    uint16_t allocate() { return static_cast<uint16_t>(acquire()); }
    // Ids outside the range and the no-id value are not taken back.
    void free(uint16_t id) { release(id); }
};
