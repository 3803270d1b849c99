// Captions, headers and footers: up to four texts with date, time, page and job fields, set
// upright in the page margins, side by side where they share a position. Their characters are
// the text watermark's character records, drawn through the captions' own twins.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Longest expanded caption in units, without its terminator, so the entry's expanded buffer is
// written up to index 255.
constexpr size_t kMaxExpanded = 255;

// Indexed by weekdayOf, where 0 is Sunday. The names are fixed English and do not follow the
// system locale.
const wchar_t* const kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kWeekdaysShort[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
const wchar_t* const kMonths[] = {L"January",   L"Februry", L"March",    L"April",
                                  L"May",       L"June",    L"July",     L"August",
                                  L"September", L"October", L"November", L"December"};
const wchar_t* const kMonthsShort[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// ANSI text as wide text; empty for null or a text that does not convert.
std::wstring wideOf(const char* text) {
    if (!text || !*text)
        return std::wstring();
    // With a length of -1 the count includes the terminating null, so a successful conversion
    // yields at least 1.
    const INT n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    // Drops the terminator that the conversion wrote as the last unit; otherwise it would sit
    // inside the caption once more text is appended.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The units [from, from + count) of a text, as far as it has them.
std::wstring unitsOf(const std::wstring& text, size_t from, size_t count) {
    // substr throws when its start lies past the end, so a short date or time text has to be
    // caught here. A count that runs past the end is merely cut.
    return from < text.size() ? text.substr(from, count) : std::wstring();
}

// Value of a text made of decimal digits alone, -1 when it is empty or holds anything else: "07"
// gives 7, "7 " gives -1. There is no overflow check; the callers pass at most four units.
int numberOf(const std::wstring& text) {
    int v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        v = v * 10 + (c - L'0');
    }
    return text.empty() ? -1 : v;
}

// Day of the week, 0 Sunday, of a Gregorian date; -1 for a date without one.
int weekdayOf(int year, int month, int day) {
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return -1;
    // Month offsets for a year that starts in March, which puts the leap day at its end. January
    // and February therefore count with the year before. Year 2000, month 1, day 1: y is 1999, and
    // 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves 6 modulo 7, a Saturday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month < 3 ? year - 1 : year;
    return (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
}

// The date and time fields a caption's codes read.
struct CaptionClock {
    std::wstring date, time;
    int month = -1;  // 1 to 12 when the date text has one
    int weekday = -1;
    int hour = -1;
};

// Cuts the numbers out of fixed places: year at 0, month at 5, day at 8, hour at 0 of the time.
// The separators between them are not checked.
CaptionClock clockOf(const CAPWORK* work) {
    CaptionClock c;
    c.date = wideOf(work->date);
    c.time = wideOf(work->time);
    // Both texts must be long enough before either is parsed. With a short time the month and
    // weekday names stay empty too, while the codes that copy digits straight from the date text
    // still work.
    if (c.date.size() > 9 && c.time.size() > 4) {
        const int year = numberOf(unitsOf(c.date, 0, 4));
        c.month = numberOf(unitsOf(c.date, 5, 2));
        c.weekday = weekdayOf(year, c.month, numberOf(unitsOf(c.date, 8, 2)));
        c.hour = numberOf(unitsOf(c.time, 0, 2));
        if (c.month < 1 || c.month > 12)
            c.month = -1;
    }
    return c;
}

std::wstring numberText(int v) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"%d", v);
    return buffer;
}

// The replacement of one code; false when the code stands for itself.
bool codeText(wchar_t code, const CAPWORK* work, const CaptionClock& c, std::wstring* out) {
    // Codes are case sensitive. A field whose source is missing becomes an empty text and still
    // answers true, so the code itself does not show up in the caption.
    switch (code) {
        case L'%':
            *out = L"%";
            return true;
        case L'A':
            *out = c.weekday >= 0 ? kWeekdays[c.weekday] : L"";
            return true;
        case L'a':
            *out = c.weekday >= 0 ? kWeekdaysShort[c.weekday] : L"";
            return true;
        case L'B':
            *out = c.month > 0 ? kMonths[c.month - 1] : L"";
            return true;
        case L'b':
            *out = c.month > 0 ? kMonthsShort[c.month - 1] : L"";
            return true;
        case L'Y':
            *out = unitsOf(c.date, 0, 4);
            return true;
        case L'y':
            *out = unitsOf(c.date, 2, 2);
            return true;
        case L'm':
            *out = unitsOf(c.date, 5, 2);
            return true;
        case L'd':
            *out = unitsOf(c.date, 8, 2);
            return true;
        case L'H':
            *out = unitsOf(c.time, 0, 2);
            return true;
        case L'M':
            *out = unitsOf(c.time, 3, 2);
            return true;
        // A 12-hour clock: noon and midnight are 12, the afternoon PM.
        case L'I':
            *out = c.hour >= 0 ? numberText(c.hour % 12 == 0 ? 12 : c.hour % 12) : L"";
            return true;
        case L'p':
            *out = c.hour < 0 ? L"" : c.hour >= 12 ? L"PM" : L"AM";
            return true;
        case L'P':
            *out = numberText(work->page_number);
            return true;
        case L'J':
            *out = wideOf(work->job_name);
            return true;
        case L'N':
            *out = wideOf(work->user_name);
            return true;
        case L'C':
            *out = wideOf(work->computer_name);
            return true;
        case L'v':
            *out = wideOf(work->address);
            return true;
        default:
            return false;
    }
}

const CAPSTYLE* styleOf(const CAPENTRY* e) {
    return e->style;
}

// The later steps dereference style and text without a check of their own, so each loop over the
// entries that uses them has to pass through this test first.
bool enabled(const CAPENTRY& e) {
    return e.enabled == 1 && e.style && e.text;
}

}  // namespace

// Expands the % codes of the entry's text into entry->expanded. An unknown code loses its % and
// keeps its letter, so "%q" becomes "q", and "%%" gives a single %.
int QCAP_MakeFormatString(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry) {
    if (!ctx || !dev || !work || !entry || !entry->text)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const CaptionClock clock = clockOf(work);
    const std::wstring text = wideOf(entry->text);
    std::wstring out;
    // The loop stops once 255 units are reached, but the last replacement can overshoot, since a
    // job name may be of any length. The resize after the loop cuts that excess.
    for (size_t i = 0; i < text.size() && out.size() <= kMaxExpanded - 1; ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            break;  // a trailing % stands for nothing
        std::wstring replacement;
        out +=
            codeText(text[i], work, clock, &replacement) ? replacement : std::wstring(1, text[i]);
    }
    out.resize(std::min(out.size(), kMaxExpanded));
    std::copy(out.begin(), out.end(), entry->expanded);
    entry->expanded[out.size()] = L'\0';
    return 1;
}

// Checks and expands the enabled captions before any record is written. One enabled caption with
// an empty or overlong text fails the whole call.
int QCAP_FixCapinfo(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work) {
    for (CAPENTRY& e : work->entries) {
        if (!enabled(e))
            continue;
        // Counts bytes of the ANSI text, not characters. The bound of 260 lies above the limit of
        // 255, so an overlong text is recognised without scanning to its end.
        const size_t n = strnlen(e.text, 260);
        if (n == 0 || n > kMaxExpanded)
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        if (!QCAP_MakeFormatString(ctx, dev, work, &e))
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        // Cut to one unit less than WMK_FACE_UNITS to leave room for the terminator.
        const std::wstring face = wideOf(styleOf(&e)->CAPFONTNAME).substr(0, WMK_FACE_UNITS - 1);
        std::copy(face.begin(), face.end(), e.face_name);
        e.face_name[face.size()] = L'\0';
    }
    return 1;
}

// Builds the caption's font record on the process heap. The entry owns it until
// QCAP_DisposeDefineFontEx, because it is compared, copied to the page list and read again for
// each character.
int QCAP_CreateDefineFontEx(DRIVERCTX*, DEVSTATE*, CAPWORK* work, CAPENTRY* e) {
    const size_t size = QWMK_DefineFontExSize(e->face_name);
    BYTE* r = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const CAPSTYLE* s = styleOf(e);
    const BYTE style = s->CAPFONTSTYLE;
    // Styles 2 and 4 set bit 0, which prepareFonts hands on as italic; styles 3 and 4 set bit 1
    // and take weight 700. Other values give the plain face at 400.
    const WORD flags = 0x48 | (style == 2 ? 1 : style == 3 ? 2 : style == 4 ? 3 : 0);
    const WORD weight = style == 3 || style == 4 ? 700 : 400;
    // Points to device dots at 72 points per inch: 12 points at 600 dpi give 12 * 600 / 72 = 100.
    const WORD cell = static_cast<WORD>(s->CAPFONTPOINT * work->resolution / 72);
    QWMK_FillDefineFontEx(r, size, flags, weight, 0, cell, work->rotation, e->face_name);
    NormalizeEscapement(r);
    e->font_record = r;
    return 1;
}

int QCAP_AddDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK*, CAPENTRY* e) {
    // The record carries its own length at offset 14.
    const size_t size = u16At(e->font_record + 14);
    BYTE* r = QWMK_AllocRecord(ctx, dev, size);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::memcpy(r, e->font_record, size);
    // Points at the copy in the page list, not at the entry's record, which is freed when the
    // captions are done.
    dev->define_fontex = r;
    return 1;
}

int QCAP_DisposeDefineFontEx(DRIVERCTX*, DEVSTATE*, CAPWORK*, CAPENTRY* e) {
    if (e->font_record)
        HeapFree(GetProcessHeap(), 0, e->font_record);
    e->font_record = nullptr;
    return 1;
}

// Measures with the font currently selected into work->dc, so the caption's font must be selected
// before the call.
int QCAP_GetCellWidth(DRIVERCTX*, DEVSTATE*, CAPWORK* work, WCHAR c, WMKCELL* cell) {
    return QWMK_CharWidths(work->dc->font, c, cell);
}

// Measures the expanded text, keeps each character's widths for QCAP_AddString and adds the
// caption to the total of its position. Needs the caption's font in the context.
int QCAP_GetWidth(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* e) {
    if (e->position < 1 || e->position > CAP_POSITIONS) {
        POSTLOG_Exception(__func__, __FILE__, __LINE__, "not supported");
        return 0;
    }
    const size_t n = std::wcslen(e->expanded);
    int32_t width = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t v = QCAP_GetCellWidth(ctx, dev, work, e->expanded[i], &e->cells[i]);
        // A sum of 0 is the failure answer of the measuring call, so a character without any
        // advance also fails the caption.
        if (v == 0)
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        width += v;
    }
    // A negative A or C means ink outside the cell. Only the first character's left side and the
    // last one's right side can reach beyond the text.
    e->left_overhang = n && e->cells[0].a < 0 ? -e->cells[0].a : 0;
    e->right_overhang = n && e->cells[n - 1].c < 0 ? -e->cells[n - 1].c : 0;
    WMKCELL space = {};
    e->space_width = QCAP_GetCellWidth(ctx, dev, work, L' ', &space);
    if (e->space_width == 0)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    int32_t& sum = work->position_widths[e->position - 1];
    // A later caption at the same position carries the gap in front of it in its own width. Texts
    // of 200 and 300 with a space of 20 get widths 200 and 320, and the position's total becomes
    // 520.
    if (sum != 0) {
        width += e->space_width;
        e->separated = 1;
    }
    e->text_width = width;
    sum += width;
    return 1;
}

// Places one caption, continuing from where the previous one at the same position ended. Centred
// and right-aligned starts depend on the position's full width, so QCAP_GetWidth must have run for
// all enabled captions first.
int QCAP_GetPosition(DRIVERCTX*, DEVSTATE*, CAPWORK* work, CAPENTRY* e) {
    int32_t extent[2] = {};
    if (!QWMK_GetTextExtentPoint32W(work->dc, e->expanded,
                                    static_cast<int>(std::wcslen(e->expanded)), extent))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    e->extent_width = extent[0];
    e->extent_height = extent[1];
    if (e->position < 1 || e->position > CAP_POSITIONS) {
        POSTLOG_Exception(__func__, __FILE__, __LINE__, "not supported");
        return 0;
    }
    const int32_t eM = static_cast<int32_t>(work->resolution * 0.1181102);  // 3 mm
    const int32_t W = work->document_width, H = work->document_height;
    POINT& run = work->running[e->position - 1];
    // S is the width of all captions sharing the position, w that of this one with its leading
    // gap.
    const int32_t S = work->position_widths[e->position - 1], w = e->text_width,
                  h = e->extent_height;
    const bool upper = e->position <= 3;
    const int column = (e->position - 1) % 3;  // 0 left, 1 centre, 2 right
    int32_t x = run.x;
    // A running x of 0 marks the first caption here. With W = 4960 and S = 520 the centred group
    // starts at 2480 - 260 = 2220.
    if (run.x == 0)
        x = column == 0 ? eM + e->left_overhang : column == 1 ? W / 2 - S / 2 : W - eM - S;
    else if (e->position == CAPPOSITION_UPPERLEFT)
        x = run.x + e->space_width;
    int32_t y = run.y != 0 ? run.y : upper ? eM : H - eM - h;
    x += e->shift_x;
    y += e->shift_y;
    // The limits are applied before the running point is stored, so the next caption follows the
    // place actually used.
    if (column == 2 && x + w > W)
        x = W - w;
    if (column == 0)
        x = std::max<int32_t>(x, 0);
    y = upper ? std::max<int32_t>(y, 0) : std::min<int32_t>(y, H - h);
    // Stored before the gap is added, because w already contains it. In the centred example the
    // first caption ends at 2420; the second, with w = 320, moves the running x to 2740 and draws
    // its text from 2440.
    run.x = w + x;
    if (e->separated)
        x += e->space_width;
    run.y = y;
    e->x = x;
    e->y = y;
    return 1;
}

int QCAP_AddSetColor(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK*, CAPENTRY* e) {
    const CAPSTYLE* s = styleOf(e);
    return QWMK_AddSetColor(ctx, dev, s->CAPFONTCOLORRED, s->CAPFONTCOLORGREEN, s->CAPFONTCOLORBLUE,
                            s->CAPFONTTHICKNESS, WMK_SCALE_BYTE);
}

// Widens the cell by the ink that hangs over its sides. A cell from 100 to 130 with A = -3 and C =
// -2 becomes 97 to 132; top and bottom stay, and nothing is turned here.
int QCAP_MakeRotateBBox(const int32_t* cell, const WMKCELL* widths, int32_t* out) {
    out[0] = cell[0] - (widths->a < 0 ? -widths->a : 0);
    out[1] = cell[1];
    out[2] = cell[2] + (widths->c < 0 ? -widths->c : 0);
    out[3] = cell[3];
    return 1;
}

VSTOR* QCAP_CreateCharOutlineData(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, WCHAR c,
                                  const POINT* origin) {
    return QWMK_CreateCharOutlineData(ctx, dev, work->dc, c, origin);
}

int QCAP_RasterizeCharBmpFromBmp(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, WCHAR c,
                                 const POINT* origin, const SIZE* size, BYTE* destination) {
    return QWMK_RasterizeCharBmpFromBmp(ctx, dev, work->dc, c, origin, size, destination);
}

DWORD DirectCoordinatePutCharBmpUnCacheForCP(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record,
                                             const CAPWORK* work) {
    QCAP_RotateRecordBBox(ctx, dev, record, work);
    // The two origins repeat the box's left and top, so they can be copied only after the box has
    // been mapped.
    for (size_t at : {size_t(36), size_t(88)}) {
        std::memcpy(record + at, record + 8, 4);
        std::memcpy(record + at + 4, record + 12, 4);
    }
    return 0;
}

// Appends one character record: the head, then d bytes of outline, then the 1-bit bitmap. It is
// filled with the box in document orientation and mapped to the device as the last step.
int QCAP_AddPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* e, WCHAR c,
                                 const int32_t* cell, const WMKCELL* widths) {
    int32_t box[4];
    QCAP_MakeRotateBBox(cell, widths, box);
    // Distance from the widened box's left edge back to the pen position: 3 when A is -3.
    const POINT origin = {cell[0] - box[0], 0};
    const SIZE size = {box[2] - box[0], box[3] - box[1]};
    if (size.cx < 0 || size.cy < 0)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    VSTOR* outline =
        work->level == 2 ? QCAP_CreateCharOutlineData(ctx, dev, work, c, &origin) : nullptr;
    const DWORD d = outline ? VSTOR_GetDataSize(outline) : 0;
    // Rows are padded to whole bytes; 115 is the 112-byte head plus 3 for rounding up to a
    // multiple of 4. A 20 by 30 bitmap without outline takes 3 * 30 = 90 bytes, and 205 rounds
    // down to 204. The 64-bit sum keeps large sizes from wrapping before the limit is tested.
    const uint64_t bytes = (uint64_t((size.cx + 7) / 8) * size.cy + d + 115) & ~uint64_t(3);
    BYTE* r = bytes < 0x7FFFFFFF ? QWMK_AllocRecord(ctx, dev, size_t(bytes)) : nullptr;
    if (!r) {
        VSTOR_DeleteObj(outline);
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    }
    QWMK_FillPutCharHead(r, DWORD(bytes), box, c, e->font_record, d);
    if (!QCAP_RasterizeCharBmpFromBmp(ctx, dev, work, c, &origin, &size,
                                      r + WMK_PUTCHAR_HEAD + d)) {
        // Until QWMK_CopyOutline takes over and deletes the storage, each early exit has to delete
        // it here.
        VSTOR_DeleteObj(outline);
        POSTLOG_Exception("QCAP_RasterizeCharBmp", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (outline && !QWMK_CopyOutline(outline, r + WMK_PUTCHAR_HEAD, d))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    DirectCoordinatePutCharBmpUnCacheForCP(ctx, dev, r, work);
    return 1;
}

// Walks the text with the widths kept by QCAP_GetWidth, so expanded must not change between the
// two passes. The pen advances by A + B + C, which may be less than the inked width.
int QCAP_AddString(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* e) {
    int32_t x = e->x;
    for (size_t i = 0; e->expanded[i]; ++i) {
        const WMKCELL& w = e->cells[i];
        const int32_t v = w.a + w.b + w.c;
        const int32_t cell[4] = {x, e->y, x + v, e->y + e->extent_height};
        if (!QCAP_AddPutCharBitmapUnCache(ctx, dev, work, e, e->expanded[i], cell, &w))
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        x += v;
    }
    return 1;
}

namespace {

// First pass: the font of each caption (shared with the previous one when their records are
// equal) and the widths of its text.
bool prepareFonts(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work) {
    CAPENTRY* previous = nullptr;
    for (CAPENTRY& e : work->entries) {
        if (!enabled(e))
            continue;
        if (!QCAP_CreateDefineFontEx(ctx, dev, work, &e))
            return false;
        // Only the nearest enabled caption before this one is compared, so fonts in the order A,
        // B, A are created three times. A borrowed font stays valid because fonts are released
        // only after all captions are drawn.
        if (previous && DEFINEFONTEXV2OBJ_Compare(e.font_record, previous->font_record)) {
            e.font = previous->font;
            e.owns_font = 0;
        } else {
            const BYTE* r = e.font_record;
            // The font is created from the values in the record, so that the rendered characters
            // match what the record describes.
            e.font = QWMK_CreateFontWithFallback(-static_cast<int>(u16At(r + 12)), 0, u16At(r + 6),
                                                 u16At(r + 4) & 1, e.face_name);
            if (!e.font)
                return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), false;
            e.owns_font = 1;
        }
        previous = &e;
        FTGDIOBJ* kept = FTGDI_SelectObject(work->dc, e.font);
        const bool ok = kept && QCAP_GetWidth(ctx, dev, work, &e);
        // The former font goes back on failure as well, so the caption's font is no longer
        // selected when releaseCaptions deletes it.
        if (kept)
            FTGDI_SelectObject(work->dc, kept);
        if (!ok)
            return false;
    }
    return true;
}

// Second pass: place, colour, font and characters of each caption.
bool drawCaptions(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work) {
    for (CAPENTRY& e : work->entries) {
        if (!enabled(e))
            continue;
        FTGDIOBJ* kept = FTGDI_SelectObject(work->dc, e.font);
        // The order matters: the position comes first, since the characters are drawn from it, and
        // the colour and font records must stand in the page list ahead of the characters that use
        // them.
        const bool ok =
            kept && QCAP_GetPosition(ctx, dev, work, &e) && QCAP_AddSetColor(ctx, dev, work, &e) &&
            QCAP_AddDefineFontEx(ctx, dev, work, &e) && QCAP_AddString(ctx, dev, work, &e);
        if (kept)
            FTGDI_SelectObject(work->dc, kept);
        if (!ok)
            return false;
    }
    return true;
}

// Visits disabled entries too, so font_record and owns_font have to be zero in entries that were
// never prepared. Only the owner deletes a shared font.
void releaseCaptions(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work) {
    for (CAPENTRY& e : work->entries) {
        QCAP_DisposeDefineFontEx(ctx, dev, work, &e);
        if (e.owns_font)
            delete e.font;
        e.font = nullptr;
    }
    delete work->dc;
    work->dc = nullptr;
}

}  // namespace

int QCAP_AddHeaderAndFooterForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work) {
    if (!ctx || !dev || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    work->dc = FTGDI_CreateCompatibleDC(nullptr);
    if (!work->dc)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Stops at the first step that fails. Records already appended to the page list are not taken
    // back here, but fonts, font records and the context are released either way.
    const bool ok = QCAP_FixCapinfo(ctx, dev, work) && QCAP_AddCtrlPreCmd(ctx, dev, work) &&
                    prepareFonts(ctx, dev, work) && drawCaptions(ctx, dev, work);
    releaseCaptions(ctx, dev, work);
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok ? 1 : 0;
}
