/*
 * Keeps glyph entries in bucket chains, newest first, each stamped with the generation it was
 * added in.
 */
#include "driver/gr/mono/qivs/pre/records/GlyphRegistrations.h"

// Does not look for duplicates: a key added twice takes two entries and counts twice in size().
bool GlyphRegistrations::add(const GlyphKey& key) {
    auto* e = static_cast<Entry*>(host_.allocate(sizeof(Entry)));
    if (!e)
        return false;
    Entry*& head = buckets_[bucketOf(key)];
    *e = Entry{head, key.fontUniq, generation_, key.code, key.codeKind};
    head = e;
    ++size_;
    return true;
}

void GlyphRegistrations::clear() {
    freeEntries();
    ++generation_;
}

void GlyphRegistrations::freeEntries() {
    for (Entry*& head : buckets_) {
        while (head) {
            // Read before the release, after which the entry is gone.
            Entry* next = head->next;
            host_.release(head);
            head = next;
        }
    }
    size_ = 0;
}
