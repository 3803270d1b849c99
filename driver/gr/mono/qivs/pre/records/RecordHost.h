// What the display-list writer needs of the PDEV it records for: its private heap, its
// write-failure flag and whether the current page's drawing data is dropped.
#pragma once

#include <cstddef>

class RecordHost {
  public:
    virtual ~RecordHost() = default;
    // A block of the PDEV's private heap, not zeroed; null when the heap is exhausted.
    virtual void* allocate(size_t bytes) = 0;
    virtual void release(void* block) = 0;
    // A write to the post-processor failed or wrote short.
    virtual void setWriteFailure() = 0;
    // Pass-through mode on the job's first page: that page's drawing data is not sent.
    virtual bool dropsPageDrawing() const = 0;
};
