// Integer ids handed out from a range: the most recently released id first, then the next
// unused number, and the no-id value once the range is used up.
#pragma once

#include <cstdint>
#include <vector>

class IdPool {
  public:
    IdPool(int32_t first, int32_t last, int32_t noId, int32_t next)
        : first_(first), last_(last), noId_(noId), next_(next) {}
    virtual ~IdPool() = default;

    int32_t acquire();
    // An id outside the range, or the no-id value, is not taken back.
    void release(int32_t id);
    int32_t noId() const { return noId_; }

  private:
    int32_t first_;
    int32_t last_;
    int32_t noId_;
    // Wider than the ids: counting past the largest 32-bit id must not overflow.
    int64_t next_;
    std::vector<int32_t> released_;
};
