/*
 * Draws a fixed page of text, shapes, pens, clipped lines and an image through GDI calls on the
 * job's device context. Positions are given in points and turned into pixels by the job's page, so
 * the layout does not depend on one resolution. The result of each drawing call goes to job.check
 * with the call's name. drawText has to run first, as it does in both sequences: it sets the
 * transparent background mode that the hatch and the dashed pens rely on.
 */
#include "tools/qivsprint/TestPage.h"

#include <cmath>
#include <string>
#include <vector>

namespace qivsprint {

namespace {

// Positions on the page in points from its top-left corner.
struct Layout {
    const PrintJob& job;
    int x(double points) const { return job.page().pixels(points); }
    int y(double points) const { return job.page().pixels(points); }
};

HFONT font(const PrintJob& job, double points, int weight, const wchar_t* face) {
    // The negative height asks GDI for the height of the characters themselves; a positive one
    // would mean the taller cell, with its internal leading, and give smaller letters.
    return CreateFontW(-job.page().pixels(points), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH, face);
}

void text(PrintJob& job, int x, int y, const std::wstring& line) {
    job.check(TextOutW(job.dc(), x, y, line.c_str(), static_cast<int>(line.size())), "TextOutW");
}

// Selects an object for the scope of one drawing step and deletes it afterwards.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected() {
        // GDI does not delete a pen or brush properly while it is selected, so the old object goes
        // back first.
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    // A copy would delete the same object twice.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

}  // namespace

void TestPage::draw(PrintJob& job) {
    drawText(job, true);
    drawShapes(job);
    drawPens(job);
    drawClipped(job);
    drawImage(job);
}

void TestPage::drawTextAndLines(PrintJob& job) {
    drawText(job, false);
    drawPens(job);
    drawClipped(job);
}

void TestPage::drawText(PrintJob& job, bool grays) {
    const Layout at{job};
    HDC dc = job.dc();
    SetBkMode(dc, TRANSPARENT);
    // From here on the y of a text call is the baseline, not the top of the letters.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    {
        Selected heading(dc, font(job, 20, FW_BOLD, L"Arial"));
        text(job, at.x(36), at.y(48), L"QIVS 4536 test page");
    }
    Selected body(dc, font(job, 10, 400, L"Times New Roman"));
    const int dpi = job.page().dpi;
    const DEVMODEW* dm = job.devmode();
    text(job, at.x(36), at.y(66),
         L"Resolution " + std::to_wstring(dpi) + L" dpi, printable area " +
             std::to_wstring(job.page().printableWidth) + L" x " +
             std::to_wstring(job.page().printableHeight) + L" pixels");
    text(job, at.x(36), at.y(80),
         L"Paper " + std::to_wstring(dm->dmPaperSize) + L", orientation " +
             std::to_wstring(dm->dmOrientation) + L", copies " + std::to_wstring(dm->dmCopies) +
             L", duplex " + std::to_wstring(dm->dmDuplex));
    if (grays)
        SetTextColor(dc, RGB(128, 128, 128));
    text(job, at.x(36), at.y(94), L"Gray text: the quick brown fox jumps over the lazy dog.");
    // Black is put back so that text drawn later on this device context does not come out gray.
    SetTextColor(dc, RGB(0, 0, 0));
}

void TestPage::drawShapes(PrintJob& job) {
    const Layout at{job};
    HDC dc = job.dc();
    Selected pen(dc, CreatePen(PS_SOLID, job.page().pixels(1), RGB(0, 0, 0)));
    {
        Selected brush(dc, CreateSolidBrush(RGB(192, 192, 192)));
        job.check(Rectangle(dc, at.x(36), at.y(120), at.x(156), at.y(200)), "Rectangle");
        job.check(Ellipse(dc, at.x(176), at.y(120), at.x(296), at.y(200)), "Ellipse");
    }
    {
        // A five-pointed star: filled whole by the winding rule.
        Selected brush(dc, CreateSolidBrush(RGB(64, 64, 64)));
        POINT star[5];
        for (int i = 0; i < 5; ++i) {
            // Each step turns 144 degrees, so the outline joins every second corner. The first
            // point is at -90 degrees, the top, (376, 120); the next is at 54 degrees, near
            // (399.5, 192.4). The lines cross, which is why the fill mode matters.
            const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
            star[i] = POINT{at.x(376 + 40 * std::cos(angle)), at.y(160 + 40 * std::sin(angle))};
        }
        SetPolyFillMode(dc, WINDING);
        job.check(Polygon(dc, star, 5), "Polygon");
        SetPolyFillMode(dc, ALTERNATE);
    }
    {
        // The gaps between the hatch lines stay unpainted only in the transparent background mode
        // set by drawText.
        Selected brush(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0)));
        job.check(Rectangle(dc, at.x(436), at.y(120), at.x(556), at.y(200)), "Rectangle");
    }
    const POINT curve[] = {{at.x(36), at.y(260)},
                           {at.x(136), at.y(200)},
                           {at.x(236), at.y(320)},
                           {at.x(336), at.y(260)}};
    job.check(PolyBezier(dc, curve, 4), "PolyBezier");
}

void TestPage::drawPens(PrintJob& job) {
    const Layout at{job};
    HDC dc = job.dc();
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT};
    double y = 340;
    for (int style : styles) {
        // The width stays at 1 pixel because CreatePen gives dashed and dotted lines only to pens
        // that thin; a wider one would come out solid.
        Selected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
        job.check(MoveToEx(dc, at.x(36), at.y(y), nullptr) && LineTo(dc, at.x(296), at.y(y)),
                  "LineTo");
        y += 12;
    }
    // A wide user-styled dash, flat ends, mitred joins.
    const DWORD dashes[] = {static_cast<DWORD>(job.page().pixels(12)),
                            static_cast<DWORD>(job.page().pixels(4))};
    const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
    // Only a geometric pen takes a width together with caps, joins and its own dash lengths. The 2
    // is the number of entries in dashes: 12 points drawn, 4 points left out.
    Selected pen(dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                  static_cast<DWORD>(job.page().pixels(3)), &brush, 2, dashes));
    const POINT zigzag[] = {{at.x(316), at.y(380)},
                            {at.x(376), at.y(340)},
                            {at.x(436), at.y(380)},
                            {at.x(496), at.y(340)},
                            {at.x(556), at.y(380)}};
    job.check(Polyline(dc, zigzag, 5), "Polyline");
}

void TestPage::drawClipped(PrintJob& job) {
    const Layout at{job};
    HDC dc = job.dc();
    // The state is saved before the clip is set, so that RestoreDC can lift it; otherwise the
    // image drawn next in draw() would be cut off by this rectangle.
    const int saved = SaveDC(dc);
    // A fan of lines seen through a rectangle.
    IntersectClipRect(dc, at.x(36), at.y(420), at.x(276), at.y(540));
    Selected pen(dc, CreatePen(PS_SOLID, job.page().pixels(0.5), RGB(0, 0, 0)));
    // The 25 lines run from (16, 560) to x = 16 through 304 at y = 400, so both ends lie outside
    // the rectangle. The first two, ending at x = 16 and 28, miss it entirely, as its left edge is
    // at 36.
    for (int i = 0; i <= 24; ++i) {
        job.check(
            MoveToEx(dc, at.x(16), at.y(560), nullptr) && LineTo(dc, at.x(16 + i * 12), at.y(400)),
            "LineTo");
    }
    RestoreDC(dc, saved);
}

void TestPage::drawImage(PrintJob& job) {
    const Layout at{job};
    // A 64 x 64 colour gradient, 24 bits a pixel, bottom-up as a BMP file has it.
    constexpr int kSide = 64;
    // A DIB row must fill whole groups of four bytes. Here 64 * 3 = 192 does so without padding;
    // another width might need some.
    std::vector<uint8_t> pixels(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &pixels[(y * kSide + x) * 3];
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            // The values fit a byte: at x = y = 63 this gives 255 - 126 - 126 = 3, and the other
            // two channels reach 252.
            p[2] = static_cast<uint8_t>(255 - x * 2 - y * 2);
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int drawn = StretchDIBits(job.dc(), at.x(316), at.y(420), at.x(120), at.y(120), 0, 0,
                                    kSide, kSide, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    job.check(drawn > 0 && drawn != static_cast<int>(GDI_ERROR), "StretchDIBits");
}

}  // namespace qivsprint
