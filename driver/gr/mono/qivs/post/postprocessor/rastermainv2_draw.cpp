// The glyph rasteriser's second half: one character drawn by GDI into a cleared one-bit DIB
// section (as text, from the record's outline data, or as a hollow outline of the text), its
// rows copied out top row first, emboldened and stretched as the record asks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/rastermainv2.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

// Internal steps, each answering 0 on success.
DWORD CreateFontBitmapEx(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* r, HBITMAP dib,
                         BITMAPINFO* header);
int CreateFontBitmap(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* r, HBITMAP dib, BITMAPINFO* header);
DWORD CreateRasterizedFontBitmap(TTRVALUES* r);
DWORD CreateFontBitmapFromOutline(TTRVALUES* r);
DWORD CreateRemoveInsideFontBitmap(TTRVALUES* r);
DWORD DrawPathOfChar(HDC dc, const OSVERSIONINFOA* version, int width, int height);
DWORD RasterizeCharForGlyphIndex(TTRVALUES* r, int x, int y);
DWORD RasterizeCharForMultiByte(TTRVALUES* r, int x, int y);
DWORD RasterizeCharForUnicode(TTRVALUES* r, int x, int y);
int CopyRasterizedFontData(DRIVERCTX* ctx, DEVSTATE* dev, HBITMAP dib, BITMAPINFO* header,
                           TTRVALUES* r);

namespace {

constexpr DWORD kDrawFailure = 1;
constexpr DWORD kGdiFailure = 6;
constexpr DWORD kNoMemory = 8;
constexpr BYTE kPlainRegistration = 3;

// The header and palette of the glyph's DIB.
struct DibHeader {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
};

// Null when the record has no context. CreateTTrBitmap checks this before any step runs, so the
// drawing steps use the result without testing it again.
HDC dcOf(const TTRVALUES* r) {
    return r->context ? r->context->memory_dc : nullptr;
}

// Answers 0 when the context or its resolution pointer is missing. The callers then treat the
// glyph as low resolution: a 3-pixel pen where width depends on resolution, and a single smear
// pass in bold mode 1.
WORD resolutionOf(const TTRVALUES* r) {
    return r->context && r->context->resolution ? *r->context->resolution : 0;
}

BYTE registrationModeOf(const TTRVALUES* r) {
    return r->context ? r->context->regist_mode : 0;
}

// Logs with the caller's function and line, then hands the code back, so a failing step can log
// and return in one statement.
DWORD fail(const char* function, int line, const char* reason, DWORD code) {
    POSTLOG_Exception(function, __FILE__, line, reason);
    return code;
}

// A GDI object selected into a device context for one step: the previous object comes back and
// the made one is deleted on every path.
class Selection {
  public:
    // A null object selects nothing and leaves ok() false, so an optional object needs its own
    // test beside ok().
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), object_(object) {
        previous_ = object ? SelectObject(dc, object) : nullptr;
    }
    ~Selection() {
        // The old object has to go back before the delete, because GDI objects must not be deleted
        // while selected. If the select failed, the object is still deleted below.
        if (previous_)
            SelectObject(dc_, previous_);
        if (object_)
            DeleteObject(object_);
    }
    // A copy would restore and delete the same object twice.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool ok() const { return previous_ != nullptr; }

  private:
    HDC dc_;
    HGDIOBJ object_;
    // Null means that nothing was selected, so there is nothing to put back.
    HGDIOBJ previous_ = nullptr;
};

// A zero-filled block of the private heap for one step; none for a size of 0.
struct HeapBlock {
    // The heap member is declared before data and the parameter hides it here. A failed allocation
    // leaves data null, as a size of 0 does, so a caller that asked for memory must test data.
    HeapBlock(HANDLE heap, size_t size)
        : heap(heap),
          data(size ? static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size)) : nullptr) {}
    ~HeapBlock() {
        if (data)
            HeapFree(heap, 0, data);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    HANDLE heap;
    BYTE* data;
};

int pixel(double value) {
    return static_cast<int>(value + 0.5);
}

// ---- outline data ----

// The outline words of a PutChar record, within both its own count and the record.
class OutlineWords {
  public:
    explicit OutlineWords(const TTRVALUES* r)
        : data_(r->outline),
          count_(r->outline && r->outline_length >= 4 ? size_t(r->outline_length) / 4 : 0) {
        if (count_ > 0) {
            // The first word holds the record's own count, which includes that word. A smaller
            // positive count shortens the walk; a zero, negative or larger one leaves the limit
            // set by the byte length. With 40 bytes and a declared 7, words 0 to 6 are used; with
            // a declared 50, words 0 to 9.
            const int32_t declared = i32At(data_);
            count_ = declared > 0 && size_t(declared) < count_ ? size_t(declared) : count_;
        }
    }
    size_t size() const { return count_; }
    // There is no range check here, so the index must be below size().
    int32_t at(size_t i) const { return i32At(data_ + 4 * i); }
    // A 28.4 coordinate as a pixel.
    int coordinate(size_t i) const { return pixel(double(at(i)) / 16); }

  private:
    const BYTE* data_;
    size_t count_;
};

// Draws every contour with MoveToEx, LineTo and PolyBezierTo; false on a bad segment.
bool walkOutline(HDC dc, const OutlineWords& w) {
    size_t i = 1;
    while (i < w.size()) {
        const int32_t segments = w.at(i);
        if (segments == 0)
            break;
        // The count and both start coordinates take three words, i to i + 2, and all must lie
        // within the data before they are read.
        if (segments < 0 || i + 3 > w.size() ||
            !MoveToEx(dc, w.coordinate(i + 1), w.coordinate(i + 2), nullptr))
            return false;
        i += 3;
        for (int32_t s = 0; s < segments; ++s) {
            // The contour promised more segments than there are words left, so the outline is
            // rejected instead of being drawn partly.
            if (i >= w.size())
                return false;
            const int32_t kind = w.at(i);
            if (kind == 0 && i + 3 <= w.size()) {
                if (!LineTo(dc, w.coordinate(i + 1), w.coordinate(i + 2)))
                    return false;
                // A line uses three words (kind, x, y) and a curve seven (kind and three x, y
                // pairs); a wrong step would read coordinates as kinds.
                i += 3;
            } else if (kind == 1 && i + 7 <= w.size()) {
                POINT p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = POINT{w.coordinate(i + 1 + 2 * k), w.coordinate(i + 2 + 2 * k)};
                if (!PolyBezierTo(dc, p, 3))
                    return false;
                i += 7;
            } else {
                return false;
            }
        }
    }
    return true;
}

// The width matters only where the pen really draws: for hollow glyphs and for stroked private-use
// characters. GDI draws a width of 0 as a one-pixel line. Otherwise a hollow or bold glyph gets 3
// pixels up to a resolution of 600 and 6 above it.
int outlinePenWidth(const TTRVALUES* r) {
    if (registrationModeOf(r) == kPlainRegistration)
        return 0;
    const bool hollow = (r->flags & TTR_HOLLOW) != 0;
    if (hollow || (r->flags & TTR_BOLD))
        return resolutionOf(r) <= 600 ? 3 : 6;
    return 1;
}

bool isPrivateUse(WORD code) {
    return code >= 0xE000 && code <= 0xF8FF;
}

// ---- emboldening ----

void smearRight(BYTE* row, size_t bytes) {
    for (size_t i = bytes - 1; i >= 1; --i)
        row[i] = BYTE((row[i - 1] << 7) | (row[i] >> 1) | row[i]);
    row[0] = BYTE(row[0] | (row[0] >> 1));
}

// Works from the bottom row up, so each row takes the row above before that one is changed and the
// ink grows by exactly one row per call. Rows are stored top first here.
void smearDown(BYTE* rows, size_t bytes, size_t height) {
    for (size_t y = height - 1; y >= 1; --y)
        for (size_t i = 0; i < bytes; ++i)
            rows[y * bytes + i] |= rows[(y - 1) * bytes + i];
}

void smearAllRight(BYTE* rows, size_t bytes, size_t height) {
    for (size_t y = height - 1; y >= 1; --y)
        smearRight(rows + y * bytes, bytes);
}

void embolden(const TTRVALUES* r, BYTE* rows, size_t bytes, size_t height) {
    // The smear loops start at bytes - 1 and height - 1 in unsigned arithmetic, so a zero would
    // wrap round. A glyph of a single row is left as it is.
    if (bytes == 0 || height < 2)
        return;
    if (r->bold_mode == 1) {
        const int steps = resolutionOf(r) / 200;
        // A resolution of 600 gives 3 steps and 2 passes, 1200 gives 6 and 5, and 400 gives 2 and
        // 1. Below 400 the count goes up instead: 300 gives 1 step and 2 passes.
        const int passes = steps > 1 ? steps - 1 : steps + 1;
        // Text turned by a quarter turn is thickened down the bitmap, which is across its strokes
        // as read upright. Outline glyphs are smeared to the right whatever their angle.
        const bool vertical = !(r->flags & TTR_OUTLINE) && (r->angle == 90 || r->angle == 270);
        for (int p = 0; p < passes; ++p)
            vertical ? smearDown(rows, bytes, height) : smearAllRight(rows, bytes, height);
    } else if (r->bold_mode == 2) {
        // One pass plus one for about each 53 pixels of font size: a width of 52 gives 1 pass, 53
        // gives 2 and 106 gives 3. Width sets the passes to the right and height the passes down.
        const int across = 1 + int(r->font_width * 0.0189393);
        const int down = 1 + int(r->font_height * 0.0189393);
        for (int p = 0; p < across; ++p)
            smearAllRight(rows, bytes, height);
        for (int p = 0; p < down; ++p)
            smearDown(rows, bytes, height);
    }
}

void fillHeader(DibHeader* d, const TTRVALUES* r) {
    d->h.biSize = sizeof(BITMAPINFOHEADER);
    d->h.biWidth = r->dib_width;
    // A positive height makes the DIB bottom-up, which is why CopyRasterizedFontData reverses the
    // rows.
    d->h.biHeight = r->height;
    d->h.biPlanes = 1;
    d->h.biBitCount = 1;
    d->h.biCompression = BI_RGB;
    // DIB rows are padded to four bytes: a dib_width of 104 needs 4 * (135 / 32) = 16 bytes, so 50
    // rows take 800.
    d->h.biSizeImage = DWORD(4 * ((r->dib_width + 31) / 32) * r->height);
    // Index 0 is white and index 1 black, so black pens, brushes and text set bits to 1 and ink is
    // a set bit in the finished glyph.
    d->colors[0] = RGBQUAD{255, 255, 255, 0};
    d->colors[1] = RGBQUAD{0, 0, 0, 0};
}

}  // namespace

// ---- drawing steps ----

DWORD RasterizeCharForGlyphIndex(TTRVALUES* r, int x, int y) {
    const RECT box{0, 0, r->width, r->height};
    BYTE index[2];
    std::memcpy(index, &r->char_code, 2);  // one 16-bit glyph index as the call reads it
    const INT advance[1] = {0};
    if (!ExtTextOutA(dcOf(r), x, y, ETO_GLYPH_INDEX, &box, reinterpret_cast<LPCSTR>(index), 1,
                     advance))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kDrawFailure);
    return 0;
}

DWORD RasterizeCharForMultiByte(TTRVALUES* r, int x, int y) {
    // The high byte of the code is the lead byte and goes first: 0x8140 becomes 81 40. The
    // terminator is there for strlen, which sets the length passed on.
    const char text[3] = {char(r->char_code >> 8), char(r->char_code & 0xFF), 0};
    if (!TextOutA(dcOf(r), x, y, text, int(std::strlen(text))))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kDrawFailure);
    return 0;
}

DWORD RasterizeCharForUnicode(TTRVALUES* r, int x, int y) {
    WCHAR c = r->char_code;
    const WORD page = r->context ? r->context->ansi_code_page : 0;
    if ((page == 936 || page == 950) && c == 0x037E)
        c = 0x003B;  // the Greek question mark has no glyph of its own in those faces
    // A code of 0 passes a length of 0, so no character is drawn.
    if (!TextOutW(dcOf(r), x, y, &c, c ? 1 : 0))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kDrawFailure);
    return 0;
}

DWORD CreateRasterizedFontBitmap(TTRVALUES* r) {
    HDC dc = dcOf(r);
    // CreateVariationFont measures the selected foundation font, so this selection must come first
    // and stay alive. Destruction runs in reverse: the variation font leaves the context before
    // the foundation font is put back and deleted.
    Selection foundation(dc, CreateFoundationFont(r, 0));
    if (!foundation.ok())
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kGdiFailure);
    // The second font is made only when width and height differ by more than a fiftieth of the
    // height. At a height of 100 the limit is 2, so a width of 102 keeps the foundation font and
    // 103 does not. Below a height of 50 the limit is 0 and any difference counts.
    const bool vary = std::abs(int(r->font_height) - int(r->font_width)) > int(r->font_height) / 50;
    Selection variation(dc, vary ? CreateVariationFont(r) : nullptr);
    if (vary && !variation.ok())
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kGdiFailure);
    const int x = pixel(r->origin_x), y = pixel(r->origin_y);
    // A glyph index takes precedence over the double-byte flag when both are set.
    if (r->flags & TTR_GLYPH_INDEX)
        return RasterizeCharForGlyphIndex(r, x, y);
    if (r->flags & TTR_DOUBLE_BYTE)
        return RasterizeCharForMultiByte(r, x, y);
    return RasterizeCharForUnicode(r, x, y);
}

DWORD CreateFontBitmapFromOutline(TTRVALUES* r) {
    HDC dc = dcOf(r);
    Selection pen(dc, CreatePen(PS_SOLID, outlinePenWidth(r), RGB(0, 0, 0)));
    if (!pen.ok())
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kGdiFailure);
    const bool hollow = (r->flags & TTR_HOLLOW) != 0;
    // A filled glyph is collected as a path first, while a hollow one is drawn straight into the
    // bitmap by the pen as the outline is walked.
    if (!hollow && !BeginPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    if (!walkOutline(dc, OutlineWords(r))) {
        // Without this the path bracket would stay open on the shared drawing context, and later
        // drawing would be recorded instead of reaching a bitmap.
        if (!hollow)
            AbortPath(dc);
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    }
    if (hollow)
        return 0;
    if (!EndPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    Selection brush(dc, CreateSolidBrush(RGB(0, 0, 0)));
    // With winding fill, a contour inside another is a hole only if it runs the opposite way, and
    // overlapping contours of the same direction stay solid.
    if (!brush.ok() || !SetPolyFillMode(dc, WINDING))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    // Private-use characters are also stroked, which thickens them by about half the pen width on
    // each side. In the plain registration mode they are only filled.
    const bool stroke = isPrivateUse(r->char_code) && registrationModeOf(r) != kPlainRegistration;
    if (!(stroke ? StrokeAndFillPath(dc) : FillPath(dc)))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    return 0;
}

DWORD DrawPathOfChar(HDC dc, const OSVERSIONINFOA*, int width, int height) {
    // A call with size 0 only asks for the number of points. More than four are required because
    // points[4] is read below to recognise the background box.
    const int n = GetPath(dc, nullptr, nullptr, 0);
    if (n <= 4)
        return fail(__func__, __LINE__, POSTLOG_TRUE_EXCEPTION, kGdiFailure);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    // The points must be copied out before BeginPath, which discards the path they come from.
    if (GetPath(dc, points.data(), types.data(), n) != n)
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    if (!PatBlt(dc, 0, 0, width, height, BLACKNESS))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    if (!BeginPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    // Opaque text recorded its background box first.
    const bool closedBox = (points[4].x == 0 && points[4].y == 0) ||
                           (points[4].x == points[0].x && points[4].y == points[0].y);
    // The box takes five points if the fifth repeats the first or is 0,0, and four otherwise.
    // Leaving it in would stroke a frame round the character.
    for (size_t i = closedBox ? 5 : 4; i < points.size(); ++i) {
        // The close flag is combined with the line or curve type and has to be masked off before
        // comparing. Figures are not closed here, because StrokeAndFillPath closes open ones
        // itself.
        const BYTE type = types[i] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO) {
            MoveToEx(dc, points[i].x, points[i].y, nullptr);
        } else if (type == PT_LINETO) {
            LineTo(dc, points[i].x, points[i].y);
        } else if (type == PT_BEZIERTO && i + 2 < points.size()) {
            PolyBezierTo(dc, &points[i], 3);
            // A curve has three consecutive points; this skips two and the loop's own step the
            // third.
            i += 2;
        }
    }
    if (!EndPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    return 0;
}

// Runs the ordinary text drawing inside a path bracket, so that the character's contours are
// recorded and no ink is set. DrawPathOfChar then rebuilds the path without the background box,
// and the new path is stroked and filled.
DWORD CreateRemoveInsideFontBitmap(TTRVALUES* r) {
    HDC dc = dcOf(r);
    if (!BeginPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    if (CreateRasterizedFontBitmap(r) != 0) {
        // The caller falls back to plain text on failure, which must land in the bitmap and not in
        // a path still open.
        AbortPath(dc);
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kDrawFailure);
    }
    if (!EndPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    const int width = registrationModeOf(r) == kPlainRegistration ? 0
                      : resolutionOf(r) <= 600                    ? 3
                                                                  : 6;
    Selection pen(dc, CreatePen(PS_SOLID, width, RGB(0, 0, 0)));
    if (!pen.ok())
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kGdiFailure);
    const OSVERSIONINFOA* version = r->context ? r->context->os_version : nullptr;
    const DWORD code = DrawPathOfChar(dc, version, r->dib_width, r->height);
    if (code != 0)
        return code;
    // The default white brush fills the inside: only the outline stays inked.
    if (!StrokeAndFillPath(dc))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    return 0;
}

// Answers 1 on success and 0 on failure, unlike the drawing steps. The size check comes before the
// first write to the record's buffer, and emboldening before stretching, so the smear is measured
// in unstretched pixels.
int CopyRasterizedFontData(DRIVERCTX* ctx, DEVSTATE* dev, HBITMAP dib, BITMAPINFO* header,
                           TTRVALUES* r) {
    const WORD bitCount = header->bmiHeader.biBitCount;
    // The DIB's rows are padded to four bytes and the glyph's only to one: a width of 100 gives a
    // stride of 16 but 13 bytes per copied row.
    const size_t stride = 4 * ((size_t(bitCount) * r->width + 31) / 32);
    const size_t rowBytes = (size_t(bitCount) * r->width + 7) / 8;
    const size_t height = size_t(header->bmiHeader.biHeight);
    // A scaled page may have shrunk the DIB's rows below the record's width.
    const size_t dibStride = 4 * ((size_t(bitCount) * size_t(header->bmiHeader.biWidth) + 31) / 32);
    HeapBlock rows(dev->heap, height * std::max(stride, dibStride));
    if (!rows.data || !r->bits) {
        POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The buffer was allocated with the record's buffer size: a glyph that needs more is refused
    // rather than written past its end.
    const uint64_t needed = r->scale ? uint64_t((r->target_width + 7) / 8) * r->target_height
                                     : uint64_t(rowBytes) * height;
    if (needed > r->buffer_size) {
        POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // The call returns the number of rows copied; fewer than the full height counts as failure.
    if (GetDIBits(dcOf(r), dib, 0, UINT(height), rows.data, header, DIB_RGB_COLORS) !=
        int(height)) {
        POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // When stretching, the plain glyph is built in this block and only ModifyCharBitmap's result
    // goes to the record's buffer. Otherwise no block is made.
    HeapBlock scaled(dev->heap, r->scale ? height * rowBytes : 0);
    BYTE* destination = r->bits;
    if (r->scale) {
        if (!scaled.data) {
            POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        r->scale_buffer = scaled.data;
        destination = scaled.data;
    }
    // The last DIB row is the top of the glyph, so it is copied first and the padding is dropped.
    for (size_t i = 0; i < height; ++i)
        std::memcpy(destination + i * rowBytes, rows.data + (height - 1 - i) * dibStride,
                    std::min(rowBytes, dibStride));
    embolden(r, destination, rowBytes, height);
    if (r->scale) {
        const DWORD code =
            ModifyCharBitmap(ctx, dev, r->width, int32_t(height), destination,
                             int32_t(r->target_width), int32_t(r->target_height), r->bits);
        // Cleared before the result is tested, so that the record never keeps a pointer to a block
        // freed on return.
        r->scale_buffer = nullptr;
        if (code != 0) {
            POSTLOG_ErrorCode(__func__, __FILE__, __LINE__, code);
            return 0;
        }
    }
    return 1;
}

// Answers 1 on success and 0 on failure. The outline flag is tested before the hollow one, since
// the outline step handles hollow glyphs itself.
int CreateFontBitmap(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* r, HBITMAP dib, BITMAPINFO* header) {
    DWORD code;
    if (r->flags & TTR_OUTLINE)
        code = CreateFontBitmapFromOutline(r);
    else if (!(r->flags & TTR_HOLLOW))
        code = CreateRasterizedFontBitmap(r);
    else if ((code = CreateRemoveInsideFontBitmap(r)) != 0)
        code = CreateRasterizedFontBitmap(r);  // the text's path could not be traced
    if (code != 0) {
        POSTLOG_ErrorCode(__func__, __FILE__, __LINE__, code);
        return 0;
    }
    return CopyRasterizedFontData(ctx, dev, dib, header, r);
}

DWORD CreateFontBitmapEx(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* r, HBITMAP dib,
                         BITMAPINFO* header) {
    // Turns the 1 or 0 answer into a code. Whatever went wrong inside, CreateTTrBitmap sees 1, and
    // the more exact code appears only in the log.
    return CreateFontBitmap(ctx, dev, r, dib, header) ? 0 : kDrawFailure;
}

DWORD CreateTTrBitmap(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* r) {
    if (!dev || !r || !dcOf(r)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return kGdiFailure;
    }
    // BITMAPINFO declares a single colour but a one-bit DIB has two, and GetDIBits writes the
    // colour table back, so the block has to be a full DibHeader.
    auto* header =
        static_cast<DibHeader*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, sizeof(DibHeader)));
    if (!header)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoMemory);
    fillHeader(header, r);
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(header);
    HDC dc = dcOf(r);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = dib ? SelectObject(dc, dib) : nullptr;
    DWORD code = 0;
    if (!previous) {
        code = fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kGdiFailure);
    } else if (!PatBlt(dc, 0, 0, r->dib_width, r->height, BLACKNESS)) {
        code =
            fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);  // FillBitmapWithWhite
    } else if ((code = CreateFontBitmapEx(ctx, dev, r, dib, info)) != 0) {
        POSTLOG_ERRORCODE(code);
    }
    // The old bitmap must be back in the context before the DIB is deleted. A failure here is
    // reported only if nothing failed earlier, so the first error code is kept.
    if (previous && !SelectObject(dc, previous) && code == 0)
        code = fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kGdiFailure);
    if (dib)
        DeleteObject(dib);
    HeapFree(dev->heap, 0, header);
    return code;
}
