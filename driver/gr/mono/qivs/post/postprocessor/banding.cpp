#include "driver/gr/mono/qivs/post/postprocessor/banding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_room.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

namespace {

struct BandHandlerEntry {
    BYTE id;
    MKBANDINFOPROC mkbandinfo;
    DLOUTPROC dl_out;
};

// Every record kind of the page list; a zero id ends the list.
const BandHandlerEntry kBandHandlers[] = {
    {SDL_RECT, mkbandinfo_rect, dl_out_rect},
    {SDL_POLYBEZIER, mkbandinfo_polybezier, dl_out_polybezier},
    {SDL_POLYLINE, mkbandinfo_polybezier, dl_out_polybezier},
    {SDL_SCANLINE, mkbandinfo_scanline, dl_out_scanline},
    {SDL_STRETCHBLT, mkbandinfo_stretchblt, dl_out_stretchblt},
    {SDL_BITBLT, mkbandinfo_bitblt, dl_out_bitblt},
    {SDL_SETCOLOR, mkbandinfo_setcolor, dl_out_setcolor},
    {SDL_SETROP, mkbandinfo_rop, dl_out_rop},
    {SDL_SETBKMODE, mkbandinfo_bkmode, dl_out_bkmode},
    {SDL_SETLINESTYLE, mkbandinfo_linestyle, dl_out_linestyle},
    {SDL_LINESTYLESHIFT, mkbandinfo_linestyleshift, dl_out_linestyleshift},
    {SDL_SETLINECAP, mkbandinfo_linecap, dl_out_linecap},
    {SDL_SETLINEJOIN, mkbandinfo_linejoin, dl_out_linejoin},
    {SDL_RESETCLIP, mkbandinfo_resetclip, dl_out_resetclip},
    {SDL_DEFINEBRUSH, mkbandinfo_brush, dl_out_brush},
    {SDL_DEFINEFONT, mkbandinfo_definefont, dl_out_definefont},
    {SDL_PUTCHAR, mkbandinfo_putchar, dl_out_putchar},
    {SDL_PUTCHARBITMAP, mkbandinfo_putcharbitmap, dl_out_putcharbitmap},
    {SDL_REGISTCHARBITMAP, mkbandinfo_registcharbitmap, dl_out_nothing},
    {SDL_DEFINEFONTEX, mkbandinfo_definefontex, dl_out_definefontex},
    {SDL_PUTCHARBITMAPUNCACHE, mkbandinfo_putcharbitmapuncache, dl_out_putcharbitmapuncache},
    {SDL_CONTROL, mkbandinfo_control, dl_out_nothing},
    {SDL_COMMENT, mkbandinfo_comment, dl_out_nothing},
    {0, nullptr, nullptr},
};

// The delete-objects command that empties the printer's object memory.
constexpr BYTE kDeleteObjects[4] = {QIVS_DELETE_OBJECTS, 2, 0, 0};

// Control record operations (byte 1).
constexpr BYTE kControlTwoColorOn = 1;
constexpr BYTE kControlTwoColorOff = 2;

bool fail(const char* function, int line, const char* reason) {
    POSTLOG_Exception(function, __FILE__, line, reason);
    return false;
}
#define BAND_FAIL(reason) fail("dobanding", __LINE__, (reason))

// A state record: output in every band, so that each drawing record finds the state that
// precedes it in page order.
void replay(DEVSTATE* dev, BANDINFO* info) {
    info->countdown = dev->page_height;
    info->first_band = -1;
    info->band_count = 0;
}

void neverOutput(BANDINFO* info) {
    info->countdown = -1;
    info->first_band = -1;
    info->band_count = 0;
}

bool isTextRecord(BYTE id) {
    return id == SDL_PUTCHAR || id == SDL_PUTCHARBITMAP || id == SDL_PUTCHARBITMAPUNCACHE;
}

bool isObjectRecord(BYTE id) {
    return id == SDL_RECT || id == SDL_POLYBEZIER || id == SDL_POLYLINE;
}

// The list the banding walks: the form page's while the form flag is set.
SDLBLOCK* pageList(const DEVSTATE* dev, DWORD* count) {
    *count = dev->form_render ? dev->form_sdl_count : dev->sdl_count;
    return dev->form_render ? dev->form_sdl : dev->sdl;
}

BYTE* firstRecord(SDLBLOCK* block) {
    return reinterpret_cast<BYTE*>(block + 1);
}

// ---- pass 1 ----

// Every record gets its BANDINFO; *walked is the number of records seen. A handler's length
// that leaves its block would send the walk through foreign memory and fails the page.
bool makeBandInfo(DRIVERCTX* ctx, DEVSTATE* dev, const BANDOPS* ops, SDLBLOCK* list, DWORD count,
                  DWORD* walked) {
    DWORD n = 0;
    // Character bitmaps one after another (most records of a text page) are taken as a run,
    // when their handler is the one the run repeats.
    const bool glyphRuns = ops->ops[SDL_PUTCHARBITMAP].mkbandinfo == mkbandinfo_putcharbitmap;
    for (SDLBLOCK* block = list; block; block = block->next) {
        BYTE* p = firstRecord(block);
        while (p < block->free && n < count) {
            if (glyphRuns && p[0] == SDL_PUTCHARBITMAP) {
                DWORD taken = 0;
                const bool ok = mkbandinfo_putcharbitmap_run(ctx, dev, &dev->band_infos[n], p,
                                                             block->free, count - n, &taken, &p);
                n += taken;
                if (!ok) {
                    *walked = n;
                    return BAND_FAIL(POSTLOG_TRUE_EXCEPTION);
                }
                continue;
            }
            const BANDOP& op = ops->ops[p[0]];
            if (!op.mkbandinfo) {
                *walked = n;
                return BAND_FAIL(POSTLOG_NULL_EXCEPTION);
            }
            // Cleared here rather than the whole array up front: one pass over the memory.
            BANDINFO* info = &dev->band_infos[n++];
            *info = BANDINFO{};
            info->record = p;
            const DWORD length = op.mkbandinfo(ctx, dev, info);
            if (length == 0 || length > static_cast<size_t>(block->free - p)) {
                *walked = n;
                return BAND_FAIL(POSTLOG_TRUE_EXCEPTION);
            }
            p += length;
        }
    }
    *walked = n;
    return true;
}

// ---- pass 2 ----

void startBand(DEVSTATE* dev, int32_t band) {
    dev->pending.clip = nullptr;
    dev->pending.clip_kind = CLIP_NONE;
    dev->sent.clip = nullptr;
    dev->sent.clip_kind = CLIP_NONE;
    dev->band_records_page = 0;
    dev->band_records_form = 0;
    dev->band_left = 0;
    dev->band_top = band * dev->band_height;
    dev->band_right = dev->page_width;
    const int64_t bottom = static_cast<int64_t>(band + 1) * dev->band_height;
    dev->band_bottom = bottom < dev->page_height ? static_cast<int32_t>(bottom) : dev->page_height;
}

// Whether the record is output in this band; moves its countdown on.
bool dueInBand(BANDINFO* info, int32_t band) {
    if (info->countdown < 0) {
        return false;
    }
    if (info->countdown > 0) {
        if (--info->countdown == 0) {
            info->countdown = -1;
        }
        return true;
    }
    if (info->first_band != band) {
        return false;
    }
    info->countdown = info->band_count <= 1 ? -1 : info->band_count - 1;
    return true;
}

// An object already defined in the device is used again by its id. Inline in the walk: most
// outputs of a vector page are these, and the call's frame cost as much as the checks.
[[gnu::always_inline]] inline bool useDefinedObject(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip == CLIP_FAILED) {
        return BAND_FAIL(POSTLOG_TRUE_EXCEPTION);
    }
    if (clip == CLIP_OUTSIDE) {
        return true;
    }
    // A path the driver scan-converts goes out as spans: the printer holds no object of it. The
    // marks, seldom set, are asked first.
    const BYTE* record = info->record;
    if ((dev->scan_convert || (record[3] & SDL_SCAN_CONVERT)) && record[0] != SDL_RECT) {
        return true;
    }
    if (!send_object_state(ctx, dev, record) ||
        !write_object_command(ctx, QIVS_USE_OBJECT, info->object_id)) {
        return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    return true;
}

// ---- the walk of pass 2 ----
//
// Pass 2 outputs, in every band, every record due there in page order. Most records of a vector
// page are SetColor records, replayed in every band, and drawing records due in a few bands.
// A SetColor record only sets the pending colour, which the next record output reads or the
// next SetColor replaces; so a colour waits until a record after it is output and is dropped
// when another colour comes first. With the colours out of the way, each band walks an index
// of the records due in it instead of every record of the page. Every record finds the same
// pending state, and the per-band counters count the same records, as in a walk over all.

// A SetColor record may wait when its replay cannot fail (its length fits the colour) and it is
// due in every band.
bool deferrableColor(const DEVSTATE* dev, const BANDINFO& info, DWORD bands) {
    return info.record[0] == SDL_SETCOLOR && info.record[1] <= sizeof dev->pending.color &&
           info.countdown > 0 && static_cast<DWORD>(info.countdown) >= bands;
}

// The bands [*first, *end) in which dueInBand finds the record due, from the countdown pass 1
// gave it.
void dueBands(const BANDINFO& info, DWORD bands, DWORD* first, DWORD* end) {
    *first = *end = 0;
    if (info.countdown > 0) {
        *end = std::min<DWORD>(static_cast<DWORD>(info.countdown), bands);
    } else if (info.countdown == 0 && info.first_band >= 0 &&
               static_cast<DWORD>(info.first_band) < bands) {
        const DWORD count = info.band_count <= 1 ? 1 : static_cast<DWORD>(info.band_count);
        *first = static_cast<DWORD>(info.first_band);
        *end = *first + std::min<DWORD>(count, bands - *first);
    }
}

// An index larger than this many entries is not built: such a page is walked record by record,
// as is a page whose index would spare less than half the visits of that walk.
constexpr uint64_t kMaxIndexEntries = 1u << 22;

struct BandWalk {
    const BANDOPS* ops = nullptr;
    // Whether character bitmaps go out by dl_out_putcharbitmap, so that a run of them may go
    // out together (dl_out_putcharbitmap_run); other handlers see each record alone.
    bool glyphRuns = false;
    // What the walk asks of each record in every band it is due in, read once from the page
    // list and kept together: one entry a record.
    struct Record {
        int32_t colorBefore;  // the last waiting colour before the record, or -1
        BYTE id;
        BYTE deferrable;  // a SetColor record that waits, see above
        // What of the held state (see heldState) its use by id and its definition need; 0 for a
        // record that is not drawn.
        BYTE useNeeds;
        BYTE defineNeeds;
        // A drawing record that is no clip: used by its id once defined.
        bool drawn() const { return useNeeds != 0; }
    };
    // Eight bytes, so that an entry's address is one scaled index.
    static_assert(sizeof(Record) == 8, "a walk entry's size");
    std::vector<Record> records;
    // The waiting colours in page order, each as dl_out_setcolor leaves the pending colour:
    // replayed from here, band after band, instead of from records spread over the page list.
    std::vector<std::array<BYTE, sizeof(GSTATE::color)>> colors;
    // The colour command and key of each waiting colour, made once for its sends in every band.
    struct ColorSend {
        PRNCOLORCOMMAND command;
        PRNCOLORKEY key;
    };
    std::vector<ColorSend> colorSends;
    // Records due in band b, in page order: entries[bandStart[b]] up to entries[bandStart[b+1]];
    // empty when the page is walked record by record.
    std::vector<DWORD> bandStart;
    std::vector<DWORD> entries;
    // Scratch of the index's making.
    struct DueRange {
        DWORD record, first, end;
    };
    // One range a record at most: room for them kept from page to page, rangeCount used.
    std::unique_ptr<DueRange[]> ranges;
    DWORD rangeCapacity = 0;
    DWORD rangeCount = 0;
    std::vector<int64_t> change;
    std::vector<DWORD> next;
    uint64_t dueTotal = 0;

    int32_t lastColor() const { return static_cast<int32_t>(colors.size()) - 1; }
};

}  // namespace

// The walk's memory, kept by the instance from page to page as the BANDINFO store is: a page
// asks for about as much as the last one. Every field is filled anew for each page.
struct BANDWALK {
    BandWalk walk;
};

namespace {

// ---- the held state ----
//
// While the printer holds the state a drawn object is drawn with, as dl_out_clip and
// send_object_state would find it (the clip, the brush, no forced colour, the modes and, for a
// stroke, the line attributes), drawing an object adds nothing of it to the output but its
// colour when that differs. The state is taken again after every record a handler outputs
// (which may change the pending state or send any of it); an object drawn in the held state
// leaves it as it was, since it sends only its colour, and a flush on its way deletes objects,
// not state. Bits of what holds, and of what a record's draw needs:
constexpr BYTE kHeldKnown = 0x80;   // the bits below were taken for the state as it stands
constexpr BYTE kHeldFill = 0x01;    // all but the line attributes, and an output block in use
constexpr BYTE kHeldLine = 0x02;    // the line attributes
constexpr BYTE kHeldDefine = 0x04;  // no clip the driver converts: a path object is defined
constexpr BYTE kHeldNever = 0xFF;   // a draw that always goes the whole way

BYTE heldState(const DRIVERCTX* ctx, const DEVSTATE* dev) {
    const PRNFILE* stream = ctx->stream;
    const bool fill = stream && !(stream->flags & PRNFILE_FLAG_COUNTING) && !dev->scan_convert &&
                      !dev->force_color && clip_in_force(dev) && drv_brush_in_force(dev) &&
                      paint_modes_in_force(dev);
    if (!fill) {
        return kHeldKnown;
    }
    BYTE held = kHeldKnown | kHeldFill;
    if (line_attributes_in_force(dev->pending, dev->sent)) {
        held |= kHeldLine;
    }
    const BANDINFO* clip = dev->pending.clip;
    if (!(clip && clip->record && (clip->record[3] & SDL_SCAN_CONVERT))) {
        held |= kHeldDefine;
    }
    return held;
}

// What a drawn record's draws need of the held state. A path the driver converts, seldom met,
// and the definition of a rectangle go the whole way.
void heldNeeds(const BYTE* record, bool drawn, BandWalk::Record* entry) {
    entry->useNeeds = entry->defineNeeds = drawn ? kHeldNever : 0;
    if (!drawn || ((record[3] & SDL_SCAN_CONVERT) && record[0] != SDL_RECT)) {
        return;
    }
    entry->useNeeds =
        paint_kind_strokes(sdl_paint_kind(record)) ? kHeldFill | kHeldLine : kHeldFill;
    if (record[0] != SDL_RECT) {
        entry->defineNeeds = entry->useNeeds | kHeldDefine;
    }
}

BandWalk::ColorSend colorSend(const std::array<BYTE, sizeof(GSTATE::color)>& color) {
    return BandWalk::ColorSend{PrnColorCommand(color.data()), PrnColorKey(color.data())};
}

// Room for a range of every record, uncleared: each page writes the ranges it counts.
void reserveRanges(BandWalk* walk, DWORD records) {
    if (walk->rangeCapacity < records) {
        walk->ranges.reset();
        walk->rangeCapacity = 0;
        walk->ranges.reset(new BandWalk::DueRange[records]);  // bad_alloc: makeBandWalk fails
        walk->rangeCapacity = records;
    }
    walk->rangeCount = 0;
}

// A record's walk entry; a drawn record's object size goes into its BANDINFO.
BandWalk::Record walkEntry(DEVSTATE* dev, BANDINFO& info, bool deferrable, int32_t colorBefore) {
    BandWalk::Record entry{colorBefore, info.record[0], deferrable, 0, 0};
    const bool drawn = isObjectRecord(entry.id) && !sdl_is_clip_kind(sdl_paint_kind(info.record));
    heldNeeds(info.record, drawn, &entry);
    if (drawn) {
        info.object_bytes = object_size(dev, info.record);
    }
    return entry;
}

// Once a page, as placeEntries is: kept out of dobanding, whose inlining choices would otherwise
// move with every change to the walk. One pass over the BANDINFOs takes each record's walk entry,
// its waiting colour (with its command and key), a drawn record's object size (into its
// BANDINFO) and the band range it is due in, and counts the due records of each band
// (as differences at the ends of each range). Runs after pass 1 and the glyph registration:
// later records' colour matching converts a colour record in place. The loop keeps the tables'
// pointers and counts in locals: every byte it stores may alias the vectors' fields.
[[gnu::noinline]] void takeRecords(DEVSTATE* dev, DWORD records, DWORD bands, BandWalk* walk) {
    walk->records.resize(records);
    walk->colors.clear();
    walk->colorSends.clear();
    reserveRanges(walk, records);
    walk->change.assign(size_t{bands} + 1, 0);
    BandWalk::Record* const entry = walk->records.data();
    int64_t* const change = walk->change.data();
    BANDINFO* const infos = dev->band_infos;
    BandWalk::DueRange* const ranges = walk->ranges.get();
    DWORD rangeCount = 0;
    uint64_t dueTotal = 0;
    int32_t lastColor = -1;
    for (DWORD i = 0; i < records; ++i) {
        BANDINFO& info = infos[i];
        // A glyph (most records of a text page) is neither drawn by id nor a colour.
        if (info.record[0] == SDL_PUTCHARBITMAP) {
            entry[i] = BandWalk::Record{lastColor, SDL_PUTCHARBITMAP, 0, 0, 0};
        } else {
            const bool deferrable = deferrableColor(dev, info, bands);
            entry[i] = walkEntry(dev, info, deferrable, lastColor);
            if (deferrable) {
                std::array<BYTE, sizeof(GSTATE::color)> color{};
                std::memcpy(color.data(), info.record, info.record[1]);
                walk->colors.push_back(color);
                walk->colorSends.push_back(colorSend(color));
                ++lastColor;
                continue;
            }
        }
        DWORD first, end;
        dueBands(info, bands, &first, &end);
        if (first == end) {
            continue;
        }
        ranges[rangeCount++] = BandWalk::DueRange{i, first, end};
        dueTotal += end - first;
        ++change[first];
        --change[end];
    }
    walk->rangeCount = rangeCount;
    walk->dueTotal = dueTotal;
}

// Places the due records, each band's in page order, unless the index would be too large or
// spare too few visits.
[[gnu::noinline]] void placeEntries(DWORD records, DWORD bands, BandWalk* walk) {
    walk->bandStart.clear();
    const uint64_t total = walk->dueTotal;
    if (total > kMaxIndexEntries || 2 * total > uint64_t{records} * bands) {
        return;
    }
    auto& start = walk->bandStart;
    start.assign(size_t{bands} + 1, 0);
    int64_t due = 0;
    for (DWORD b = 0; b < bands; ++b) {
        due += walk->change[b];
        start[b + 1] = start[b] + static_cast<DWORD>(due);
    }
    walk->entries.resize(total);
    walk->next.assign(start.begin(), start.end() - 1);
    DWORD* const entries = walk->entries.data();
    DWORD* const next = walk->next.data();
    const BandWalk::DueRange* const ranges = walk->ranges.get();
    const DWORD rangeCount = walk->rangeCount;
    for (DWORD k = 0; k < rangeCount; ++k) {
        const BandWalk::DueRange& r = ranges[k];
        // Taken out of the range: the entries' stores could alias its fields. Every range holds
        // a band (takeRecords keeps no empty one).
        const DWORD record = r.record;
        DWORD* band = next + r.first;
        DWORD* const end = next + r.end;
        do {
            entries[(*band)++] = record;
        } while (++band < end);
    }
}

bool makeBandWalk(DEVSTATE* dev, const BANDOPS* ops, DWORD records, BandWalk* walk) {
    const DWORD bands = dev->band_count > 0 ? static_cast<DWORD>(dev->band_count) : 0;
    walk->ops = ops;
    walk->glyphRuns = ops->ops[SDL_PUTCHARBITMAP].dl_out == dl_out_putcharbitmap;
    try {
        takeRecords(dev, records, bands, walk);
        placeEntries(records, bands, walk);
    } catch (const std::bad_alloc&) {
        return BAND_FAIL(POSTLOG_NULL_EXCEPTION);
    }
    return true;
}

// The walk's tables as the walks read them: taken once a band, since the outputs' byte stores
// could alias the vectors' fields and would have them read again for every record.
struct WalkTables {
    explicit WalkTables(const BandWalk& walk)
        : records(walk.records.data()),
          colors(walk.colors.data()),
          colorSends(walk.colorSends.data()),
          ops(walk.ops->ops) {}
    const BandWalk::Record* records;
    const std::array<BYTE, sizeof(GSTATE::color)>* colors;
    const BandWalk::ColorSend* colorSends;
    const BANDOP* ops;
};

// Outputs record r (info its BANDINFO) by its handler, or an object defined already by its id.
// Inline, as outputDue is, in the walks: they do this for every record output in every band.
inline bool outputRecord(DRIVERCTX* ctx, DEVSTATE* dev, const WalkTables& tables,
                         const BandWalk::Record& r, BANDINFO* info) {
    if (info->object_id != 0 && r.drawn()) {
        if (!useDefinedObject(ctx, dev, info)) {
            return false;
        }
    } else {
        const DLOUTPROC out = tables.ops[r.id].dl_out;
        if (!out) {
            return BAND_FAIL(POSTLOG_NULL_EXCEPTION);
        }
        if (!out(ctx, dev, info)) {
            return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
        }
    }
    return true;
}

// Replays waiting colour `color` (the last one before the record about to be output) unless it
// is the one that was waiting before the record output last (`previous`): then no colour came
// between them and the pending colour is already what a walk over all records leaves.
void replayColor(DEVSTATE* dev, const WalkTables& tables, int32_t color, int32_t previous) {
    if (color >= 0 && color != previous) {
        std::memcpy(dev->pending.color, tables.colors[color].data(), sizeof dev->pending.color);
    }
}

// Adds records output in the band to its counter (a walk counts its own in a local).
void countOutputs(DEVSTATE* dev, DWORD records) {
    (dev->form_render ? dev->band_records_form : dev->band_records_page) += records;
}

void countWaitingColors(DEVSTATE* dev, const BandWalk& walk) {
    countOutputs(dev, static_cast<DWORD>(walk.colors.size()));
}

// The walks end on the last waiting colour, as a walk over all records does.
void replayLastColor(DEVSTATE* dev, const BandWalk& walk, int32_t previous) {
    replayColor(dev, WalkTables(walk), walk.lastColor(), previous);
}

// Outputs due record r (info its BANDINFO), after the colour a walk over all records would have
// replayed before it; previous is the colour that was waiting before the record output last.
inline bool outputDue(DRIVERCTX* ctx, DEVSTATE* dev, const WalkTables& tables,
                      const BandWalk::Record& r, BANDINFO* info, int32_t* previous) {
    replayColor(dev, tables, r.colorBefore, *previous);
    *previous = r.colorBefore;
    return outputRecord(ctx, dev, tables, r, info);
}

// Every record, in page order.
bool walkAllRecords(DRIVERCTX* ctx, DEVSTATE* dev, const BandWalk& walk, DWORD records,
                    int32_t band) {
    const WalkTables tables(walk);
    int32_t previous = -1;
    DWORD output = 0;
    for (DWORD i = 0; i < records; ++i) {
        BANDINFO* info = &dev->band_infos[i];
        if (!dueInBand(info, band) || tables.records[i].deferrable) {
            continue;
        }
        if (!outputDue(ctx, dev, tables, tables.records[i], info, &previous)) {
            countOutputs(dev, output);
            return false;
        }
        ++output;
    }
    countOutputs(dev, output);
    replayLastColor(dev, walk, previous);
    return true;
}

// Character-bitmap records due one after another, with no colour waiting between them, go out
// as one run (most records of a text page). Outputs the run that begins at entry e; answers
// the entries it took, 0 on failure. Not inlined, nor is the walk: the other records' walk keeps
// its registers.
[[gnu::noinline]] DWORD outputGlyphRun(DRIVERCTX* ctx, DEVSTATE* dev, const BandWalk& walk, DWORD e,
                                       DWORD end, int32_t band, int32_t* previous) {
    const WalkTables tables(walk);
    const DWORD* records = &walk.entries[e];
    const int32_t color = tables.records[records[0]].colorBefore;
    DWORD n = 0;
    while (e + n < end && tables.records[records[n]].id == SDL_PUTCHARBITMAP &&
           tables.records[records[n]].colorBefore == color) {
        dueInBand(&dev->band_infos[records[n]], band);  // always due here, as below
        ++n;
    }
    replayColor(dev, tables, color, *previous);
    *previous = color;
    if (!dl_out_putcharbitmap_run(ctx, dev, dev->band_infos, records, n)) {
        BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    countOutputs(dev, n);
    return n;
}

// The colours of a walk of held-state draws, which leave the device state's colours to be set
// when a handler next reads them (settleColors): the waiting colour the pending colour holds
// in the walk's order (replayed, -1 when a handler may have set it since), the one copied into
// the device state's pending colour, the one the printer was last sent and is not yet in the
// sent colour, and the key of the printer's colour.
struct HeldColors {
    int32_t replayed = -1;
    int32_t inPending = -1;
    int32_t toSent = -1;
    PRNCOLORKEY sentKey{};
};

// What a walk carries from record to record besides its tables.
struct IndexWalk {
    int32_t previous = -1;  // the waiting colour before the record output last (replayColor)
    DWORD output = 0;       // records output, for the band's counter
    BYTE held = 0;          // heldState, 0 until taken
    HeldColors colors;
};

[[gnu::always_inline]] inline void settleColors(DEVSTATE* dev, const WalkTables& tables,
                                                HeldColors& colors) {
    if (colors.replayed >= 0 && colors.inPending != colors.replayed) {
        std::memcpy(dev->pending.color, tables.colors[colors.replayed].data(),
                    sizeof dev->pending.color);
        colors.inPending = colors.replayed;
    }
    if (colors.toSent >= 0) {
        std::memcpy(dev->sent.color, tables.colors[colors.toSent].data(), sizeof dev->sent.color);
        colors.toSent = -1;
    }
}

constexpr int32_t kObjectCommandBytes = 3;  // 'p' or 'r' and the id

inline BYTE* putObjectCommand(BYTE* at, BYTE opcode, WORD id) {
    at[0] = opcode;
    at[1] = static_cast<BYTE>(id >> 8);
    at[2] = static_cast<BYTE>(id);
    return at + kObjectCommandBytes;
}

// Sends the colour of a held-state draw at `at` when the printer's differs (as PrnSetColor);
// answers where the draw's own commands go.
inline BYTE* putHeldColor(BYTE* at, const BandWalk::ColorSend& color, bool send, int32_t index,
                          HeldColors& colors) {
    if (!send) {
        return at;
    }
    std::memcpy(at, &color.command, sizeof color.command);
    colors.sentKey = color.key;
    colors.toSent = index;
    return at + color.command.size;
}

// Draws a drawn record in the held state as useDefinedObject or dl_out_polybezier would: its
// colour when the printer's differs, then its use by id or its definition. 1 drawn, 0 failed,
// -1 when it goes the whole way (what it needs does not hold, a colour the walk did not replay,
// no room in the output block).
[[gnu::always_inline]] inline int drawHeld(DRIVERCTX* ctx, DEVSTATE* dev, const WalkTables& tables,
                                           BYTE held, const BandWalk::Record& r, BANDINFO* info,
                                           HeldColors& colors) {
    const WORD id = info->object_id;
    const BYTE needs = id != 0 ? r.useNeeds : r.defineNeeds;
    if ((held & needs) != needs || colors.replayed < 0) {
        return -1;
    }
    const BandWalk::ColorSend& color = tables.colorSends[colors.replayed];
    const bool send = color.key != colors.sentKey;
    PRNFILE* const stream = ctx->stream;
    if ((send && color.command.size == 0) ||
        stream->free < static_cast<int32_t>(sizeof color.command) + kObjectCommandBytes) {
        return -1;
    }
    BYTE* at = putHeldColor(stream->cursor, color, send, colors.replayed, colors);
    if (id != 0) {
        at = putObjectCommand(at, QIVS_USE_OBJECT, id);
    }
    dorwcadvance(ctx, static_cast<size_t>(at - stream->cursor));
    if (id != 0 || dl_out_path_in_held_state(ctx, dev, info)) {
        return 1;
    }
    settleColors(dev, tables, colors);
    return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
}

// The countdown dueInBand leaves a record due in the band, or -2 when it is not due there.
inline int32_t countdownAfter(const BANDINFO* info, int32_t band) {
    const int32_t countdown = info->countdown;
    if (countdown > 0) {
        return countdown == 1 ? -1 : countdown - 1;
    }
    if (countdown < 0 || info->first_band != band) {
        return -2;
    }
    return info->band_count <= 1 ? -1 : info->band_count - 1;
}

// The room in the output block a held-state draw of a drawn record takes (its colour, whole,
// and its use by id, or its kept path's definition and use, or in its last band the path's
// command), or -1 when it needs more than such a draw does: a state the printer does not hold,
// a path not kept yet, a flush of the object memory (share: object_share). *path is the kept
// path command.
[[gnu::always_inline]] inline int64_t heldDrawRoom(const DEVSTATE* dev, const BandWalk::Record& r,
                                                   const BANDINFO* info, WORD id, int32_t countdown,
                                                   const BYTE* kept, BYTE lacking, uint64_t share,
                                                   const BYTE** path) {
    constexpr int64_t kColor = sizeof(PRNCOLORCOMMAND);
    if (id != 0) {
        return (r.useNeeds & lacking) ? -1 : kColor + kObjectCommandBytes;
    }
    if ((r.defineNeeds & lacking) || !kept || info->path_command == 0) {
        return -1;
    }
    *path = kept + (info->path_command - 1);
    if (countdown < 0) {
        return kColor + u32At(*path);
    }
    return object_room(dev, info->object_bytes, share)
               ? kColor + u32At(*path) + 2 * kObjectCommandBytes
               : -1;
}

// What defineObject and drawObject write for a kept path after its colour: defined as the next
// object and used, or its command in its last band.
[[gnu::always_inline]] inline BYTE* putKeptPath(BYTE* at, DEVSTATE* dev, BANDINFO* info, bool last,
                                                const BYTE* path) {
    if (last) {
        return copy_kept_command(at, path);
    }
    const WORD id = ++dev->last_object_id;
    dev->object_memory_used += info->object_bytes;
    at = putObjectCommand(at, QIVS_DEFINE_OBJECT, id);
    at = copy_kept_command(at, path);
    info->object_id = id;
    return putObjectCommand(at, QIVS_USE_OBJECT, id);
}

// The held-state draws of uses by id and definitions of paths within the object memory, the
// most of a vector page's band, from entry e on as far as the first entry that is not one;
// answers that entry, untouched but for its path command, which may be kept by then. Each
// writes what drawHeld and dl_out_path_in_held_state would, in one room of the output block.
// Not inlined: without the calls of the whole walk, the run keeps its state in registers.
//
// The colour a draw replays is its own waiting colour: the walk's replayed colour is always the
// waiting colour before the record output last, or none (-1) after a handler's output, and the
// waiting colours of a band's records grow in page order. So a run's draws each replay their
// own; a first record with none, or whose colour is the one before the run while none is
// replayed, ends the run before it starts (every later record's colour is at least the first's),
// as does one not due here after all (the whole walk passes over it).
[[gnu::noinline]] DWORD drawHeldRun(DRIVERCTX* ctx, DEVSTATE* dev, const WalkTables& tables,
                                    const DWORD* entries, DWORD e, DWORD end, int32_t band,
                                    IndexWalk* walk) {
    // Locals, not the tables' fields: every byte stored may alias those.
    const BandWalk::Record* const records = tables.records;
    const BandWalk::ColorSend* const sends = tables.colorSends;
    BANDINFO* const infos = dev->band_infos;
    PRNFILE* const stream = ctx->stream;
    // Where the kept path commands are: moved only when a first command is kept.
    const BYTE* kept = dev->path_commands ? dev->path_commands->bytes : nullptr;
    const BYTE lacking = static_cast<BYTE>(~walk->held);
    // The device's budget does not change while a page is banded.
    const uint64_t share = object_share(dev);
    const DWORD* const first = entries + e;
    const DWORD* const last = entries + end;
    if (first != last) {
        const int32_t c = records[*first].colorBefore;
        if (c < 0 || (walk->colors.replayed < 0 && c == walk->previous)) {
            return e;
        }
    }
    int32_t toSent = walk->colors.toSent;
    PRNCOLORKEY sentKey = walk->colors.sentKey;
    // Nothing else writes to the output block during the run: its cursor and end are kept here
    // and put back at the end.
    BYTE* cursor = stream->cursor;
    BYTE* const limit = cursor + stream->free;
    const DWORD* at = first;
    for (; at != last; ++at) {
        const DWORD i = *at;
        const BandWalk::Record& r = records[i];
        const int32_t c = r.colorBefore;
        if (!r.drawn()) {
            break;
        }
        BANDINFO* const info = infos + i;
        const int32_t countdown = countdownAfter(info, band);
        if (countdown == -2) {
            break;
        }
        const BandWalk::ColorSend& color = sends[c];
        const bool send = color.key != sentKey;
        // Read once: the bytes stored below may alias it.
        const WORD id = info->object_id;
        // A path's first definition, when it is drawn again later, keeps its command first.
        if (id == 0 && info->path_command == 0 && countdown >= 0 && !(r.defineNeeds & lacking)) {
            if (dl_keep_path_command(dev, info) <= 0) {
                break;
            }
            kept = dev->path_commands->bytes;
        }
        const BYTE* path = nullptr;
        const int64_t room = heldDrawRoom(dev, r, info, id, countdown, kept, lacking, share, &path);
        if ((send && color.command.size == 0) || room < 0 || limit - cursor < room) {
            break;
        }
        BYTE* out = cursor;
        if (send) {
            std::memcpy(out, &color.command, sizeof color.command);
            out += color.command.size;
            sentKey = color.key;
            toSent = c;
        }
        cursor = id != 0 ? putObjectCommand(out, QIVS_USE_OBJECT, id)
                         : putKeptPath(out, dev, info, countdown < 0, path);
        info->countdown = countdown;
    }
    stream->cursor = cursor;
    stream->free = static_cast<int32_t>(limit - cursor);
    if (at != first) {
        walk->previous = walk->colors.replayed = records[at[-1]].colorBefore;
        walk->colors.toSent = toSent;
        walk->colors.sentKey = sentKey;
        walk->output += static_cast<DWORD>(at - first);
    }
    return static_cast<DWORD>(at - entries);
}

// The band's own records, in page order.
[[gnu::noinline]] bool walkBandIndex(DRIVERCTX* ctx, DEVSTATE* dev, const BandWalk& walk,
                                     int32_t band) {
    const WalkTables tables(walk);
    const DWORD* const entries = walk.entries.data();
    const bool glyphRuns = walk.glyphRuns;
    const DWORD end = walk.bandStart[band + 1];
    IndexWalk w;
    for (DWORD e = walk.bandStart[band]; e < end; ++e) {
        if (w.held & kHeldFill) {
            e = drawHeldRun(ctx, dev, tables, entries, e, end, band, &w);
            if (e == end) {
                break;
            }
        }
        const DWORD i = entries[e];
        const BandWalk::Record& r = tables.records[i];
        if (!r.drawn() && glyphRuns && r.id == SDL_PUTCHARBITMAP) {
            settleColors(dev, tables, w.colors);
            const DWORD run = outputGlyphRun(ctx, dev, walk, e, end, band, &w.previous);
            if (run == 0) {
                countOutputs(dev, w.output);
                return false;
            }
            e += run - 1;
            w.colors = HeldColors{};
            w.held = 0;
            continue;
        }
        BANDINFO* const info = &dev->band_infos[i];
        // dueInBand moves the countdown on as the full walk does; the record is always due here.
        if (!dueInBand(info, band)) {
            continue;
        }
        // The colour a walk over all records would have replayed before the record (replayColor).
        if (r.colorBefore >= 0 && r.colorBefore != w.previous) {
            w.colors.replayed = r.colorBefore;
        }
        w.previous = r.colorBefore;
        if (r.drawn()) {
            if (w.held == 0) {
                w.held = heldState(ctx, dev);
                w.colors.sentKey = PrnColorKey(dev->sent.color);
            }
            const int drawn = drawHeld(ctx, dev, tables, w.held, r, info, w.colors);
            if (drawn == 0) {
                countOutputs(dev, w.output);
                return false;
            }
            if (drawn > 0) {
                ++w.output;
                continue;
            }
        }
        settleColors(dev, tables, w.colors);
        if (!outputRecord(ctx, dev, tables, r, info)) {
            countOutputs(dev, w.output);
            return false;
        }
        w.colors = HeldColors{};
        w.held = 0;
        ++w.output;
    }
    settleColors(dev, tables, w.colors);
    countOutputs(dev, w.output);
    replayLastColor(dev, walk, w.previous);
    return true;
}

bool writeBand(DRIVERCTX* ctx, DEVSTATE* dev, const BandWalk& walk, DWORD records, int32_t band) {
    startBand(dev, band);
    if (!PrnBandStart(ctx, dev, band)) {
        return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    const bool walked = walk.bandStart.empty() ? walkAllRecords(ctx, dev, walk, records, band)
                                               : walkBandIndex(ctx, dev, walk, band);
    if (!walked) {
        return false;
    }
    countWaitingColors(dev, walk);
    if (!PrnBandEnd(ctx, dev, band)) {
        return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    return true;
}

bool writeBands(DRIVERCTX* ctx, DEVSTATE* dev, const BANDOPS* ops, DWORD records) {
    if (!dorwcwrite(ctx, QIVS_BANDS_BEGIN, sizeof QIVS_BANDS_BEGIN)) {
        return BAND_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    if (!dev->form_render) {
        const DWORD code = TTCharCacheFlushEx(ctx, dev, &dev->charobj);
        if (code != 0) {
            POSTLOG_ErrorCode("dobanding", __FILE__, __LINE__, code);
            return false;
        }
    }
    if (!dev->band_walk) {
        dev->band_walk = new (std::nothrow) BANDWALK;
    }
    if (!dev->band_walk) {
        return BAND_FAIL(POSTLOG_NULL_EXCEPTION);
    }
    BandWalk& walk = dev->band_walk->walk;
    if (!makeBandWalk(dev, ops, records, &walk)) {
        return false;
    }
    for (DWORD band = 0; band < static_cast<DWORD>(dev->band_count); ++band) {
        if (!writeBand(ctx, dev, walk, records, static_cast<int32_t>(band))) {
            return false;
        }
    }
    return true;
}

// Pass 1's memory of records: pointers into a page list and its BANDINFO array, which must
// not reach another page's banding.
void forgetPageRecords(DEVSTATE* dev) {
    dev->current_color = nullptr;
    dev->current_color_info = nullptr;
    dev->previous_fill = nullptr;
}

void freeBandInfoStore(DEVSTATE* dev) {
    if (dev->band_info_store) {
        HeapFree(dev->heap, 0, dev->band_info_store);
    }
    dev->band_info_store = nullptr;
    dev->band_info_capacity = 0;
}

// What one banding holds, released on every exit.
class Banding {
  public:
    explicit Banding(DEVSTATE* dev)
        : dev_(dev),
          page_width_(dev->page_width),
          page_height_(dev->page_height),
          path_commands_(dev->path_commands),
          kept_paths_(dev->path_store) {
        dev->path_store = KEPTBYTES{};
        kept_paths_.used = 0;
        dev->path_commands = &kept_paths_;
    }
    ~Banding() {
        dev_->path_commands = path_commands_;
        keepPathMemory();
        if (dev_->band_infos) {
            end_dobanding(dev_);
        }
        dev_->band_infos = nullptr;
        dev_->band_info_count = 0;
        forgetPageRecords(dev_);
        if (ops_) {
            HeapFree(dev_->heap, 0, ops_);
        }
        dev_->page_width = page_width_;
        dev_->page_height = page_height_;
    }
    Banding(const Banding&) = delete;
    Banding& operator=(const Banding&) = delete;

    BANDOPS* buildTable() {
        ops_ = static_cast<BANDOPS*>(HeapAlloc(dev_->heap, HEAP_ZERO_MEMORY, sizeof(BANDOPS)));
        if (ops_) {
            set_band_handlers(ops_);
        }
        return ops_;
    }
    // A BANDINFO a record, in the memory the last banding used when it is large enough; pass 1
    // clears each before its handler fills it.
    bool allocateInfos(DWORD count) {
        const DWORD wanted = count ? count : 1;
        dev_->band_info_count = 0;
        if (!dev_->band_info_store || dev_->band_info_capacity < wanted) {
            freeBandInfoStore(dev_);
            dev_->band_info_store = static_cast<BANDINFO*>(
                HeapAlloc(dev_->heap, HEAP_ZERO_MEMORY, sizeof(BANDINFO) * SIZE_T{wanted}));
            if (!dev_->band_info_store) {
                return false;
            }
            dev_->band_info_capacity = wanted;
        }
        dev_->band_infos = dev_->band_info_store;
        return true;
    }

  private:
    // The path memory goes back to the instance for the next banding; of two (an outer
    // banding's came back meanwhile) the larger is kept.
    void keepPathMemory() {
        KEPTBYTES& store = dev_->path_store;
        if (store.capacity < kept_paths_.capacity) {
            std::swap(store, kept_paths_);
        }
        if (kept_paths_.bytes) {
            HeapFree(dev_->heap, 0, kept_paths_.bytes);
        }
        store.used = 0;
    }

    DEVSTATE* dev_;
    BANDOPS* ops_ = nullptr;
    int32_t page_width_;
    int32_t page_height_;
    KEPTBYTES* path_commands_;  // an outer banding's
    KEPTBYTES kept_paths_;
};

// ---- colour routing ----

bool carriesColors(const BYTE* color) {
    return (color[2] & 0x01) != 0;
}

bool matchesInDriver(const CMMCTRL& control) {
    return control.mode == 2 && control.printer_side == 0;
}

// Inline in graphic_color: pass 1 routes the colour of every drawn object.
inline void colorOneControl(DEVSTATE* dev, BYTE* color, CMMOBJECT kind, WORD* colorFlags) {
    CMMCTRL* control = &dev->cmm[kind];
    const BYTE force = dev->force_gray[kind];
    if (control->adjust_on) {
        adjust_setcolor(color[2], color + 4, control, dev, force, colorFlags);
    }
    if (dev->mono) {
        if (dev->two_color) {
            twin_color_setcolor(dev, color[2], color + 4, colorFlags);
        }
        return;
    }
    if (matchesInDriver(*control)) {
        CmmSetColor(dev, color[2], force, color + 4, control, colorFlags);
    }
}

void colorFillAndLine(DEVSTATE* dev, BYTE* color, WORD* colorFlags) {
    CMMCTRL* fill = &dev->cmm[CMM_FILL];
    CMMCTRL* line = &dev->cmm[CMM_LINE];
    const BYTE forceFill = dev->force_gray[CMM_FILL];
    const BYTE forceLine = dev->force_gray[CMM_LINE];
    if (fill->adjust_on || line->adjust_on) {
        adjust_setcolor_pair(dev, color[2], color + 4, fill, line, forceFill, forceLine,
                             colorFlags);
    }
    if (dev->mono) {
        if (dev->two_color) {
            twin_color_setcolor(dev, color[2], color + 4, colorFlags);
        }
        return;
    }
    if (matchesInDriver(*fill) && matchesInDriver(*line)) {
        CmmSetColorPair(color[2], color + 4, fill, line, forceFill, forceLine, colorFlags);
    }
}

void matchBrushColor(DEVSTATE* dev, BYTE* record) {
    const WORD dataLength = u16At(record + 4);
    // The colour is three bytes: shorter data holds none to convert.
    if (dataLength < 3 || (record[1] & 0x03) == 0) {
        return;
    }
    const BYTE flags = record[1] & static_cast<BYTE>(~0x40);
    BYTE* color = record + 6;
    CMMCTRL* fill = &dev->cmm[CMM_FILL];
    if (fill->adjust_on) {
        adjust_brush_color(flags, color, fill, dev);
    }
    if (dev->mono) {
        gray_brush_pattern(flags, color, record[2], fill);
        return;
    }
    const bool gray = color[0] == color[1] && color[1] == color[2];
    if ((!gray || dev->force_gray[CMM_FILL]) && matchesInDriver(*fill)) {
        CmmBrushColor(flags, color, fill);
    }
}

}  // namespace

// ---- the band driver ----

void set_band_handlers(BANDOPS* ops) {
    std::memset(ops, 0, sizeof *ops);
    for (const BandHandlerEntry* e = kBandHandlers; e->id != 0; ++e) {
        ops->ops[e->id] = BANDOP{e->mkbandinfo, e->dl_out};
    }
}

int dobanding(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        BAND_FAIL(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    Banding banding(dev);
    const BANDOPS* ops = banding.buildTable();
    DWORD count = 0;
    SDLBLOCK* list = pageList(dev, &count);
    if (!ops || !banding.allocateInfos(count)) {
        BAND_FAIL(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    dev->pending.clip = nullptr;
    dev->pending.clip_kind = CLIP_NONE;
    forgetPageRecords(dev);
    DWORD records = 0;
    const bool walked = makeBandInfo(ctx, dev, ops, list, count, &records);
    dev->band_info_count = records;
    if (!walked || !writeBands(ctx, dev, ops, records)) {
        return 0;
    }
    return 1;
}

void release_band_infos(DEVSTATE* dev) {
    if (!dev) {
        return;
    }
    freeBandInfoStore(dev);
    delete dev->band_walk;
    dev->band_walk = nullptr;
    if (dev->path_store.bytes) {
        HeapFree(dev->heap, 0, dev->path_store.bytes);
    }
    dev->path_store = KEPTBYTES{};
}

void end_dobanding(DEVSTATE* dev) {
    if (!dev || !dev->band_infos) {
        return;
    }
    // Taken once: nothing below moves the array or changes its count.
    BANDINFO* const infos = dev->band_infos;
    const DWORD count = dev->band_info_count;
    for (DWORD i = 0; i < count; ++i) {
        BANDINFO& info = infos[i];
        if (!info.spans) {
            continue;
        }
        const BYTE* record = info.record;
        if (!record) {
            continue;
        }
        // Text records hold glyph entries of the character cache there, not span groups; an
        // uncached character's private entry goes with it. A cached glyph, most records of a
        // text page, is asked first.
        if (record[0] == SDL_PUTCHARBITMAP || isTextRecord(record[0])) {
            if (record[0] == SDL_PUTCHARBITMAPUNCACHE) {
                ReleasePutCharBmpUnCacheEntry(dev, &info);
            }
            info.spans = nullptr;
            continue;
        }
        // Saved clips come from the heap; span groups of drawn objects that a failed page left
        // before their last band go back to the pool.
        if (sdl_is_clip_kind(sdl_paint_kind(record))) {
            free_saved_clip(dev, info.spans);
        } else {
            free_span_groups(dev, info.spans);
        }
        info.spans = nullptr;
    }
}

int flushobject(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!dorwcwrite(ctx, kDeleteObjects, sizeof kDeleteObjects)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (dev->band_infos) {
        // A vector page flushes several times over thousands of records: the loop is unrolled.
        BANDINFO* const infos = dev->band_infos;
        const DWORD count = dev->band_info_count;
#pragma GCC unroll 8
        for (DWORD i = 0; i < count; ++i) {
            infos[i].object_id = 0;
        }
    }
    dev->object_memory_used = 0;
    return 1;
}

int getobjectid_flush(DRIVERCTX* ctx, DEVSTATE* dev, DWORD size, BANDINFO* info) {
    if (!ctx || !dev) {
        POSTLOG_Exception("getobjectid", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (object_room(dev, size)) {
        ++dev->last_object_id;
        dev->object_memory_used += size;
        return 1;
    }
    if (!flushobject(ctx, dev)) {
        POSTLOG_Exception("getobjectid", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    dev->last_object_id = 1;
    if (info && dl_out_clip(ctx, info, dev) == CLIP_FAILED) {
        POSTLOG_Exception("getobjectid", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    dev->object_memory_used += size;
    return 1;
}

void text_color_convert(DEVSTATE* dev, BYTE* color, WORD* colorFlags) {
    CMMCTRL* control = &dev->cmm[CMM_TEXT];
    const BYTE force = dev->force_gray[CMM_TEXT];
    const bool twoColorInForce = dev->mono && dev->two_color && dev->two_color_value != 0;
    if (control->adjust_on && !twoColorInForce) {
        adjust_setcolor(color[2], color + 4, control, dev, force, colorFlags);
    }
    if (dev->mono) {
        if (dev->two_color) {
            twin_color_setcolor(dev, color[2], color + 4, colorFlags);
        }
        return;
    }
    if (matchesInDriver(*control)) {
        CmmSetColor(dev, color[2], force, color + 4, control, colorFlags);
    }
}

void graphic_color(DRIVERCTX* /*ctx*/, DEVSTATE* dev, BYTE* color, BYTE paintKind, BYTE objectClass,
                   WORD* colorFlags) {
    if (!dev || !color || !carriesColors(color)) {
        return;
    }
    if (objectClass == 0x20) {
        colorOneControl(dev, color, CMM_TEXT, colorFlags);
    } else if (objectClass == 0x40) {
        colorOneControl(dev, color, CMM_IMAGE, colorFlags);
    } else if (paintKind == 0) {
        colorOneControl(dev, color, CMM_LINE, colorFlags);
    } else if (paintKind == 1 || paintKind == 2) {
        colorOneControl(dev, color, CMM_FILL, colorFlags);
    } else if (paintKind == 3 || paintKind == 4) {
        colorFillAndLine(dev, color, colorFlags);
    }
}

// ---- the state records ----

DWORD mkbandinfo_setcolor(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->current_color = info->record;
    dev->current_color_info = info;
    replay(dev, info);
    return info->record[1];
}

int dl_out_setcolor(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    const BYTE length = info->record[1];
    if (length > sizeof dev->pending.color) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    std::memset(dev->pending.color, 0, sizeof dev->pending.color);
    std::memcpy(dev->pending.color, info->record, length);
    return 1;
}

DWORD mkbandinfo_rop(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.rop = info->record[1];
    replay(dev, info);
    return 4;
}

int dl_out_rop(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.rop = info->record[1];
    return 1;
}

DWORD mkbandinfo_bkmode(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    replay(dev, info);
    return 4;
}

int dl_out_bkmode(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.bk_mode = info->record[1];
    return 1;
}

namespace {
void takeLineStyle(DEVSTATE* dev, const BYTE* record) {
    dev->pending.line_width = u16At(record + 2);
    dev->pending.line_pattern = u32At(record + 4);
    dev->pending.style_unit = record[1];
}
void takeLineJoin(DEVSTATE* dev, const BYTE* record) {
    dev->pending.line_join = record[1];
    dev->pending.miter_limit = u32At(record + 4);
}
}  // namespace

DWORD mkbandinfo_linestyle(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    takeLineStyle(dev, info->record);
    dev->pending.dirty |= GSTATE_DIRTY_LINESTYLE;
    replay(dev, info);
    return 8;
}

int dl_out_linestyle(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    takeLineStyle(dev, info->record);
    return 1;
}

DWORD mkbandinfo_linestyleshift(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.style_shift = info->record[1];
    dev->pending.dirty |= GSTATE_DIRTY_STYLESHIFT;
    replay(dev, info);
    return 4;
}

int dl_out_linestyleshift(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.style_shift = info->record[1];
    return 1;
}

DWORD mkbandinfo_linecap(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.line_cap = info->record[1];
    dev->pending.dirty |= GSTATE_DIRTY_LINECAP;
    replay(dev, info);
    return 4;
}

int dl_out_linecap(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.line_cap = info->record[1];
    return 1;
}

DWORD mkbandinfo_linejoin(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    takeLineJoin(dev, info->record);
    dev->pending.dirty |= GSTATE_DIRTY_LINEJOIN;
    replay(dev, info);
    return 8;
}

int dl_out_linejoin(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    takeLineJoin(dev, info->record);
    return 1;
}

DWORD mkbandinfo_resetclip(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.clip = info;
    dev->pending.clip_kind = CLIP_RESET;
    sc_clip_rect(dev, dev->page_width, dev->page_height);
    replay(dev, info);
    return 4;
}

int dl_out_resetclip(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->pending.clip = info;
    dev->pending.clip_kind = CLIP_RESET;
    return 1;
}

DWORD mkbandinfo_brush(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    matchBrushColor(dev, info->record);
    replay(dev, info);
    return (DWORD{u16At(info->record + 4)} + 9) & ~DWORD{3};
}

int dl_out_brush(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->current_brush = info->record;
    return 1;
}

DWORD mkbandinfo_control(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    const BYTE* record = info->record;
    neverOutput(info);
    if (record[1] == kControlTwoColorOn && (record[2] & 0x01)) {
        dev->two_color_value = 1;
    } else if (record[1] == kControlTwoColorOff && dev->two_color_value == 1) {
        dev->two_color_value = 0;
    }
    return 4;
}

DWORD mkbandinfo_comment(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    replay(dev, info);
    return info->record[2];
}

int dl_out_nothing(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return 1;
}
