/*
 * Draws one of three benchmark pages onto a print job's device context, with coordinates and grays
 * from a fixed-seed generator, so that a fresh object given the same calls draws the same figures.
 * The draw method picks the page, and each page turns its point positions into device pixels
 * through at. On the vector page the order matters: lines, curves and dashed rectangles take their
 * numbers from one running seed_, and the rectangles' pen uses the gray the last curve left in
 * lastGray_. The image page uses no random numbers and reads a pixel buffer worked out on first
 * use.
 */
#include "tools/qivsprint/BenchPages.h"

#include <cmath>

namespace qivsprint {

namespace {

constexpr double kPageHeight = 842;  // A4, in points
constexpr double kPageWidth = 595;

const wchar_t kLine[] =
    L"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs "
    L"0123456789.";

// Expects a level from 0 to 1, the range rnd gives; 0.5 makes 127.5, which rounds away from zero
// to 128.
uint8_t grayByte(double level) {
    return static_cast<uint8_t>(std::lround(level * 255));
}

HFONT sansFont(const PrintJob& job, double points, int weight) {
    // A negative height asks GDI for the em height instead of the cell height, which is what a
    // size in points means. The caller owns the font.
    return CreateFontW(-job.page().pixels(points), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, L"Helvetica");
}

// Draws with a GDI object selected, then puts the old one back and deletes it.
template <typename Draw>
void withObject(PrintJob& job, HGDIOBJ object, Draw draw) {
    HGDIOBJ old = SelectObject(job.dc(), object);
    draw();
    // The old object must go back first, because GDI does not delete a font, pen or brush that is
    // still selected.
    SelectObject(job.dc(), old);
    DeleteObject(object);
}

}  // namespace

// Names match exactly, case included; for an unknown one the caller's page keeps its value.
bool BenchPages::pageNamed(const std::string& name, Page& page) {
    if (name == "text")
        page = Page::kText;
    else if (name == "vector")
        page = Page::kVector;
    else if (name == "image")
        page = Page::kImage;
    else
        return false;
    return true;
}

void BenchPages::draw(PrintJob& job, Page page) {
    switch (page) {
        case Page::kText:
            drawText(job);
            break;
        case Page::kVector:
            drawVector(job);
            break;
        case Page::kImage:
            drawImage(job);
            break;
    }
}

double BenchPages::rnd() {
    // The mask keeps 31 bits, so the next product fits in 64. From the seed 12345 the first value
    // is 1406932606, returned as about 0.655. Both 0 and 1 can come out, since the divisor is the
    // largest masked value.
    seed_ = (seed_ * 1103515245 + 12345) & 2147483647;
    return static_cast<double>(seed_) / 2147483647.0;
}

// A random gray, or black; the random sequence is the same either way.
uint8_t BenchPages::gray() {
    // The number is drawn before grays_ is looked at; skipping it for black pages would shift the
    // coordinates that follow.
    const uint8_t level = grayByte(rnd());
    return grays_ ? level : 0;
}

POINT BenchPages::at(const PrintJob& job, double x, double y) const {
    return job.page().fromBottomLeft(x, y, kPageHeight);
}

void BenchPages::drawText(PrintJob& job) {
    HDC dc = job.dc();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    withObject(job, sansFont(job, 16, FW_BOLD), [&] {
        const POINT p = at(job, 56, 816);
        const std::wstring heading = L"Quarterly report";
        job.check(TextOutW(dc, p.x, p.y, heading.c_str(), static_cast<int>(heading.size())),
                  "TextOutW");
    });
    withObject(job, sansFont(job, 11, 400), [&] {
        // The array's size counts the terminating null, which must not be printed.
        const int length = static_cast<int>(std::size(kLine) - 1);
        for (int i = 0; i < 60; ++i) {
            // The baselines run from 800 down to 800 - 12.6 * 59 = 56.6 points, so the last line
            // stays on the page.
            const POINT p = at(job, 56, 800 - 12.6 * i);
            job.check(TextOutW(dc, p.x, p.y, kLine, length), "TextOutW");
        }
    });
}

void BenchPages::drawVector(PrintJob& job) {
    drawLines(job);
    drawCurves(job);
    drawDashedRectangles(job);
}

void BenchPages::drawLines(PrintJob& job) {
    HDC dc = job.dc();
    const int width = job.page().pixels(0.5);
    for (int i = 0; i < 1500; ++i) {
        // Declarators are evaluated from left to right, so x1, y1, x2, y2 take the random numbers
        // in a fixed order. Calls to rnd as arguments of one function would not have that
        // guarantee.
        const double x1 = rnd() * kPageWidth, y1 = rnd() * kPageHeight;
        const double x2 = rnd() * kPageWidth, y2 = rnd() * kPageHeight;
        const uint8_t gray = this->gray();
        withObject(job, CreatePen(PS_SOLID, width, RGB(gray, gray, gray)), [&] {
            const POINT from = at(job, x1, y1), to = at(job, x2, y2);
            job.check(MoveToEx(dc, from.x, from.y, nullptr) && LineTo(dc, to.x, to.y), "LineTo");
        });
    }
}

void BenchPages::drawCurves(PrintJob& job) {
    HDC dc = job.dc();
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 300; ++i) {
        POINT points[4];
        for (POINT& p : points) {
            const double x = rnd() * kPageWidth, y = rnd() * kPageHeight;
            p = at(job, x, y);
        }
        // Kept in a member because drawDashedRectangles reads the last curve's gray after this
        // loop.
        lastGray_ = gray();
        withObject(job, CreateSolidBrush(RGB(lastGray_, lastGray_, lastGray_)), [&] {
            BeginPath(dc);
            MoveToEx(dc, points[0].x, points[0].y, nullptr);
            // The curve starts at the current position, points[0]; the three points passed are two
            // control points and the end.
            PolyBezierTo(dc, points + 1, 3);
            CloseFigure(dc);
            EndPath(dc);
            // FillPath also discards the path, so the next round begins without one.
            job.check(FillPath(dc), "FillPath");
        });
    }
    SelectObject(dc, oldPen);
}

void BenchPages::drawDashedRectangles(PrintJob& job) {
    HDC dc = job.dc();
    const DWORD dashes[] = {static_cast<DWORD>(job.page().pixels(6)),
                            static_cast<DWORD>(job.page().pixels(3))};
    const LOGBRUSH brush{BS_SOLID, RGB(lastGray_, lastGray_, lastGray_), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
                            static_cast<DWORD>(job.page().pixels(0.5)), &brush, 2, dashes);
    // Rectangle fills its inside with the current brush; the null brush leaves just the dashed
    // outline. Stock objects need no deletion, so withObject is not used for it.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    withObject(job, pen, [&] {
        for (int i = 0; i < 200; ++i) {
            // The ranges keep each figure on the page: at most 500 + 90 = 590 of 595 points across
            // and 780 + 60 = 840 of 842 up.
            const double x = rnd() * 500, y = rnd() * 780;
            const double w = rnd() * 90, h = rnd() * 60;
            const POINT topLeft = at(job, x, y + h), bottomRight = at(job, x + w, y);
            job.check(Rectangle(dc, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y),
                      "Rectangle");
        }
    });
    SelectObject(dc, oldBrush);
}

// Each pixel is r = 127 + 127 sin(x / 37) cos(y / 53), g = 127 + 127 sin((x + y) / 71) and
// b = x y mod 256. What depends on one coordinate (or on x + y) alone is worked out once: the
// products 127 sin(x / 37) are the same first step of r's arithmetic, so r comes out bit for
// bit as written, and g and b are whole bytes of their own.
std::vector<uint8_t> BenchPages::makeImagePixels() {
    std::vector<double> redX(kImageWidth), cosY(kImageHeight);
    std::vector<uint8_t> greenXY(kImageWidth + kImageHeight);
    for (int x = 0; x < kImageWidth; ++x)
        redX[x] = 127 * std::sin(x / 37.0);
    for (int y = 0; y < kImageHeight; ++y)
        cosY[y] = std::cos(y / 53.0);
    // The largest x + y is 1199 + 1599 = 2798, inside the table's 2800 entries.
    for (int i = 0; i < kImageWidth + kImageHeight; ++i)
        greenXY[i] = static_cast<uint8_t>(static_cast<int>(127 + 127 * std::sin(i / 71.0)));
    // DIB rows must fill whole groups of four bytes; 1200 pixels take 3600 bytes, which need no
    // padding.
    const size_t stride = (kImageWidth * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y) {
        uint8_t* row = rows.data() + stride * y;
        const double c = cosY[y];
        // Starting at entry y makes green[x] the entry for x + y.
        const uint8_t* green = greenXY.data() + y;
        for (int x = 0; x < kImageWidth; ++x) {
            // A 24-bit DIB stores blue, green, red. The cast keeps the low byte: x = 20, y = 13
            // gives 260, stored as 4.
            row[x * 3] = static_cast<uint8_t>(x * y);
            row[x * 3 + 1] = green[x];
            row[x * 3 + 2] = static_cast<uint8_t>(static_cast<int>(127 + redX[x] * c));
        }
    }
    return rows;
}

const std::vector<uint8_t>& BenchPages::imagePixels() {
    // Initialised once, even with several threads calling, and the reference stays valid between
    // calls.
    static const std::vector<uint8_t> pixels = makeImagePixels();
    return pixels;
}

void BenchPages::drawImage(PrintJob& job) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kImageWidth;
    info.bmiHeader.biHeight = -kImageHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const POINT topLeft = at(job, 0, kPageHeight), bottomRight = at(job, kPageWidth, 0);
    const int drawn = StretchDIBits(job.dc(), topLeft.x, topLeft.y, bottomRight.x - topLeft.x,
                                    bottomRight.y - topLeft.y, 0, 0, kImageWidth, kImageHeight,
                                    imagePixels().data(), &info, DIB_RGB_COLORS, SRCCOPY);
    job.check(drawn > 0 && drawn != static_cast<int>(GDI_ERROR), "StretchDIBits");
}

}  // namespace qivsprint
