// A PDEV stand-in for the display-list writer: heap blocks from malloc (with a switch that
// makes them fail), the write-failure flag, and a post-processor that keeps what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"
#include "driver/gr/mono/qivs/pre/records/RecordHost.h"

// An engine object the engine did not make (BRUSHOBJ, PATHOBJ, CLIPOBJ): the engine looks for
// its own data right behind the object, finds none there and refuses it.
template <class T>
struct ForeignObject {
    T object{};
    uint8_t behind[64]{};
    T* operator&() { return &object; }
};

class TestRecordHost : public RecordHost {
  public:
    ~TestRecordHost() override = default;
    void* allocate(size_t bytes) override {
        if (failAllocations || allocationsLeft == 0)
            return nullptr;
        if (allocationsLeft > 0)
            --allocationsLeft;
        ++blocks;
        return std::malloc(bytes);
    }
    void release(void* block) override {
        --blocks;
        std::free(block);
    }
    void setWriteFailure() override { writeFailure = true; }
    bool dropsPageDrawing() const override { return dropPage; }

    bool failAllocations = false;
    int allocationsLeft = -1;  // the heap fails once this many blocks were given; -1 never
    bool writeFailure = false;
    bool dropPage = false;
    int blocks = 0;
};

// The post-processor's DrvSplWritePrinter: the spool handle is the sink.
struct PostProcessorSink {
    std::vector<uint8_t> bytes;
    std::vector<DWORD> calls;  // bytes a call
    int failAtCall = -1;       // this call answers FALSE
    int shortAtCall = -1;      // this call writes one byte less

    static BOOL WINAPI write(HANDLE spool, LPVOID buffer, DWORD n, LPDWORD written) {
        auto* sink = static_cast<PostProcessorSink*>(spool);
        const int call = static_cast<int>(sink->calls.size());
        sink->calls.push_back(n);
        if (call == sink->failAtCall)
            return FALSE;
        const DWORD took = call == sink->shortAtCall ? n - 1 : n;
        const auto* b = static_cast<const uint8_t*>(buffer);
        sink->bytes.insert(sink->bytes.end(), b, b + took);
        *written = took;
        return TRUE;
    }
    void bindTo(RecordBuffer& buffer) {
        buffer.bind(reinterpret_cast<HMODULE>(this), this, &PostProcessorSink::write);
    }
    // Every drawing record sent so far, read back by the reference decoder.
    std::vector<DisplayList::DecodedRecord> records() const {
        auto stream = DisplayList::DisplayListDecoder::decodeStream(bytes);
        EXPECT_TRUE(stream.ok()) << stream.error;
        std::vector<DisplayList::DecodedRecord> out;
        for (auto& item : stream.items)
            out.insert(out.end(), item.records.begin(), item.records.end());
        return out;
    }
};

// The records a flush of buffer sends, read back by the reference decoder.
inline std::vector<DisplayList::DecodedRecord> flushedRecords(RecordBuffer& buffer,
                                                              std::string* error = nullptr) {
    PostProcessorSink sink;
    sink.bindTo(buffer);
    buffer.flush();
    buffer.unbind();
    if (!error)
        return sink.records();
    auto stream = DisplayList::DisplayListDecoder::decodeStream(sink.bytes);
    *error = stream.error;
    std::vector<DisplayList::DecodedRecord> out;
    for (auto& item : stream.items)
        out.insert(out.end(), item.records.begin(), item.records.end());
    return out;
}

inline std::vector<DisplayList::RecordId> idsOf(
    const std::vector<DisplayList::DecodedRecord>& records) {
    std::vector<DisplayList::RecordId> ids;
    for (const auto& r : records)
        ids.push_back(r.id);
    return ids;
}
