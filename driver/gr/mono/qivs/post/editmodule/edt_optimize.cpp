// The image optimiser's entry points: the per-page state, the framing of the drawing data into
// whole records, and the pending-record states in which neighbouring image bands meet.
#include <cstring>
#include <initializer_list>

#include "driver/gr/mono/qivs/displaylist/DisplayListFraming.h"
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr SHORT kAutoShrink = 900;
constexpr LONG kMergeLimitAccent = 20;
constexpr LONG kMergeLimit = 5;
constexpr DWORD kUnknown = 0;

DWORD fixedPartSize(BYTE id) {
    return DisplayList::kFraming.of[id].fixed;
}

// The variable part that follows the fixed part; false when the record's own length is shorter
// than its fixed part. Inline: the framing of every record of a page goes through it.
inline bool variablePartSize(const BYTE* fixed, DWORD fixedSize, uint64_t* size) {
    uint64_t whole = 0;
    if (!DisplayList::framedLength(fixed, &whole))
        return false;
    *size = whole - fixedSize;
    return true;
}

OPTIMIZESTATE* stateOf(EDITMODULE* em) {
    return em != nullptr ? static_cast<OPTIMIZESTATE*>(em->optimizeState) : nullptr;
}

void freePending(EDITMODULE* em, OPTRECORD* r) {
    edit_free(em, r->data);
    *r = OPTRECORD{};
}

// Sends a pending record on and frees it; an empty slot sends nothing.
bool sendPending(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* r) {
    if (r->data == nullptr) {
        return true;
    }
    const int sent = optimizeSend(em, out, r->data, r->length, st);
    freePending(em, r);
    return sent == 1;
}

bool sendAll(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, std::initializer_list<OPTRECORD*> rs) {
    bool ok = true;
    for (OPTRECORD* r : rs) {
        ok = sendPending(em, out, st, r) && ok;
    }
    return ok;
}

void moveTo(OPTRECORD* to, OPTRECORD* from) {
    *to = *from;
    *from = OPTRECORD{};
}

// The clip rectangle of `into` becomes the bounding box of both; `other` is freed.
void joinClips(EDITMODULE* em, OPTRECORD* into, OPTRECORD* other) {
    BYTE* a = into->data;
    const BYTE* b = other->data;
    auto pick = [&](DWORD at, bool least) {
        const LONG x = opt_i32(a, at), y = opt_i32(b, at);
        opt_put32(a, at, static_cast<DWORD>(least ? (x < y ? x : y) : (x > y ? x : y)));
    };
    pick(8, true);
    pick(12, true);
    pick(16, false);
    pick(20, false);
    freePending(em, other);
}

// Tries to merge later into earlier; on success earlier holds the merged record.
bool tryMerge(EDITMODULE* em, OPTIMIZESTATE* st, OPTRECORD* earlier, OPTRECORD* later, int mode,
              const OPTRECORD* clipEarlier = nullptr, const OPTRECORD* clipLater = nullptr) {
    BYTE* merged = CheckMergeWithClips(em, st, earlier, later, mode, clipEarlier, clipLater);
    if (merged == nullptr) {
        return false;
    }
    earlier->data = merged;
    earlier->length = opt_u32(merged, BLT_LENGTH);
    *later = OPTRECORD{};
    return true;
}

bool isClip(const BYTE* record, DWORD length) {
    return record[0] == OPT_ID_RECT && length >= OPT_RECT_SIZE &&
           (record[2] == 5 || record[2] == 6);
}

// An image the merging may join: an uncompressed StretchBlt record that may be merged and
// whose pixels fit its length.
bool isMergeableImage(const BYTE* record, DWORD length) {
    BLTLAYOUT layout;
    return record[0] == OPT_ID_STRETCHBLT && (record[BLT_FORMAT] & BLT_FMT_NOMERGE) == 0 &&
           (record[BLT_FLAGS] & BLT_FLAG_COMPRESSED) == 0 &&
           opt_blt_layout(record, length, &layout);
}

bool clipArrives(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD clip) {
    bool ok = true;
    switch (st->mergeState) {
        case 0:
            st->mergeState = 1;
            break;
        case 2:
            moveTo(&st->c1, &st->c0);
            st->mergeState = 3;
            break;
        case 4:
            moveTo(&st->c2, &st->c1);
            moveTo(&st->c1, &st->c0);
            st->mergeState = 5;
            break;
        default:
            ok = flushPendingRecords(em, out, st) == 1;
            st->mergeState = 1;
            break;
    }
    st->c0 = clip;
    return ok;
}

// States 2, 6 and the second half of 4: the pending image A meets the new image N.
bool imageMeetsA(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* n, bool sizeSends) {
    if (tryMerge(em, st, &st->a, n, 0)) {
        st->mergeState = 6;
        return true;
    }
    if (sizeSends && st->checkCode == OPT_CHECK_SIZE) {
        const bool ok = sendPending(em, out, st, &st->a);
        moveTo(&st->a, n);
        st->mergeState = 6;
        return ok;
    }
    moveTo(&st->b, &st->a);
    moveTo(&st->a, n);
    st->mergeState = 7;
    return true;
}

bool imageInState3(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* n) {
    if (tryMerge(em, st, &st->a, n, 0, &st->c1, &st->c0)) {
        joinClips(em, &st->c1, &st->c0);
        moveTo(&st->c0, &st->c1);
        st->mergeState = 2;
        return true;
    }
    if (st->checkCode == OPT_CHECK_SIZE) {
        const bool ok = sendAll(em, out, st, {&st->c1, &st->a});
        moveTo(&st->a, n);
        st->mergeState = 2;
        return ok;
    }
    moveTo(&st->b, &st->a);
    moveTo(&st->a, n);
    st->mergeState = 4;
    return true;
}

bool imageInState4(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* n) {
    bool ok;
    if (tryMerge(em, st, &st->b, &st->a, 1, &st->c1, &st->c0)) {
        joinClips(em, &st->c1, &st->c0);
        moveTo(&st->a, &st->b);
        ok = sendPending(em, out, st, &st->c1);
    } else {
        ok = sendAll(em, out, st, {&st->c1, &st->b, &st->c0});
    }
    return imageMeetsA(em, out, st, n, false) && ok;
}

bool imageInState5(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* n) {
    if (tryMerge(em, st, &st->a, n, 0, &st->c1, &st->c0)) {
        joinClips(em, &st->c1, &st->c0);
        moveTo(&st->c0, &st->c1);
        moveTo(&st->c1, &st->c2);
        st->mergeState = 4;
        return true;
    }
    bool ok = true;
    if (tryMerge(em, st, &st->b, &st->a, 1, &st->c2, &st->c1)) {
        joinClips(em, &st->c2, &st->c1);
        moveTo(&st->c1, &st->c2);
    } else {
        ok = sendAll(em, out, st, {&st->c2, &st->b});
        moveTo(&st->b, &st->a);
    }
    moveTo(&st->a, n);
    st->mergeState = 4;
    return ok;
}

bool imageInState7(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD* n) {
    if (tryMerge(em, st, &st->a, n, 0)) {
        return true;
    }
    if (tryMerge(em, st, &st->b, &st->a, 1)) {
        moveTo(&st->a, n);
        return true;
    }
    const bool ok = sendAll(em, out, st, {&st->b, &st->a});
    moveTo(&st->a, n);
    st->mergeState = 6;
    return ok;
}

bool imageArrives(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, OPTRECORD n) {
    opt_image_scales(n.data, &n.sx, &n.sy);
    switch (st->mergeState) {
        case 0:
        case 1:
            moveTo(&st->a, &n);
            st->mergeState = st->mergeState == 0 ? 6 : 2;
            return true;
        case 2: {
            const bool ok = sendPending(em, out, st, &st->c0);
            return imageMeetsA(em, out, st, &n, true) && ok;
        }
        case 3:
            return imageInState3(em, out, st, &n);
        case 4:
            return imageInState4(em, out, st, &n);
        case 5:
            return imageInState5(em, out, st, &n);
        case 6:
            return imageMeetsA(em, out, st, &n, true);
        default:
            return imageInState7(em, out, st, &n);
    }
}

// Framing: the fixed part of a record has arrived.
int fixedPartDone(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st) {
    if (!variablePartSize(st->record, st->fixedSize, &st->varSize)) {
        edit_errlog(em, EDT_LOG_ERROR, "* optimizeWrite() - HEADER SIZE Err *\n");
        return 0;
    }
    if (st->varSize == 0) {
        BYTE* record = st->record;
        st->record = nullptr;
        st->framing = 0;
        return optimizeRecord(em, out, record, st->fixedSize, st);
    }
    const uint64_t total = st->fixedSize + st->varSize;
    BYTE* whole = total <= UINT32_MAX ? opt_grow(em, st->record, st->fixedSize, total) : nullptr;
    st->framing = 3;
    st->missing = st->varSize;
    if (whole != nullptr) {
        st->record = whole;
        st->passThrough = 0;
        return 1;
    }
    // No room for the whole record: it goes on as it arrives, behind everything pending.
    st->passThrough = 1;
    const bool flushed = flushPendingRecords(em, out, st) == 1;
    const bool written = WriteToPP(em, out, st->record, st->fixedSize) == st->fixedSize;
    edit_free(em, st->record);
    st->record = nullptr;
    if (!flushed || !written) {
        edit_errlog(em, EDT_LOG_ERROR, "* optimizeWrite() - write Err *\n");
        return 0;
    }
    return 1;
}

// The length of the record at data when all of it is there; 0 when it is cut, or when its head
// is one the framing must report.
inline DWORD wholeRecordAt(const BYTE* data, DWORD length) {
    const DWORD fixed = fixedPartSize(data[0]);
    uint64_t variable = 0;
    if (fixed == kUnknown || fixed > length || !variablePartSize(data, fixed, &variable) ||
        variable > length - fixed) {
        return 0;
    }
    return fixed + static_cast<DWORD>(variable);
}

// Clips and images that may merge with their neighbours wait in the pending slots. Inline: asked
// of every record.
inline bool heldBack(const OPTIMIZESTATE* st, const BYTE* record, DWORD length) {
    return (st->setup.color || st->setup.monoMerge) &&
           (isClip(record, length) || isMergeableImage(record, length));
}

// A record that does not wait: what is pending goes first, but for a SRCCOPY that changes
// nothing; the caller keeps the record's memory.
int sendNow(EDITMODULE* em, VSTOR* out, const BYTE* record, DWORD length, OPTIMIZESTATE* st) {
    if (!st->setup.color && !st->setup.monoMerge) {
        return optimizeSend(em, out, record, length, st);
    }
    bool ok = true;
    const bool keepsCopy = record[0] == OPT_ID_SETROP && length >= 2 &&
                           record[1] == OPT_ROP_SRCCOPY && st->rop == OPT_ROP_SRCCOPY;
    if (!keepsCopy) {
        ok = flushPendingRecords(em, out, st) == 1;
    }
    ok = optimizeSend(em, out, record, length, st) == 1 && ok;
    return ok ? 1 : 0;
}

// Whole records that go on exactly as they came, side by side in the writer's bytes: sent to
// the post-processor in one write instead of one write each (the way down costs ~400
// instructions a write, more than reading a small record).
struct WholeRun {
    const BYTE* start = nullptr;
    DWORD length = 0;
};

// A record at a boundary as the framing sees it: its whole length (0 when it is cut or its head
// is one the framing must report) and whether it waits in the pending slots.
struct Framed {
    DWORD whole;
    bool held;
};

inline Framed frameAt(const OPTIMIZESTATE* st, const BYTE* data, DWORD length) {
    const DWORD whole = wholeRecordAt(data, length);
    return {whole, whole != 0 && heldBack(st, data, whole)};
}

// What sendNow would write at once and alone: no image to re-code, nothing pending to go
// first, no neighbour to wait for.
bool joinsRun(const OPTIMIZESTATE* st, const BYTE* record, const Framed& framed) {
    return framed.whole != 0 && !framed.held && record[0] != OPT_ID_STRETCHBLT &&
           st->mergeState == 0;
}

void addToRun(WholeRun* run, const BYTE* records, DWORD length) {
    if (run->length == 0)
        run->start = records;
    run->length += length;
}

// The records from data on that join the run, as far as the first that does not or a page end
// (the post-processor ends its read there), with their SetRops noted. Nearly every record of a
// page goes on as it came: they are framed in one tight pass. The record that stops the run
// (not at a page end or the end of the data) comes framed, so that it is framed once.
struct Joined {
    DWORD length;
    bool pageEnd;
    Framed stop;
};

Joined joiningRecords(OPTIMIZESTATE* st, const BYTE* data, DWORD length) {
    Joined joined{0, false, {0, false}};
    while (joined.length < length) {
        const BYTE* record = data + joined.length;
        const Framed framed = frameAt(st, record, length - joined.length);
        if (!joinsRun(st, record, framed)) {
            joined.stop = framed;
            break;
        }
        const DWORD whole = framed.whole;
        opt_note_rop(st, record, whole);
        joined.length += whole;
        if (record[0] == OPT_ID_PAGEEND) {
            joined.pageEnd = true;
            break;
        }
    }
    return joined;
}

int sendRun(EDITMODULE* em, VSTOR* out, WholeRun* run) {
    const DWORD n = run->length;
    run->length = 0;
    return n == 0 || WriteToPP(em, out, run->start, n) == n ? 1 : 0;
}

// Starts a record at a boundary: -1 when its buffer cannot be had, 0 for an unknown id.
int startRecord(EDITMODULE* em, OPTIMIZESTATE* st, BYTE id) {
    const DWORD fixed = fixedPartSize(id);
    if (fixed == kUnknown) {
        edit_errlog(em, EDT_LOG_ERROR, "* optimizeWrite() - HEADER SIZE Err *\n");
        return 0;
    }
    st->record = opt_alloc(em, fixed);
    if (st->record == nullptr) {
        edit_errlog(em, EDT_LOG_ERROR, "* optimizeWrite() - VSED_MEMGET Err *\n");
        return -1;
    }
    st->id = id;
    st->fixedSize = fixed;
    st->recordPos = 0;
    st->missing = fixed;
    st->framing = 1;
    return 1;
}

}  // namespace

// Copies the variable part of the current record (or writes it straight on) and completes it.
int SendImageData(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st, const BYTE* data, DWORD left,
                  DWORD* consumed) {
    const DWORD n = st->missing < left ? static_cast<DWORD>(st->missing) : left;
    *consumed = n;
    st->missing -= n;
    if (st->passThrough) {
        if (WriteToPP(em, out, data, n) != n) {
            edit_errlog(em, EDT_LOG_ERROR, "* SendImageData() - write Err *\n");
            return 0;
        }
    } else {
        memcpy(st->record + st->fixedSize + (st->varSize - st->missing - n), data, n);
    }
    if (st->missing != 0) {
        return 1;
    }
    st->framing = 0;
    if (st->passThrough) {
        st->passThrough = 0;
        return 1;
    }
    BYTE* record = st->record;
    st->record = nullptr;
    return optimizeRecord(em, out, record, static_cast<DWORD>(st->fixedSize + st->varSize), st);
}

BOOL optimizeWriteInit(EDITMODULE* em, const OPTIMIZESETUP* setup) {
    if (em == nullptr || setup == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    OPTIMIZESTATE* st = stateOf(em);
    if (st == nullptr) {
        st = static_cast<OPTIMIZESTATE*>(edit_alloc(em, sizeof(OPTIMIZESTATE)));
        if (st == nullptr) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return FALSE;
        }
        em->optimizeState = st;
    }
    // Whatever a broken page left behind goes with the reset.
    for (OPTRECORD* r : {&st->a, &st->b, &st->c0, &st->c1, &st->c2}) {
        freePending(em, r);
    }
    edit_free(em, st->record);
    *st = OPTIMIZESTATE{};
    st->setup = *setup;
    if (st->setup.dynamicRange < -5)
        st->setup.dynamicRange = -5;
    if (st->setup.dynamicRange > 5)
        st->setup.dynamicRange = 5;
    st->autoShrink = setup->shrink == kAutoShrink;
    st->rop = OPT_ROP_SRCCOPY;
    st->mergeLimit = setup->accentPhoto != 0 ? kMergeLimitAccent : kMergeLimit;
    return TRUE;
}

int optimizeWrite(EDITMODULE* em, VSTOR* output, const BYTE* data, DWORD length) {
    OPTIMIZESTATE* st = stateOf(em);
    if (st == nullptr || (data == nullptr && length != 0)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    WholeRun run;
    while (length > 0) {
        if (st->framing == 0) {
            // Records that arrived whole and do not wait are sent from the caller's bytes,
            // without a copy of their own.
            const Joined joined = joiningRecords(st, data, length);
            if (joined.length != 0) {
                addToRun(&run, data, joined.length);
                data += joined.length;
                length -= joined.length;
                // What follows a page end is a write of its own.
                if (joined.pageEnd && sendRun(em, output, &run) != 1)
                    return 0;
                if (joined.pageEnd || length == 0)
                    continue;
            }
            const Framed stop = joined.stop;
            if (sendRun(em, output, &run) != 1)
                return 0;
            if (stop.whole != 0 && !stop.held) {
                if (sendNow(em, output, data, stop.whole, st) != 1) {
                    return 0;
                }
                data += stop.whole;
                length -= stop.whole;
                continue;
            }
            const int started = startRecord(em, st, data[0]);
            if (started != 1) {
                return started;
            }
        }
        if (st->framing == 1) {
            const DWORD n = st->missing < length ? static_cast<DWORD>(st->missing) : length;
            memcpy(st->record + st->recordPos, data, n);
            st->recordPos += n;
            st->missing -= n;
            data += n;
            length -= n;
            if (st->missing == 0 && fixedPartDone(em, output, st) != 1) {
                return 0;
            }
            continue;
        }
        DWORD consumed = 0;
        if (SendImageData(em, output, st, data, length, &consumed) != 1) {
            return 0;
        }
        data += consumed;
        length -= consumed;
    }
    return sendRun(em, output, &run);
}

int optimizeRecord(EDITMODULE* em, VSTOR* out, BYTE* record, DWORD length, OPTIMIZESTATE* st) {
    if (heldBack(st, record, length)) {
        const OPTRECORD pending{record, length, 0, 0};
        const bool ok = isClip(record, length) ? clipArrives(em, out, st, pending)
                                               : imageArrives(em, out, st, pending);
        return ok ? 1 : 0;
    }
    const int sent = sendNow(em, out, record, length, st);
    edit_free(em, record);
    return sent;
}

int flushPendingRecords(EDITMODULE* em, VSTOR* out, OPTIMIZESTATE* st) {
    bool ok = true;
    switch (st->mergeState) {
        case 4:
            if (tryMerge(em, st, &st->b, &st->a, 1, &st->c1, &st->c0)) {
                joinClips(em, &st->c1, &st->c0);
                ok = sendAll(em, out, st, {&st->c1, &st->b});
            }
            break;
        case 5:
            if (tryMerge(em, st, &st->b, &st->a, 1, &st->c2, &st->c1)) {
                joinClips(em, &st->c2, &st->c1);
                ok = sendAll(em, out, st, {&st->c2, &st->b, &st->c0});
            }
            break;
        case 7:
            if (tryMerge(em, st, &st->b, &st->a, 1)) {
                ok = sendPending(em, out, st, &st->b);
            }
            break;
        default:
            break;
    }
    // Whatever is still pending goes in drawing order.
    switch (st->mergeState) {
        case 1:
            ok = sendAll(em, out, st, {&st->c0}) && ok;
            break;
        case 2:
            ok = sendAll(em, out, st, {&st->c0, &st->a}) && ok;
            break;
        case 3:
            ok = sendAll(em, out, st, {&st->c1, &st->a, &st->c0}) && ok;
            break;
        case 4:
            ok = sendAll(em, out, st, {&st->c1, &st->b, &st->c0, &st->a}) && ok;
            break;
        case 5:
            ok = sendAll(em, out, st, {&st->c2, &st->b, &st->c1, &st->a, &st->c0}) && ok;
            break;
        case 6:
            ok = sendAll(em, out, st, {&st->a}) && ok;
            break;
        case 7:
            ok = sendAll(em, out, st, {&st->b, &st->a}) && ok;
            break;
        default:
            break;
    }
    st->mergeState = 0;
    return ok ? 1 : 0;
}
