// A record host for the record-buffer benchmarks: plain malloc blocks, writes never fail.
#pragma once

#include <cstdlib>

#include "driver/gr/mono/qivs/pre/records/RecordHost.h"

class MallocRecordHost : public RecordHost {
  public:
    void* allocate(size_t bytes) override { return std::malloc(bytes); }
    void release(void* block) override { std::free(block); }
    void setWriteFailure() override {}
    bool dropsPageDrawing() const override { return false; }
};
