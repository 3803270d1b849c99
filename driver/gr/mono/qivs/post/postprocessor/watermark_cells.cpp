// The two cells of a copy-guard pattern: from the job's pattern file (JSON, outside input: every
// size is checked against the data before it is used) or from the built-in tables chosen by
// resolution and colour device; and the rest of the copy-guard descriptor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include <wincrt.h>

#include "common/foundation/JsonHelper.h"
#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// ---- built-in tables ----

struct DotBitmap {
    int32_t width, height;
    // Rows are padded to whole bytes, as cellFromTable counts them: the 10 by 10 dot takes (10 +
    // 7) / 8 = 2 bytes a row and so fills all 20. A larger dot would need a longer array.
    BYTE rows[20];
};

const DotBitmap kDotA = {1, 1, {0x80}};
const DotBitmap kDotB = {1, 2, {0x80, 0x80}};
const DotBitmap kDotC = {2, 2, {0xC0, 0xC0}};
const DotBitmap kDotD = {2, 2, {0xC0, 0x80}};
const DotBitmap kDotE = {3, 3, {0xE0, 0xE0, 0xE0}};
const DotBitmap kDotF = {3, 3, {0x40, 0xE0, 0x40}};
const DotBitmap kDotG = {5, 5, {0x20, 0x70, 0xF8, 0x70, 0x20}};
const DotBitmap kDotH = {6, 6, {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}};
const DotBitmap kDotI = {6, 6, {0x78, 0xFC, 0xFC, 0xFC, 0xFC, 0x78}};
const DotBitmap kDotJ = {10, 10, {0x0C, 0x00, 0x0C, 0x00, 0x3F, 0x00, 0x3F, 0x00, 0xFF, 0xC0,
                                  0xFF, 0xC0, 0x3F, 0x00, 0x3F, 0x00, 0x0C, 0x00, 0x0C, 0x00}};

struct BuiltInCell {
    // One number serves as both width and height of the cell. The dot pointer refers to one of the
    // constants above, which several entries share.
    int32_t side;
    const DotBitmap* dot;
};

// The order of the entries is the lookup itself: cellFromTable takes the selection minus
// JIM_PATTERN_LOWER_NORMAL as the index, so a moved entry changes what other selections print.
// Selection 105 at 600 in colour is index 5, a side of 22 with kDotE.
constexpr int kBuiltInEntries = 10;
using BuiltInTable = BuiltInCell[kBuiltInEntries];

// Selections 100 (LOWERPATTERN_NORMAL) to 109 (UPPERPATTERN_SUPERDARK).
const BuiltInTable k600Colour = {{9, &kDotA},  {8, &kDotA},  {10, &kDotA}, {11, &kDotA},
                                 {7, &kDotA},  {22, &kDotE}, {20, &kDotE}, {25, &kDotF},
                                 {28, &kDotF}, {18, &kDotE}};
const BuiltInTable k600Mono = {{9, &kDotA},  {8, &kDotA},  {10, &kDotA}, {11, &kDotA},
                               {7, &kDotA},  {26, &kDotG}, {24, &kDotG}, {27, &kDotE},
                               {30, &kDotE}, {20, &kDotG}};
const BuiltInTable k1200Colour = {{18, &kDotC}, {16, &kDotC}, {15, &kDotB}, {17, &kDotB},
                                  {14, &kDotC}, {44, &kDotH}, {40, &kDotH}, {50, &kDotI},
                                  {56, &kDotI}, {36, &kDotH}};
const BuiltInTable k1200Mono = {{18, &kDotC}, {16, &kDotC}, {16, &kDotD}, {18, &kDotD},
                                {14, &kDotC}, {52, &kDotJ}, {48, &kDotJ}, {50, &kDotI},
                                {56, &kDotI}, {40, &kDotJ}};

// The zero fill matters to emptyCell, which writes nothing into its buffer. A size of 0 is raised
// to 1. The block belongs to the cell that receives it and goes back to the same heap in
// QJIM_FreePatternBitmaps.
BYTE* allocBitmap(DEVSTATE* dev, size_t size) {
    return static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, size ? size : 1));
}

// 8 x 8, angle 45, one blank byte of bitmap.
int emptyCell(DEVSTATE* dev, CGPATTR* cell) {
    *cell = CGPATTR{8, 8, 45, 8, 1, 1, nullptr, 0};
    // The blank cell gets a real one-byte buffer that agrees with its bitmap_size of 1, so a NONE
    // selection can be read and freed like the other cells.
    cell->bitmap = allocBitmap(dev, 1);
    if (!cell->bitmap)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    return 1;
}

// ---- pattern file ----

// An integer member: a missing member or one of another type reads as 0; an integer beyond 32
// bits is refused (false, reading as 0) rather than cut to its low bits.
bool memberInt(const Json::Value& object, const wchar_t* key, int32_t* out) {
    *out = 0;
    const Json::Value* v = JsonHelper::findMember(object, key);
    if (!v)
        return true;
    // JsonCpp keeps signed and unsigned integers as separate types, so both are accepted. A
    // string, a real number or a boolean matches neither branch and leaves the 0 set above.
    if (v->type() == Json::intValue) {
        const Json::LargestInt n = v->asLargestInt();
        // Without this test 4294967396 would be cut to 100, which is a valid selection, and the
        // wrong entry could match.
        if (n < INT32_MIN || n > INT32_MAX)
            return false;
        *out = static_cast<int32_t>(n);
    } else if (v->type() == Json::uintValue) {
        const Json::LargestUInt n = v->asLargestUInt();
        // The limit is cast to the unsigned type so that the comparison is made without a sign.
        // The lower bound needs no test here.
        if (n > static_cast<Json::LargestUInt>(INT32_MAX))
            return false;
        *out = static_cast<int32_t>(n);
    }
    return true;
}

// Reads the whole file in one call, or answers false; on a false answer the text may already have
// been resized and must not be used.
bool readPatternFile(const char* path, std::string* text) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    // The cap keeps the size within a DWORD, so the cast for ReadFile loses nothing.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0x7FFFFFFF;
    if (ok) {
        text->assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file counts as read and leaves an empty text, which is then up to the parser.
        // For other sizes a short read is a failure, since the rest of the text would be zero
        // bytes.
        ok = size.QuadPart == 0 ||
             (ReadFile(file, &(*text)[0], static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
              read == size.QuadPart);
    }
    CloseHandle(file);
    return ok;
}

// Both pointers refer into the parsed document and own nothing, so they may be used only while the
// JsonHelper that holds it is alive. Null after a successful search means that the selection is
// NONE.
struct PatternMatch {
    const Json::Value* fore = nullptr;
    const Json::Value* back = nullptr;
};

// The entries that serve the two selections; a later match replaces an earlier one.
int searchPatterns(const Json::Value& list, const WMKINFO* w, int32_t resolution,
                   const std::wstring& colour, PatternMatch* match) {
    const bool needFore = w->WMKFONTPATTERN != WMKPATTERN_NONE;
    const bool needBack = w->WMKBACKGROUND != WMKPATTERN_NONE;
    // A selection of NONE counts as found from the start. With both NONE the loop never runs and
    // the search succeeds with two null pointers.
    bool foreFound = !needFore, backFound = !needBack;
    // The loop ends as soon as both selections are served, so a later match replaces an earlier
    // one only while the other selection is still open.
    for (Json::ArrayIndex i = 0; i < list.size() && !(foreFound && backFound); ++i) {
        const Json::Value& entry = list[i];
        const std::wstring entryColour = JsonHelper::getStringMember(entry, L"Color");
        int32_t id = 0, dpi = 0;
        // An entry whose id or resolution is missing, zero, of another type or out of range is
        // passed over; one bad entry does not spoil the list.
        if (!memberInt(entry, L"PatternId", &id) || !memberInt(entry, L"Resolution", &dpi) ||
            id == 0 || dpi == 0)
            continue;
        // An entry without a colour serves all colours, while a named one must match exactly,
        // including upper and lower case.
        if (dpi != resolution || !(entryColour.empty() || entryColour == colour))
            continue;
        const Json::Value* pattern = JsonHelper::findMember(entry, L"Pattern");
        // The two tests are independent, so a single entry can serve both foreground and
        // background when the same id is selected for both.
        if (needFore && id == w->WMKFONTPATTERN) {
            // A matching entry without its pattern ends the search with an error, even if a later
            // entry could have served.
            if (!pattern)
                return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
            match->fore = pattern;
            foreFound = true;
        }
        if (needBack && id == w->WMKBACKGROUND) {
            if (!pattern)
                return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
            match->back = pattern;
            backFound = true;
        }
    }
    if (!foreFound || !backFound)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

// A density beyond 32 bits reads as a missing one.
int32_t densityOf(const Json::Value* pattern) {
    // The 100 survives only for a null pattern, that is NONE. For a real pattern memberInt first
    // sets 0, so a missing DotDensity gives 0, not 100.
    int32_t density = 100;
    if (pattern && !memberInt(*pattern, L"DotDensity", &density))
        density = 0;
    return density;
}

// One cell of the pattern file; a null pattern is NONE.
int cellFromJson(DEVSTATE* dev, const Json::Value* pattern, CGPATTR* cell);

// Fills everything in the descriptor except the two cells, which the callers set themselves. It
// cannot fail.
void fillDescriptor(const WMKINFO* w, const WMKWORK* work, const BYTE* textClip, CGPINFO* info) {
    const bool prevent = w->WMKBACKGROUND == JIM_PATTERN_LOWER_PREVENTCOPY;
    info->flags = 0;
    if (work->color_page == 1)
        info->flags |= CGP_FLAG_COLOR_PAGE;
    if (prevent)
        info->flags |= CGP_FLAG_PREVENT_COPY;
    // Set in addition to CGP_FLAG_PREVENT_COPY, never without it.
    if (prevent && w->WMKFONTPATTERN == WMKPATTERN_NONE)
        info->flags |= CGP_FLAG_PREVENT_NO_FORE;
    if (work->text[0] == 0)
        info->flags |= CGP_FLAG_NO_TEXT;
    info->blue = w->WMKFONTCOLORBLUE;
    info->green = w->WMKFONTCOLORGREEN;
    info->red = w->WMKFONTCOLORRED;
    info->x = info->y = 0;
    info->width = work->device_width;
    info->height = work->device_height;
    info->resolution = static_cast<WORD>(work->resolution);
    // The clip is stored by pointer, not copied, so it must live as long as the descriptor is
    // used.
    info->text_clip = textClip;
}

}  // namespace

// ---- the Part's operations on cells ----

int QJIM_GetPatternAttrFromJson(CGPATTR* cell, const Json::Value* pattern, bool none) {
    // The pattern may be null only when none is true; otherwise it is read at once. For a real
    // pattern the bitmap pointer and mask_index stay as they were, and the caller sets them.
    if (none) {
        *cell = CGPATTR{8, 8, 45, 8, 1, 1, nullptr, 0};
        return 1;
    }
    const Json::Value* data = JsonHelper::findMember(*pattern, L"BitmapData");
    if (!data)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const bool fits = memberInt(*pattern, L"Width", &cell->cell_width) &&
                      memberInt(*pattern, L"Height", &cell->cell_height) &&
                      memberInt(*pattern, L"Angle", &cell->angle) &&
                      memberInt(*data, L"Width", &cell->bitmap_width) &&
                      memberInt(*data, L"Height", &cell->bitmap_height);
    // Sizes must be positive; a negative one would make the bitmap size meaningless.
    if (!fits || cell->cell_width <= 0 || cell->cell_height <= 0 || cell->bitmap_width <= 0 ||
        cell->bitmap_height <= 0)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // The sum is made in 64 bits because a width near INT32_MAX plus 7 would overflow 32. A 10 by
    // 10 bitmap gives 17 / 8 = 2 bytes a row and 20 in all.
    const int64_t size = (int64_t(cell->bitmap_width) + 7) / 8 * cell->bitmap_height;
    if (size > INT32_MAX)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    cell->bitmap_size = static_cast<int32_t>(size);
    return 1;
}

namespace {

// The Data text of a pattern, or false.
bool patternDataText(const Json::Value* pattern, std::string* text) {
    const Json::Value* data = JsonHelper::findMember(*pattern, L"BitmapData");
    if (!data)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), false;
    const Json::Value* hex = JsonHelper::findMember(*data, L"Data");
    if (!hex || !hex->isString() || hex->asString().empty())
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), false;
    *text = hex->asString();
    return true;
}

}  // namespace

// Second step after QJIM_GetPatternAttrFromJson: bitmap_size must be set and bitmap must already
// point at that many bytes. NONE needs a single byte.
int QJIM_GetPatternBitmapFromJson(CGPATTR* cell, const Json::Value* pattern, bool none) {
    if (none) {
        cell->bitmap[0] = 0;
        return 1;
    }
    std::string text;
    if (!patternDataText(pattern, &text))
        return 0;
    const DWORD code = ConvertTextToBitmap(nullptr, nullptr, static_cast<DWORD>(cell->bitmap_size),
                                           text.c_str(), cell->bitmap);
    if (code != 0)
        return POSTLOG_ERRORCODE(code), 0;
    return 1;
}

namespace {

// Order matters: the sizes are read first, then the length of the text is checked against them,
// then the buffer is allocated and filled. If the decoding fails the buffer stays in the cell, and
// the caller has to free it.
int cellFromJson(DEVSTATE* dev, const Json::Value* pattern, CGPATTR* cell) {
    const bool none = pattern == nullptr;
    if (!QJIM_GetPatternAttrFromJson(cell, pattern, none))
        return 0;
    if (!none) {
        // Data too short for the size cannot decode: refuse before allocating for it.
        std::string text;
        if (!patternDataText(pattern, &text))
            return 0;
        // Two characters make one byte, so a 20-byte bitmap needs at least 40. Checking here keeps
        // a few characters in the file from causing an allocation of up to 2 GB. A longer text
        // passes.
        if (int64_t(text.size()) / 2 < cell->bitmap_size)
            return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), 0;
    }
    cell->bitmap = allocBitmap(dev, static_cast<size_t>(cell->bitmap_size));
    if (!cell->bitmap)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    return QJIM_GetPatternBitmapFromJson(cell, pattern, none);
}

int cellFromTable(DEVSTATE* dev, const BuiltInTable& table, BYTE selection, CGPATTR* cell) {
    if (selection == WMKPATTERN_NONE)
        return emptyCell(dev, cell);
    // The tables hold 100 to 109 only; other selections need a pattern file.
    if (selection < JIM_PATTERN_LOWER_NORMAL || selection > JIM_PATTERN_UPPER_SUPERDARK)
        return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), 0;
    // The range test above keeps this index between 0 and 9.
    const BuiltInCell& entry = table[selection - JIM_PATTERN_LOWER_NORMAL];
    const DotBitmap& dot = *entry.dot;
    // Must be the same rounding as in DotBitmap.rows, because memcpy takes this many bytes from
    // it: 3 by 3 gives 1 * 3 = 3 bytes.
    const int32_t size = (dot.width + 7) / 8 * dot.height;
    *cell = CGPATTR{entry.side, entry.side, 45, dot.width, dot.height, size, nullptr, 0};
    cell->bitmap = allocBitmap(dev, static_cast<size_t>(size));
    if (!cell->bitmap)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::memcpy(cell->bitmap, dot.rows, static_cast<size_t>(size));
    return 1;
}

// Built-in cells exist for 600 and 1200 only. Null for other resolutions makes the caller fail
// with a setting error.
const BuiltInTable* tableFor(int32_t resolution, bool colour) {
    if (resolution == 600)
        return colour ? &k600Colour : &k600Mono;
    if (resolution == 1200)
        return colour ? &k1200Colour : &k1200Mono;
    return nullptr;
}

}  // namespace

int QJIM_GetColorWString(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, const WMKWORK* work,
                         std::wstring* out) {
    // On a device that is not colour the font colour is not looked at: the answer is Black
    // whatever it holds.
    if (work->color_device != 1) {
        *out = L"Black";
        return 1;
    }
    struct Named {
        BYTE r, g, b;
        const wchar_t* name;
    };
    // These names are compared with the Color member of the pattern file, so their spelling is
    // part of the file format. Mixed colours such as {255, 0, 0} match none and make the call
    // fail.
    static const Named kNames[] = {{0, 0, 0, L"Black"},
                                   {0, 255, 255, L"Cyan"},
                                   {255, 0, 255, L"Magenta"},
                                   {255, 255, 0, L"Yellow"}};
    for (const Named& n : kNames)
        if (w->WMKFONTCOLORRED == n.r && w->WMKFONTCOLORGREEN == n.g &&
            w->WMKFONTCOLORBLUE == n.b) {
            *out = n.name;
            return 1;
        }
    return POSTLOG_EXCEPTION("color error."), 0;
}

int QJIM_IsJsonPatternFile(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, const WMKWORK* work) {
    // The prevent-copy background goes to the built-in route even when a pattern file is given.
    if (w->WMKBACKGROUND == JIM_PATTERN_LOWER_PREVENTCOPY || !work->pattern_file)
        return 0;
    const size_t n = strnlen(work->pattern_file, WMK_PATH_BYTES);
    // A length equal to the limit means that no terminator was found within the buffer. The test
    // for fewer than 5 characters comes before the suffix compare, which would otherwise start
    // ahead of the string.
    if (n < 5 || n >= WMK_PATH_BYTES || _stricmp(work->pattern_file + n - 5, ".json") != 0)
        return 0;
    const DWORD attributes = GetFileAttributesA(work->pattern_file);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Clears the pointers after freeing, so a second call does nothing. The heap must be the one the
// cells came from.
void QJIM_FreePatternBitmaps(DEVSTATE* dev, CGPINFO* info) {
    for (CGPATTR* cell : {&info->fore, &info->back}) {
        if (cell->bitmap)
            HeapFree(dev->heap, 0, cell->bitmap);
        cell->bitmap = nullptr;
    }
}

int QJIM_CreateCopyGuardPatternBitmapFromJson(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w,
                                              const WMKWORK* work, const BYTE* textClip,
                                              CGPINFO* info) {
    // The colour is settled before the file is opened, so an unsupported colour fails without
    // reading it.
    std::wstring colour;
    if (!QJIM_GetColorWString(ctx, dev, w, work, &colour))
        return 0;
    std::string text;
    JsonHelper json;
    if (!readPatternFile(work->pattern_file, &text) ||
        !json.parse(text.c_str(), std::wstring(L"copy-guard pattern file")))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const Json::Value* list = JsonHelper::findMember(json.root, L"JimonDataList");
    if (!list || !list->isArray())
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    PatternMatch match;
    if (!searchPatterns(*list, w, work->resolution, colour, &match))
        return 0;
    // If the first cell fails the second is never touched, yet both are freed below. Both bitmap
    // pointers in info must therefore be null on entry.
    if (!cellFromJson(dev, match.fore, &info->fore) ||
        !cellFromJson(dev, match.back, &info->back)) {
        QJIM_FreePatternBitmaps(dev, info);
        return 0;
    }
    info->fore.mask_index = 0;
    // The setting counts from 1 and the index from 0: a WMKMASKPATTERN of 1 gives index 0.
    info->back.mask_index = static_cast<WORD>(w->WMKMASKPATTERN - 1);
    // One density serves both cells, so the lower wins: 80 and 60 give 60. A NONE cell counts as
    // 100 and thus never lowers the other.
    dev->copyguard_density = std::min(densityOf(match.fore), densityOf(match.back));
    fillDescriptor(w, work, textClip, info);
    return 1;
}

int QJIM_CreateCopyGuardPatternBitmapFromBuildInData(DRIVERCTX*, DEVSTATE* dev, const WMKINFO* w,
                                                     const WMKWORK* work, const BYTE* textClip,
                                                     CGPINFO* info) {
    // For prevent-copy no cells are made: info->fore and info->back stay as the caller passed
    // them, and the flags from fillDescriptor tell the case apart.
    if (w->WMKBACKGROUND != JIM_PATTERN_LOWER_PREVENTCOPY) {
        const BuiltInTable* table = tableFor(work->resolution, work->color_device == 1);
        if (!table)
            return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), 0;
        // As in the JSON route, a failure frees both cells, so the bitmap pointers must be null on
        // entry.
        if (!cellFromTable(dev, *table, w->WMKFONTPATTERN, &info->fore) ||
            !cellFromTable(dev, *table, w->WMKBACKGROUND, &info->back)) {
            QJIM_FreePatternBitmaps(dev, info);
            return 0;
        }
        info->fore.mask_index = 0;
        info->back.mask_index = static_cast<WORD>(w->WMKMASKPATTERN - 1);
    }
    fillDescriptor(w, work, textClip, info);
    dev->copyguard_density = 100;
    return 1;
}

int QJIM_CreateCopyGuardPatternBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w,
                                      const WMKWORK* work, const BYTE* textClip, CGPINFO* info) {
    // The text clip is not tested here, since it is merely stored; the other pointers are
    // required.
    if (!ctx || !dev || !w || !work || !info)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // A file that is named but cannot be parsed or does not hold the selection is an error; there
    // is no falling back to the built-in tables.
    const int ok =
        QJIM_IsJsonPatternFile(ctx, dev, w, work)
            ? QJIM_CreateCopyGuardPatternBitmapFromJson(ctx, dev, w, work, textClip, info)
            : QJIM_CreateCopyGuardPatternBitmapFromBuildInData(ctx, dev, w, work, textClip, info);
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}
