// The printer's page against the stand-in engine's own drawing: a document printed through the
// whole path (engine, graphics module, post-processor, port) is decoded and drawn by the
// reference decoder, and the same GDI calls are drawn by the engine into a memory bitmap of the
// printable area. Black-and-white pages agree pixel for pixel but at the edges of the engine's
// picture; gray pages agree in their mean density over cells of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/StorageFileAccess.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRaster.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "tools/qivsprint/BenchPages.h"
#include "tools/qivsprint/PrintJob.h"
#include "tools/qivsprint/TestPage.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

const std::wstring kPrinter = L"Office 4536";
using Draw = std::function<void(PrintJob&)>;
using QivsStream::PagePicture;

// A memory DC holding a top-down DIB section of the printable area: 1 bit a pixel (index 0
// white, 1 black) or 24 (blue, green, red), white to begin with.
class EnginePage {
  public:
    EnginePage(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {
        info_.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(info_.data());
        const DWORD colours = bits == 1 ? 2 : 0;
        info->bmiHeader = {
            sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bits), BI_RGB, 0, 0, 0, colours, 0};
        auto* palette = reinterpret_cast<RGBQUAD*>(&info->bmiColors[0]);
        for (DWORD i = 0; i < colours; ++i) {
            const BYTE level = i == 0 ? 255 : 0;
            palette[i] = RGBQUAD{level, level, level, 0};
        }
        dc_ = CreateCompatibleDC(nullptr);
        void* pixels = nullptr;
        bitmap_ = CreateDIBSection(dc_, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        pixels_ = static_cast<uint8_t*>(pixels);
        if (pixels_) {
            std::memset(pixels_, bits == 1 ? 0 : 255, stride() * size_t(height));
            old_ = SelectObject(dc_, bitmap_);
        }
    }
    ~EnginePage() {
        if (old_)
            SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    bool ready() const { return pixels_ != nullptr; }
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return (size_t(width_) * size_t(bits_) + 31) / 32 * 4; }
    const uint8_t* row(int y) const { return pixels_ + size_t(y) * stride(); }
    // The gray of a pixel of a 24-bit page as the printer takes it from a colour.
    int grayAt(int x, int y) const {
        const uint8_t* p = row(y) + size_t(x) * 3;
        return (306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10;
    }

  private:
    int width_, height_, bits_;
    std::vector<BYTE> info_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* pixels_ = nullptr;
};

// ---- comparing ----

// Pixels where the pictures differ, and those of them that lie beyond the edges: farther than
// one pixel from an edge of the engine's picture, but for the ends of features one pixel thin
// in the printed picture (a gap or a line between two nearly parallel edges), whose end moves
// far along them when an edge moves by less than a pixel.
struct EdgeComparison {
    size_t differing = 0;
    size_t beyondEdges = 0;
    std::string where;  // the first pixels beyond the edges and the cells that hold most
};

// Per byte of row y of a 1-bit picture (rowAt(y) its bytes): the pixels whose 3 x 3 square is
// all marked or all clear (pixels outside the picture count as clear).
template <typename RowAt>
void uniformAround(RowAt rowAt, int height, size_t bytes, int y, std::vector<uint8_t>& out) {
    std::vector<uint8_t> any(bytes, 0), all(bytes, 0xFF);
    for (int ny = y - 1; ny <= y + 1; ++ny) {
        if (ny < 0 || ny >= height) {
            std::fill(all.begin(), all.end(), 0);
            continue;
        }
        const uint8_t* row = rowAt(ny);
        for (size_t i = 0; i < bytes; ++i) {
            const uint8_t left = uint8_t(row[i] >> 1 | (i > 0 ? row[i - 1] << 7 : 0));
            const uint8_t right = uint8_t(row[i] << 1 | (i + 1 < bytes ? row[i + 1] >> 7 : 0));
            any[i] |= uint8_t(row[i] | left | right);
            all[i] &= uint8_t(row[i] & left & right);
        }
    }
    out.resize(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(all[i] | ~any[i]);
}

EdgeComparison compareAtEdges(const PagePicture& printed, const EnginePage& engine) {
    EdgeComparison out;
    const size_t bytes = printed.rowBytes();
    const uint8_t lastMask = uint8_t(0xFF << (bytes * 8 - size_t(printed.width)));
    std::vector<uint8_t> engineNear;
    std::vector<std::pair<int, int>> first;
    std::vector<size_t> cells(size_t((printed.width + 63) / 64) *
                              size_t((printed.height + 63) / 64));
    const size_t cellsAcross = size_t((printed.width + 63) / 64);
    auto engineRow = [&](int y) { return engine.row(y); };
    auto printedRow = [&](int y) { return &printed.bits[size_t(y) * bytes]; };
    // The printed pixels unlike both neighbours above and below, or both left and right.
    auto thinAt = [&](int y, size_t i) {
        const uint8_t* row = printedRow(y);
        const uint8_t p = row[i];
        const uint8_t up = y > 0 ? printedRow(y - 1)[i] : 0;
        const uint8_t down = y + 1 < printed.height ? printedRow(int(y + 1))[i] : 0;
        const uint8_t left = uint8_t(p >> 1 | (i > 0 ? row[i - 1] << 7 : 0));
        const uint8_t right = uint8_t(p << 1 | (i + 1 < bytes ? row[i + 1] >> 7 : 0));
        return uint8_t(((p ^ up) & (p ^ down)) | ((p ^ left) & (p ^ right)));
    };
    for (int y = 0; y < engine.height(); ++y) {
        uniformAround(engineRow, engine.height(), bytes, y, engineNear);
        const uint8_t* mine = printedRow(y);
        const uint8_t* theirs = engine.row(y);
        for (size_t i = 0; i < bytes; ++i) {
            uint8_t differ = uint8_t(mine[i] ^ theirs[i]);
            if (i + 1 == bytes)
                differ &= lastMask;
            if (!differ)
                continue;
            out.differing += size_t(__builtin_popcount(differ));
            if (!(differ & engineNear[i]))
                continue;
            const uint8_t beyond = uint8_t(differ & engineNear[i] & ~thinAt(y, i));
            for (int bit = 0; bit < 8; ++bit)
                if (beyond & (0x80 >> bit)) {
                    const int x = int(i) * 8 + bit;
                    ++out.beyondEdges;
                    ++cells[size_t(y / 64) * cellsAcross + size_t(x / 64)];
                    if (first.size() < 8)
                        first.push_back({x, y});
                }
        }
    }
    std::ostringstream where;
    for (const auto& [x, y] : first)
        where << " (" << x << ", " << y << ")";
    std::vector<size_t> worst(cells.size());
    for (size_t i = 0; i < worst.size(); ++i)
        worst[i] = i;
    std::sort(worst.begin(), worst.end(), [&](size_t a, size_t b) { return cells[a] > cells[b]; });
    where << "; cells of 64 pixels with most:";
    for (size_t k = 0; k < std::min<size_t>(6, worst.size()) && cells[worst[k]]; ++k)
        where << " (" << worst[k] % cellsAcross * 64 << ", " << worst[k] / cellsAcross * 64 << ") "
              << cells[worst[k]];
    out.where = where.str();
    return out;
}

// Mean densities of both pictures over cells of a side: the worst cell and the mean difference.
struct DensityComparison {
    double worst = 0;
    double mean = 0;
    std::string where;
};

DensityComparison compareDensities(const PagePicture& printed, const EnginePage& gray, int side) {
    DensityComparison out;
    size_t count = 0;
    for (int top = 0; top < gray.height(); top += side)
        for (int left = 0; left < gray.width(); left += side) {
            const int right = std::min(left + side, gray.width()) - 1;
            const int bottom = std::min(top + side, gray.height()) - 1;
            const double area = double(right - left + 1) * double(bottom - top + 1);
            double ink = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    ink += 255 - gray.grayAt(x, y);
            const double theirs = ink / 255 / area;
            const double mine = double(printed.markedIn(left, top, right, bottom)) / area;
            const double difference = std::abs(mine - theirs);
            out.mean += difference;
            ++count;
            if (difference > out.worst) {
                out.worst = difference;
                out.where = "cell (" + std::to_string(left) + ", " + std::to_string(top) +
                            "): printed " + std::to_string(mine) + ", engine " +
                            std::to_string(theirs);
            }
        }
    out.mean /= double(count ? count : 1);
    return out;
}

// With QIVS_ENGINE_PICTURES naming a folder, both pictures of a comparison are written there
// (the engine's grays dithered as the printer's are), to be looked at when they disagree, and
// the last job printed as last-job.qivs.
void keepPictures(const std::string& name, const PagePicture& printed, const EnginePage& engine,
                  int bits) {
    const char* folder = std::getenv("QIVS_ENGINE_PICTURES");
    if (!folder)
        return;
    PagePicture drawn(engine.width(), engine.height());
    for (int y = 0; y < engine.height(); ++y)
        for (int x = 0; x < engine.width(); ++x) {
            const uint8_t* row = engine.row(y);
            drawn.set(x, y,
                      bits == 1 ? (row[x / 8] & (0x80 >> x % 8)) != 0
                                : QivsStream::inkAt(engine.grayAt(x, y), x, y));
        }
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    std::string error;
    EXPECT_TRUE(
        QivsStream::writePagePng(printed, std::string(folder) + "/" + file + "-printed.png",
                                 &error) &&
        QivsStream::writePagePng(drawn, std::string(folder) + "/" + file + "-engine.png", &error))
        << error;
}

// ---- printing ----

class EnginePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
    }

    // One page drawn as an application draws it, through the whole path, decoded and drawn.
    static PagePicture printed(const Draw& draw) {
        DeleteFileW(sampleprinter::kSamplePortFile.c_str());
        {
            PrintJob job(kPrinter, JobOptions{});
            EXPECT_TRUE(job.isReady()) << job.error();
            if (!job.isReady() || !job.startDocument(L"engine comparison") || !job.startPage())
                return {};
            draw(job);
            EXPECT_TRUE(job.failedCalls().empty());
            EXPECT_TRUE(job.endPage() && job.endDocument()) << job.error();
        }
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(StorageFileAccess::readFile(sampleprinter::kSamplePortFile, bytes));
        if (const char* folder = std::getenv("QIVS_ENGINE_PICTURES"))
            std::ofstream(std::string(folder) + "/last-job.qivs", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(bytes);
        EXPECT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
        QivsStream::RenderedJob job = QivsStream::renderPages(stream.commands());
        EXPECT_TRUE(job.ok()) << job.error;
        EXPECT_EQ(job.pages.size(), 1u);
        return job.pages.empty() ? PagePicture() : std::move(job.pages.front());
    }

    // The same calls drawn by the engine into a bitmap of the printer's printable area.
    static void drawnByEngine(EnginePage& page, const Draw& draw) {
        ASSERT_TRUE(page.ready());
        PrintJob printer(kPrinter, JobOptions{});
        ASSERT_TRUE(printer.isReady()) << printer.error();
        PrintJob memory(page.dc(), printer);
        draw(memory);
        EXPECT_TRUE(memory.failedCalls().empty());
    }
    static PageGeometry geometry() {
        PrintJob printer(kPrinter, JobOptions{});
        return printer.page();
    }

    static void expectAgreeingAtEdges(const char* name, const Draw& draw) {
        const PagePicture mine = printed(draw);
        const PageGeometry page = geometry();
        ASSERT_EQ(mine.width, page.printableWidth) << name;
        ASSERT_EQ(mine.height, page.printableHeight) << name;
        EnginePage engine(page.printableWidth, page.printableHeight, 1);
        drawnByEngine(engine, draw);
        keepPictures(name, mine, engine, 1);
        const EdgeComparison c = compareAtEdges(mine, engine);
        EXPECT_EQ(c.beyondEdges, 0u) << name << ": " << c.differing << " pixels differ, "
                                     << c.beyondEdges << " of them beyond an edge:" << c.where;
        EXPECT_GT(mine.markedIn(0, 0, mine.width - 1, mine.height - 1), 10000u) << name;
    }

    static void expectAgreeingDensities(const char* name, const Draw& draw, double worst,
                                        double mean) {
        const PagePicture mine = printed(draw);
        const PageGeometry page = geometry();
        ASSERT_EQ(mine.width, page.printableWidth) << name;
        EnginePage engine(page.printableWidth, page.printableHeight, 24);
        drawnByEngine(engine, draw);
        keepPictures(name, mine, engine, 24);
        const DensityComparison c = compareDensities(mine, engine, 64);
        EXPECT_LE(c.worst, worst) << name << ": worst " << c.where;
        EXPECT_LE(c.mean, mean) << name << ": mean difference " << c.mean;
    }
};

TEST_F(EnginePictureTest, TheTextPageAgreesButAtEdges) {
    expectAgreeingAtEdges("the text page",
                          [](PrintJob& job) { BenchPages().draw(job, BenchPages::Page::kText); });
}

TEST_F(EnginePictureTest, TheVectorPageInBlackAgreesButAtEdges) {
    expectAgreeingAtEdges("the vector page in black", [](PrintJob& job) {
        BenchPages(false).draw(job, BenchPages::Page::kVector);
    });
}

TEST_F(EnginePictureTest, TheTestPagesTextAndLinesAgreeButAtEdges) {
    expectAgreeingAtEdges("the test page's text and lines", TestPage::drawTextAndLines);
}

// Densities in cells of 64 x 64 pixels: the printer's 4 x 4 dither has 17 levels, so a cell of
// one gray may lie up to 1/32 off its level; strokes' edges add a little. The worst cell may be
// 0.05 off, the mean of the cells 0.02 (lines, fills and dashes) or 0.005 (the photograph).
TEST_F(EnginePictureTest, TheGrayVectorPageAgreesInDensity) {
    expectAgreeingDensities(
        "the vector page", [](PrintJob& job) { BenchPages().draw(job, BenchPages::Page::kVector); },
        0.05, 0.02);
}

TEST_F(EnginePictureTest, TheImagePageAgreesInDensity) {
    expectAgreeingDensities(
        "the image page", [](PrintJob& job) { BenchPages().draw(job, BenchPages::Page::kImage); },
        0.05, 0.005);
}

}  // namespace
}  // namespace qivsprint
