// The glyphs the post-processor holds in the current page: what a PutCharBitmap with data
// registered there, so that a glyph is sent once a page. Entries come from the PDEV's heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/RecordHost.h"

// A glyph as the post-processor registers it: the font, the code and what kind of code.
struct GlyphKey {
    ULONG fontUniq;    // iUniq of the FONTOBJ
    uint16_t code;     // character code or glyph index
    uint8_t codeKind;  // 2 character codes, 3 glyph indexes
};

class GlyphRegistrations {
  public:
    static constexpr size_t kBuckets = 1024;

    explicit GlyphRegistrations(RecordHost& host) : host_(host) {}
    ~GlyphRegistrations() { freeEntries(); }
    GlyphRegistrations(const GlyphRegistrations&) = delete;
    GlyphRegistrations& operator=(const GlyphRegistrations&) = delete;

    bool contains(const GlyphKey& key) const {
        for (const Entry* e = buckets_[bucketOf(key)]; e; e = e->next)
            if (e->fontUniq == key.fontUniq && e->generation == generation_ &&
                e->code == key.code && e->codeKind == key.codeKind)
                return true;
        return false;
    }
    // False when the entry cannot be had from the heap; the table is as before then.
    bool add(const GlyphKey& key);
    // Frees every entry and starts a new generation: at page end, at a reset and when memory
    // runs out.
    void clear();

    uint16_t generation() const { return generation_; }
    size_t size() const { return size_; }

  private:
    struct Entry {
        Entry* next;
        ULONG fontUniq;
        uint16_t generation;
        uint16_t code;
        uint8_t codeKind;
    };

    size_t bucketOf(const GlyphKey& key) const {
        const uint32_t sum = uint32_t{key.fontUniq} + key.code + generation_;
        return sum % kBuckets;
    }
    void freeEntries();

    RecordHost& host_;
    Entry* buckets_[kBuckets]{};
    uint16_t generation_ = 0;
    size_t size_ = 0;
};
