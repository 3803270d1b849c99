// The escapes of the graphics module on a PDEV of the installed module: which are supported,
// what each answers, outputs that are missing or too small, and a suppressed job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/Escapes.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

using graphics_test::GraphicsMachine;

namespace {

// The PDEV is filled in by hand, and so_ leads the escapes to it. Tests change pdev_ directly
// between calls. Its bdevmode points into devmode_, so that vector must not be resized after
// SetUp.
class EscapesTest : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        devmode_ = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        // Both tags must match for the PDEV to be accepted; the last test clears the tail tag and
        // expects every answer to be refused.
        pdev_.headTag = pdev_.tailTag = kPdevTag;
        pdev_.hModule = loadModule();
        pdev_.bdevmode = devmode_.data();
        pdev_.jobId = 42;
        // GETDEVICEUNITS reports these four numbers, the size first and the offsets after it.
        pdev_.paper.printableWidthPx = 4760;
        pdev_.paper.printableHeightPx = 6814;
        pdev_.paper.offsetX = 100;
        pdev_.paper.offsetY = 99;
        so_.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
    }
    // Takes each buffer before its size, while DrvEscape wants the size first. Leaving out the
    // last two arguments stands for a caller that gives no output buffer.
    ULONG escape(ULONG code, const void* in, ULONG inSize, void* out = nullptr, ULONG outSize = 0) {
        return DrvEscape(&so_, code, inSize, const_cast<void*>(in), outSize, out);
    }
    ULONG query(WORD asked) { return escape(QUERYESCSUPPORT, &asked, sizeof(asked)); }
    // Reads the count from the public part at the start of the buffer the PDEV points to, so it
    // sees what an escape wrote there. The bytes are copied out because a byte vector is no
    // DEVMODEW object.
    SHORT copies() const {
        DEVMODEW dm;
        std::memcpy(&dm, devmode_.data(), sizeof(dm));
        return dm.dmCopies;
    }

    std::vector<BYTE> devmode_;
    PDEV pdev_{};
    SURFOBJ so_{};
};

// SETCOPYCOUNT answers with a count, 999, where the other supported escapes answer 1.
TEST_F(EscapesTest, QueryEscSupport) {
    struct Case {
        WORD asked;
        ULONG answer;
    } cases[] = {{QUERYESCSUPPORT, 1}, {SETCOPYCOUNT, 999},
                 {PASSTHROUGH, 0},     {GETTECHNOLOGY, 1},
                 {GETDEVICEUNITS, 1},  {141, 1},
                 {31001, 1},           {4000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(query(c.asked), c.answer) << c.asked;
    EXPECT_EQ(escape(QUERYESCSUPPORT, nullptr, 2), 0u);
    // The asked code is a WORD, so an input of one byte is too short to hold it and gets 0.
    const BYTE oneByte = SETCOPYCOUNT;
    EXPECT_EQ(escape(QUERYESCSUPPORT, &oneByte, 1), 0u);
    EXPECT_EQ(escape(4000, nullptr, 0), 0u);
    // The data contains zero bytes, so its length of 10 is passed explicitly.
    EXPECT_EQ(escape(PASSTHROUGH, "\0\0\xF0\0\0\0\0\0\0\0", 10), 0u);
    // A pass-through job takes stream data (this PDEV has no stream to take it to).
    pdev_.settings.passThrough = TRUE;
    EXPECT_EQ(query(PASSTHROUGH), 1u);
    EXPECT_EQ(escape(PASSTHROUGH, "\0\0\xF0\0\0\0\0\0\0\0", 10), 0u);
}

// Counts below 1 are raised to 1, so 0 and -3 both store and report 1. The stored count goes to
// the DEVMODE, the reported one to the optional output.
TEST_F(EscapesTest, SetCopyCount) {
    struct Case {
        SHORT given;
        SHORT set;
    } cases[] = {{5, 5}, {0, 1}, {-3, 1}, {999, 999}};
    for (const Case& c : cases) {
        DWORD reported = 0;
        EXPECT_EQ(escape(SETCOPYCOUNT, &c.given, sizeof(c.given), &reported, sizeof(reported)), 1u)
            << c.given;
        EXPECT_EQ(copies(), c.set) << c.given;
        EXPECT_EQ(reported, static_cast<DWORD>(c.set)) << c.given;
    }
    const SHORT two = 2;
    // Without an output buffer the count is still stored.
    EXPECT_EQ(escape(SETCOPYCOUNT, &two, sizeof(two)), 1u);
    EXPECT_EQ(copies(), 2);
    // Failure is 0xFFFFFFFF here, not the 0 the other escapes give, both for a missing input and
    // for a PDEV without a DEVMODE.
    EXPECT_EQ(escape(SETCOPYCOUNT, nullptr, 0), 0xFFFFFFFFu);
    pdev_.bdevmode = nullptr;
    EXPECT_EQ(escape(SETCOPYCOUNT, &two, sizeof(two)), 0xFFFFFFFFu);
}

TEST_F(EscapesTest, TechnologyAndBarcodeCheckTexts) {
    char out[16];
    EXPECT_EQ(escape(GETTECHNOLOGY, nullptr, 0, out, sizeof(out)), 1u);
    EXPECT_STREQ(out, "QIVS");
    // The filler shows where writing stopped: with size 3 the buffer gets "QI" and a zero, and the
    // fourth byte must still be 'x'.
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(escape(GETTECHNOLOGY, nullptr, 0, out, 3), 0u);  // cut, never overrun
    EXPECT_STREQ(out, "QI");
    EXPECT_EQ(out[3], 'x');
    EXPECT_EQ(escape(GETTECHNOLOGY, nullptr, 0), 0u);

    // The answer is the graphics core's file name with its first three letters replaced by "vlm",
    // so abcdef.dll becomes vlmdef.dll. The name is set after the module was loaded and must still
    // be picked up.
    setGraphicsCore(L"abcdef.dll");
    EXPECT_EQ(escape(kEscapeBarcodeCheck, nullptr, 0, out, sizeof(out)), 1u);
    EXPECT_STREQ(out, "vlmdef.dll");
    EXPECT_EQ(escape(kEscapeBarcodeCheck, nullptr, 0, out, 5), 0u);
    EXPECT_STREQ(out, "vlmd");
    EXPECT_EQ(escape(kEscapeBarcodeCheck, nullptr, 0), 0u);
    setGraphicsCore(L"");
    EXPECT_EQ(escape(kEscapeBarcodeCheck, nullptr, 0, out, sizeof(out)), 0u);
}

// The text is cut at the buffer's end, keeps its zero inside it, and fits only with its zero.
TEST_F(EscapesTest, TechnologyTextAtTheBuffersLength) {
    struct Case {
        ULONG size;
        const char* text;  // what the buffer holds before its zero; null: untouched
        ULONG answer;
    } cases[] = {{0, nullptr, 0}, {4, "QIV", 0}, {5, "QIVS", 1}, {6, "QIVS", 1}};
    for (const Case& c : cases) {
        // Eight bytes leave room for the check one past the end: the largest size is 6, which
        // reads out[6]. A larger case needs a larger array.
        char out[8];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(escape(GETTECHNOLOGY, nullptr, 0, out, c.size), c.answer) << "size " << c.size;
        if (c.text) {
            EXPECT_EQ(std::string(out, std::strlen(c.text)), c.text) << "size " << c.size;
            EXPECT_EQ(out[std::strlen(c.text)], '\0') << "size " << c.size;
        } else {
            EXPECT_EQ(out[0], 'x') << "size " << c.size;
        }
        EXPECT_EQ(out[c.size], 'x') << "the byte after the buffer, size " << c.size;
    }
}

TEST_F(EscapesTest, DeviceUnitsAndJobId) {
    float units[4] = {};
    EXPECT_EQ(escape(GETDEVICEUNITS, nullptr, 0, units, sizeof(units)), 1u);
    EXPECT_EQ(std::vector<float>(units, units + 4), (std::vector<float>{4760, 6814, 0, 0}));
    // The offsets are reported as 0 until the page is open, then as 100 and 99; the printable size
    // is the same in both states.
    pdev_.flags |= PdevFlags::kPageOpen;
    EXPECT_EQ(escape(GETDEVICEUNITS, nullptr, 0, units, sizeof(units)), 1u);
    EXPECT_EQ(std::vector<float>(units, units + 4), (std::vector<float>{4760, 6814, 100, 99}));
    // Eight bytes hold two of the four floats, which is refused.
    EXPECT_EQ(escape(GETDEVICEUNITS, nullptr, 0, units, 8), 0u);
    EXPECT_EQ(escape(GETDEVICEUNITS, nullptr, 0), 0u);

    DWORD id = 0;
    EXPECT_EQ(escape(kEscapeJobId, nullptr, 0, &id, sizeof(id)), 1u);
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(escape(kEscapeJobId, nullptr, 0, &id, 2), 0u);
    // A job id of 0 means there is none to report, so the answer is 0 even with enough room.
    pdev_.jobId = 0;
    EXPECT_EQ(escape(kEscapeJobId, nullptr, 0, &id, sizeof(id)), 0u);
}

TEST_F(EscapesTest, SuppressedJobAndBadPdevAnswerZero) {
    pdev_.flags |= PdevFlags::kJobSuppressed;
    EXPECT_EQ(query(GETTECHNOLOGY), 0u);
    char out[8];
    EXPECT_EQ(escape(GETTECHNOLOGY, nullptr, 0, out, sizeof(out)), 0u);
    DWORD id = 0;
    EXPECT_EQ(escape(kEscapeJobId, nullptr, 0, &id, sizeof(id)), 0u);
    // The suppressed flag is cleared so that the next 0 can come only from the damaged tag.
    pdev_.flags = 0;
    pdev_.tailTag = 0;
    // Resetting the error first proves that the code read below was set by this call.
    SetLastError(0);
    EXPECT_EQ(query(GETTECHNOLOGY), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DrvEscape(nullptr, GETTECHNOLOGY, 0, nullptr, 0, nullptr), 0u);
}

}  // namespace
