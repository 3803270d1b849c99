// Collects a page's drawing records in chunks and hands them to the post-processor as
// drawing-data items. Records are built in place in the chunks; the only copy is the
// hand-over, at most 4096 bytes a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/PathScratch.h"
#include "driver/gr/mono/qivs/pre/records/RecordHost.h"

typedef BOOL(WINAPI* PFN_DrvSplWritePrinter)(HANDLE driver, LPVOID buffer, DWORD bytes,
                                             LPDWORD written);

class RecordBuffer {
  public:
    static constexpr size_t kChunkBytes = 10240;
    static constexpr uint64_t kFlushThreshold = 0x100000;
    static constexpr size_t kPieceBytes = 4096;

    explicit RecordBuffer(RecordHost& host);
    ~RecordBuffer();
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    // The post-processor the items go to; without one every write succeeds and sends nothing.
    void bind(HMODULE postProcessor, HANDLE spool, PFN_DrvSplWritePrinter write);
    void unbind();
    bool bound() const { return module_ && write_; }

    // Room for n bytes in the current chunk, or null. The caller writes every byte. Inline:
    // every record of a page comes through here, nearly all into the current chunk.
    uint8_t* allocateRecord(size_t n) {
        if (n == 0 || n >= static_cast<size_t>(last_->end - last_->position))
            return allocateInNewChunk(n);
        return take(n);
    }
    // Gives back the end of the last record allocated at record: its length becomes used
    // rounded up to 4 (the reserved count keeps what was asked for).
    void giveBack(uint8_t* record, size_t used);
    // Takes the records allocated from record on (count of them) out again; records that a
    // flush has sent meanwhile stay sent.
    void withdrawSince(uint8_t* record, uint32_t count);

    bool writePieces(const void* data, size_t n);
    bool flush();
    void reset();

    // Counts the times the buffer was emptied (by a flush or a reset): a record allocated
    // before the count changed is no longer in the buffer.
    uint64_t generation() const { return generation_; }
    // The last n bytes of a record whose beginning a flush has already sent, made without the
    // heap: the buffer is flushed, then fill writes the bytes piece by piece (out, bytes, offset
    // of the piece in the n) and they go as one drawing-data item of their own.
    using Filler = std::function<void(uint8_t* out, size_t bytes, uint64_t offset)>;
    bool sendRecordRest(uint32_t n, const Filler& fill);
    // Fails the job as a failed write does: from then on its drawing and page starts fail.
    void failJob() { host_.setWriteFailure(); }

    uint64_t reservedBytes() const { return reserved_; }
    uint32_t recordCount() const { return records_; }

    // Where this buffer's path records are read into first.
    PathScratch& pathScratch() { return paths_; }

  private:
    struct Chunk {
        Chunk* next;
        uint8_t* begin;
        uint8_t* position;
        uint8_t* end;
    };

    uint8_t* take(size_t n) {
        uint8_t* record = last_->position;
        last_->position += n;
        reserved_ += n;
        ++records_;
        return record;
    }
    uint8_t* allocateInNewChunk(size_t n);
    Chunk* newHeapChunk(size_t n);
    bool writeChunks();
    void freeHeapChunks();

    RecordHost& host_;
    Chunk first_;
    Chunk* last_;
    uint64_t reserved_ = 0;
    uint32_t records_ = 0;
    uint64_t generation_ = 0;
    HMODULE module_ = nullptr;
    HANDLE spool_ = nullptr;
    PFN_DrvSplWritePrinter write_ = nullptr;
    PathScratch paths_;
    uint8_t firstData_[kChunkBytes];
};
