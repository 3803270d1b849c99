#include "driver/gr/mono/qivs/pre/records/GlyphRegistrations.h"

size_t GlyphRegistrations::bucketOf(const GlyphKey& key) const {
    const uint32_t sum = uint32_t{key.fontUniq} + key.code + generation_;
    return sum % kBuckets;
}

bool GlyphRegistrations::contains(const GlyphKey& key) const {
    for (const Entry* e = buckets_[bucketOf(key)]; e; e = e->next)
        if (e->fontUniq == key.fontUniq && e->generation == generation_ && e->code == key.code &&
            e->codeKind == key.codeKind)
            return true;
    return false;
}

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
            Entry* next = head->next;
            host_.release(head);
            head = next;
        }
    }
    size_ = 0;
}
