// GDI objects and DC state: the handle tables, pens, brushes, fonts, bitmaps and DIB sections,
// regions and colour spaces, SelectObject and the attribute calls, memory DCs, text metrics.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/core/export.h"
#include "platform/core/faults.h"
#include "platform/core/sanitizers.h"
#include "platform/gdi/Dc.h"

namespace platform::gdi {

namespace {

// The GDI objects by handle (a handle is its object's address), guarded by the engine lock.
// Open addressing with linear probing: a page creates, selects and deletes thousands of pens,
// and a node-based map pays an allocation and a free for each.
class HandleTable {
  public:
    // The pointer leads into the table itself, so it holds just until the next insert or erase,
    // which may move entries. Use it under the engine lock and copy the shared_ptr to keep the
    // object longer, as lookupObject does.
    const std::shared_ptr<GdiObject>* find(const void* h) const {
        const size_t i = indexOf(h);
        return i == kNone ? nullptr : &slots_[i].object;
    }
    // The key is the object's own address, and a null object is ignored. Inserting a handle that
    // is already present replaces its entry and leaves the count as it was.
    void insert(std::shared_ptr<GdiObject> o) {
        void* h = o.get();
        if (!h)
            return;
        // Keeps the table at most half full, counting the entry about to come: with 256 slots the
        // 128th entry still fits, and the 129th (258 > 256) doubles the table. The free slots this
        // leaves are what end the probe loops. An empty table grows here too, before home() is
        // asked for a slot it could not compute.
        if (2 * (used_ + 1) > slots_.size())
            grow();
        size_t i = home(h);
        while (slots_[i].handle && slots_[i].handle != h)
            i = next(i);
        if (!slots_[i].handle)
            ++used_;
        slots_[i] = Slot{h, std::move(o)};
    }
    // Takes the handle out unless its object is a stock one, in one search; false when the
    // handle has no entry. Later entries of its probe run move back into the hole so that
    // every entry stays reachable from its home slot. The object goes once the table is whole
    // again: its destructor may reach the table.
    bool eraseUnlessStock(const void* h) {
        size_t hole = indexOf(h);
        if (hole == kNone)
            return false;
        // A stock object stays in the table and the answer is still true, so deleting one reports
        // success and changes nothing.
        if (slots_[hole].object->stock)
            return true;
        const std::shared_ptr<GdiObject> gone = std::move(slots_[hole].object);
        slots_[hole] = Slot{};
        --used_;
        // Walks the rest of the probe run up to the first free slot. Clearing the hole alone would
        // cut the run, and indexOf would stop there before reaching entries stored further on.
        for (size_t j = next(hole); slots_[j].handle; j = next(j)) {
            // With the hole at 5 and an entry at 7, a home of 6 means the entry stays, since its
            // search starts after the hole; a home of 4 means it moves to 5 and 7 becomes the
            // hole. The second form covers a run that wraps: with the hole at 254 and j at 1,
            // homes 255, 0 and 1 stay and 253 moves.
            const size_t want = home(slots_[j].handle);
            // The entry at j may fill the hole unless its home lies cyclically in (hole, j].
            const bool homeAfterHole =
                hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
            if (homeAfterHole)
                continue;
            slots_[hole] = std::move(slots_[j]);
            // Moving a Slot empties its shared_ptr but merely copies the raw handle, so the old
            // place has to be cleared, or it would still match a search with no object behind it.
            slots_[j] = Slot{};
            hole = j;
        }
        return true;
    }

  private:
    // A null handle marks a free slot. A used slot's handle equals object.get(), which lets grow()
    // rebuild the table from the objects alone.
    struct Slot {
        void* handle = nullptr;
        std::shared_ptr<GdiObject> object;
    };
    static constexpr size_t kNone = ~size_t(0);
    // Null is turned away first because it would compare equal to a free slot's handle. A table
    // that has not grown yet has no slots to probe.
    size_t indexOf(const void* h) const {
        if (slots_.empty() || !h)
            return kNone;
        for (size_t i = home(h);; i = next(i)) {
            if (slots_[i].handle == h)
                return i;
            if (!slots_[i].handle)
                return kNone;
        }
    }
    // The top bits_ bits of the product are the slot, so 8 bits give 0 to 255. It needs bits_
    // above zero, as shifting a 64-bit value by 64 is undefined; callers therefore check for an
    // empty table or grow it first.
    size_t home(const void* h) const {
        // Fibonacci hashing of the address without its alignment bits.
        const uint64_t k = (reinterpret_cast<uintptr_t>(h) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(k >> (64 - bits_));
    }
    // The mask wraps the index because the size is a power of two: after slot 255 of 256 comes
    // (255 + 1) & 255 = 0.
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
    // Starts at 256 slots and doubles from then on. Homes depend on bits_, so the entries are
    // inserted anew instead of copied across, and used_ restarts at zero because insert counts
    // them again. Those inserts cannot grow the table a second time, as it now has twice the room.
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        bits_ = old.empty() ? 8 : bits_ + 1;
        slots_.resize(size_t(1) << bits_);
        used_ = 0;
        for (Slot& s : old)
            if (s.handle)
                insert(std::move(s.object));
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
    // The base-2 logarithm of the number of slots, or 0 while there are none; it must change
    // together with slots_.
    int bits_ = 0;
};

// Under AddressSanitizer no block is kept, so that an object used after it went is reported.
#if defined(QIVS_ADDRESS_SANITIZER)
constexpr size_t kKeptBlocks = 0;
#else
// The limit holds for each block size separately, since every instantiation of FreeBlocks has its
// own list and count.
constexpr size_t kKeptBlocks = 64;
#endif

// Freed blocks of one size, kept for the next object of that size: a page makes and deletes
// a pen or a brush for every shape, and the heap's allocation and free cost more than the
// object's work. A handle is its object's address, so a new object may take a deleted one's
// handle, as it may from the heap. Its own spin lock: a block can go on any thread, with or
// without the engine lock, and nothing else is waited for while it is held.
template <size_t Bytes>
class FreeBlocks {
  public:
    // Hands out raw memory: the last block given back, or a new one when the list is empty. The
    // heap is called after the guard's scope has closed, so other threads do not spin while it
    // allocates.
    static void* take() {
        {
            const Guard g;
            if (Block* b = head_) {
                head_ = b->next;
                --count_;
                return b;
            }
        }
        return ::operator new(Bytes);
    }
    // The block must have come from take() of the same size, as it may be handed out again or
    // freed with that size. Once the list is full, it goes to the heap, outside the lock.
    static void give(void* p) {
        {
            const Guard g;
            if (count_ < kKeptBlocks) {
                // The link is built inside the freed block itself, so the list needs no memory of
                // its own. Whatever the object left in those bytes is overwritten.
                head_ = new (p) Block{head_};
                ++count_;
                return;
            }
        }
        ::operator delete(p, Bytes);
    }

  private:
    struct Block {
        Block* next;
    };
    // A kept block has to have room for the link that is written into it.
    static_assert(Bytes >= sizeof(Block));
    // The acquire on entry pairs with the release on exit, so a thread that gets the lock sees the
    // head_ and count_ its predecessor wrote. A waiting thread yields its time slice between
    // tries.
    struct Guard {
        Guard() {
            while (busy_.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Guard() { busy_.clear(std::memory_order_release); }
    };
    // Constant-initialized and trivially destroyed: blocks may go during the process's exit.
    static inline std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    static inline Block* head_ = nullptr;
    static inline size_t count_ = 0;
};

// Single objects (a shared object's block with its counts) come from FreeBlocks.
template <class T>
struct ObjectAllocator {
    using value_type = T;
    ObjectAllocator() = default;
    // allocate_shared rebinds the allocator to the type of its own combined block and converts it
    // through this constructor. There is no state to carry over.
    template <class U>
    ObjectAllocator(const ObjectAllocator<U>&) {}
    T* allocate(size_t n) {
        // After the rebinding T is the block that holds both object and counts, so sizeof(T) is
        // that block's size. Types whose blocks are equally large share one free list. Arrays go
        // to the standard allocator.
        return n == 1 ? static_cast<T*>(FreeBlocks<sizeof(T)>::take())
                      : std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        // The test must mirror the one in allocate, so that a block returns to the place it came
        // from.
        if (n == 1)
            FreeBlocks<sizeof(T)>::give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    // The free lists are static and chosen by size alone, so memory taken through one allocator
    // can be returned through another; equality states that.
    template <class U>
    bool operator==(const ObjectAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const ObjectAllocator<U>&) const {
        return false;
    }
};

// A pen or brush an application makes.
template <class T>
std::shared_ptr<T> newObject() {
    return std::allocate_shared<T>(ObjectAllocator<T>{});
}

// In line at each call: the table is asked for at every create, select and delete.
QIVS_ALWAYS_INLINE inline HandleTable& objects() {
    // Built on first use. The table has no lock of its own: callers hold the engine lock around
    // each use and for as long as they keep a pointer into it.
    static HandleTable t;
    return t;
}
// The DCs by handle, a handle being the Dc's address. The map does not own them: removeDc takes
// out the entry and DeleteDC frees the DC. Guarded by the engine lock.
std::unordered_map<void*, Dc*>& dcs() {
    static std::unordered_map<void*, Dc*> t;
    return t;
}

// Null both for a handle with no entry and for an object of another type, so one check by the
// caller covers a stale handle and a wrong one. The reference returned keeps the object alive
// while the caller works on it.
template <typename T>
std::shared_ptr<T> as(HGDIOBJ h) {
    return std::dynamic_pointer_cast<T>(lookupObject(h));
}

HGDIOBJ handleOf(const std::shared_ptr<GdiObject>& o) {
    return o.get();
}

// The stock object of an index, or null for an index without one. The table is built on the first
// call, and building it takes the engine lock. A first call made with that lock held could
// deadlock against another thread that is building the table and waiting for the lock, so callers
// come here before they lock.
std::shared_ptr<GdiObject> stock(int index) {
    static std::map<int, std::shared_ptr<GdiObject>> table = [] {
        std::map<int, std::shared_ptr<GdiObject>> t;
        auto brush = [](UINT style, COLORREF c) {
            auto b = std::make_shared<BrushObject>();
            b->style = style;
            b->color = c;
            b->stock = true;
            return b;
        };
        auto pen = [](UINT style, COLORREF c) {
            auto p = std::make_shared<PenObject>();
            p->style = style;
            p->color = c;
            p->stock = true;
            return p;
        };
        t[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
        t[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
        t[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
        t[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
        t[BLACK_BRUSH] = brush(BS_SOLID, 0);
        t[NULL_BRUSH] = brush(BS_NULL, 0);
        t[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
        t[BLACK_PEN] = pen(PS_SOLID, 0);
        t[NULL_PEN] = pen(PS_NULL, 0);
        // One font serves both font indexes, so GetStockObject returns the same handle for either.
        // The negative height asks for an em of 16 pixels, not a cell of 16.
        auto f = std::make_shared<FontObject>();
        f->stock = true;
        f->logFont.lfHeight = -16;
        f->logFont.lfWeight = FW_NORMAL;
        const char16_t* face = u"Arial";
        // Six units: the five letters and the terminating zero.
        std::copy(face, face + 6, f->logFont.lfFaceName);
        t[SYSTEM_FONT] = f;
        t[DEFAULT_GUI_FONT] = f;
        auto bm = std::make_shared<BitmapObject>();
        bm->stock = true;
        bm->width = bm->height = 1;
        // One row of one pixel, padded to the 32 bits a DIB row is aligned to, with every bit set.
        bm->bits.assign(4, 0xFF);
        bm->palette = monoPalette();
        bm->surface = wrapBits(SIZEL{1, 1}, BMF_1BPP, bm->bits.data(), 4, bm->palette);
        // Key -1 holds the one-pixel bitmap that addDc selects into a new DC that is not a
        // printer's.
        t[-1] = bm;
        std::lock_guard<EngineLock> lock(engineLock());
        // The font is listed under two indexes and so is inserted twice; the second insert finds
        // its handle present and puts the same object back.
        for (auto& e : t)
            objects().insert(e.second);
        return t;
    }();
    auto it = table.find(index);
    return it == table.end() ? nullptr : it->second;
}

// Zero stands for a depth the engine has no format for; makeDib refuses a picture on it.
ULONG bitmapFormat(WORD bitCount) {
    switch (bitCount) {
        case 1:
            return BMF_1BPP;
        case 4:
            return BMF_4BPP;
        case 8:
            return BMF_8BPP;
        case 16:
            return BMF_16BPP;
        case 24:
            return BMF_24BPP;
        case 32:
            return BMF_32BPP;
        default:
            return 0;
    }
}

// Base is the lowest address of the pixels, while the surface wants the top row first. For a
// bottom-up bitmap of 3 rows of 12 bytes, scan0 is base + 24 and the step is -12. Size, depth,
// direction and palette must be set in the object before this call.
void makeSurface(BitmapObject& bm, BYTE* base) {
    LONG stride = bm.stride();
    BYTE* scan0 = bm.topDown ? base : base + LONG_PTR(stride) * (bm.height - 1);
    bm.surface = wrapBits(SIZEL{bm.width, bm.height}, bitmapFormat(bm.bitCount), scan0,
                          bm.topDown ? stride : -stride, bm.palette);
}

}  // namespace

namespace {

// The stock objects are in the table before any handle is looked up.
QIVS_ALWAYS_INLINE inline void ensureStock() {
    // The comma expression runs stock(0) for its side effect of filling the handle table. As a
    // static's initializer it runs once, and later calls cost a check.
    static const bool stockReady = (stock(0), true);
    (void)stockReady;
}

}  // namespace

// The reference is copied while the lock is held, so the object outlives a DeleteObject on another
// thread. The stock table is made ready before the lock is taken, because building it locks as
// well.
std::shared_ptr<GdiObject> lookupObject(HGDIOBJ h) {
    ensureStock();
    std::lock_guard<EngineLock> lock(engineLock());
    const std::shared_ptr<GdiObject>* o = objects().find(h);
    return o ? *o : nullptr;
}

HGDIOBJ addObject(std::shared_ptr<GdiObject> o) {
    std::lock_guard<EngineLock> lock(engineLock());
    // The handle is read before the move, which leaves o null. The table's reference is then the
    // one that keeps a new object alive until DeleteObject.
    HGDIOBJ h = o.get();
    objects().insert(std::move(o));
    return h;
}

// Counts the DCs taken out of the table. It rises under the engine lock together with the erase,
// so an unchanged value means that no DC has left the table in between.
std::atomic<uint64_t> g_dcsRemoved{0};

// The handle is compared and not dereferenced, so an arbitrary value just gives null. The pointer
// returned carries no reference and holds until DeleteDC is called for that handle.
Dc* lookupDc(HDC h) {
    std::lock_guard<EngineLock> lock(engineLock());
    auto it = dcs().find(h);
    return it == dcs().end() ? nullptr : it->second;
}

// Gives the DC its default objects before it can be found by handle. The stock calls come before
// the lock for the reason given at stock(). The printer field must already be set, as a printer DC
// gets no bitmap and leaves that field as it is.
HDC addDc(Dc* dc) {
    dc->pen = std::static_pointer_cast<PenObject>(stock(BLACK_PEN));
    dc->brush = std::static_pointer_cast<BrushObject>(stock(WHITE_BRUSH));
    dc->font = std::static_pointer_cast<FontObject>(stock(SYSTEM_FONT));
    if (!dc->printer)
        dc->bitmap = std::static_pointer_cast<BitmapObject>(stock(-1));
    std::lock_guard<EngineLock> lock(engineLock());
    dcs()[dc] = dc;
    return reinterpret_cast<HDC>(dc);
}

// Makes the handle unknown but does not free the DC, which stays the caller's to close and delete.
void removeDc(Dc* dc) {
    std::lock_guard<EngineLock> lock(engineLock());
    dcs().erase(dc);
    g_dcsRemoved.fetch_add(1, std::memory_order_acq_rel);
}

// Realises the DC's font once.
EngFont* currentFont(Dc& dc);
// The realisation is kept in the font object, so DCs that have the same font selected share it.
// The pointer belongs to that object and lasts as long as the realisation does. A failed
// realisation leaves null behind, and the next call tries again.
EngFont* currentFont(Dc& dc) {
    if (!dc.font)
        return nullptr;
    if (!dc.font->realized)
        dc.font->realized = realizeFont(dc.font->logFont);
    return dc.font->realized.get();
}

std::shared_ptr<BitmapObject> createDib(const BITMAPINFO* info, void** bitsOut);
std::shared_ptr<BitmapObject> createDibFrom(const BITMAPINFO* info, const void* bits);
std::shared_ptr<BitmapObject> borrowDib(const BITMAPINFO* info, const void* bits);

// Matches the malloc and calloc in both assign methods; the bytes must not come from new.
void PixelBytes::Free::operator()(BYTE* bytes) const {
    std::free(bytes);
}

// Zeroed memory comes from calloc, which for a large block can get pages that are already zero and
// need no writing. A size of 0 leaves a null pointer. The old bytes go last, so a failed
// allocation throws with the previous contents intact.
void PixelBytes::assign(size_t size, BYTE value) {
    BYTE* bytes = nullptr;
    if (size) {
        bytes = static_cast<BYTE*>(value ? std::malloc(size) : std::calloc(size, 1));
        if (!bytes)
            throw std::bad_alloc();
        if (value)
            std::memset(bytes, value, size);
    }
    bytes_.reset(bytes);
    size_ = size;
}

void PixelBytes::assign(const BYTE* first, const BYTE* last) {
    const size_t size = static_cast<size_t>(last - first);
    BYTE* bytes = nullptr;
    if (size) {
        bytes = static_cast<BYTE*>(std::malloc(size));
        if (!bytes)
            throw std::bad_alloc();
        // The copy is made before the old bytes are released, so the source range may lie within
        // this object's own buffer.
        std::memcpy(bytes, first, size);
    }
    bytes_.reset(bytes);
    size_ = size;
}

namespace {

// How a DIB's bitmap object gets its bits: zeroed, a copy of the caller's picture, or the
// caller's picture itself (read in place while the caller's call lasts).
enum class DibBits { kZeroed, kCopied, kBorrowed };

// A DIB's bitmap object over stride times height bytes: a picture handed in is copied once
// instead of zeroed first, or not copied at all when it is only read before the call returns.
std::shared_ptr<BitmapObject> makeDib(const BITMAPINFO* info, const void* initial, DibBits how) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    ULONG format = bitmapFormat(h.biBitCount);
    // Refuses headers the rest could not handle: a short header, no width or height, an unknown
    // depth, compressed pixels, or more than 2^28 pixels. The product is taken in 64 bits, so
    // large sides cannot wrap past the limit. It also rules out the lowest LONG as a height, whose
    // 32-bit absolute value below would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || !format ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) ||
        int64_t(h.biWidth) * std::abs(int64_t(h.biHeight)) > (1 << 28))
        return nullptr;
    auto bm = std::make_shared<BitmapObject>();
    bm->width = h.biWidth;
    bm->height = std::abs(h.biHeight);
    bm->bitCount = h.biBitCount;
    bm->topDown = h.biHeight < 0;
    // The stride follows from the object's own fields, so they are filled in first. Widening
    // before the multiplication keeps the byte count from overflowing: 2^28 pixels of 32 bits come
    // to 2^30 bytes.
    const size_t size = size_t(bm->stride()) * bm->height;
    try {
        if (how == DibBits::kCopied) {
            const auto* from = static_cast<const uint8_t*>(initial);
            bm->bits.assign(from, from + size);
        } else if (how == DibBits::kZeroed) {
            bm->bits.assign(size, 0);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes the same null as a bad header, so the callers have one
        // failure to turn into an error code. A borrowed picture allocates no pixels, and its bits
        // member stays empty.
        return nullptr;
    }
    if (h.biBitCount <= 8) {
        bm->palette.mode = PAL_INDEXED;
        // A count of 0 means the full table for the depth, 16 colours for 4 bits; a larger count
        // is cut to it, so 300 at 8 bits becomes 256.
        DWORD n =
            h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount;
        for (DWORD i = 0; i < n; ++i) {
            const RGBQUAD& q = info->bmiColors[i];
            // Packs a colour with blue in the low byte: red 255, green 128, blue 0 becomes
            // 0xFF8000. GetDIBits unpacks it in the same order.
            bm->palette.colors.push_back(q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16));
        }
    } else {
        bm->palette = bgrPalette();
    }
    // The engine only reads a borrowed picture: it is the source of a blt, never a target.
    BYTE* base = how == DibBits::kBorrowed ? static_cast<BYTE*>(const_cast<void*>(initial))
                                           : bm->bits.data();
    makeSurface(*bm, base);
    return bm;
}

}  // namespace

// The address handed out is the lowest one of the pixels: the top row of a top-down bitmap and the
// bottom row of a bottom-up one. It belongs to the bitmap and is written only on success.
std::shared_ptr<BitmapObject> createDib(const BITMAPINFO* info, void** bitsOut) {
    auto bm = makeDib(info, nullptr, DibBits::kZeroed);
    if (bm && bitsOut)
        *bitsOut = bm->bits.data();
    return bm;
}

// The caller's picture must hold stride times height bytes, as that many are read whatever the
// header's image size says.
std::shared_ptr<BitmapObject> createDibFrom(const BITMAPINFO* info, const void* bits) {
    return makeDib(info, bits, DibBits::kCopied);
}

// The object's surface points at the caller's memory, so the object has to be gone, or at least
// unused, before that memory is.
std::shared_ptr<BitmapObject> borrowDib(const BITMAPINFO* info, const void* bits) {
    return makeDib(info, bits, DibBits::kBorrowed);
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

// The DC passed in is not consulted: the result is a memory DC with the stock objects selected,
// including the one-pixel bitmap, so a real bitmap has to be selected before drawing shows
// anything useful.
QIVS_PLATFORM_API HDC CreateCompatibleDC(HDC) {
    if (platform::faults::hit("CreateCompatibleDC", L"")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* dc = new Dc;
    return addDc(dc);
}

QIVS_PLATFORM_API BOOL DeleteDC(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is taken out first, so that no lookup finds the DC while it is being closed.
    // Deleting it then drops its references to the selected objects, which frees those whose
    // handles were deleted earlier.
    removeDc(dc);
    if (dc->printer)
        closePrinterDc(*dc);
    delete dc;
    return TRUE;
}

QIVS_PLATFORM_API HGDIOBJ GetStockObject(int index) {
    auto o = stock(index);
    return o ? handleOf(o) : nullptr;
}

// DCs have a table of their own, so the handle is tried there before the object table. An unknown
// handle gives 0.
QIVS_PLATFORM_API DWORD GetObjectType(HGDIOBJ object) {
    if (Dc* dc = dcOf(reinterpret_cast<HDC>(object)))
        return dc->printer ? OBJ_DC : OBJ_MEMDC;
    auto o = lookupObject(object);
    return o ? o->type : 0;
}

// A null buffer asks for the size needed. A buffer that is too small gets nothing written and 0
// back, as does a handle that is neither a bitmap nor a font.
QIVS_PLATFORM_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    if (auto bm = as<BitmapObject>(object)) {
        if (!buffer)
            return sizeof(BITMAP);
        if (size < int(sizeof(BITMAP)))
            return 0;
        BITMAP b{0, bm->width, bm->height, bm->stride(), 1, bm->bitCount, bm->bits.data()};
        std::memcpy(buffer, &b, sizeof(b));
        return sizeof(BITMAP);
    }
    if (auto f = as<FontObject>(object)) {
        if (!buffer)
            return sizeof(LOGFONTW);
        if (size < int(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(buffer, &f->logFont, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

QIVS_PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
        case OBJ_PEN:
            return dc->pen.get();
        case OBJ_BRUSH:
            return dc->brush.get();
        case OBJ_FONT:
            return dc->font.get();
        case OBJ_BITMAP:
            return dc->bitmap.get();
        default:
            return nullptr;
    }
}

QIVS_PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = dcOf(hdc);
    // Done before the lock is taken, since building the stock objects takes the same lock and
    // waits on the static's guard.
    ensureStock();
    // The object is taken from its table entry under the lock: one reference for the DC,
    // none for the lookup (a page selects two objects for every line).
    std::lock_guard<EngineLock> lock(engineLock());
    const std::shared_ptr<GdiObject>* found = dc ? objects().find(object) : nullptr;
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A reference into the table's slot, good while the lock is held and nothing is inserted or
    // erased. The casts below go by the type field without a check, so that field must match the
    // object's class.
    const std::shared_ptr<GdiObject>& o = *found;
    HGDIOBJ previous = nullptr;
    switch (o->type) {
        case OBJ_PEN:
            // Read before the assignment, which may release the last reference to a pen whose
            // handle was already deleted.
            previous = dc->pen.get();
            dc->pen = std::static_pointer_cast<PenObject>(o);
            break;
        case OBJ_BRUSH:
            previous = dc->brush.get();
            dc->brush = std::static_pointer_cast<BrushObject>(o);
            break;
        case OBJ_FONT:
            previous = dc->font.get();
            dc->font = std::static_pointer_cast<FontObject>(o);
            break;
        case OBJ_BITMAP:
            // Bitmaps go into memory DCs alone; a printer's or a window's DC keeps its own target.
            if (dc->printer || dc->windowDc) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            previous = dc->bitmap.get();
            dc->bitmap = std::static_pointer_cast<BitmapObject>(o);
            break;
        case OBJ_REGION:
            // A region is copied into the clip and not held by the DC, so the answer is the
            // region's complexity and not a previous handle. SelectClipRgn takes the engine lock
            // again while it is held here, which relies on the lock being re-entrant.
            return reinterpret_cast<HGDIOBJ>(
                static_cast<LONG_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
    return previous;
}

QIVS_PLATFORM_API BOOL DeleteObject(HGDIOBJ object) {
    ensureStock();
    std::lock_guard<EngineLock> lock(engineLock());
    // A selected object lives on with the DCs that hold it, as its memory is shared.
    if (!objects().eraseUnlessStock(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

QIVS_PLATFORM_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush,
                                    DWORD styleCount, const DWORD* styles) {
    auto p = newObject<PenObject>();
    p->style = style;
    p->width = static_cast<LONG>(width);
    p->color = brush ? brush->lbColor : 0;
    // A user style needs 1 to 16 lengths, which are copied, so the caller's array may go after the
    // call. On refusal the pen's block returns to the free list.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
        if (!styles || styleCount == 0 || styleCount > 16) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p->userStyle.assign(styles, styles + styleCount);
    }
    return static_cast<HPEN>(addObject(std::move(p)));
}

QIVS_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color) {
    auto p = newObject<PenObject>();
    p->style = static_cast<UINT>(style);
    // Only ExtCreatePen's geometric pens dash a wide line: a wider one of these is solid.
    const UINT kind = p->style & PS_STYLE_MASK;
    // A dotted pen of width 3 becomes solid and one of width 1 stays dotted. The style bits
    // outside the mask are kept.
    if (width > 1 && kind >= PS_DASH && kind <= PS_DASHDOTDOT)
        p->style = (p->style & ~PS_STYLE_MASK) | PS_SOLID;
    p->width = width;
    p->color = color;
    return static_cast<HPEN>(addObject(std::move(p)));
}

QIVS_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = newObject<BrushObject>();
    b->color = color;
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

QIVS_PLATFORM_API HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < 0 || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = newObject<BrushObject>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color;
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

QIVS_PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bm = as<BitmapObject>(bitmap);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = newObject<BrushObject>();
    b->style = BS_PATTERN;
    // The brush shares the bitmap instead of copying it: the bitmap's handle may be deleted while
    // the brush lives on, and the two have the same pixels.
    b->pattern = bm;
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

QIVS_PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(lb->lbColor);
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        case BS_NULL:
            // This is the shared stock brush, not a new one. The caller may still pass it to
            // DeleteObject, which leaves stock objects in place.
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_PATTERN:
            // For a pattern brush the hatch field carries the bitmap's handle.
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

// Stores the description only; a face is looked for when currentFont first needs one. A name that
// no face matches therefore still gives a handle.
QIVS_PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<FontObject>();
    f->logFont = *lf;
    return static_cast<HFONT>(addObject(std::move(f)));
}

QIVS_PLATFORM_API HFONT CreateFontW(int height, int width, int escapement, int orientation,
                                    int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                    DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                    DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{height,
                width,
                escapement,
                orientation,
                weight,
                BYTE(italic),
                BYTE(underline),
                BYTE(strikeOut),
                BYTE(charSet),
                BYTE(outPrecision),
                BYTE(clipPrecision),
                BYTE(quality),
                BYTE(pitchAndFamily),
                {}};
    // Stops one short of LF_FACESIZE, so a longer name is cut and the last unit keeps the zero
    // from the initializer. A null name leaves the field empty.
    for (size_t i = 0; faceName && faceName[i] && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = static_cast<char16_t>(faceName[i]);
    return CreateFontIndirectW(&lf);
}

QIVS_PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                    int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                    DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                    DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    std::wstring face;
    if (faceName) {
        // The first call returns the length with the terminating zero. If it fails, the buffer is
        // a single zero and the name ends up empty. The resize below then drops the terminator
        // from the string's length.
        int n = MultiByteToWideChar(CP_ACP, 0, faceName, -1, nullptr, 0);
        face.assign(n > 0 ? n : 1, L'\0');
        MultiByteToWideChar(CP_ACP, 0, faceName, -1, face.data(), n);
        face.resize(wcslen(face.c_str()));
    }
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                       charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
                       faceName ? face.c_str() : nullptr);
}

QIVS_PLATFORM_API HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits,
                                           HANDLE section, DWORD) {
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = createDib(info, bits);
    if (!bm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(addObject(std::move(bm)));
}

QIVS_PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount,
                                       const void* bits) {
    if (planes != 1 || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A bitmap without area is the 1-by-1 monochrome one.
    if (width == 0 || height == 0) {
        width = height = 1;
        bitCount = 1;
        bits = nullptr;
    }
    // BITMAPINFO has room for one colour, and a monochrome bitmap needs two, so the header is
    // built in a larger zeroed buffer.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    // The negative height makes the bitmap top-down, so that its first row in memory is the
    // caller's first row.
    bi->bmiHeader = BITMAPINFOHEADER{
        sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bitCount), BI_RGB, 0, 0, 0, 0, 0};
    if (bitCount == 1) {
        // Colour 0 stays black from the zeroed buffer and colour 1 is set to white.
        bi->bmiHeader.biClrUsed = 2;
        reinterpret_cast<RGBQUAD*>(&bi->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
    }
    auto bm = createDib(bi, nullptr);
    if (!bm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bits) {
        // Device-dependent bitmaps have rows aligned to 16 bits.
        size_t src = size_t((width * bitCount + 15) / 16) * 2;
        // Rows are copied singly because the paddings differ: 3 pixels of 24 bits take 10 bytes in
        // the caller's rows, (72 + 15) / 16 * 2, and 12 in the bitmap's.
        for (int y = 0; y < height; ++y)
            std::memcpy(bm->bits.data() + size_t(y) * bm->stride(),
                        static_cast<const BYTE*>(bits) + size_t(y) * src, src);
    }
    return static_cast<HBITMAP>(addObject(std::move(bm)));
}

// Takes the depth of the bitmap selected in the DC. A printer DC, an unknown handle or a DC with
// no bitmap gives 24 bits.
QIVS_PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = dcOf(hdc);
    UINT bpp = 24;
    if (dc && !dc->printer && dc->bitmap)
        bpp = dc->bitmap->bitCount;
    return CreateBitmap(width, height, 1, bpp, nullptr);
}

QIVS_PLATFORM_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                         const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0 ||
        ((init & CBM_INIT) && (!bits || !info))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The new bitmap is created from a positive height whatever the header's sign; the direction
    // of the source rows is left to the BITMAPINFO passed on below.
    const LONG height = std::abs(header->biHeight);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, header->biWidth, height);
    if (!bitmap || !(init & CBM_INIT))
        return bitmap;
    // The picture goes in through a temporary memory DC, since the bitmap's depth comes from hdc
    // and may differ from the picture's.
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int lines = SetDIBitsToDevice(memory, 0, 0, DWORD(header->biWidth), DWORD(height), 0, 0,
                                        0, UINT(height), bits, info, usage);
    SelectObject(memory, old);
    DeleteDC(memory);
    // Without a copied line the bitmap is given up. The error is set last, after the calls that
    // may set one of their own.
    if (lines <= 0) {
        DeleteObject(bitmap);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return bitmap;
}

QIVS_PLATFORM_API int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                                LPBITMAPINFO info, UINT usage) {
    auto bm = as<BitmapObject>(bitmap);
    if (!bm || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A query: the header is filled in and no pixels or colours are written. It returns the height
    // when bits is null, and 0 when a buffer came with a zero depth.
    if (h.biBitCount == 0 || !bits) {
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = bm->bitCount;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(bm->stride() * bm->height);
        return bits ? 0 : bm->height;
    }
    // Rows are copied as they are stored, so width and depth have to match the bitmap's; there is
    // no conversion.
    if (h.biWidth != bm->width || h.biBitCount != bm->bitCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool wantBottomUp = h.biHeight > 0;
    LONG stride = bm->stride();
    UINT done = 0;
    // Scan line i of the answer counts from the bottom for a bottom-up request.
    for (UINT i = start; i < start + lines && i < UINT(bm->height); ++i, ++done) {
        LONG fromTop = wantBottomUp ? bm->height - 1 - LONG(i) : LONG(i);
        const BYTE* row = static_cast<const BYTE*>(bm->surface->so.pvScan0) +
                          LONG_PTR(fromTop) * bm->surface->so.lDelta;
        // The buffer fills from its start whatever the first line asked for: line start lands at
        // offset 0.
        std::memcpy(static_cast<BYTE*>(bits) + size_t(done) * stride, row, size_t(stride));
    }
    // Writes as many colours as the bitmap's palette holds, up to 256 at 8 bits, so the caller's
    // BITMAPINFO must have room for them after the header.
    if (bm->bitCount <= 8)
        for (size_t i = 0; i < bm->palette.colors.size(); ++i) {
            ULONG c = bm->palette.colors[i];
            info->bmiColors[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
        }
    return static_cast<int>(done);
}

QIVS_PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_shared<RegionObject>();
    r->region.unite(RECTL{std::min(left, right), std::min(top, bottom), std::max(left, right),
                          std::max(top, bottom)});
    return static_cast<HRGN>(addObject(std::move(r)));
}

QIVS_PLATFORM_API int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = as<RegionObject>(dest);
    auto a = as<RegionObject>(src1);
    auto b = as<RegionObject>(src2);
    if (!d || !a || (mode != RGN_COPY && !b))
        return ERROR;
    // The work is done on a copy and stored at the end, so dest may also be one of the sources,
    // and an unknown mode leaves it unchanged. Only RGN_COPY does without a second source.
    Region r = a->region;
    switch (mode) {
        case RGN_AND:
            r.intersect(b->region);
            break;
        case RGN_OR:
            for (const RECTL& x : b->region.rects)
                r.unite(x);
            break;
        case RGN_DIFF:
            for (const RECTL& x : b->region.rects)
                r.subtract(x);
            break;
        // The union less the intersection: for spans 0 to 10 and 5 to 15 the union is 0 to 15, and
        // taking out 5 to 10 leaves 0 to 5 and 10 to 15.
        case RGN_XOR: {
            Region both = a->region;
            both.intersect(b->region);
            for (const RECTL& x : b->region.rects)
                r.unite(x);
            for (const RECTL& x : both.rects)
                r.subtract(x);
            break;
        }
        case RGN_COPY:
            break;
        default:
            return ERROR;
    }
    d->region = r;
    return r.empty() ? NULLREGION : r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QIVS_PLATFORM_API int SelectClipRgn(HDC hdc, HRGN region) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return ERROR;
    // Counts clip changes over all DCs, so that a new clip gets a new number. 0 is kept for a DC
    // without a clip.
    static ULONG uniq = 1;
    // A null region removes the application's clip and goes back to the system clip where the DC
    // has one.
    if (!region) {
        dc->clip = dc->systemClip;
        dc->clipUniq = dc->systemClip ? ++uniq : 0;
        return SIMPLEREGION;
    }
    auto r = as<RegionObject>(region);
    if (!r)
        return ERROR;
    // The region is copied, so later changes to it or its deletion do not touch the DC. The result
    // is then held within the system clip.
    dc->clip = r->region;
    if (dc->systemClip)
        dc->clip->intersect(*dc->systemClip);
    dc->clipUniq = ++uniq;
    return dc->clip->empty()             ? NULLREGION
           : dc->clip->rects.size() == 1 ? SIMPLEREGION
                                         : COMPLEXREGION;
}

QIVS_PLATFORM_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return ERROR;
    static ULONG uniq = 0x40000000;
    RECTL r{left, top, right, bottom};
    // Having no clip means the whole surface, so the rectangle itself becomes the clip and the
    // system clip has to be applied here. A clip set earlier through SelectClipRgn already lies
    // within it.
    if (!dc->clip) {
        dc->clip = Region{};
        dc->clip->rects.push_back(r);
        dc->clip->intersect(RECTL{left, top, right, bottom});
        if (dc->systemClip)
            dc->clip->intersect(*dc->systemClip);
    } else {
        dc->clip->intersect(r);
    }
    dc->clipUniq = ++uniq;
    return dc->clip->empty()             ? NULLREGION
           : dc->clip->rects.size() == 1 ? SIMPLEREGION
                                         : COMPLEXREGION;
}

QIVS_PLATFORM_API int GetClipBox(HDC hdc, LPRECT rect) {
    Dc* dc = dcOf(hdc);
    if (!dc || !rect)
        return ERROR;
    RECTL b = dc->clip ? dc->clip->bounds()
                       : RECTL{0, 0, GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
    *rect = RECT{b.left, b.top, b.right, b.bottom};
    return dc->clip && dc->clip->empty() ? NULLREGION : SIMPLEREGION;
}

// Defines a setter and getter for a plain DC field. The setter stores the value unchecked and
// returns the one before; both return 0 for an unknown DC, which for some fields can also be a
// real value.
#define QIVS_DC_ATTR(type, Set, Get, field)                 \
    QIVS_PLATFORM_API type Set(HDC hdc, type value) {       \
        Dc* dc = dcOf(hdc);                                 \
        if (!dc)                                            \
            return 0;                                       \
        type old = static_cast<type>(dc->field);            \
        dc->field = value;                                  \
        return old;                                         \
    }                                                       \
    QIVS_PLATFORM_API type Get(HDC hdc) {                   \
        Dc* dc = dcOf(hdc);                                 \
        return dc ? static_cast<type>(dc->field) : type(0); \
    }

QIVS_DC_ATTR(int, SetBkMode, GetBkMode, bkMode)
QIVS_DC_ATTR(int, SetROP2, GetROP2, rop2)
QIVS_DC_ATTR(int, SetPolyFillMode, GetPolyFillMode, fillMode)
QIVS_DC_ATTR(int, SetGraphicsMode, GetGraphicsMode, graphicsMode)
QIVS_DC_ATTR(int, SetStretchBltMode, GetStretchBltMode, stretchMode)
QIVS_DC_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign)

QIVS_PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF c) {
    Dc* dc = dcOf(hdc);
    // The colour calls are written out instead of using the macro because their failure value
    // differs: 0 is black, a real colour, so CLR_INVALID reports an unknown DC.
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->textColor;
    dc->textColor = c;
    return old;
}
QIVS_PLATFORM_API COLORREF GetTextColor(HDC hdc) {
    Dc* dc = dcOf(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}
QIVS_PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF c) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = c;
    return old;
}
QIVS_PLATFORM_API COLORREF GetBkColor(HDC hdc) {
    Dc* dc = dcOf(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

QIVS_PLATFORM_API int SetMapMode(HDC hdc, int mode) {
    Dc* dc = dcOf(hdc);
    // Only the text mapping mode: logical units are device pixels.
    if (!dc || mode != MM_TEXT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

QIVS_PLATFORM_API int GetMapMode(HDC hdc) {
    Dc* dc = dcOf(hdc);
    return dc ? dc->mapMode : 0;
}

QIVS_PLATFORM_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->brushOrg;
    dc->brushOrg = POINT{x, y};
    return TRUE;
}

QIVS_PLATFORM_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
    Dc* dc = dcOf(hdc);
    // Realises the font if this is its first use, so the first call may open a face. No face means
    // failure.
    EngFont* f = dc ? currentFont(*dc) : nullptr;
    if (!f || !tm)
        return FALSE;
    textMetricsOf(f->metrics, f->logFont, *f->ifiMetrics(), *tm);
    return TRUE;
}

QIVS_PLATFORM_API BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    TEXTMETRICW w;
    if (!tm || !GetTextMetricsW(hdc, &w))
        return FALSE;
    *tm = TEXTMETRICA{w.tmHeight,
                      w.tmAscent,
                      w.tmDescent,
                      w.tmInternalLeading,
                      w.tmExternalLeading,
                      w.tmAveCharWidth,
                      w.tmMaxCharWidth,
                      w.tmWeight,
                      w.tmOverhang,
                      w.tmDigitizedAspectX,
                      w.tmDigitizedAspectY,
                      0x1E,
                      0xFF,
                      0x1F,
                      0x20,
                      w.tmItalic,
                      w.tmUnderlined,
                      w.tmStruckOut,
                      w.tmPitchAndFamily,
                      w.tmCharSet};
    return TRUE;
}

QIVS_PLATFORM_API UINT GetOutlineTextMetricsA(HDC hdc, UINT size, LPOUTLINETEXTMETRICA otm) {
    Dc* dc = dcOf(hdc);
    EngFont* f = dc ? currentFont(*dc) : nullptr;
    if (!f)
        return 0;
    // The string returned keeps its terminating zero within its size, so the sums and copies below
    // need no extra byte: "Arial" counts 6. A failed conversion gives a lone zero.
    auto narrow = [](const std::wstring& w) {
        int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string s(n > 0 ? n : 1, '\0');
        WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
        return s;  // with its terminating zero
    };
    const IFIMETRICS* ifi = f->ifiMetrics();
    // The name fields of IFIMETRICS are byte offsets from the start of the block, each leading to
    // a zero-terminated wide string.
    auto name = [&](LONG_PTR off) {
        return std::wstring(reinterpret_cast<const WCHAR*>(f->ifi.data() + off));
    };
    std::string family = narrow(name(ifi->dpwszFamilyName)),
                style = narrow(name(ifi->dpwszStyleName)), face = narrow(name(ifi->dpwszFaceName)),
                full = narrow(name(ifi->dpwszUniqueName));
    UINT needed = static_cast<UINT>(sizeof(OUTLINETEXTMETRICA) + family.size() + face.size() +
                                    style.size() + full.size());
    // A null buffer asks for the size, which depends on the font's names; the caller allocates
    // that much and calls again with the same font selected.
    if (!otm)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    OUTLINETEXTMETRICA o{};
    o.otmSize = needed;
    GetTextMetricsA(hdc, &o.otmTextMetrics);
    std::memcpy(&o.otmPanoseNumber, &ifi->panose, sizeof(PANOSE));
    // Pixels per font unit: an em of 16 pixels over 2048 units gives 1/128, so a height of 1500
    // units is 11.7 and rounds to 12. Halves round away from zero, the same way above and below
    // the baseline.
    double s = f->emPixels / ifi->fwdUnitsPerEm;
    auto px = [&](double v) { return INT(std::lround(v * s)); };
    o.otmfsSelection = ifi->fsSelection;
    o.otmsCharSlopeRise = 1;
    o.otmEMSquare = static_cast<UINT>(ifi->fwdUnitsPerEm);
    o.otmAscent = px(ifi->fwdTypoAscender);
    o.otmDescent = px(ifi->fwdTypoDescender);
    o.otmLineGap = static_cast<UINT>(px(ifi->fwdTypoLineGap));
    o.otmsCapEmHeight = static_cast<UINT>(px(ifi->fwdCapHeight));
    o.otmsXHeight = static_cast<UINT>(px(ifi->fwdXHeight));
    o.otmrcFontBox = RECT{px(ifi->rclFontBox.left), px(ifi->rclFontBox.top),
                          px(ifi->rclFontBox.right), px(ifi->rclFontBox.bottom)};
    o.otmMacAscent = px(ifi->fwdMacAscender);
    o.otmMacDescent = px(ifi->fwdMacDescender);
    o.otmMacLineGap = static_cast<UINT>(px(ifi->fwdMacLineGap));
    o.otmsStrikeoutSize = static_cast<UINT>(px(ifi->fwdStrikeoutSize));
    o.otmsStrikeoutPosition = px(ifi->fwdStrikeoutPosition);
    o.otmsUnderscoreSize = px(ifi->fwdUnderscoreSize);
    o.otmsUnderscorePosition = px(ifi->fwdUnderscorePosition);
    size_t at = sizeof(OUTLINETEXTMETRICA);
    // The name fields receive offsets from the start of the structure, not addresses, as the API
    // defines them. The first is the structure's size, and each next one lies past the previous
    // name and its zero.
    auto put = [&](LPSTR& field, const std::string& text) {
        field = reinterpret_cast<LPSTR>(at);
        std::memcpy(reinterpret_cast<BYTE*>(otm) + at, text.data(), text.size());
        at += text.size();
    };
    put(o.otmpFamilyName, family);
    put(o.otmpFaceName, face);
    put(o.otmpStyleName, style);
    put(o.otmpFullName, full);
    // Copied after the offsets are filled in. The names lie behind the structure and are not
    // overwritten.
    std::memcpy(otm, &o, sizeof(o));
    return needed;
}

QIVS_PLATFORM_API int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    Dc* dc = dcOf(hdc);
    EngFont* f = dc ? currentFont(*dc) : nullptr;
    if (!f)
        return 0;
    int n = static_cast<int>(f->faceName.size()) + 1;
    if (!face)
        return n;
    // The count includes the terminating zero: "Arial" into 4 units gives "Ari" and a zero, and
    // returns 4. A count of zero or less writes nothing.
    int c = std::min(n, count);
    if (c <= 0)
        return 0;
    std::copy(f->faceName.begin(), f->faceName.begin() + (c - 1), face);
    face[c - 1] = 0;
    return c;
}

}  // extern "C"
