#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "driver/gr/mono/qivs/displaylist/DisplayListFraming.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

// ---- page-list blocks ----

BYTE* firstByte(SDLBLOCK* block) {
    return reinterpret_cast<BYTE*>(block + 1);
}

void setHeader(SDLBLOCK* block, MMAPFILE* mapping, size_t size) {
    block->mapping = mapping;
    block->next = nullptr;
    block->free = firstByte(block);
    block->end = reinterpret_cast<BYTE*>(block) + size;
}

// The byte counts are 32-bit; a list beyond them stays at the largest count instead of
// wrapping into a small one.
void addBytes(int32_t* bytes, uint64_t size) {
    const uint64_t sum = static_cast<uint64_t>(*bytes < 0 ? 0 : *bytes) + size;
    *bytes = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// The fields of one of the two lists.
struct ListFields {
    SDLBLOCK** tail;
    int32_t* bytes;
    int32_t* files;
    uint64_t limit;
    bool form;
};

ListFields pageListFields(DRIVERCTX* ctx) {
    return {&ctx->sdl_tail, &ctx->sdl_bytes, &ctx->sdl_files, ctx->memory_limit, false};
}

ListFields formListFields(DRIVERCTX* ctx) {
    return {&ctx->formlist_tail, &ctx->formlist_bytes, &ctx->formlist_files, ctx->formlist_limit,
            true};
}

// The form list numbers its files below zero, so that no name meets one of the page list's.
bool mappedFileName(DRIVERCTX* ctx, const ListFields& list, MMAPFILE* map) {
    const char* base = ctx->options ? ctx->options->temp_file_base : "";
    const int number = list.form ? -1 - *list.files : *list.files;
    const int n = std::snprintf(map->name, sizeof map->name, "%s.%d", base, number);
    // A cut name could meet another file's; it is refused.
    return n > 0 && static_cast<size_t>(n) < sizeof map->name;
}

SDLBLOCK* mappedBlock(DRIVERCTX* ctx, const ListFields& list, size_t size) {
    HANDLE heap = ctx->dev->heap;
    auto* map = static_cast<MMAPFILE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(MMAPFILE)));
    if (!map)
        return nullptr;
    void* view = mappedFileName(ctx, list, map) ? Mmap(map, size) : nullptr;
    if (!view) {
        HeapFree(heap, 0, map);
        return nullptr;
    }
    auto* block = static_cast<SDLBLOCK*>(view);
    setHeader(block, map, size);
    ++*list.files;
    return block;
}

// Not zeroed as a whole: each reservation is zeroed as it is handed out, so that the bytes a
// page never reaches are not written at all.
SDLBLOCK* heapBlock(HANDLE heap, size_t size) {
    auto* block = static_cast<SDLBLOCK*>(HeapAlloc(heap, 0, size));
    if (block)
        setHeader(block, nullptr, size);
    return block;
}

// Whether a reservation comes zero-filled or as the block holds it, for a caller that writes
// every byte of it.
enum class Fill { Zeroed, Unwritten };

// The next size bytes of a block that holds them.
BYTE* reserve(SDLBLOCK* block, size_t size, Fill fill) {
    BYTE* at = drv_dl_take_from(block, size);
    if (fill == Fill::Zeroed)
        std::memset(at, 0, size);
    return at;
}

// A block of 64 KiB multiples that holds size bytes behind its header.
bool newBlockSize(size_t size, size_t* blockSize) {
    constexpr size_t kRoundUp = 0x10027;
    if (size > SIZE_MAX - kRoundUp)
        return false;
    *blockSize = (size + kRoundUp) & ~(SDLBLOCK_SIZE - 1);
    return true;
}

// A reservation the tail block cannot hold: a new block of the list (a file's view once the
// list is over its memory limit) becomes the tail.
BYTE* allocInNewBlock(DRIVERCTX* ctx, const ListFields& list, size_t size, const char* function,
                      Fill fill) {
    SDLBLOCK* tail = *list.tail;
    size_t blockSize = 0;
    if (!newBlockSize(size, &blockSize)) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    const bool toFile = *list.bytes > 0 && static_cast<uint64_t>(*list.bytes) > list.limit;
    SDLBLOCK* block =
        toFile ? mappedBlock(ctx, list, blockSize) : heapBlock(ctx->dev->heap, blockSize);
    if (!block) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    tail->next = block;
    addBytes(list.bytes, blockSize);
    *list.tail = block;
    return reserve(block, size, fill);
}

BYTE* allocBeyondTail(DRIVERCTX* ctx, const ListFields& list, size_t size, const char* function,
                      Fill fill) {
    if (!ctx || !*list.tail || !ctx->dev) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    return allocInNewBlock(ctx, list, size, function, fill);
}

// The in-block step, nearly every reservation's, is small enough to inline into the callers;
// everything else (a missing list, a new block) goes the long way.
inline BYTE* allocIn(DRIVERCTX* ctx, const ListFields& list, size_t size, const char* function,
                     Fill fill = Fill::Zeroed) {
    SDLBLOCK* tail = ctx && ctx->dev ? *list.tail : nullptr;
    if (drv_dl_block_holds(tail, size))
        return reserve(tail, size, fill);
    return allocBeyondTail(ctx, list, size, function, fill);
}

// ---- record assembly ----

IDLINPUT allocBuffer(HANDLE heap, uint64_t size) {
    IDLINPUT buffer{};
    if (size > SIZE_MAX)
        return buffer;
    auto* bytes = static_cast<BYTE*>(HeapAlloc(heap, 0, static_cast<SIZE_T>(size)));
    if (!bytes)
        return buffer;
    buffer.start = bytes;
    buffer.cursor = bytes;
    buffer.total = size;
    return buffer;
}

void freeBuffer(HANDLE heap, IDLINPUT* buffer) {
    if (buffer->start)
        HeapFree(heap, 0, const_cast<BYTE*>(buffer->start));
    *buffer = IDLINPUT{};
}

// Moves up to want bytes of the input into a buffer being filled; answers the bytes moved.
uint64_t moveInput(IDLINPUT* input, IDLINPUT* buffer, uint64_t want) {
    const uint64_t n = want < input->left ? want : input->left;
    if (n == 0)
        return 0;
    std::memcpy(const_cast<BYTE*>(buffer->cursor), input->cursor, static_cast<size_t>(n));
    input->cursor += n;
    input->left -= n;
    buffer->cursor += n;
    buffer->left += n;
    return n;
}

uint64_t filled(const IDLINPUT& buffer) {
    return static_cast<uint64_t>(buffer.cursor - buffer.start);
}

// A spill holds its record behind room for a page-list block's header: a large image read
// from it becomes a block of the list where it lies (_sdl_take_spill), not a copy. The spill's
// start is the buffer as allocated, so whoever frees a spill frees start.
constexpr uint64_t kSpillRoom = sizeof(SDLBLOCK);

BYTE* spillData(const IDLINPUT& spill) {
    return const_cast<BYTE*>(spill.start) + kSpillRoom;
}

uint64_t spilled(const IDLINPUT& spill) {
    return static_cast<uint64_t>(spill.cursor - spillData(spill));
}

// The spill grows with the bytes that arrive, so that a length in a record's head claims no
// more memory than the data that is really there.
bool growSpill(DRIVERCTX* ctx, uint64_t want) {
    IDLINPUT& spill = ctx->spill;
    const uint64_t have = spilled(spill);
    if (have + want <= ctx->spill_capacity)
        return true;
    uint64_t capacity = ctx->spill_capacity * 2;
    if (capacity < have + want)
        capacity = have + want;
    if (capacity > spill.total)
        capacity = spill.total;
    if (capacity > SIZE_MAX - kSpillRoom)
        return false;
    auto* grown = static_cast<BYTE*>(HeapAlloc(ctx->heap, 0, SIZE_T(kSpillRoom + capacity)));
    if (!grown)
        return false;
    if (have != 0)
        std::memcpy(grown + kSpillRoom, spillData(spill), static_cast<size_t>(have));
    HeapFree(ctx->heap, 0, const_cast<BYTE*>(spill.start));
    spill.start = grown;
    spill.cursor = spillData(spill) + have;
    ctx->spill_capacity = capacity;
    return true;
}

// The spill becomes readable from its start once it holds the whole record.
int fillSpill(DRIVERCTX* ctx) {
    IDLINPUT& spill = ctx->spill;
    const uint64_t want =
        ctx->spill_missing < ctx->input.left ? ctx->spill_missing : ctx->input.left;
    if (!growSpill(ctx, want)) {
        POSTLOG_Exception("drv_idl_assemble", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    ctx->spill_missing -= moveInput(&ctx->input, &spill, want);
    if (ctx->spill_missing != 0)
        return 1;
    spill.cursor = spillData(spill);
    spill.left = spill.total;
    return 0;
}

// A spill of the record's length, starting with the given head bytes.
int startSpill(DRIVERCTX* ctx, const BYTE* head, uint64_t headBytes, uint64_t length) {
    constexpr uint64_t kFirstCapacity = 65536;
    uint64_t capacity =
        headBytes + (ctx->input.left > kFirstCapacity ? ctx->input.left : kFirstCapacity);
    if (capacity > length)
        capacity = length;
    ctx->spill = allocBuffer(ctx->heap, kSpillRoom + capacity);
    if (!ctx->spill.start) {
        POSTLOG_Exception("drv_idl_assemble", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    ctx->spill.cursor = spillData(ctx->spill);
    ctx->spill.total = length;
    ctx->spill_capacity = capacity;
    if (headBytes != 0)
        std::memcpy(const_cast<BYTE*>(ctx->spill.cursor), head, static_cast<size_t>(headBytes));
    ctx->spill.cursor += headBytes;
    ctx->spill_missing = length - headBytes;
    return fillSpill(ctx);
}

// A stream item in a page's data is taken as its id alone, which no handler takes: the page
// fails there instead of waiting for the item's body.
inline DisplayList::Framing framingOf(BYTE id) {
    return DisplayList::isStreamItem(id) ? DisplayList::Framing{0, DisplayList::SizeField::None}
                                         : DisplayList::kFraming.of[id];
}

size_t headLength(BYTE id) {
    return framingOf(id).fixed;
}

// A record shorter than its own head would be read past its end: false.
inline bool lengthWithHead(const BYTE* head, uint64_t* length) {
    return DisplayList::framedLength(framingOf(head[0]), head, length);
}

int malformedHead() {
    POSTLOG_Exception("drv_idl_assemble", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return -1;
}

// The head buffer is complete: the record continues in a spill of its whole length.
int headToSpill(DRIVERCTX* ctx) {
    IDLINPUT head = ctx->head_spill;
    uint64_t length = 0;
    if (!drv_idl_record_length(head.start, &length)) {
        freeBuffer(ctx->heap, &ctx->head_spill);
        return malformedHead();
    }
    const int result = startSpill(ctx, head.start, head.total, length);
    freeBuffer(ctx->heap, &ctx->head_spill);
    return result;
}

int assembleFromHeadBuffer(DRIVERCTX* ctx) {
    IDLINPUT& head = ctx->head_spill;
    moveInput(&ctx->input, &head, head.total - filled(head));
    if (filled(head) < head.total)
        return 1;
    return headToSpill(ctx);
}

// A record that lies whole in the page input with nothing of an earlier one pending, as nearly
// every record does: assemble has nothing to do for it (its answer would be 0).
inline bool wholeInInput(const DRIVERCTX* ctx) {
    const IDLINPUT& input = ctx->input;
    if (ctx->spill.start || ctx->head_spill.start || input.left == 0)
        return false;
    const size_t head = headLength(input.cursor[0]);
    uint64_t length = 0;
    return input.left >= head && lengthWithHead(input.cursor, &length) && input.left >= length;
}

// Past wholeInInput, a record cut by the end of the input: its head, or the whole record when
// the head is in hand, is gathered in a buffer of its own.
int assembleFromInput(DRIVERCTX* ctx) {
    IDLINPUT& input = ctx->input;
    if (input.left == 0)
        return 1;
    if (wholeInInput(ctx))
        return 0;
    const size_t head = headLength(input.cursor[0]);
    if (input.left < head) {
        ctx->head_spill = allocBuffer(ctx->heap, head);
        if (!ctx->head_spill.start) {
            POSTLOG_Exception("drv_idl_assemble", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
            return -1;
        }
        moveInput(&input, &ctx->head_spill, input.left);
        return 1;
    }
    uint64_t length = 0;
    if (!lengthWithHead(input.cursor, &length))
        return malformedHead();
    return startSpill(ctx, nullptr, 0, length);
}

}  // namespace

// ---- blocks and lists ----

SDLBLOCK* dl_page_init(DEVSTATE* dev) {
    SDLBLOCK* block = dev ? heapBlock(dev->heap, SDLBLOCK_SIZE) : nullptr;
    if (!block)
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
    return block;
}

void dl_page_free(DEVSTATE* dev, SDLBLOCK* block) {
    while (block) {
        SDLBLOCK* next = block->next;
        if (MMAPFILE* map = block->mapping) {
            Munmap(map, block);
            HeapFree(dev->heap, 0, map);
        } else {
            HeapFree(dev->heap, 0, block);
        }
        block = next;
    }
}

int drv_dl_sheet_start(IDLDISPATCH*, DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (ctx->sdl_head) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    SDLBLOCK* block = dl_page_init(ctx->dev);
    if (!block)
        return 0;
    ctx->sdl_head = ctx->sdl_tail = block;
    ctx->sdl_bytes = static_cast<int32_t>(SDLBLOCK_SIZE);
    ctx->sdl_files = 0;
    ctx->dev->sdl = block;
    return 1;
}

SDLBLOCK* drv_dl_new_page(IDLDISPATCH* dispatch, SDLBLOCK* block) {
    if (!dispatch || !dispatch->dev || !block) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    SDLBLOCK* fresh = dl_page_init(dispatch->dev);
    if (fresh) {
        fresh->next = block->next;
        block->next = fresh;
    }
    return fresh;
}

BYTE* _sdl_alloc(DRIVERCTX* ctx, size_t size) {
    if (!ctx)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    return allocIn(ctx, pageListFields(ctx), size, "_sdl_alloc");
}

BYTE* _sdl_alloc_unwritten_beyond(DRIVERCTX* ctx, size_t size) {
    if (!ctx)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    return allocBeyondTail(ctx, pageListFields(ctx), size, "_sdl_alloc", Fill::Unwritten);
}

void _sdl_give_back(DRIVERCTX* ctx, BYTE* from, size_t size) {
    SDLBLOCK* tail = ctx ? ctx->sdl_tail : nullptr;
    if (tail && from >= firstByte(tail) && from <= tail->free &&
        size == static_cast<size_t>(tail->free - from))
        tail->free = from;
}

// Below a block's size a record is better kept with its neighbours in the block in hand.
bool spillMakesABlock(const DRIVERCTX* ctx, const ListFields& list, uint64_t length) {
    const bool toFile = *list.bytes > 0 && static_cast<uint64_t>(*list.bytes) > list.limit;
    return length >= SDLBLOCK_SIZE && length <= SIZE_MAX - kSpillRoom && *list.tail && !toFile &&
           ctx->dev && ctx->heap == ctx->dev->heap;
}

BYTE* _sdl_take_spill(DRIVERCTX* ctx, uint64_t length, uint64_t read) {
    if (!ctx)
        return nullptr;
    IDLINPUT& spill = ctx->spill;
    const ListFields list = pageListFields(ctx);
    if (!spill.start || ctx->spill_missing != 0 || spill.total != length ||
        spill.cursor != spillData(spill) + read || !spillMakesABlock(ctx, list, length))
        return nullptr;
    auto* block = reinterpret_cast<SDLBLOCK*>(const_cast<BYTE*>(spill.start));
    setHeader(block, nullptr, size_t(kSpillRoom + length));
    block->free = block->end;
    (*list.tail)->next = block;
    *list.tail = block;
    addBytes(list.bytes, kSpillRoom + length);
    spill = IDLINPUT{};
    ctx->spill_capacity = 0;
    return firstByte(block);
}

BYTE* _sdl_alloc_form(DRIVERCTX* ctx, size_t size) {
    if (!ctx)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    return allocIn(ctx, formListFields(ctx), size, "_sdl_alloc_form");
}

int drv_dl_form_start(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (ctx->formlist_head)
        return 0;
    SDLBLOCK* block = dl_page_init(ctx->dev);
    if (!block)
        return 0;
    ctx->formlist_head = ctx->formlist_tail = block;
    ctx->formlist_bytes = static_cast<int32_t>(SDLBLOCK_SIZE);
    ctx->formlist_files = 0;
    ctx->dev->form_sdl = block;
    return 1;
}

int drv_dl_form_end(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev || !ctx->formlist_head)
        return 0;
    dl_page_free(ctx->dev, ctx->formlist_head);
    ctx->formlist_head = ctx->formlist_tail = nullptr;
    ctx->formlist_bytes = 0;
    ctx->dev->form_sdl = nullptr;
    return 1;
}

// ---- record lengths ----

size_t drv_idl_head_length(BYTE id) {
    return headLength(id);
}

bool drv_idl_record_length(const BYTE* head, uint64_t* length) {
    return lengthWithHead(head, length);
}

// ---- assembly and dispatch ----

namespace {

// The read loop's steps, called inside the module without the exported calls; their faults
// are logged under the exported names.
int assemble(DRIVERCTX* ctx) {
    if (ctx->spill.start && ctx->spill_missing != 0)
        return fillSpill(ctx);
    if (ctx->spill.start)
        return 0;
    if (ctx->head_spill.start)
        return assembleFromHeadBuffer(ctx);
    return assembleFromInput(ctx);
}

// Hands the record whose id was taken to its handler. Inline: the read loop's step for every
// record.
inline int dispatchRecord(IDLDISPATCH* dispatch, BYTE id) {
    DRIVERCTX* ctx = dispatch->ctx;
    DEVSTATE* dev = dispatch->dev;
    IDLHANDLER handler = dispatch->handlers[id];
    if (!handler) {
        POSTLOG_Exception("drv_idl_read", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int added = handler(dispatch, ctx, dev);
    if (added < 0) {
        POSTLOG_Exception("drv_idl_read", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    dev->sdl_count += static_cast<DWORD>(added);
    return id == 0x61 ? -1 : 1;
}

int readRecord(IDLDISPATCH* dispatch) {
    const int id = drv_idl_take_byte(dispatch->ctx);
    if (id < 0)
        return 0;
    return dispatchRecord(dispatch, static_cast<BYTE>(id));
}

// The id of a record that lies whole in the page input (wholeInInput).
BYTE takeIdFromInput(DRIVERCTX* ctx) {
    IDLINPUT& input = ctx->input;
    const BYTE id = input.cursor[0];
    ++input.cursor;
    --input.left;
    return id;
}

}  // namespace

int drv_idl_assemble(DRIVERCTX* ctx) {
    return assemble(ctx);
}

int drv_idl_read(IDLDISPATCH* dispatch) {
    return readRecord(dispatch);
}

int drv_page_read_records(DRIVERCTX* ctx) {
    for (;;) {
        int read = 0;
        if (wholeInInput(ctx)) {
            read = dispatchRecord(ctx->dispatch, takeIdFromInput(ctx));
        } else {
            const int assembled = assemble(ctx);
            if (assembled == 1)
                return 1;
            if (assembled < 0) {
                drv_idl_input_reset(ctx);
                return -1;
            }
            read = readRecord(ctx->dispatch);
        }
        if (read != 1) {
            // What is left of a failed record belongs to no later one.
            if (read < 0)
                drv_idl_input_reset(ctx);
            return read;
        }
        if (ctx->input.left == 0 && !ctx->spill.start)
            return 1;
    }
}

void drv_idl_input_reset(DRIVERCTX* ctx) {
    freeBuffer(ctx->heap, &ctx->spill);
    freeBuffer(ctx->heap, &ctx->head_spill);
    ctx->spill_missing = 0;
    ctx->spill_capacity = 0;
}
