/*
 * Builds and tears down a post-processor instance on a private heap and passes the job, sheet and
 * data calls on to the drv_job and drv_page routines. Those calls first check the instance's tag
 * and their arguments; enable comes first, then job start, then page start, since a sheet needs an
 * open job. The form-list routines work on the same instance: start sets the page's block list
 * aside, and end, append or drop joins the two lists or restores the page's. Mmap and Munmap give
 * a block file-backed memory and take it away again.
 */
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr SIZE_T kInitialHeapSize = 1024;

// The memory comes zeroed and no constructor runs, so pointers in a new record start out null;
// freeInstance relies on that after a partial enable. Passing bytes allocates a buffer longer than
// one T.
template <typename T>
T* heapNew(HANDLE heap, size_t bytes = sizeof(T)) {
    return static_cast<T*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes));
}

// The page list may take this share of the physical memory before its blocks go to files.
uint64_t memoryLimit(WORD percentage) {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    const double total = GlobalMemoryStatusEx(&status) ? double(status.ullTotalPhys) : 0.0;
    return static_cast<uint64_t>(percentage / 100.0 * total);
}

void freePool(HANDLE heap, MMPOOL* pool) {
    if (!pool)
        return;
    mmDestroy(pool);
    HeapFree(heap, 0, pool);
}

// Frees what enable built; the heap goes with it.
void freeInstance(HANDLE heap, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev) {
        // The path engine allocates from dev->pool, so it has to go before the pool does.
        if (dev->ge)
            ge_delete(dev->ge);
        freePool(heap, dev->pool);
        if (dev->wmk_image.record)
            HeapFree(heap, 0, dev->wmk_image.record);
        if (dev->work_buffer)
            HeapFree(heap, 0, dev->work_buffer);
        release_band_infos(dev);
        image_release_row_table(dev);
        HeapFree(heap, 0, dev);
    }
    if (ctx)
        HeapFree(heap, 0, ctx);
    // Must come last: ctx, dev and their buffers live in this heap.
    HeapDestroy(heap);
}

bool hasTaggedInstance(const DRIVERCTX* ctx) {
    if (driver_is_valid(ctx))
        return true;
    POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
    return false;
}

}  // namespace

bool driver_is_valid(const DRIVERCTX* ctx) {
    // Null and the all-ones value are ruled out before the tag is read, because neither can be
    // dereferenced.
    return ctx && ctx != DRIVERCTX_INVALID && ctx->tag == DRIVERCTX_TAG;
}

DRIVERCTX* driver_enable(HANDLE printer, OPTIONDATA* options, GLOBALQIJL* qijl) {
    if (!printer || !options || !qijl) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return DRIVERCTX_INVALID;
    }
    // A maximum size of 0 makes the heap growable; kInitialHeapSize is only the starting
    // commitment.
    HANDLE heap = HeapCreate(0, kInitialHeapSize, 0);
    if (!heap) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return DRIVERCTX_INVALID;
    }
    auto* dev = heapNew<DEVSTATE>(heap);
    auto* ctx = dev ? heapNew<DRIVERCTX>(heap) : nullptr;
    if (ctx) {
        dev->heap = heap;
        ctx->tag = DRIVERCTX_TAG;
        ctx->options = options;
        ctx->qijl = qijl;
        ctx->printer = printer;
        ctx->module_context = options->module_context;
        ctx->heap = heap;
        ctx->dev = dev;
        ctx->memory_limit = memoryLimit(options->memory_percentage);
        ctx->formlist_limit = ctx->memory_limit;
        dev->pool = mmInit(heap, MMPOOL_ENGINE_CHUNK);
        dev->work_buffer = heapNew<BYTE>(heap, DRIVERCTX_WORK_BUFFER_SIZE);
    }
    if (ctx && dev->pool && dev->work_buffer)
        dev->ge = ge_create(mmAlloc, mmFree, dev->pool);
    // One test covers every failed step: without the pool or the work buffer ge_create is not
    // called, and dev->ge is still null from the zeroed allocation.
    if (!ctx || !dev->ge) {
        freeInstance(heap, ctx, dev);
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return DRIVERCTX_INVALID;
    }
    ctx->path_pool_chunk = reinterpret_cast<BYTE*>(dev->pool->first_chunk);
    ctx->work_buffer = dev->work_buffer;
    return ctx;
}

int driver_disable(DRIVERCTX* ctx) {
    if (!hasTaggedInstance(ctx))
        return 0;
    // Ends a job that may still be open while the device state it uses exists. Its result is
    // ignored, so disable goes on regardless.
    drv_job_end(ctx);
    // From here driver_is_valid rejects the instance while it is being taken down.
    ctx->tag = 0;
    // The heap handle and dev are read from ctx before the call, which frees ctx itself.
    freeInstance(ctx->heap, ctx, ctx->dev);
    return 1;
}

int driver_job_start(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!hasTaggedInstance(ctx))
        return 0;
    if (!settings || !storage || !ctx->dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // Only one job can be open; with ctx->job set, drv_job_init is not reached and the open job
    // stays untouched.
    if (ctx->job || !drv_job_init(ctx, job_no, settings, storage)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int driver_job_end(DRIVERCTX* ctx) {
    if (!hasTaggedInstance(ctx))
        return 0;
    return drv_job_end(ctx);
}

int driver_job_reset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!hasTaggedInstance(ctx))
        return 0;
    if (!settings || !storage || !ctx->job) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return drv_job_reset(ctx, job_no, settings, storage);
}

int driver_abort(DRIVERCTX* ctx) {
    if (!hasTaggedInstance(ctx))
        return 0;
    return drv_job_abort(ctx);
}

int driver_page_start(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text) {
    if (!hasTaggedInstance(ctx))
        return 0;
    if (!geometry || !page_text || !ctx->job) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // As with jobs, a second sheet is refused while one is open.
    if (ctx->page || !drv_page_init(ctx, sheet_no, geometry, page_text)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int driver_page_end(DRIVERCTX* ctx) {
    if (!hasTaggedInstance(ctx))
        return 0;
    return drv_page_end(ctx);
}

// Swaps the geometry of one cell, and only while a sheet is open and no logical page is being
// read. In other states it still answers 1 without a change; only a bad instance or null geometry
// fails.
int driver_page_reset(DRIVERCTX* ctx, int32_t, int32_t cell, PAGEQIJL* geometry) {
    if (!hasTaggedInstance(ctx))
        return 0;
    if (!geometry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // A cell index outside the sheet's cells names no cell and changes nothing.
    if (ctx->page && !ctx->logical_page && cell >= 0 && cell < DRIVERCTX_CELLS)
        ctx->cells[cell].geometry = geometry;
    return 1;
}

int driver_write(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry,
                 const BYTE* data, uint64_t length) {
    if (!hasTaggedInstance(ctx))
        return 0;
    if (!geometry || !data) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // An empty write succeeds without reaching the reader, but data must be non-null even then.
    if (length == 0)
        return 1;
    return drv_page_read(ctx, page_no, cell, geometry, data, length);
}

int driver_page_feed(DRIVERCTX* ctx) {
    if (!hasTaggedInstance(ctx))
        return 0;
    return drv_page_feed(ctx);
}

int driver_form_list_start(DRIVERCTX* ctx) {
    SDLBLOCK* block = dl_page_init(ctx->dev);
    if (!block) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // There is one saved pair, so form lists do not nest: each start must be closed by end, append
    // or drop before the next. Both pointers are null when the page has no blocks yet.
    ctx->saved_head = ctx->sdl_head;
    ctx->saved_tail = ctx->sdl_tail;
    ctx->sdl_head = ctx->sdl_tail = block;
    // The device state keeps its own pointer to the list's first block, so it changes along with
    // sdl_head here and wherever the page's list is restored.
    ctx->dev->sdl = block;
    return 1;
}

namespace {

// The form's list holds one block and no record.
bool formListEmpty(const DRIVERCTX* ctx) {
    const SDLBLOCK* head = ctx->sdl_head;
    // Records start right behind the block header, so a free pointer still at head + 1 means
    // nothing was written.
    return head == ctx->sdl_tail && head->free == reinterpret_cast<const BYTE*>(head + 1);
}

}  // namespace

// With page blocks P1, P2 and form blocks F1, F2 the list becomes F1, F2, P1, P2. The head is
// already F1, so only the link and the tail change. If the page had no blocks, the form's list
// simply becomes the page's.
int driver_form_list_end(DRIVERCTX* ctx) {
    SDLBLOCK* head = ctx->sdl_head;
    if (!head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (formListEmpty(ctx)) {
        dl_page_free(ctx->dev, head);
        ctx->sdl_head = ctx->saved_head;
        ctx->sdl_tail = ctx->saved_tail;
        ctx->dev->sdl = ctx->saved_head;
    } else if (ctx->saved_head) {
        // The form's records come first, then those of the page.
        ctx->sdl_tail->next = ctx->saved_head;
        ctx->sdl_tail = ctx->saved_tail;
    }
    ctx->saved_head = ctx->saved_tail = nullptr;
    return 1;
}

int driver_form_list_append(DRIVERCTX* ctx) {
    SDLBLOCK* head = ctx->sdl_head;
    if (!head || !ctx->saved_head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // A form without records leaves the page's list as it was, as End does.
    if (formListEmpty(ctx))
        return driver_form_list_end(ctx);
    // P1, P2 and F1, F2 become P1, P2, F1, F2; sdl_tail already points at F2 and stays.
    ctx->saved_tail->next = head;
    ctx->sdl_head = ctx->saved_head;
    ctx->dev->sdl = ctx->saved_head;
    ctx->saved_head = ctx->saved_tail = nullptr;
    return 1;
}

// Does nothing when no page list is set aside, so calling it after end or append is harmless.
void driver_form_list_drop(DRIVERCTX* ctx) {
    if (!ctx->saved_head)
        return;
    dl_page_free(ctx->dev, ctx->sdl_head);
    ctx->sdl_head = ctx->saved_head;
    ctx->sdl_tail = ctx->saved_tail;
    ctx->dev->sdl = ctx->saved_head;
    ctx->saved_head = ctx->saved_tail = nullptr;
}

void* Mmap(MMAPFILE* map, uint64_t size) {
    if (!map || size == 0)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    map->file = CreateFileA(map->name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (map->file == INVALID_HANDLE_VALUE) {
        // Munmap tests for null, so the invalid handle value is not left in the record.
        map->file = nullptr;
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    }
    // The size goes in as two 32-bit halves: 0x100002000 gives high 1 and low 0x2000. The mapping
    // extends the newly emptied file to that size.
    map->mapping = CreateFileMappingA(map->file, nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                      DWORD(size), nullptr);
    void* view = map->mapping
                     ? MapViewOfFile(map->mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(size))
                     : nullptr;
    if (!view) {
        if (map->mapping)
            CloseHandle(map->mapping);
        CloseHandle(map->file);
        DeleteFileA(map->name);
        map->mapping = map->file = nullptr;
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    }
    map->size = size;
    return view;
}

// The file was opened without sharing, so the view and both handles must be closed before
// DeleteFileA can remove it.
void Munmap(MMAPFILE* map, void* view) {
    if (!map)
        return;
    if (view)
        UnmapViewOfFile(view);
    if (map->mapping)
        CloseHandle(map->mapping);
    if (map->file)
        CloseHandle(map->file);
    map->mapping = map->file = nullptr;
    DeleteFileA(map->name);
}
