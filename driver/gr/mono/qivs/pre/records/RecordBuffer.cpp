/*
 * Keeps records in a linked list of chunks, the first inside the object and the others from the
 * host's heap. Allocation takes from the last chunk and adds a new one when that is full; a record
 * never spans two chunks. flush sends each chunk as an item with its own header, then empties the
 * list, which ends the life of every record pointer handed out before.
 */
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

#include <algorithm>
#include <new>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

RecordBuffer::RecordBuffer(RecordHost& host)
    : host_(host),
      first_{nullptr, firstData_, firstData_, firstData_ + kChunkBytes},
      last_(&first_) {}

// Records not flushed by now are dropped without being sent.
RecordBuffer::~RecordBuffer() {
    freeHeapChunks();
}

void RecordBuffer::bind(HMODULE postProcessor, HANDLE spool, PFN_DrvSplWritePrinter write) {
    module_ = postProcessor;
    spool_ = spool;
    write_ = write;
}

void RecordBuffer::unbind() {
    bind(nullptr, nullptr, nullptr);
}

RecordBuffer::Chunk* RecordBuffer::newHeapChunk(size_t n) {
    // Rounds up to whole chunk sizes: 10240 stays 10240, 10241 becomes 20480. n must not be 0, or
    // n - 1 wraps; allocateInNewChunk sees to that.
    const size_t dataBytes = (n - 1) / kChunkBytes * kChunkBytes + kChunkBytes;
    void* block = host_.allocate(sizeof(Chunk) + dataBytes);
    if (!block)
        return nullptr;
    auto* data = static_cast<uint8_t*>(block) + sizeof(Chunk);
    // Header and data share one block, so releasing the chunk frees both.
    return new (block) Chunk{nullptr, data, data, data + dataBytes};
}

// A record goes into the current chunk only when a byte of it stays free; otherwise into a new
// heap chunk, after a flush once the page holds more than the threshold.
uint8_t* RecordBuffer::allocateInNewChunk(size_t n) {
    if (n == 0)
        return nullptr;
    if (reserved_ > kFlushThreshold && !flush())
        return nullptr;
    Chunk* chunk = newHeapChunk(n);
    if (!chunk)
        return nullptr;
    last_->next = chunk;
    last_ = chunk;
    return take(n);
}

void RecordBuffer::giveBack(uint8_t* record, size_t used) {
    uint8_t* end = record + (used + 3) / 4 * 4;
    // Only shortens, and only in the last chunk; otherwise the record keeps its length.
    if (record >= last_->begin && end <= last_->position)
        last_->position = end;
}

void RecordBuffer::withdrawSince(uint8_t* record, uint32_t count) {
    Chunk* before = nullptr;
    Chunk* c = &first_;
    while (c && !(record >= c->begin && record < c->position)) {
        before = c;
        c = c->next;
    }
    if (!c)
        return;
    // A heap chunk that would be left empty goes as well.
    Chunk* keep = (record == c->begin && before) ? before : c;
    Chunk* drop = keep == c ? c->next : c;
    // Must come before the loop, which may release c itself.
    c->position = record;
    while (drop) {
        Chunk* next = drop->next;
        host_.release(drop);
        drop = next;
    }
    keep->next = nullptr;
    last_ = keep;
    records_ -= std::min(records_, count);
}

bool RecordBuffer::writePieces(const void* data, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        // 10000 bytes go as 4096, 4096 and 1808. A short write fails like a refused one, and the
        // host is told of either.
        const DWORD piece = static_cast<DWORD>(std::min(n, kPieceBytes));
        if (bound()) {
            DWORD written = 0;
            if (!write_(spool_, const_cast<uint8_t*>(bytes), piece, &written) || written != piece) {
                host_.setWriteFailure();
                return false;
            }
        }
        bytes += piece;
        n -= piece;
    }
    return true;
}

bool RecordBuffer::writeChunks() {
    // Reports success, so flush discards the page's records as if they had been sent.
    if (host_.dropsPageDrawing())
        return true;
    for (Chunk* c = &first_; c; c = c->next) {
        const auto used = static_cast<uint32_t>(c->position - c->begin);
        DisplayList::IobjHeader head{
            static_cast<uint8_t>(DisplayList::ItemType::DrawingData), {0, 0, 0}, used};
        uint8_t bytes[sizeof(head)];
        DisplayList::store(head, bytes);
        if (!writePieces(bytes, sizeof(bytes)) || !writePieces(c->begin, used))
            return false;
    }
    return true;
}

bool RecordBuffer::sendRecordRest(uint32_t n, const Filler& fill) {
    // The flush puts the record's beginning ahead of this item in the output.
    if (!flush())
        return false;
    if (host_.dropsPageDrawing())
        return true;
    DisplayList::IobjHeader head{
        static_cast<uint8_t>(DisplayList::ItemType::DrawingData), {0, 0, 0}, n};
    uint8_t bytes[kPieceBytes];
    DisplayList::store(head, bytes);
    if (!writePieces(bytes, sizeof(head)))
        return false;
    // For n = 5000, fill is called for 4096 bytes at offset 0 and 904 at 4096. The 64-bit offset
    // cannot wrap near the top of n's range.
    for (uint64_t at = 0; at < n;) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(n - at, kPieceBytes));
        fill(bytes, piece, at);
        if (!writePieces(bytes, piece))
            return false;
        at += piece;
    }
    return true;
}

bool RecordBuffer::flush() {
    if (reserved_ == 0)
        return true;
    const bool ok = writeChunks();
    // Empties the buffer even when writing failed, so the records are not sent a second time. With
    // nothing reserved the early return leaves the generation unchanged.
    reset();
    return ok;
}

void RecordBuffer::freeHeapChunks() {
    Chunk* c = first_.next;
    while (c) {
        // Read before the release, since the link lies in the block being freed.
        Chunk* next = c->next;
        host_.release(c);
        c = next;
    }
    first_.next = nullptr;
}

void RecordBuffer::reset() {
    // Lets holders of record pointers notice that these are stale; the first chunk's memory is
    // used again from its beginning.
    ++generation_;
    freeHeapChunks();
    first_.position = first_.begin;
    last_ = &first_;
    reserved_ = 0;
    records_ = 0;
}
