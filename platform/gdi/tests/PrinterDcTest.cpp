// Printing through the engine to the recording test driver: the DDI calls a page makes, the
// banded raster page, the engine's own drawing on an unhooked device surface, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include "platform/core/root.h"
#include "platform/gdi/tests/fixtures/RecordingDriver.h"
#include "platform/testing/PrinterSetup.h"

namespace {

// SetUp installs the printer under this name and the tests open their contexts by it, so
// installation and lookup cannot drift apart.
const wchar_t kPrinter[] = L"Recorder";

// Each test gets an installed printer and a pointer to the recorder inside the driver module. A
// test sets rec_->config first, then calls create(), which already enables the driver and its
// device, then draws, and reads the record afterwards. Calls made while a context closes are in
// the record only once DeleteDC has returned.
class PrinterDc : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::PrinterSetup s;
        s.printerName = kPrinter;
        s.driverName = L"Recording Driver";
        std::wstring file = platform::toWindowsPath(std::string(QIVS_GDI_FIXTURES) + "/recdrv.dll");
        s.driverFile = file;
        s.configFile = L"recdrv.dll";
        s.dataFile = L"recdrv.ini";
        // A fatal failure here or below ends SetUp and the test body is skipped, but TearDown
        // still runs.
        ASSERT_TRUE(platform::addPrinter(s));
        // The engine loads the installed driver; the test holds the same module.
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
        DWORD needed = 0;
        // The call without a buffer is there to learn the size; it is the second one that must
        // succeed.
        GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> buf(needed);
        ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
        ClosePrinter(h);
        // The path comes from the installed driver entry, not from the fixture directory, because
        // a copy loaded from another path would be a second module with a recorder of its own. The
        // strings of the DRIVER_INFO_2W lie in buf, so buf must live until the library is loaded.
        module_ = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->pDriverPath);
        ASSERT_NE(module_, nullptr);
        auto of = reinterpret_cast<PFN_RecorderOf>(
            reinterpret_cast<void*>(GetProcAddress(module_, "RecorderOf")));
        ASSERT_NE(of, nullptr);
        rec_ = of();
        // The recorder lives in the module and not in the fixture, so each test starts by clearing
        // it.
        rec_->reset();
    }
    void TearDown() override {
        // The handle is still null when SetUp stopped before loading the driver.
        if (module_)
            FreeLibrary(module_);
    }

    // Returns null when the driver or its device cannot be enabled. The caller deletes the
    // context. Configuration that affects enabling must be set before this call.
    HDC create() { return CreateDCW(nullptr, kPrinter, nullptr, nullptr); }

    // The recorded calls that start with one of the given names, in order.
    std::vector<std::string> callsOf(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        // Going through the calls in the outer loop keeps their recorded order, whatever the order
        // of the names. A name has to match the whole first word: "StretchBlt" does not pick up a
        // "StretchBltROP" call.
        for (const std::string& c : rec_->calls)
            for (const char* n : names)
                if (c.rfind(n, 0) == 0 && (c.size() == std::strlen(n) || c[std::strlen(n)] == ' '))
                    out.push_back(c);
        return out;
    }
    // Finds the first call with this beginning, or npos. Unlike callsOf it does not ask for the
    // end of a word, so "CopyBits" finds a copy in either direction and "CopyBits to-device" just
    // the one.
    size_t indexOf(const std::string& prefix) const {
        for (size_t i = 0; i < rec_->calls.size(); ++i)
            if (rec_->calls[i].rfind(prefix, 0) == 0)
                return i;
        return std::string::npos;
    }

    // The test's own reference to the driver module. It keeps the recorder in memory after
    // DeleteDC, when the engine may have let go of the driver.
    HMODULE module_ = nullptr;
    // Points into the module and is not owned; it is valid until TearDown frees the library.
    Recorder* rec_ = nullptr;
};

// One page: a line, a filled rectangle, a text run and an image.
void drawPage(HDC dc) {
    // The order of the four drawings matters: the page test finds them by position in the list of
    // recorded calls.
    MoveToEx(dc, 10, 10, nullptr);
    EXPECT_TRUE(LineTo(dc, 50, 10));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The old brush goes back in before the red one is deleted, since a brush must not be deleted
    // while a context has it selected. The font below is handled the same way.
    HGDIOBJ old = SelectObject(dc, red);
    EXPECT_TRUE(Rectangle(dc, 20, 30, 60, 50));
    SelectObject(dc, old);
    DeleteObject(red);
    // A negative height asks for an em height of 20 units; a positive one would be the height of
    // the character cell.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, L"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    // Without this the text would bring an opaque background rectangle, and the page test expects
    // "opaque=none".
    SetBkMode(dc, TRANSPARENT);
    EXPECT_TRUE(TextOutW(dc, 70, 20, L"Hi", 2));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    struct {
        // BITMAPINFO declares room for one colour, while a one-bit image needs two. This struct
        // puts both directly behind the header, where GDI looks for them.
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
           {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    // Rows of a DIB are padded to four bytes, so two rows take eight. A positive height stores the
    // bottom row first: 0x40 is black then white at the bottom, 0x80 white then black at the top.
    BYTE bits[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    // The result is the number of source rows taken, 2, and not the 20 rows of the target.
    EXPECT_EQ(StretchDIBits(dc, 100, 60, 20, 20, 0, 0, 2, 2, bits,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              2);
}

}  // namespace

// Follows one page from CreateDC to DeleteDC: first the context's capabilities, then the spooler's
// job, and last the whole sequence of driver calls with their arguments.
TEST_F(PrinterDc, APageBecomesDdiCallsInOrder) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    // The printable width of 200 starts 10 in from the left edge of a sheet 220 wide, which leaves
    // 10 on the right.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 10);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 220);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_CREATEDCPRE], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_CREATEDCPOST], 1);

    DOCINFOW di{sizeof(DOCINFOW), L"Report", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    drawPage(dc);
    ASSERT_GT(EndPage(dc), 0);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    DWORD needed = 0;
    // The size query is expected to fail and only fills in needed. The job is looked up before
    // EndDoc, because a finished job may leave the queue at any time.
    EXPECT_FALSE(GetJobW(printer, DWORD(job), 2, nullptr, 0, &needed));
    std::vector<BYTE> jobBuf(needed);
    ASSERT_TRUE(GetJobW(printer, DWORD(job), 2, jobBuf.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<JOB_INFO_2W*>(jobBuf.data())->pDocument, L"Report");
    ClosePrinter(printer);

    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));

    // Read after DeleteDC, since the three Disable calls are expected behind EndDoc. Calls with
    // other names are filtered out, so they may come in between without breaking the comparison.
    std::vector<std::string> flow =
        callsOf({"EnableDriver", "EnablePDEV", "CompletePDEV", "EnableSurface", "StartDoc",
                 "StartPage", "StrokePath", "StrokeAndFillPath", "TextOut", "StretchBlt",
                 "SendPage", "EndDoc", "DisableSurface", "DisablePDEV", "DisableDriver"});
    std::vector<std::string> names;
    // Cuts each call at its first space. A call without arguments has none, and substr with npos
    // then keeps it whole.
    for (const std::string& c : flow)
        names.push_back(c.substr(0, c.find(' ')));
    std::vector<std::string> expected = {
        "EnableDriver", "EnablePDEV", "CompletePDEV",      "EnableSurface", "StartDoc",
        "StartPage",    "StrokePath", "StrokeAndFillPath", "TextOut",       "StretchBlt",
        "SendPage",     "EndDoc",     "DisableSurface",    "DisablePDEV",   "DisableDriver"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(flow[0], "EnableDriver 0x30101");
    EXPECT_EQ(flow[1], "EnablePDEV dm=no patterns=6 printer=yes");
    // The driver must be given the same job number that StartDocW returned to the caller.
    EXPECT_EQ(flow[4], "StartDoc Report job=" + std::to_string(job));
    // The line: one subpath of two points, a cosmetic pen in black (device BGR).
    EXPECT_EQ(flow[6], "StrokePath [0x7:10,10 50,10] clip=none brush=0x0 la=0x0 mix=0xD0D xform=0");
    // The rectangle: closed, its outline on its last pixels, filled in red (blue low byte).
    EXPECT_EQ(flow[7],
              "StrokeAndFillPath [0xF:20,30 59,30 59,49 20,49] clip=none penbrush=0x0 "
              "fillbrush=0xFF0000 mix=0xD0D opts=0x1");
    EXPECT_NE(flow[8].find("TextOut \"Hi\" face=Arial upem=2048 fore=brush=0x0 opaque=none"),
              std::string::npos)
        << flow[8];
    EXPECT_NE(flow[8].find("accel=0x2"), std::string::npos) << flow[8];
    // The target is recorded by its corners: 20 by 20 at (100,60) ends at (120,80).
    EXPECT_EQ(flow[9], "StretchBlt (100,60,120,80) from (0,0,2,2) mode=1 src=1 xlate=2");
    // The value tells a normal end from an aborted one, which is recorded as 0x1 in the failure
    // test.
    EXPECT_EQ(flow[11], "EndDoc 0x0");
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_STARTDOCPRE], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_STARTDOCPOST], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_ENDDOCPOST], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_DELETEDC], 1);
}

TEST_F(PrinterDc, RasterPagesAreDrawnIntoEachBand) {
    // Set before create(), which enables the device. A page of 100 rows in bands of 40 takes three
    // bands, the last with 20 rows of the page.
    rec_->config.raster = true;
    rec_->config.height = 100;
    rec_->config.bandHeight = 40;
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // A black bar across the first band's end and the second's start, drawn by the engine.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    // With the null pen the fill covers columns 10 to 58 and rows 30 to 49. Rows 30 to 39 are the
    // last ten of the first band, and rows 40 to 49 the first ten of the second.
    EXPECT_TRUE(Rectangle(dc, 10, 30, 60, 51));
    // Starts at row 85, which is row 5 of the band that begins at row 80.
    EXPECT_TRUE(PatBlt(dc, 100, 85, 10, 10, BLACKNESS));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    ASSERT_EQ(rec_->bands.size(), 3u);
    EXPECT_EQ(rec_->bands[0].origin.y, 0);
    EXPECT_EQ(rec_->bands[1].origin.y, 40);
    EXPECT_EQ(rec_->bands[2].origin.y, 80);
    // Coordinates are relative to the band. Rows are stride bytes apart, and the three bytes of a
    // pixel are packed with the first one lowest.
    auto pixel = [&](const RecordedBand& b, LONG x, LONG y) {
        const BYTE* p = b.bits.data() + size_t(y) * b.stride + 3 * x;
        return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    EXPECT_EQ(pixel(rec_->bands[0], 20, 29), 0xFFFFFFu);
    EXPECT_EQ(pixel(rec_->bands[0], 20, 30), 0u);
    EXPECT_EQ(pixel(rec_->bands[0], 58, 39), 0u);
    EXPECT_EQ(pixel(rec_->bands[0], 59, 39), 0xFFFFFFu) << "without a pen the right edge stays out";
    EXPECT_EQ(pixel(rec_->bands[1], 20, 9), 0u) << "row 49 of the page";
    EXPECT_EQ(pixel(rec_->bands[1], 20, 10), 0xFFFFFFu) << "row 50: the fill stops there";
    EXPECT_EQ(pixel(rec_->bands[1], 60, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(rec_->bands[2], 105, 5), 0u) << "the pattern blt reached its band";
    EXPECT_EQ(pixel(rec_->bands[2], 20, 0), 0xFFFFFFu);
    // Each band saw the hooked bit-block transfer, the engine drew the rest.
    EXPECT_EQ(callsOf({"BitBlt"}).size(), 3u);
    // No path hook was called, so the black bar found in the bands is the engine's own drawing.
    // The one PatBlt above was offered three times, also to the two bands it does not touch.
    EXPECT_EQ(callsOf({"StrokePath", "FillPath", "StrokeAndFillPath"}).size(), 0u);
    EXPECT_EQ(callsOf({"NextBand"}).size(), 3u);
    // Raster pages go out band by band through NextBand, and SendPage has no part in them.
    EXPECT_EQ(callsOf({"SendPage"}).size(), 0u);
}

// A band keeps the call for later: the picture it draws is the one the caller handed over,
// even when the caller changes its bits before the page ends.
TEST_F(PrinterDc, ABandedPageDrawsThePictureAsItWasAtTheCall) {
    rec_->config.raster = true;
    rec_->config.height = 100;
    rec_->config.bandHeight = 40;
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Picture", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
           {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    // All bits clear means colour index 0, black, for every pixel.
    BYTE bits[8] = {};  // black
    EXPECT_EQ(StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, bits,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              2);
    // Turns the caller's picture white between the call and the end of the page. Had the engine
    // kept only the pointer, the bands would now be drawn white.
    std::fill(std::begin(bits), std::end(bits), BYTE{0xFF});
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    ASSERT_EQ(rec_->bands.size(), 3u);
    const RecordedBand& b = rec_->bands[0];
    // Pixel (20,20) is in the middle of the target, which spans 10 to 30 both ways, and within the
    // first band of 40 rows.
    const BYTE* p = b.bits.data() + size_t(20) * b.stride + 3 * 20;
    EXPECT_EQ(uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)), 0u);
}

TEST_F(PrinterDc, MonochromeBandsHalftoneGraysWhenTheDriverAsks) {
    struct {
        ULONG dither;
        // Bounds on the black cells among 32 by 32, which is 1024. The halftone case allows 358 to
        // 665, so the test asks for roughly half and does not depend on one particular pattern.
        int minInk, maxInk;
    } cases[] = {
        {DCR_HALFTONE, 1024 * 35 / 100, 1024 * 65 / 100},
        {DCR_SOLID, 0, 0},  // the nearest of black and white: white
    };
    for (const auto& c : cases) {
        // SetUp resets the recorder once per test, so a loop that opens a new context for each
        // case has to do it again.
        rec_->reset();
        rec_->config.raster = true;
        rec_->config.mono = true;
        rec_->config.height = 40;
        // A band as high as the page gives exactly one band to examine.
        rec_->config.bandHeight = 40;
        rec_->config.ditherResult = c.dither;
        HDC dc = create();
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), L"Gray", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        SelectObject(dc, gray);
        SelectObject(dc, GetStockObject(NULL_PEN));
        // With the null pen a size of 33 fills columns and rows 0 to 31, exactly the 32 by 32
        // cells counted below.
        EXPECT_TRUE(Rectangle(dc, 0, 0, 33, 33));
        ASSERT_GT(EndPage(dc), 0);
        EndDoc(dc);
        DeleteDC(dc);
        // Deleted after the context, which still had the brush selected.
        DeleteObject(gray);
        ASSERT_EQ(rec_->bands.size(), 1u);
        const RecordedBand& b = rec_->bands[0];
        EXPECT_EQ(b.format, BMF_1BPP);
        // Counts clear bits as ink. The leftmost pixel of a byte is its highest bit, so x = 10 is
        // tested in byte 1 with mask 0x20.
        int ink = 0;
        for (LONG y = 0; y < 32; ++y)
            for (LONG x = 0; x < 32; ++x)
                ink += (b.bits[size_t(y) * b.stride + x / 8] & (0x80 >> (x % 8))) ? 0 : 1;
        // Index 0 is black: a 50% gray inks about half the cells, in a pattern.
        EXPECT_GE(ink, c.minInk) << "dither answer " << c.dither;
        EXPECT_LE(ink, c.maxInk) << "dither answer " << c.dither;
        // The driver is asked about the brush colour itself: 128 is 0x80 in each channel.
        EXPECT_EQ(callsOf({"DitherColor"}).front(), "DitherColor 0x808080");
    }
}

TEST_F(PrinterDc, IcmTransformsFollowTheModeWhenTheDeviceMatchesColours) {
    // The same drawing with and without colour matching in the device. What changes is the flag on
    // the brush and whether the driver is asked for a transform at all.
    struct {
        bool deviceIcm;
        const char* brushFlags;
        size_t creates;
    } cases[] = {
        {true, "brush=0xFF/icm0x1", 1},   // BR_DEVICE_ICM
        {false, "brush=0xFF/icm0x2", 0},  // BR_HOST_ICM
    };
    for (const auto& c : cases) {
        rec_->reset();
        rec_->config.icm = c.deviceIcm;
        HDC dc = create();
        ASSERT_NE(dc, nullptr);
        // Setting a mode answers with that mode; ICM_QUERY reads it back without changing it.
        EXPECT_EQ(SetICMMode(dc, ICM_ON), ICM_ON);
        EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_ON);
        DOCINFOW di{sizeof(DOCINFOW), L"Icm", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        // Blue is the low byte in the device's order, so this brush is recorded as 0xFF.
        HBRUSH red = CreateSolidBrush(RGB(0, 0, 255));
        SelectObject(dc, red);
        SelectObject(dc, GetStockObject(NULL_PEN));
        EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));
        EndPage(dc);
        EndDoc(dc);
        EXPECT_EQ(SetICMMode(dc, ICM_OFF), ICM_OFF);
        DeleteDC(dc);
        DeleteObject(red);
        std::vector<std::string> creates = callsOf({"IcmCreateColorTransform"});
        ASSERT_EQ(creates.size(), c.creates);
        if (c.creates) {
            EXPECT_EQ(creates[0], "IcmCreateColorTransform cstype=0x73524742 intent=4 profile=icc");
        }
        // Checked after DeleteDC: as many transforms are deleted as were created, so none outlives
        // its context.
        EXPECT_EQ(callsOf({"IcmDeleteColorTransform"}).size(), c.creates);
        std::vector<std::string> fills = callsOf({"FillPath"});
        // The null pen leaves a plain fill, which arrives as FillPath and not as
        // StrokeAndFillPath.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_NE(fills[0].find(c.brushFlags), std::string::npos) << fills[0];
    }
}

TEST_F(PrinterDc, TransparentBltGoesToItsHookOrIsComposedByTheEngine) {
    // Both masks are the same except for HOOK_TRANSPARENTBLT, so any difference in the result
    // comes from that one hook.
    struct {
        FLONG hooks;
        bool hook;
    } cases[] = {{0x24EB | HOOK_TRANSPARENTBLT, true}, {0x24EB, false}};
    for (const auto& c : cases) {
        rec_->reset();
        rec_->config.hooks = c.hooks;
        HDC dc = create();
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), L"Key", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bm = CreateBitmap(4, 4, 1, 24, nullptr);
        SelectObject(mem, bm);
        // The bitmap was created without initial bits and its contents are undefined until this
        // fill. Black differs from the green key, so every pixel counts as opaque.
        PatBlt(mem, 0, 0, 4, 4, BLACKNESS);
        EXPECT_TRUE(TransparentBlt(dc, 10, 10, 8, 8, mem, 0, 0, 4, 4, RGB(0, 255, 0)));
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        DeleteDC(mem);
        DeleteObject(bm);
        std::vector<std::string> calls = callsOf({"TransparentBlt"});
        EXPECT_EQ(calls.size(), c.hook ? 1u : 0u);
        if (c.hook) {
            EXPECT_EQ(calls[0], "TransparentBlt (10,10,18,18) from (0,0,4,4) key=0xFF00 src=5");
        }
        // Exactly one of the two ways is taken: with the hook nothing is copied to the device,
        // without it the engine's composed result is.
        EXPECT_EQ(indexOf("CopyBits to-device") != std::string::npos, !c.hook);
    }
}

TEST_F(PrinterDc, UnhookedDrawingReadsAndWritesTheDeviceThroughCopyBits) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Gradient", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The channels have 16 bits, so 0xFF00 stands for a full 255. The fill runs from red at x = 40
    // to blue at x = 80.
    TRIVERTEX v[2] = {{40, 10, 0xFF00, 0, 0, 0}, {80, 20, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);

    size_t from = indexOf("CopyBits from-device");
    size_t to = indexOf("CopyBits to-device");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The engine has to fetch the device's pixels before it writes the window back, or the part
    // around the gradient would be lost.
    EXPECT_LT(from, to);
    // The window starts on a 32-pixel boundary; the gradient's left end is red.
    const RECTL& wr = rec_->lastCopyRect;
    EXPECT_EQ(wr.left, 32);
    EXPECT_EQ(wr.top, 10);
    // The copied pixels are taken as packed rows of w times three bytes without padding, unlike
    // the bands, which have a stride.
    LONG w = wr.right - wr.left;
    auto pixel = [&](LONG x, LONG y) {
        const BYTE* p =
            rec_->lastCopyToDevice.data() + (size_t(y - wr.top) * w + (x - wr.left)) * 3;
        return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    // Column 35 is inside the copied window, which starts at 32, but left of the gradient at 40.
    // It must come back as it was read.
    EXPECT_EQ(pixel(35, 12), 0xFFFFFFu) << "outside the gradient the device's own white";
    EXPECT_EQ(pixel(40, 12), 0xFF0000u);
    uint32_t right = pixel(79, 12);
    // The last column is 39/40 of the way along, about 248 of 255, so the test asks for more than
    // 240 and not for full blue.
    EXPECT_GT(right & 0xFF, 0xF0u) << "blue at the right end";
}

// What the driver leaves to the engine and lies wholly off the page is drawn by nobody, and
// the call succeeds.
TEST_F(PrinterDc, DrawingTheEngineTakesOverOffThePageSucceeds) {
    // The driver declines every stroke, which leaves the drawing to the engine.
    rec_->config.strokeResult = FALSE;
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Off the page", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    MoveToEx(dc, -80, 5, nullptr);
    EXPECT_TRUE(LineTo(dc, -40, 30));
    // Without a brush the rectangle is an outline only and takes the same stroke path as the line.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(Rectangle(dc, 10, -90, 40, -60));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    // The driver is still offered both shapes; it is the engine's own drawing that is skipped
    // afterwards.
    EXPECT_EQ(callsOf({"StrokePath"}).size(), 2u);
    // The bare name covers both directions: the device is neither read nor written.
    EXPECT_EQ(indexOf("CopyBits"), std::string::npos);
}

TEST_F(PrinterDc, HookAnswersFalseAndDdiErrorDiffer) {
    // The three answers of a hook: TRUE means done, FALSE hands the drawing to the engine and the
    // call still succeeds, and DDI_ERROR fails the call without the engine stepping in.
    struct {
        ULONG answer;
        bool drawn;
        size_t strokeCalls;
        bool engineDrew;
    } cases[] = {
        {TRUE, true, 1, false},
        {FALSE, true, 1, true},
        {DDI_ERROR, false, 1, false},
    };
    for (const auto& c : cases) {
        rec_->reset();
        rec_->config.strokeResult = c.answer;
        HDC dc = create();
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), L"Hooks", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        MoveToEx(dc, 5, 5, nullptr);
        // Compared through != FALSE, because a BOOL may report success with any nonzero value.
        EXPECT_EQ(LineTo(dc, 30, 5) != FALSE, c.drawn) << "answer " << c.answer;
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        EXPECT_EQ(callsOf({"StrokePath"}).size(), c.strokeCalls) << "answer " << c.answer;
        EXPECT_EQ(indexOf("CopyBits to-device") != std::string::npos, c.engineDrew)
            << "answer " << c.answer;
    }
}

TEST_F(PrinterDc, CurvesAreFlattenedWhenTheStrokeHookDeclines) {
    rec_->config.strokeResult = FALSE;
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Curve", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    POINT pts[4] = {{10, 10}, {20, 40}, {40, 40}, {50, 10}};
    EXPECT_TRUE(PolyBezier(dc, pts, 4));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::vector<std::string> strokes = callsOf({"StrokePath"});
    // A declined curve is offered a second time as lines before the engine draws it itself. A
    // declined straight line is offered once, as the test above shows.
    ASSERT_EQ(strokes.size(), 2u);
    // The two records differ in flag 0x10, which is set while the path still holds Bézier points.
    EXPECT_EQ(strokes[0].rfind("StrokePath [0x17:", 0), 0u) << strokes[0];
    EXPECT_EQ(strokes[1].rfind("StrokePath [0x7:", 0), 0u) << "the second try has lines only";
}

// Shapes drawn one after another, short and long, lines and curves, each reach the driver with
// their own points and nothing of the one before.
TEST_F(PrinterDc, EachShapeReachesTheDriverWithItsOwnPoints) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Shapes", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    std::vector<POINT> zigzag;
    std::string zigzagText;
    // The expected text is built together with the points, "10,20 15,30 20,20" and so on, so the
    // two cannot disagree.
    for (LONG i = 0; i < 20; ++i) {
        zigzag.push_back(POINT{10 + 5 * i, i % 2 ? 30 : 20});
        zigzagText += (i ? " " : "") + std::to_string(10 + 5 * i) + "," + (i % 2 ? "30" : "20");
    }
    ASSERT_TRUE(Polyline(dc, zigzag.data(), int(zigzag.size())));
    // Two points straight after twenty: anything left over from the longer shape would show up
    // here.
    ASSERT_TRUE(MoveToEx(dc, 5, 6, nullptr) && LineTo(dc, 7, 8));
    const POINT curve[4] = {{10, 10}, {20, 40}, {40, 40}, {50, 10}};
    ASSERT_TRUE(PolyBezier(dc, curve, 4));
    ASSERT_TRUE(Polyline(dc, zigzag.data(), int(zigzag.size())));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    const std::vector<std::string> strokes = callsOf({"StrokePath"});
    ASSERT_EQ(strokes.size(), 4u);
    // Each expected text includes the closing bracket, so a prefix match still fails if even one
    // extra point follows.
    const std::string want[] = {"StrokePath [0x7:" + zigzagText + "]", "StrokePath [0x7:5,6 7,8]",
                                "StrokePath [0x17:10,10 20,40 40,40 50,10]",
                                "StrokePath [0x7:" + zigzagText + "]"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(strokes[i].rfind(want[i], 0), 0u) << "shape " << i << ": " << strokes[i];
}

// What a driver reads of a shape's path besides its points: the curve count, the flags and the
// bounds (in 28.4) of every point, control points included.
TEST_F(PrinterDc, ShapesHandTheDriverTheirCountsAndBounds) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Counts", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The last point goes back to x = 3, left of the start, so the left bound of 48 (3 times 16)
    // has to come from the end of the shape.
    const POINT zigzag[5] = {{10, 20}, {15, 30}, {20, 20}, {25, 30}, {3, 25}};
    ASSERT_TRUE(Polyline(dc, zigzag, 5));
    // Drawn from the larger coordinates to the smaller, so bounds that just took the first and
    // last point would come out reversed.
    ASSERT_TRUE(MoveToEx(dc, 7, 8, nullptr) && LineTo(dc, 5, 6));
    // One start point and three for each curve make two curves. The lower bound of 640 comes from
    // the control points at y = 40, which the curve itself does not reach.
    const POINT curve[7] = {{10, 10}, {20, 40}, {40, 40}, {50, 10}, {60, 5}, {70, 5}, {80, 10}};
    ASSERT_TRUE(PolyBezier(dc, curve, 7));
    const POINT more[2] = {{9, 9}, {12, 2}};
    // The two given points make two lines, since the current position (4,4) is the start. It also
    // supplies the left bound, 64.
    ASSERT_TRUE(MoveToEx(dc, 4, 4, nullptr) && PolylineTo(dc, more, 2));
    const POINT triangle[3] = {{30, 30}, {60, 30}, {45, 50}};
    SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Polygon(dc, triangle, 3));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    const std::vector<std::string> want = {
        "fl=0x4 curves=4 bounds=(48,320,400,480)",   // polyline
        "fl=0x4 curves=1 bounds=(80,96,112,128)",    // line back up and left
        "fl=0x5 curves=2 bounds=(160,80,1280,640)",  // two Béziers, control points in
        "fl=0x4 curves=2 bounds=(64,32,192,144)",    // polyline from the current point
        "fl=0x4 curves=2 bounds=(480,480,960,800)",  // filled triangle, its close no line
    };
    ASSERT_EQ(rec_->pathCounts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rec_->pathCounts[i], want[i]) << "shape " << i;
}

TEST_F(PrinterDc, ClipsAndHatchesReachTheDriver) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Clip", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    IntersectClipRect(dc, 0, 0, 100, 50);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    SelectObject(dc, hatch);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // A hatch brush paints the gaps between its lines in the background colour, which therefore
    // reaches the driver as the second colour.
    SetBkColor(dc, RGB(255, 255, 0));
    EXPECT_TRUE(Rectangle(dc, 10, 10, 40, 40));
    HRGN two = CreateRectRgn(0, 0, 10, 10);
    HRGN other = CreateRectRgn(50, 50, 60, 60);
    // Two rectangles that do not touch cannot be passed as a single one. The driver gets another
    // kind of clip, 3 where a single rectangle gives 1, together with the bounds of both,
    // (0,0,60,60).
    CombineRgn(two, two, other, RGN_OR);
    SelectClipRgn(dc, two);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 70, 70));
    SelectClipRgn(dc, nullptr);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::vector<std::string> fills = callsOf({"FillPath"});
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NE(fills[0].find("clip=1(0,0,100,50) brush=hatch4"), std::string::npos) << fills[0];
    EXPECT_NE(fills[1].find("clip=3(0,0,60,60)"), std::string::npos) << fills[1];
    // The driver is asked to realize the hatch at least once; how often is left open.
    std::vector<std::string> realized = callsOf({"RealizeBrush"});
    ASSERT_FALSE(realized.empty());
    // Translation entry 0 is the hatch colour, entry 1 the background (device BGR).
    EXPECT_EQ(realized[0], "RealizeBrush hatch=4 pattern=8 fore=0xFF back=0xFFFF00");
}

TEST_F(PrinterDc, EscapesGoToTheDriver) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    // QUERYESCSUPPORT takes the number of the escape in question as its input.
    WORD asked = GETTECHNOLOGY;
    EXPECT_EQ(
        ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr),
        1);
    asked = STARTDOC;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr),
              1)
        << "an escape the engine answers itself";
    // A number that the driver does not support: the question is passed on to it and answered with
    // 0.
    asked = 4000;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr),
              0);
    // The GETTECHNOLOGY and 4000 queries reached the driver; the one for STARTDOC did not.
    EXPECT_EQ(callsOf({"Escape"}).size(), 2u);
    // Image checks are device-support queries.
    BYTE jpeg[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    DWORD answer = 0;
    EXPECT_EQ(ExtEscape(dc, CHECKJPEGFORMAT, 4, reinterpret_cast<LPCSTR>(jpeg), 4,
                        reinterpret_cast<LPSTR>(&answer)),
              1);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(ExtEscape(dc, CHECKPNGFORMAT, 4, reinterpret_cast<LPCSTR>(jpeg), 4,
                        reinterpret_cast<LPSTR>(&answer)),
              0);
    EXPECT_EQ(callsOf({"QueryDeviceSupport"}),
              (std::vector<std::string>{"QueryDeviceSupport 0 in=4", "QueryDeviceSupport 1 in=4"}));
    DeleteDC(dc);
}

TEST_F(PrinterDc, FailuresOfTheDriverFailTheCalls) {
    rec_->config.failEnableDriver = true;
    // Clears the error left by earlier calls, so the code read below must come from this create().
    SetLastError(0);
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);

    // Resetting also clears the configuration; otherwise the driver would still fail at the
    // earlier stage and never get as far as the PDEV.
    rec_->reset();
    rec_->config.failPdev = true;
    // The driver's own error code has to reach the caller of CreateDC unchanged.
    rec_->config.pdevError = ERROR_NOT_ENOUGH_MEMORY;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The interface module, told of the DC, hears that it is gone.
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_CREATEDCPOST], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_DELETEDC], 1);
    EXPECT_EQ(CreateDCW(nullptr, L"No Such Printer", nullptr, nullptr), nullptr);

    rec_->reset();
    rec_->config.failStartPage = true;
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Fails", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    EXPECT_LE(StartPage(dc), 0);
    EXPECT_LE(EndPage(dc), 0) << "a page that failed to start cannot end well";
    EXPECT_EQ(callsOf({"SendPage"}).size(), 0u);
    // The document is still open after the failed page and can be aborted. Afterwards StartPage
    // fails for want of a document.
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(callsOf({"EndDoc"}).back(), "EndDoc 0x1");
    EXPECT_LE(StartPage(dc), 0) << "no document";
    DeleteDC(dc);
}

TEST_F(PrinterDc, AnInformationContextAnswersButDoesNotPrint) {
    HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_CREATEDCPRE], 1);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_CREATEDCPOST], 1);
    DOCINFOW di{sizeof(DOCINFOW), L"Never", nullptr, nullptr, 0};
    // The refusal comes before the driver's interface module hears of a document, hence the count
    // of 0 below.
    EXPECT_EQ(StartDocW(ic, &di), SP_ERROR);
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_STARTDOCPRE], 0);
    EXPECT_TRUE(DeleteDC(ic));
    EXPECT_EQ(rec_->documentEvents[DOCUMENTEVENT_DELETEDC], 1);
    EXPECT_EQ(CreateICW(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PrinterDc, UnderlinedTextCarriesItsBarAsAnExtraRectangle) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Underline", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The bar lies where the face's metrics put the underscore, below the baseline.
    HFONT f = CreateFontW(-128, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, ANSI_CHARSET, 0, 0, 0, 0, L"Arial");
    SelectObject(dc, f);
    // Puts the baseline at y = 150, from which the position of the bar is measured below.
    SetTextAlign(dc, TA_BASELINE);
    EXPECT_TRUE(TextOutW(dc, 10, 150, L"A", 1));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    // The same font is measured in a memory context, so the expected bar comes from the font's
    // metrics and not from the recorded output. The font has to outlive both contexts.
    HDC probe = CreateCompatibleDC(nullptr);
    SelectObject(probe, f);
    std::vector<BYTE> buf(GetOutlineTextMetricsA(probe, 0, nullptr));
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
    ASSERT_TRUE(GetOutlineTextMetricsA(probe, UINT(buf.size()), otm));
    DeleteDC(probe);
    DeleteObject(f);
    // Font metrics count upwards from the baseline and page rows downwards. A position of -10,
    // say, would put the middle of the bar at 150 + 10 = 160.
    ASSERT_LT(otm->otmsUnderscorePosition, 0);
    std::vector<std::string> text = callsOf({"TextOut"});
    ASSERT_EQ(text.size(), 1u);
    // The bar must start at x = 10, exactly where the text starts.
    size_t at = text[0].find(" extra=(10,");
    ASSERT_NE(at, std::string::npos) << text[0];
    EXPECT_EQ(text[0].find(" extra=", at + 1), std::string::npos) << "one bar, no strike-out";
    int left, top, right, bottom;
    ASSERT_EQ(
        std::sscanf(text[0].c_str() + at, " extra=(%d,%d,%d,%d)", &left, &top, &right, &bottom), 4);
    // One unit of leeway here and in the next check allows for rounding the bar to whole rows.
    EXPECT_NEAR(bottom - top, otm->otmsUnderscoreSize, 1);
    EXPECT_NEAR((top + bottom) / 2.0, 150 - otm->otmsUnderscorePosition, 1.0);
    EXPECT_GT(right, left + 60);
}

TEST_F(PrinterDc, ResetDcSwapsThePdev) {
    HDC dc = create();
    ASSERT_NE(dc, nullptr);
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmOrientation = 2;
    // Success returns the same handle, so the caller goes on using its context while the device
    // behind it is exchanged.
    EXPECT_EQ(ResetDCW(dc, &dm), dc);
    std::vector<std::string> calls = callsOf({"EnablePDEV", "ResetPDEV", "DisablePDEV"});
    // The first call belongs to create(). The new PDEV is enabled before the old one is disabled,
    // so both exist during ResetPDEV. The list is read before DeleteDC, which would add another
    // DisablePDEV.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], "EnablePDEV dm=yes patterns=6 printer=yes");
    EXPECT_EQ(calls[2], "ResetPDEV");
    EXPECT_EQ(calls[3], "DisablePDEV");
    DeleteDC(dc);
}

namespace {

// A document of one page on the recording printer, open while it lives.
class OpenPage {
  public:
    // Takes over the context and deletes it at the end. The checks are EXPECT because the fatal
    // ones return from the function, which a constructor does not permit.
    explicit OpenPage(HDC dc) : dc_(dc) {
        DOCINFOW di{sizeof(DOCINFOW), L"Page", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
    }
    // Closes in the reverse order of opening. This runs after the test's last statement, so none
    // of these calls can disturb what the test has counted.
    ~OpenPage() {
        EndPage(dc_);
        EndDoc(dc_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

  private:
    HDC dc_;
};

// A 32-bit value with 4 fraction bits leaves 28 bits for the signed whole part: -134217728 to
// 134217727.
const int kFixLimit = (1 << 27) - 1;  // the largest coordinate 28.4 holds

}  // namespace

TEST_F(PrinterDc, CoordinatesBeyondFixedPointAreRefused) {
    OpenPage page(create());
    HDC dc = page.dc();
    // The second point is one past the limit. The calls below take two, three or four points from
    // the start, or just this one, so each of them includes it.
    const POINT far[4] = {{0, 0}, {kFixLimit + 1, 0}, {10, 10}, {20, 0}};
    struct Case {
        const char* what;
        // The calls are stored and run in the loop, after the record and the last error have been
        // cleared for them.
        std::function<BOOL()> call;
    } cases[] = {
        {"Rectangle of the whole range", [&] { return Rectangle(dc, INT_MIN + 1, 0, INT_MAX, 3); }},
        {"Rectangle one past", [&] { return Rectangle(dc, 0, 0, kFixLimit + 1, 3); }},
        {"Rectangle one before", [&] { return Rectangle(dc, -kFixLimit - 2, 0, 5, 3); }},
        {"Ellipse", [&] { return Ellipse(dc, 0, INT_MIN, 10, 10); }},
        {"LineTo", [&] { return MoveToEx(dc, 0, 0, nullptr) && LineTo(dc, 5, kFixLimit + 1); }},
        {"LineTo from far", [&] { return MoveToEx(dc, INT_MAX, 0, nullptr) && LineTo(dc, 5, 5); }},
        {"Polyline", [&] { return Polyline(dc, far, 2); }},
        {"Polygon", [&] { return Polygon(dc, far, 3); }},
        {"PolyBezier", [&] { return PolyBezier(dc, far, 4); }},
        {"PolylineTo", [&] { return MoveToEx(dc, 0, 0, nullptr) && PolylineTo(dc, far + 1, 1); }},
        {"text in a path, running past the end",
         [&] {
             BeginPath(dc);
             BOOL r = TextOutW(dc, kFixLimit - 2, 40, L"Hi", 2);
             EndPath(dc);
             // With a size of 0 GetPath returns the number of points. The text is refused as a
             // whole; no glyph that still fitted is left behind.
             EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), 0) << "no glyph of it was added";
             AbortPath(dc);
             return r;
         }},
        {"MoveToEx in a path",
         [&] {
             BeginPath(dc);
             BOOL r = MoveToEx(dc, 0, -kFixLimit - 2, nullptr);
             AbortPath(dc);
             return r;
         }},
    };
    for (const Case& c : cases) {
        // The page stays open over all the cases, so only the list of calls is emptied and the
        // driver's configuration is kept.
        rec_->calls.clear();
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
        EXPECT_TRUE(callsOf({"StrokePath", "FillPath", "StrokeAndFillPath"}).empty()) << c.what;
    }
    rec_->calls.clear();
    // Both ends of the range are still accepted: the left edge is -134217728, and the right edge
    // of 134217727 is recorded one lower as the last pixel, 134217726.
    EXPECT_TRUE(Rectangle(dc, -kFixLimit - 1, 0, kFixLimit, 3)) << "the range's own ends";
    std::vector<std::string> drawn = callsOf({"StrokeAndFillPath"});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rfind("StrokeAndFillPath [0xF:-134217728,0 134217726,0 ", 0), 0u)
        << drawn[0];
}

// The reference point is the run's left end, right end or middle; with TA_UPDATECP it is the
// current position, which then moves to the run's other end (not for centred text).
TEST_F(PrinterDc, TextAlignsOnItsReferencePointAndMovesTheCurrentPosition) {
    OpenPage page(create());
    HDC dc = page.dc();
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, L"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"Hi", 2, &extent));
    ASSERT_GT(extent.cx, 4);
    const LONG w = extent.cx;
    // Without TA_UPDATECP the text stands at the given x of 100 and the position stays at 30. With
    // it the given point is ignored and 30 is the reference: a width of 20 would put right-aligned
    // text, and the position after it, at 10.
    struct Case {
        UINT align;
        LONG firstX;  // where the first glyph stands
        LONG cpX;     // the current position afterwards
    } cases[] = {
        {TA_LEFT, 100, 30},
        {TA_RIGHT, 100 - w, 30},
        {TA_CENTER, 100 - w / 2, 30},
        {TA_LEFT | TA_UPDATECP, 30, 30 + w},
        {TA_RIGHT | TA_UPDATECP, 30 - w, 30 - w},
        {TA_CENTER | TA_UPDATECP, 30 - w / 2, 30},
    };
    for (const Case& c : cases) {
        rec_->calls.clear();
        // Every case starts from the same position, because the one before may have moved it.
        MoveToEx(dc, 30, 50, nullptr);
        SetTextAlign(dc, c.align | TA_BASELINE);
        ASSERT_TRUE(TextOutW(dc, 100, 60, L"Hi", 2)) << "align " << c.align;
        std::vector<std::string> text = callsOf({"TextOut"});
        ASSERT_EQ(text.size(), 1u) << "align " << c.align;
        const bool cp = (c.align & TA_UPDATECP) != 0;
        const size_t from = text[0].find('@');
        ASSERT_NE(from, std::string::npos) << text[0];
        // Takes the "x,y" between the @ and the next space, the place of the first glyph.
        const std::string at = text[0].substr(from + 1, text[0].find(' ', from) - from - 1);
        // The y tells which reference point was used: 50 is the current position and 60 the point
        // passed to TextOutW.
        EXPECT_EQ(at, std::to_string(c.firstX) + "," + std::to_string(cp ? 50 : 60))
            << "align " << c.align << ": " << text[0];
        POINT now{};
        // MoveToEx hands back the position it replaces, which is how the test reads it. Moving to
        // the origin does no harm, as the next case sets the position again.
        MoveToEx(dc, 0, 0, &now);
        EXPECT_EQ(now.x, c.cpX) << "align " << c.align;
        EXPECT_EQ(now.y, 50) << "align " << c.align;
    }
    // The page closes only at the end of the scope, so the font has to be taken out of the context
    // before it is deleted.
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

TEST_F(PrinterDc, AnImageIntoNoAreaDrawsNothing) {
    OpenPage page(create());
    HDC dc = page.dc();
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
           {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    const BYTE bits[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    const SIZE sizes[] = {{0, 20}, {20, 0}, {0, 0}};
    for (const SIZE& s : sizes) {
        rec_->calls.clear();
        // An empty target is not an error: the call still reports both source rows, and no drawing
        // call reaches the driver.
        EXPECT_EQ(
            StretchDIBits(dc, 100, 60, s.cx, s.cy, 0, 0, 2, 2, bits,
                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
            2)
            << s.cx << "x" << s.cy;
        EXPECT_TRUE(callsOf({"StretchBlt", "StretchBltROP", "BitBlt", "CopyBits"}).empty())
            << s.cx << "x" << s.cy;
    }
}

// Only a geometric pen of ExtCreatePen dashes a wide line; CreatePen makes it solid.
TEST_F(PrinterDc, OnlyGeometricPensDashWideLines) {
    OpenPage page(create());
    HDC dc = page.dc();
    const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    struct Case {
        const char* what;
        HPEN pen;
        // In these records 0x1 goes with the wide lines and 0x8 with the dashes, so a wide dashed
        // line shows 0x9. The trailing space keeps "la=0x1" from matching a longer number.
        const char* attrs;
    } cases[] = {
        {"CreatePen dashed, 1 wide", CreatePen(PS_DASH, 1, 0), "la=0x8 "},
        {"CreatePen dashed, 3 wide", CreatePen(PS_DASH, 3, 0), "la=0x1 "},
        {"CreatePen dotted, 2 wide", CreatePen(PS_DOT, 2, 0), "la=0x1 "},
        {"ExtCreatePen geometric dashed, 3 wide",
         ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, &black, 0, nullptr), "la=0x9 "},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.pen, nullptr) << c.what;
        HGDIOBJ old = SelectObject(dc, c.pen);
        rec_->calls.clear();
        MoveToEx(dc, 5, 5, nullptr);
        EXPECT_TRUE(LineTo(dc, 60, 5)) << c.what;
        std::vector<std::string> strokes = callsOf({"StrokePath"});
        ASSERT_EQ(strokes.size(), 1u) << c.what;
        EXPECT_NE(strokes[0].find(c.attrs), std::string::npos) << c.what << ": " << strokes[0];
        // Restored in every round, because the pen is deleted next while the context lives on.
        SelectObject(dc, old);
        DeleteObject(c.pen);
    }
}

TEST_F(PrinterDc, ABezierOfAPartialSegmentFailsAndDrawsNothing) {
    OpenPage page(create());
    HDC dc = page.dc();
    const POINT pts[7] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}, {50, 20}, {70, 20}, {80, 0}};
    struct Case {
        // A valid count is one start point and three for each curve: 4 and 7 pass, while 5 and 6
        // leave one or two points over.
        DWORD count;
        bool drawn;
    } cases[] = {{4, true}, {5, false}, {6, false}, {7, true}};
    for (const Case& c : cases) {
        rec_->calls.clear();
        EXPECT_EQ(PolyBezier(dc, pts, c.count) != FALSE, c.drawn) << c.count << " points";
        EXPECT_EQ(callsOf({"StrokePath"}).size(), c.drawn ? 1u : 0u) << c.count << " points";
        // The same count is tried again inside a path, where the points would be collected and not
        // drawn, so a refused call must leave nothing there either.
        BeginPath(dc);
        EXPECT_EQ(PolyBezier(dc, pts, c.count) != FALSE, c.drawn) << c.count << " points, path";
        EndPath(dc);
        EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), c.drawn ? int(c.count) : 0)
            << c.count << " points, path";
        // Discards the collected points, so the next count starts with an empty path.
        AbortPath(dc);
    }
}
