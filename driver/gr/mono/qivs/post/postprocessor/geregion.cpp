/*
 * Clips one list of region records against another. Every path record is paired with every clip
 * record; a pair yields a plain copy, a smaller rectangle or a new span block, and what comes out
 * is linked into the output list. Span blocks are built by two cursors that walk both inputs in
 * row order, so the spans of a block must be sorted by row and then by x. Records come from the
 * raster's pool, and the static flag and the list's spare decide what goes back to it.
 */
#include "driver/gr/mono/qivs/post/postprocessor/geregion.h"

#include <algorithm>
#include <cstring>

namespace {

bool isRect(const GEREGION* r) {
    return (r->flags & GE_REGION_RECT) != 0;
}
bool isSparse(const GEREGION* r) {
    return (r->flags & GE_REGION_SPARSE) != 0;
}
// Height is stored as last row minus first row: y = 10 with h = 0 is one row, and h = 4 ends at
// row 14. Widths work the same way, so x + w still belongs to the record.
int32_t lastRow(const GEREGION* r) {
    return r->y + r->h;
}

// Walks the spans of a record from a row on: a rectangle gives one span per row of its box, a
// span block its own spans. Ended once past the last row of the walk.
class SpanCursor {
  public:
    // A rectangle starts at fromRow without a look at its own y, so the caller must pass rows
    // inside the box; intersectPair passes the overlap of both boxes.
    SpanCursor(const GEREGION* r, int32_t fromRow, int32_t toRow) : r_(r), to_(toRow) {
        if (isRect(r)) {
            span_ = GESPAN{fromRow, r->x, r->x + r->w};
        } else {
            next_ = ge_regionspans(const_cast<GEREGION*>(r));
            end_ = next_ + r->count;
            pull();
            while (!ended() && span_.y < fromRow)
                pull();
        }
    }
    bool ended() const { return done_ || span_.y > to_; }
    const GESPAN& span() const { return span_; }
    void advance() {
        if (isRect(r_))
            ++span_.y;
        else
            pull();
    }
    // Moves on to the first span of row or a later one.
    void advanceTo(int32_t row) {
        while (!ended() && span_.y < row)
            advance();
    }

  private:
    // The walk stops at count or at the entry with y == -1, whichever comes first, so -1 cannot
    // serve as the row of a real span.
    void pull() {
        if (next_ < end_ && next_->y != -1)
            span_ = *next_++;
        else
            done_ = true;
    }
    const GEREGION* r_;
    int32_t to_;
    GESPAN span_{-1, 0, 0};
    bool done_ = false;
    const GESPAN* next_ = nullptr;
    const GESPAN* end_ = nullptr;
};

GEREGION* allocRecord(GERASTER* raster, size_t bytes) {
    auto* r = static_cast<GEREGION*>(raster->allocate(raster->pool, bytes));
    if (r)
        std::memset(r, 0, bytes);
    return r;
}

void pushFront(GEREGIONLIST* list, GEREGION* r) {
    r->next = list->head;
    list->head = r;
    if (!list->tail)
        list->tail = r;
}

// The count must not exceed the room the block was allocated for; the terminator then still fits,
// because rg_spanbytes adds two entries.
void finishSpans(GEREGION* out, int count) {
    out->count = uint16_t(count);
    ge_regionspans(out)[count] = GESPAN{-1, 0, 0};
}

// The whole record, its static flag cleared.
GEREGION* copyWhole(GERASTER* raster, const GEREGION* n) {
    // A translated record carries only a pointer behind its header. The copy shares the record
    // pointed to, which must therefore outlive it.
    size_t bytes = sizeof(GEREGION);
    if (n->flags & GE_REGION_TRANSLATED)
        bytes += sizeof(GEREGION*);
    else if (!isRect(n))
        bytes = rg_spanbytes(n->count);
    GEREGION* copy = allocRecord(raster, bytes);
    if (!copy)
        return nullptr;
    std::memcpy(copy, n,
                isRect(n) || (n->flags & GE_REGION_TRANSLATED)
                    ? bytes
                    : sizeof(GEREGION) + (n->count + 1) * sizeof(GESPAN));
    // With the flag left set, rg_free would skip this pool copy and never release it.
    copy->flags &= ~GE_REGION_STATIC;
    return copy;
}

bool inside(const GEREGION* n, const GEREGION* c) {
    return n->y >= c->y && lastRow(n) <= lastRow(c) && n->x >= c->x && n->x + n->w <= c->x + c->w;
}

// One span per row on both sides: the overlap row by row, rows without one left out.
int intersectRows(GEREGION* out, const GEREGION* n, const GEREGION* c, int32_t from, int32_t to) {
    SpanCursor sn(n, from, to), sc(c, from, to);
    GESPAN* spans = ge_regionspans(out);
    int count = 0;
    for (int32_t row = from; row <= to; ++row) {
        sn.advanceTo(row);
        sc.advanceTo(row);
        if (sn.ended() || sc.ended())
            break;
        // A row missing on one side breaks the one-span-per-row pattern, so the result is marked
        // sparse and later handled by merging.
        if (sn.span().y != row || sc.span().y != row) {
            out->flags |= GE_REGION_SPARSE;
            continue;
        }
        const int32_t x1 = std::max(sn.span().x1, sc.span().x1);
        const int32_t x2 = std::min(sn.span().x2, sc.span().x2);
        if (x2 < x1) {
            out->flags |= GE_REGION_SPARSE;
            continue;
        }
        spans[count++] = GESPAN{row, x1, x2};
    }
    return count;
}

// Several spans per row on either side: the two ordered lists merged, every overlap kept.
int mergeSpans(GEREGION* out, const GEREGION* n, const GEREGION* c, int32_t from, int32_t to,
               int room) {
    SpanCursor sn(n, from, to), sc(c, from, to);
    GESPAN* spans = ge_regionspans(out);
    int count = 0;
    while (!sn.ended() && !sc.ended() && count < room) {
        const GESPAN& a = sn.span();
        const GESPAN& b = sc.span();
        if (a.y != b.y) {
            if (a.y < b.y)
                sn.advanceTo(b.y);
            else
                sc.advanceTo(a.y);
            continue;
        }
        if (b.x2 < a.x1) {
            sc.advance();
            continue;
        }
        if (a.x2 < b.x1) {
            sn.advance();
            continue;
        }
        const int32_t x1 = std::max(a.x1, b.x1), x2 = std::min(a.x2, b.x2);
        if (x1 <= x2)
            spans[count++] = GESPAN{a.y, x1, x2};
        // The span that ends first is used up, while the longer one may still meet the next span
        // of the other side. With a = 0..10 and b = 2..4, 6..8 the output is 2..4, then 6..8.
        if (b.x2 < a.x2)
            sc.advance();
        else
            sn.advance();
    }
    return count;
}

// Upper bound for the output spans. With both sides sparse, each span written moves one cursor on,
// so 3 and 2 input spans give at most 5. With one side sparse, each of its spans meets at most one
// span of the other.
int spanRoom(const GEREGION* n, const GEREGION* c, int32_t from, int32_t to) {
    const int rows = to - from + 1;
    const int nCount = isRect(n) ? rows : n->count;
    const int cCount = isRect(c) ? rows : c->count;
    if (isSparse(n) && isSparse(c))
        return nCount + cCount;
    if (isSparse(n))
        return nCount;
    if (isSparse(c))
        return cCount;
    return std::max(std::min(nCount, rows), std::min(cCount, rows));
}

// The output of one pair, or null with *failed set on a pool failure; null alone for none.
GEREGION* intersectPair(GERASTER* raster, const GEREGION* n, const GEREGION* c, int rule,
                        bool* failed) {
    const bool exclusive = (rule & GE_RULE_EXCLUSIVE) != 0;
    if (lastRow(n) < c->y || lastRow(c) < n->y)
        return nullptr;
    if (isRect(c) && !exclusive && inside(n, c)) {
        GEREGION* copy = copyWhole(raster, n);
        *failed = copy == nullptr;
        return copy;
    }
    // The cursors must not see such a record, as a pointer and not spans follows its header.
    if (n->flags & GE_REGION_TRANSLATED)
        return nullptr;  // a moved dot is only ever reported inside a rectangular clip
    if (exclusive && ((!isRect(c) && c->count == 0) || (!isRect(n) && n->count == 0)))
        return nullptr;
    const int32_t from = std::max(n->y, c->y);
    const int32_t to = std::min(lastRow(n), lastRow(c));
    if (isRect(n) && isRect(c)) {
        const int32_t left = std::max(n->x, c->x);
        const int32_t right = std::min(n->x + n->w, c->x + c->w);
        if (right < left)
            return nullptr;
        GEREGION* out = allocRecord(raster, sizeof(GEREGION));
        if (!out) {
            *failed = true;
            return nullptr;
        }
        out->flags = n->flags & ~GE_REGION_STATIC;
        // Columns 2..10 against 5..15 give left 5 and right 10, stored as w = 5.
        out->x = left, out->y = from, out->w = right - left, out->h = to - from;
        return out;
    }
    const bool sparse = isSparse(n) || isSparse(c);
    const int room = spanRoom(n, c, from, to);
    // The upper limit is what the 16-bit span count can hold.
    if (room <= 0 || room > 0xFFFF)
        return nullptr;
    GEREGION* out = allocRecord(raster, rg_spanbytes(room));
    if (!out) {
        *failed = true;
        return nullptr;
    }
    out->flags = sparse ? GE_REGION_SPARSE : 0;
    // The columns are taken from n unchanged, so x and w only bound the spans from outside; the
    // rows are cut to the overlap.
    out->x = n->x, out->w = n->w, out->y = from, out->h = to - from;
    const int count =
        sparse ? mergeSpans(out, n, c, from, to, room) : intersectRows(out, n, c, from, to);
    if (count == 0) {
        raster->release(raster->pool, out);
        return nullptr;
    }
    finishSpans(out, count);
    return out;
}

}  // namespace

size_t rg_spanbytes(int n) {
    return sizeof(GEREGION) + size_t(n + 2) * sizeof(GESPAN);
}

void rg_append(GEREGIONLIST* list, GEREGION* record) {
    record->next = nullptr;
    if (list->tail)
        list->tail->next = record;
    else
        list->head = record;
    list->tail = record;
}

void rg_free(GERASTER* raster, GEREGIONLIST* list) {
    for (GEREGION* r = list->head; r;) {
        GEREGION* next = r->next;
        // The spare needs the pointer comparison, since rg_newspans clears its flags, the static
        // one included.
        if (r != list->spare && !(r->flags & GE_REGION_STATIC))
            raster->release(raster->pool, r);
        r = next;
    }
    list->head = list->tail = nullptr;
}

GEREGION* rg_newspans(GERASTER* raster, GEREGIONLIST* list, int n) {
    GEREGION* block = nullptr;
    // The spare is taken only for an empty list, because otherwise it may already be linked in.
    if (!list->head && list->spare && n <= GE_REGION_SPANS) {
        block = list->spare;
        std::memset(block, 0, sizeof(GEREGION));
    } else {
        if (n < 0 || n > 0xFFFF)
            return nullptr;
        block = allocRecord(raster, rg_spanbytes(n));
        if (!block)
            return nullptr;
    }
    // Only the header of a reused spare is cleared, so old spans may remain; the terminator makes
    // the block read as empty.
    ge_regionspans(block)[0] = GESPAN{-1, 0, 0};
    rg_append(list, block);
    return block;
}

int rg_intersect(GERASTER* raster, GEREGIONLIST* path, GEREGIONLIST* clip, GEREGIONLIST* output,
                 int rule) {
    for (const GEREGION* n = path->head; n; n = n->next) {
        for (const GEREGION* c = clip->head; c; c = c->next) {
            bool failed = false;
            GEREGION* out = intersectPair(raster, n, c, rule, &failed);
            // Null without the failed flag just means no overlap. On failure everything in the
            // output list is dropped, including results of earlier pairs.
            if (failed) {
                rg_free(raster, output);
                return 0;
            }
            if (out)
                pushFront(output, out);
        }
    }
    return 1;
}
