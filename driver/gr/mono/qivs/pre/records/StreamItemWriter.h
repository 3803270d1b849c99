// The stream items other than drawing data: one 8-byte header and its body, both through the
// record buffer's piece writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

class StreamItemWriter {
  public:
    explicit StreamItemWriter(RecordBuffer& buffer) : buffer_(buffer) {}

    // Null text or length 0 fail without writing. These are the writers the hook modules get.
    bool writeJobText(const char* text, size_t length);
    bool writePageText(const char* text, size_t length);
    // The page text when pageText is set, else the job text.
    bool writeText(bool pageText, const char* text, size_t length);
    // The job's whole DEVMODE, public and private parts.
    bool writeDevmode(const uint8_t* devmode);
    bool writePageStart();
    bool writePageEnd();

  private:
    bool writeItem(uint8_t type, const void* body, uint32_t length);

    RecordBuffer& buffer_;
};
