// The job attributes the print processor is told, by printer language and job settings.
#include "driver/ui/mono/ddi/interface/QueryJobAttributes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <winddiui.h>
#include <windows.h>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace interface_test {
namespace {

using Settings = QueryJobAttributes::JobSettings;

// The fill pattern for output blocks. A field that still reads as this was not written, which a
// zero fill could not show, since zero is a valid answer for many fields.
constexpr BYTE kUntouched = 0xAB;
constexpr DWORD kUntouchedWord = 0xABABABAB;

// A level-4 block of untouched bytes.
ATTRIBUTE_INFO_4 untouchedBlock() {
    ATTRIBUTE_INFO_4 block;
    std::memset(&block, kUntouched, sizeof block);
    return block;
}

// With field false the count stays in dmCopies but DM_COPIES is clear, so a test can tell a reader
// that checks the flag from one that takes the number blindly. dmSize 220 covers the whole
// structure, dmCopies included.
DEVMODEW devmodeWithCopies(short copies, bool field) {
    DEVMODEW devmode{};
    devmode.dmSize = 220;
    devmode.dmCopies = copies;
    devmode.dmFields = field ? DM_COPIES : 0;
    return devmode;
}

// The answers take a plain byte pointer and a level; the largest block is passed at each level, so
// a write beyond the level's own fields lands in filler and is seen.
LPBYTE bytes(ATTRIBUTE_INFO_4& block) {
    return reinterpret_cast<LPBYTE>(&block);
}

TEST(QueryJobAttributesTest, ThePlainAnswerAsksForNoLayout) {
    const DEVMODEW devmode = devmodeWithCopies(3, true);
    // Higher levels add fields to the lower ones. The checks with a level condition pin both
    // sides: the value from that level on, and the filler below it.
    for (DWORD level = 1; level <= 4; ++level) {
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::plainAnswer(devmode, level, bytes(block));
        EXPECT_EQ(block.dwJobNumberOfPagesPerSide, 1u) << level;
        EXPECT_EQ(block.dwDrvNumberOfPagesPerSide, 1u) << level;
        EXPECT_EQ(block.dwNupBorderFlags, NO_BORDER_PRINT) << level;
        EXPECT_EQ(block.dwJobPageOrderFlags, 0u) << level;
        EXPECT_EQ(block.dwDrvPageOrderFlags, 0u) << level;
        EXPECT_EQ(block.dwJobNumberOfCopies, 3u) << level;
        EXPECT_EQ(block.dwDrvNumberOfCopies, 3u) << level;
        // Level 2 keeps its colour field; levels 3 and 4 never get the print quality.
        EXPECT_EQ(block.dwColorOptimization, level >= 3 ? 0u : kUntouchedWord) << level;
        // The filler is cut to 16 bits here to match the width of dmPrintQuality.
        EXPECT_EQ(block.dmPrintQuality, static_cast<short>(kUntouchedWord)) << level;
        EXPECT_EQ(block.dwScalingPercentX, level == 4 ? 100u : kUntouchedWord) << level;
        EXPECT_EQ(block.dwScalingPercentY, level == 4 ? 100u : kUntouchedWord) << level;
        EXPECT_EQ(block.dwNupDirection, level == 4 ? 0u : kUntouchedWord) << level;
        EXPECT_EQ(block.dwDuplexFlags, level == 4 ? 0u : kUntouchedWord) << level;
    }
    ATTRIBUTE_INFO_4 block = untouchedBlock();
    // A level above 4 is unknown and is ignored; the first field stands for the whole block.
    QueryJobAttributes::plainAnswer(devmode, 5, bytes(block));
    EXPECT_EQ(block.dwJobNumberOfPagesPerSide, kUntouchedWord);
}

TEST(QueryJobAttributesTest, CopiesCountOnlyWithTheirField) {
    const struct {
        DEVMODEW devmode;
        DWORD copies;
    } cases[] = {{devmodeWithCopies(7, true), 7}, {devmodeWithCopies(7, false), 1}};
    // Both ways of answering must treat the flag alike: 7 with DM_COPIES set, 1 without it. The
    // block is refilled between them so that the second can't pass on the first one's values.
    for (const auto& c : cases) {
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::plainAnswer(c.devmode, 1, bytes(block));
        EXPECT_EQ(block.dwJobNumberOfCopies, c.copies) << c.devmode.dmFields;
        block = untouchedBlock();
        QueryJobAttributes::layoutAnswer(L"PCL5", Settings{}, c.devmode, 1, bytes(block));
        EXPECT_EQ(block.dwDrvNumberOfCopies, c.copies) << c.devmode.dmFields;
    }
}

// The print processor is told at least one copy; a DEVMODE too short to hold dmCopies (or its
// dmFields) is not read past its end and gives one.
TEST(QueryJobAttributesTest, CopiesAreAtLeastOneAndReadOnlyWithinTheDevmode) {
    // The count is a signed short and the answer a DWORD, so a plain conversion would turn -1 into
    // 4294967295. Zero and negative counts become 1, while 1 and the largest short, 32767, pass
    // unchanged.
    const struct {
        short copies;
        DWORD expected;
    } counts[] = {{-1, 1}, {0, 1}, {-32768, 1}, {1, 1}, {32767, 32767}};
    for (const auto& c : counts) {
        const DEVMODEW devmode = devmodeWithCopies(c.copies, true);
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::plainAnswer(devmode, 1, bytes(block));
        EXPECT_EQ(block.dwJobNumberOfCopies, c.expected) << c.copies;
        EXPECT_EQ(block.dwDrvNumberOfCopies, c.expected) << c.copies;
        block = untouchedBlock();
        QueryJobAttributes::layoutAnswer(L"PCL5", Settings{}, devmode, 1, bytes(block));
        EXPECT_EQ(block.dwJobNumberOfCopies, c.expected) << c.copies;
    }
    // Exactly as long as the DEVMODE says: under AddressSanitizer a read past it fails.
    const DEVMODEW full = devmodeWithCopies(5, true);
    const size_t copiesEnd = offsetof(DEVMODEW, dmCopies) + sizeof full.dmCopies;
    // The sizes end at telling places: 70 just after dmSize, 76 just after dmFields, 87 one byte
    // short of the end of dmCopies, and 88 right at it. The last alone may give the 5 copies.
    for (size_t size : {size_t(70), size_t(76), copiesEnd - 1, copiesEnd}) {
        std::unique_ptr<BYTE[]> exact(new BYTE[size]);
        std::memcpy(exact.get(), &full, size);
        // Overwrites dmSize with the shortened length. The field ends at byte 70, so it fits even
        // the smallest buffer. Two bytes are copied from a size_t, which gives the right number on
        // a little-endian machine.
        std::memcpy(exact.get() + offsetof(DEVMODEW, dmSize), &size, sizeof(WORD));
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        // The reference names a whole DEVMODEW while the allocation is shorter, so the code called
        // must look at dmSize before it reads dmFields or dmCopies.
        QueryJobAttributes::plainAnswer(*reinterpret_cast<const DEVMODEW*>(exact.get()), 1,
                                        bytes(block));
        EXPECT_EQ(block.dwJobNumberOfCopies, size == copiesEnd ? 5u : 1u) << size;
    }
}

TEST(QueryJobAttributesTest, PagesPerSideComeFromTheLayoutsFirstNumber) {
    // The first run of digits counts wherever it stands: "2in1_9x" gives 2 and not 219, and
    // "x2147483647" gives the number after the letter. A layout without digits gives 1. PostScript
    // gives 1 even for "4up".
    const struct {
        const wchar_t* language;
        const wchar_t* layout;
        DWORD pages;
    } cases[] = {
        {L"PCL5", L"4up", 4},     {L"PCL5", L"1pagepersheet", 1},
        {L"PC-FAX", L"16up", 16}, {L"PCL5", L"poster", 1},
        {L"PCL5", L"", 1},        {L"PostScript", L"4up", 1},
        {L"PCL5", L"2in1_9x", 2}, {L"PCL5", L"x2147483647", 2147483647},
    };
    const DEVMODEW devmode = devmodeWithCopies(1, true);
    for (const auto& c : cases) {
        Settings settings;
        settings.layout = c.layout;
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::layoutAnswer(c.language, settings, devmode, 1, bytes(block));
        EXPECT_EQ(block.dwJobNumberOfPagesPerSide, c.pages) << c.language << " " << c.layout;
        // The driver's own pages per side stay 1 whatever the layout says; the number goes to the
        // job field alone.
        EXPECT_EQ(block.dwDrvNumberOfPagesPerSide, 1u) << c.layout;
    }
}

TEST(QueryJobAttributesTest, ANumberBeyondThirtyTwoBitsLeavesTheCommonFields) {
    Settings settings;
    // One more than the largest signed 32-bit number, 2147483647, which the test above still
    // accepts.
    settings.layout = L"2147483648up";
    settings.pageOrder = L"downthenleft";
    ATTRIBUTE_INFO_4 block = untouchedBlock();
    QueryJobAttributes::layoutAnswer(L"PCL5", settings, devmodeWithCopies(1, true), 4,
                                     bytes(block));
    EXPECT_EQ(block.dwJobNumberOfPagesPerSide, kUntouchedWord);
    // The copies are lost together with the pages although the DEVMODE holds a valid count: a
    // number that can't be read leaves both unwritten.
    EXPECT_EQ(block.dwJobNumberOfCopies, kUntouchedWord);
    // The level 4 fields are filled all the same, so a bad layout does not end the whole answer.
    EXPECT_EQ(block.dwNupDirection, DOWN_THEN_LEFT);
    EXPECT_EQ(block.dwDuplexFlags, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX);
}

TEST(QueryJobAttributesTest, OrderBorderAndBookletFollowTheSettings) {
    // The order is a sum of flags: 1 for reverse and 2 for booklet, so both give 3. The texts are
    // compared by case, which is why "On", "Booklet" and "ON" in the last row count as off. The
    // language is PostScript, so these settings apply even where the layout's page count does not.
    const struct {
        const wchar_t* reverseOrder;
        const wchar_t* booklet;
        const wchar_t* border;
        DWORD order, borderFlags;
    } cases[] = {
        {L"on", L"booklet", L"on", 3, BORDER_PRINT},
        {L"on", L"off", L"off", 1, NO_BORDER_PRINT},
        {L"off", L"booklet", L"", 2, NO_BORDER_PRINT},
        {L"On", L"Booklet", L"ON", 0, NO_BORDER_PRINT},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.reverseOrder = c.reverseOrder;
        settings.booklet = c.booklet;
        settings.drawFrameBorder = c.border;
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::layoutAnswer(L"PostScript", settings, devmodeWithCopies(1, true), 2,
                                         bytes(block));
        EXPECT_EQ(block.dwJobPageOrderFlags, c.order) << c.reverseOrder << "/" << c.booklet;
        EXPECT_EQ(block.dwNupBorderFlags, c.borderFlags) << c.border;
        // As with the pages, the order is reported for the job and the driver's field stays zero.
        EXPECT_EQ(block.dwDrvPageOrderFlags, 0u);
        EXPECT_EQ(block.dwColorOptimization, kUntouchedWord);  // level 2
    }
}

TEST(QueryJobAttributesTest, LevelFourDirectionAndBookletEdge) {
    // The four directions are separate bits, 1, 2, 4 and 8. The last two names are aliases:
    // "lefttoright" answers like "rightthendown" and "righttoleft" like "leftthendown". An unknown
    // or empty text gives 0.
    const struct {
        const wchar_t* pageOrder;
        DWORD direction;
    } cases[] = {
        {L"rightthendown", 1}, {L"downthenright", 2}, {L"leftthendown", 4}, {L"downthenleft", 8},
        {L"lefttoright", 1},   {L"righttoleft", 4},   {L"zigzag", 0},       {L"", 0},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.pageOrder = c.pageOrder;
        settings.bookletPageOrder = L"opentoleftortop";
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        QueryJobAttributes::layoutAnswer(L"PCL5", settings, devmodeWithCopies(1, true), 4,
                                         bytes(block));
        EXPECT_EQ(block.dwNupDirection, c.direction) << c.pageOrder;
        EXPECT_EQ(block.dwBookletFlags, BOOKLET_EDGE_LEFT);
        EXPECT_EQ(block.dwColorOptimization, 0u);
        // Scaling is left as the print processor gave it.
        EXPECT_EQ(block.dwScalingPercentX, kUntouchedWord);
    }
    Settings other;
    // The other booklet text moves the binding edge to the right; the page order is left empty, so
    // the edge does not depend on it.
    other.bookletPageOrder = L"opentorightorbottom";
    ATTRIBUTE_INFO_4 block = untouchedBlock();
    QueryJobAttributes::layoutAnswer(L"PCL5", other, devmodeWithCopies(1, true), 4, bytes(block));
    EXPECT_EQ(block.dwBookletFlags, BOOKLET_EDGE_RIGHT);
}

// The operation over a stand-in printer whose language is stored in its printer data.
class QueryJobAttributesPrinterTest : public ::testing::Test {
  protected:
    // Adds the printer before opening it by name. The name is repeated in setLanguage, and the two
    // must stay equal or the language is stored on another printer or the open fails.
    void SetUp() override {
        platform::PrinterSetup setup;
        setup.printerName = L"QIVS Floor 3";
        setup.driverName = L"QIVS 4536 PCL";
        ASSERT_TRUE(platform::addPrinter(setup));
        printer.reset(PrinterHandle::createByName(setup.printerName.c_str(), 0, nullptr));
        ASSERT_NE(printer, nullptr);
    }
    // Stores the language through a second handle, opened with full access because printer data is
    // written, while the fixture's own handle stays open. A failed open leaves just this helper,
    // and the test goes on with the old language. The name and value are held in std::wstring
    // because the calls take mutable text.
    void setLanguage(const wchar_t* language) {
        HANDLE handle = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        std::wstring name = L"QIVS Floor 3";
        ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
        std::wstring value = L"common_scope::PDL";
        // The text carries its terminating zero, and the size handed over is in bytes, as a REG_SZ
        // value needs.
        std::vector<BYTE> text = platform::testing::utf16z(language);
        SetPrinterDataW(handle, value.data(), REG_SZ, text.data(), DWORD(text.size()));
        ClosePrinter(handle);
    }
    // A driver DEVMODE whose first settings area holds the JSON text.
    static std::vector<BYTE> driverDevmode(const std::string& json) {
        std::vector<BYTE> record(kDrvDevmodeSize, 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
        devmode->dmSize = kDrvDevmodePublicSize;
        devmode->dmDriverExtra = kDrvDevmodePrivateSize;
        devmode->dmFields = DM_COPIES;
        devmode->dmCopies = 2;
        std::vector<BYTE> block;
        // An EXPECT, since a function that returns a value can't use ASSERT.
        EXPECT_TRUE(compressBlock(json.data(), DWORD(json.size()), &block));
        std::memcpy(record.data() + offsetof(DrvDevmode_S, stream0), block.data(), block.size());
        return record;
    }
    // Builds a new operation for each question, so the language is looked up afresh after
    // setLanguage. If the operation writes nothing, the filler word comes back and not a page
    // count.
    DWORD pagesFor(std::vector<BYTE>& devmode) {
        QueryJobAttributes operation(nullptr, nullptr, printer.get(), nullptr);
        ATTRIBUTE_INFO_4 block = untouchedBlock();
        operation.run(reinterpret_cast<PDEVMODEW>(devmode.data()), 4, bytes(block));
        return block.dwJobNumberOfPagesPerSide;
    }

    // Opened in SetUp and lent to the operations as a raw pointer, so it must outlive them.
    std::unique_ptr<PrinterHandle> printer;
};

TEST_F(QueryJobAttributesPrinterTest, OnlyTheThreeLanguagesReadTheJobsLayout) {
    std::vector<BYTE> devmode = driverDevmode(R"({"layout":"4up","reverseorder":"on"})");
    // Has to come before the first setLanguage. The answer is the plain one, 1 page, and not an
    // untouched block.
    EXPECT_EQ(pagesFor(devmode), 1u);  // no language stored
    const struct {
        const wchar_t* language;
        DWORD pages;
    } cases[] = {{L"QIVS", 1}, {L"PCL5", 4}, {L"PC-FAX", 4}, {L"PostScript", 1}, {L"pcl5", 1}};
    // The 4 pages show that the layout was read from the compressed settings. "pcl5" gets the
    // plain 1, as the language is compared by case. PostScript's 1 is no proof either way, since
    // its layout answer is 1 for "4up" too.
    for (const auto& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(pagesFor(devmode), c.pages) << c.language;
    }
}

TEST_F(QueryJobAttributesPrinterTest, BadInputLeavesTheBlock) {
    // Needed for the later calls: without a language the plain answer would fill the block, and a
    // DEVMODE without usable settings would go unnoticed.
    setLanguage(L"PCL5");
    QueryJobAttributes operation(nullptr, nullptr, printer.get(), nullptr);
    std::vector<BYTE> devmode = driverDevmode(R"({"layout":"4up"})");
    // One block goes through the calls without a refill, so a write by an earlier one would still
    // show in the check after the group.
    ATTRIBUTE_INFO_4 block = untouchedBlock();
    operation.run(nullptr, 4, bytes(block));
    operation.run(reinterpret_cast<PDEVMODEW>(devmode.data()), 5, bytes(block));
    operation.run(reinterpret_cast<PDEVMODEW>(devmode.data()), 0, bytes(block));
    // Has no block to check; the call must simply return.
    operation.run(reinterpret_cast<PDEVMODEW>(devmode.data()), 4, nullptr);
    // A public DEVMODE alone carries no settings to lay the job out by.
    DEVMODEW publicOnly = devmodeWithCopies(2, true);
    operation.run(&publicOnly, 4, bytes(block));
    EXPECT_EQ(block.dwJobNumberOfPagesPerSide, kUntouchedWord);
    // A settings area that is no block is no layout either.
    std::vector<BYTE> garbled = driverDevmode("{}");
    // Overwrites the start of the valid block, so what stands at stream0 can no longer be
    // unpacked. Level 1 is asked for, which is valid, so the settings are the reason that nothing
    // is written.
    std::memset(garbled.data() + offsetof(DrvDevmode_S, stream0), 0x5A, 64);
    operation.run(reinterpret_cast<PDEVMODEW>(garbled.data()), 1, bytes(block));
    EXPECT_EQ(block.dwJobNumberOfPagesPerSide, kUntouchedWord);
}

}  // namespace
}  // namespace interface_test
