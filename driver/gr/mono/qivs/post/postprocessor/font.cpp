// The font-id cache: one entry and one 16-bit font id per distinct font of a page. The tables
// live for one page (made and ended with the character caches); entries are never given back
// before that, so a font object's pointer to its entry stays valid for the page.
#include "driver/gr/mono/qivs/post/postprocessor/font.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Gives each distinct font of a page one table entry and one font id, and can delete a defined
// device font from the printer. Registration builds a probe from the current font object, hashes
// it to a bucket, searches the table, makes an entry on a miss and stores the entry's address
// inside the font object. The probe owns a heap copy of the face name until a new entry takes it
// over. Both font-id tables draw on one id counter in the device state, so an id is never shared
// between them.
constexpr int32_t kBuckets = 256;
constexpr int32_t kFirstEntries = 256;
constexpr WORD kDeviceFontFlag = 0x0100;
constexpr BYTE kFontControl = 0x41;
constexpr BYTE kDeleteFont = 0x01;

// Reads low byte first and one byte at a time, so the offset needs no alignment: bytes 34 12 give
// 0x1234.
WORD u16At(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Clears the pointer after freeing, so a second call, or a call after an entry took the name, does
// nothing.
void releaseName(DEVSTATE* dev, FONTIDKEY* probe) {
    if (probe->face_name)
        HeapFree(dev->heap, 0, probe->face_name);
    probe->face_name = nullptr;
}

}  // namespace

FONTIDKEY* FontObjectEntry(const BYTE* font, size_t at) {
    FONTIDKEY* entry = nullptr;
    // Copied bytewise because the slot may be unaligned: offset 28 is no multiple of eight.
    std::memcpy(&entry, font + at, sizeof entry);
    return entry;
}

void SetFontObjectEntry(BYTE* font, size_t at, FONTIDKEY* entry) {
    std::memcpy(font + at, &entry, sizeof entry);
}

int FontIDCacheInit(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table) {
    if (!ctx || !dev || !table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    table->bucket_count = kBuckets;
    table->entry_size = sizeof(FONTIDKEY);
    table->first_node.capacity = kFirstEntries;
    table->match = FontIDSearch;
    table->use_count_offset = CACHE_NO_FIELD;
    table->data_offset = offsetof(FONTIDKEY, face_name);
    table->bytes_held = 0;
    if (!cacheInit(dev, ctx, table)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// The casts between link and entry rely on the link being the first member of FONTIDKEY. The probe
// comes as an integer because that is the callback's signature.
CACHELINK* FontIDSearch(CACHELINK* link, uint64_t probeAddress) {
    auto* entry = reinterpret_cast<FONTIDKEY*>(link);
    auto* probe = reinterpret_cast<const FONTIDKEY*>(static_cast<uintptr_t>(probeAddress));
    if (!entry || !probe) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // A bytewise compare is exact here: six words and two double words fill the 20 bytes without
    // padding. A new field that brings padding would break it.
    if (std::memcmp(&entry->key, &probe->key, sizeof(FONTKEYFIELDS)) != 0)
        return nullptr;
    // The keys are equal by now, so this length holds for both names. With length 0 the name
    // pointers are not looked at.
    const WORD n = entry->key.name_length;
    if (n != 0 && (!entry->face_name || !probe->face_name ||
                   std::memcmp(entry->face_name, probe->face_name, n) != 0))
        return nullptr;
    return link;
}

// Fails only before the name is allocated or when that allocation fails, so a caller has nothing
// to release after a 0.
int calcHash(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* probe, WORD* checksum,
             const char* faceName) {
    const BYTE* font = dev->define_font;
    if (!font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const size_t n = std::strlen(faceName);
    if (n > FONTID_NAME_MAX) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    FONTKEYFIELDS& key = probe->key;
    key.weight = u16At(font + 6);
    key.width = u16At(font + 10);
    key.height = u16At(font + 12);
    key.angle = u16At(font + 8);
    key.flags = u16At(font + 4);
    key.name_length = static_cast<WORD>(n);
    idl_font_page_values(ctx, key.page_values);
    // One zeroed byte more than the name keeps the copy terminated; an empty name still gets a
    // block of one byte.
    probe->face_name = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, n + 1));
    if (!probe->face_name) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    std::memcpy(probe->face_name, faceName, n);
    // Adds up the key and the name as 16-bit words and keeps the low byte, which fits the 256
    // buckets: a sum of 0x1234 gives bucket 0x34. The last byte of an odd-length name is left out;
    // that costs nothing but spread, as FontIDSearch compares the whole name.
    WORD sum = 0;
    BYTE words[sizeof(FONTKEYFIELDS)];
    std::memcpy(words, &key, sizeof words);
    for (size_t i = 0; i < sizeof words; i += 2)
        sum = static_cast<WORD>(sum + u16At(words + i));
    for (size_t i = 0; i + 1 < n; i += 2)
        sum = static_cast<WORD>(sum + u16At(probe->face_name + i));
    *checksum = static_cast<WORD>(sum & 0xFF);
    return 1;
}

namespace {

// A new entry of a font-id table for a probe that found none: the next font id, the probe's key
// and name (taken over), counted as a device font or another one. Null when the page has used
// every font id or the table cannot grow.
FONTIDKEY* newFontEntry(DEVSTATE* dev, CACHETABLE* table, FONTIDKEY* probe, WORD bucket) {
    // Ids are 16 bits: a page with more fonts would hand out ids the printer already knows.
    if (dev->font_id_counter == FONTID_MAX) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    // Room must be made before cacheGet takes an entry for the bucket.
    if (cacheIsFull(table) && !cacheTableExpand(dev, table)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    auto* entry = reinterpret_cast<FONTIDKEY*>(cacheGet(table, bucket));
    if (!entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // From here on nothing can fail, so a failed call uses up no id and changes neither font
    // count.
    entry->device_font = (probe->key.flags & kDeviceFontFlag) != 0;
    entry->defined = 0;
    entry->definition_counted = 0;
    entry->regist_count = 0;
    entry->device_font_no = 0;
    if (entry->device_font)
        ++dev->device_font_count;
    else
        ++dev->other_font_count;
    // The counter holds the last id given, so it is raised first: from 0 the first font gets id 1.
    entry->font_id = ++dev->font_id_counter;
    entry->key = probe->key;
    entry->face_name = probe->face_name;
    // The entry owns the name now; without this the caller's releaseName would free it under the
    // entry.
    probe->face_name = nullptr;
    return entry;
}

}  // namespace

// Shared by the two tables: the entry of the probe's font, found or new. The probe's name copy
// is released unless a new entry took it.
FONTIDKEY* FontIdTableRegist(DEVSTATE* dev, CACHETABLE* table, FONTIDKEY* probe, WORD bucket) {
    CACHELINK* found = nullptr;
    // A false result is an error of the search itself; a font that is merely absent gives true
    // with found still null.
    if (!cacheSearch(table, reinterpret_cast<uintptr_t>(probe), bucket, &found)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        releaseName(dev, probe);
        return nullptr;
    }
    if (found) {
        releaseName(dev, probe);
        return reinterpret_cast<FONTIDKEY*>(found);
    }
    FONTIDKEY* entry = newFontEntry(dev, table, probe, bucket);
    // Frees the name only when no entry was made; after success the probe's pointer is already
    // null.
    releaseName(dev, probe);
    return entry;
}

int fontIdRegist(DRIVERCTX* ctx, DEVSTATE* dev, const char* faceName) {
    if (!ctx || !dev || !faceName || !dev->define_font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    FONTIDKEY probe{};
    WORD checksum = 0;
    if (!calcHash(ctx, dev, &probe, &checksum, faceName))
        return 0;
    FONTIDKEY* entry = FontIdTableRegist(dev, &dev->charobj.font_ids, &probe, checksum);
    if (!entry)
        return 0;
    SetFontObjectEntry(dev->define_font, DEFINEFONT_FONTID_ENTRY, entry);
    return 1;
}

// Walks the chain of entries in use and deletes the first device font that is defined, at most one
// per call. It also returns 1 when there was nothing to delete, so the result does not tell that
// memory was gained.
int fontIdDelete(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CACHETABLE* table = &dev->charobj.font_ids;
    if (!table->first_block || !table->first_in_use)
        return 1;
    for (CACHELINK* e = table->first_in_use; e && e != &table->sentinel; e = e->chain_next) {
        auto* entry = reinterpret_cast<FONTIDKEY*>(e);
        if (!entry->device_font || !entry->defined)
            continue;
        // The id goes out high byte first: id 0x0102 is sent as 01 02.
        const BYTE command[] = {kFontControl, kDeleteFont, BYTE(entry->font_id >> 8),
                                BYTE(entry->font_id)};
        if (!dorwcwrite(ctx, command, sizeof command)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        // The books change only after the write succeeded. The entry keeps its id and its place in
        // the table, so font objects pointing to it stay valid; only its defined mark goes.
        dev->char_bytes_used -= FONT_DEFINITION_BYTES;
        dev->selected_font = -1;
        entry->defined = 0;
        return 1;
    }
    return 1;
}

// ---- the device-font tables ----

const char* FontTransLookup(DEVSTATE* dev, const char* faceName) {
    if (!dev || !faceName)
        return nullptr;
    for (const SUBFONTTABLE* pair = dev->font_substitutes; pair; pair = pair->next) {
        if (pair->fontName && std::strcmp(pair->fontName, faceName) == 0)
            return pair->substituteName;
    }
    return nullptr;
}

// Writes the number only on a hit; names are compared exactly, case included, and the first match
// in the list wins.
bool DeviceFontLookup(DEVSTATE* dev, const char* faceName, int16_t* number) {
    if (!dev || !faceName || !number)
        return false;
    for (const DEVFONTID* face = dev->device_fonts; face; face = face->next) {
        if (face->fontName && std::strcmp(face->fontName, faceName) == 0) {
            *number = static_cast<int16_t>(face->fontId);
            return true;
        }
    }
    return false;
}
