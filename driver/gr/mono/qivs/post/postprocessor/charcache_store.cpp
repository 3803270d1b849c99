// The job's store of prepared character-bitmap glyphs. A page's character cache lives one page,
// and every page of a text job registers its glyphs again: the same coded bitmaps, prepared the
// same way. The store keeps each prepared bitmap by its coded bytes and the values the
// preparation reads, compared whole on every use, so that a stored bitmap is exactly what the
// preparation would make again.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"

namespace {

constexpr BYTE kRunLength = 2;
constexpr WORD kEmbolden = 0x800;
constexpr size_t kBuckets = 256;

// Every value AllocCDCBitmapFromBitmap reads besides the coded bytes.
struct Preparation {
    int32_t src_width, src_height, dst_width, dst_height;
    int32_t bold_x, bold_y;  // the widening of an emboldened font, else 0
    DWORD coded_size;
    WORD rotation;
    BYTE emboldened;
    BYTE process_mode;

    bool operator==(const Preparation& o) const {
        return src_width == o.src_width && src_height == o.src_height && dst_width == o.dst_width &&
               dst_height == o.dst_height && bold_x == o.bold_x && bold_y == o.bold_y &&
               coded_size == o.coded_size && rotation == o.rotation && emboldened == o.emboldened &&
               process_mode == o.process_mode;
    }
};

}  // namespace

// One prepared glyph; its coded bytes and then its bitmap follow it in one heap block.
struct GLYPHSTOREITEM {
    GLYPHSTOREITEM* next;
    uint64_t hash;
    Preparation preparation;
    int32_t width, height;  // of the prepared bitmap
    DWORD bitmap_size;
    DWORD registration_size;
    bool registration_counted;

    const BYTE* coded() const { return reinterpret_cast<const BYTE*>(this + 1); }
    BYTE* bitmap() { return reinterpret_cast<BYTE*>(this + 1) + preparation.coded_size; }
};

struct GLYPHSTORE {
    GLYPHSTOREITEM* buckets[kBuckets];
    size_t bytes;  // of the items' blocks
};

namespace {

bool storable(const DEVSTATE* dev, const CACHEDBITMAPOBJ* e) {
    return e->kind == 1 && e->use_outline != 1 && e->compression == kRunLength &&
           e->record_bitmap != nullptr && e->compressed_size != 0 && dev->heap != nullptr;
}

Preparation preparationOf(const DEVSTATE* dev, const CACHEDBITMAPOBJ* e) {
    Preparation p{};
    p.src_width = e->src_width;
    p.src_height = e->src_height;
    p.dst_width = e->dst_width;
    p.dst_height = e->dst_height;
    p.coded_size = e->compressed_size;
    p.rotation = e->rotation;
    p.emboldened = (e->font_flags & kEmbolden) != 0;
    p.process_mode = dev->charobj.info.process_mode;
    if (p.emboldened) {
        GetBoldWidth(dev, e->font_width, e->font_height, &p.bold_x, &p.bold_y);
    }
    return p;
}

// The coded bytes eight at a time, then the values: a hash to pick the bucket and to pass over
// most unequal glyphs before their bytes are compared.
uint64_t hashOf(const Preparation& p, const BYTE* coded) {
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t h = 0xCBF29CE484222325ull;
    size_t i = 0;
    for (; i + 8 <= p.coded_size; i += 8) {
        uint64_t v;
        std::memcpy(&v, coded + i, sizeof v);
        h = (h ^ v) * kPrime;
    }
    for (; i < p.coded_size; ++i) {
        h = (h ^ coded[i]) * kPrime;
    }
    const uint64_t sizes[] = {
        uint64_t(uint32_t(p.src_width)) << 32 | uint32_t(p.src_height),
        uint64_t(uint32_t(p.dst_width)) << 32 | uint32_t(p.dst_height),
        uint64_t(uint32_t(p.bold_x)) << 32 | uint32_t(p.bold_y),
        uint64_t(p.rotation) << 16 | uint64_t(p.emboldened) << 8 | p.process_mode};
    for (uint64_t v : sizes) {
        h = (h ^ v) * kPrime;
    }
    return h;
}

GLYPHSTOREITEM* find(GLYPHSTORE* store, const Preparation& p, const BYTE* coded, uint64_t hash) {
    for (GLYPHSTOREITEM* item = store->buckets[hash % kBuckets]; item; item = item->next) {
        if (item->hash == hash && item->preparation == p &&
            std::memcmp(item->coded(), coded, p.coded_size) == 0) {
            return item;
        }
    }
    return nullptr;
}

// The entry's bitmap, as the preparation left it, is the stored one.
void takeStored(CACHEDBITMAPOBJ* e, GLYPHSTOREITEM* item) {
    e->cur_width = item->width;
    e->cur_height = item->height;
    e->prepared_size = item->bitmap_size;
    e->bitmap_width = static_cast<WORD>(item->width);
    e->bitmap_height = static_cast<WORD>(item->height);
    e->bitmap_size = item->bitmap_size;
    e->owned_buffer = nullptr;
    e->buffer_owned = 0;
    e->bitmap = item->bitmap();
    e->stored = item;
}

// Keeps a copy of the prepared entry within the store's bytes; null when it does not fit.
GLYPHSTOREITEM* keep(DEVSTATE* dev, const Preparation& p, const BYTE* coded, uint64_t hash,
                     const CACHEDBITMAPOBJ* e) {
    GLYPHSTORE*& store = dev->charobj.glyph_store;
    if (!store) {
        store = static_cast<GLYPHSTORE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, sizeof *store));
        if (!store) {
            return nullptr;
        }
    }
    const size_t block = sizeof(GLYPHSTOREITEM) + p.coded_size + e->bitmap_size;
    if (store->bytes + block > GLYPHSTORE_BYTES || !e->bitmap) {
        return nullptr;
    }
    auto* item = static_cast<GLYPHSTOREITEM*>(HeapAlloc(dev->heap, 0, block));
    if (!item) {
        return nullptr;
    }
    item->hash = hash;
    item->preparation = p;
    item->width = e->cur_width;
    item->height = e->cur_height;
    item->bitmap_size = e->bitmap_size;
    item->registration_size = 0;
    item->registration_counted = false;
    std::memcpy(reinterpret_cast<BYTE*>(item + 1), coded, p.coded_size);
    std::memcpy(item->bitmap(), e->bitmap, e->bitmap_size);
    GLYPHSTOREITEM*& head = store->buckets[hash % kBuckets];
    item->next = head;
    head = item;
    store->bytes += block;
    return item;
}

}  // namespace

int GlyphStorePrepare(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    entry->stored = nullptr;
    if (!storable(dev, entry)) {
        return AllocCDCBitmap(ctx, dev, entry);
    }
    const Preparation p = preparationOf(dev, entry);
    const uint64_t hash = hashOf(p, entry->record_bitmap);
    if (GLYPHSTORE* store = dev->charobj.glyph_store) {
        if (GLYPHSTOREITEM* item = find(store, p, entry->record_bitmap, hash)) {
            takeStored(entry, item);
            return 1;
        }
    }
    if (AllocCDCBitmap(ctx, dev, entry) != 1) {
        return 0;
    }
    entry->stored = keep(dev, p, entry->record_bitmap, hash, entry);
    return 1;
}

DWORD GlyphStoreRegistrationSize(CACHEDBITMAPOBJ* entry, DWORD* size) {
    GLYPHSTOREITEM* item = entry->stored;
    if (!item) {
        return GetFontCacheSizeForCDC(entry->bitmap_width, entry->bitmap_height, entry->bitmap,
                                      size);
    }
    if (!item->registration_counted) {
        const DWORD code = GetFontCacheSizeForCDC(item->width, item->height, item->bitmap(),
                                                  &item->registration_size);
        if (code != 0) {
            return code;
        }
        item->registration_counted = true;
    }
    *size = item->registration_size;
    return 0;
}

void GlyphStoreEnd(DEVSTATE* dev) {
    GLYPHSTORE*& store = dev->charobj.glyph_store;
    if (!store) {
        return;
    }
    for (GLYPHSTOREITEM*& head : store->buckets) {
        while (head) {
            GLYPHSTOREITEM* next = head->next;
            HeapFree(dev->heap, 0, head);
            head = next;
        }
    }
    HeapFree(dev->heap, 0, store);
    store = nullptr;
}
