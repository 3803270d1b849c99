/*
 * Seeds a printer's data from a JSON file in the driver folder and checks the stored bytes through
 * the Windows printer data calls. An entry lists a value, its type and optional marks; the scope
 * around it becomes a prefix of the stored name, and the common section is applied before the one
 * named after the driver. The fixture's seed() writes the file and then runs the seeding, so a
 * test can repeat it on one printer with earlier values still in place. The last two tests check
 * the text conversions alone.
 */
#include "driver/ui/mono/ddi/interface/events/PrinterDataSeed.h"

#include <gtest/gtest.h>

#include "common/foundation/RegistryAccess.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/events/tests/EventsMachine.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

using events_test::EventsMachine;
using events_test::kDriverFolder;
using events_test::kDriverName;

class PrinterDataSeedTest : public EventsMachine {
  protected:
    void SetUp() override {
        EventsMachine::SetUp();
        printer_ = addPrinter(L"P1");
    }
    // The raw value and its type; empty bytes and type 0 when missing.
    std::vector<BYTE> value(const std::wstring& name, DWORD* type = nullptr) {
        DWORD needed = 0, t = 0;
        HANDLE h = printer_->getPrinterHandle();
        // The call without a buffer is made for the size alone; a size of zero is taken as
        // missing.
        GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &t, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        if (needed == 0 || GetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), &t, bytes.data(),
                                           needed, &needed) != ERROR_SUCCESS)
            return {};
        // Reached on success, so a missing value leaves the caller's type unchanged.
        if (type)
            *type = t;
        return bytes;
    }
    bool seed(const std::string& json) {
        events_test::writeText(kDriverFolder + L"tonvexui.irj", json);
        PrinterDataSeed seed(printer_, &lock_, nullptr);
        return seed.seedFromFile(module_);
    }
    PrinterHandle* printer_ = nullptr;
};

TEST_F(PrinterDataSeedTest, ValuesAreWrittenByTypeUnderTheirScopedNames) {
    // The root scope adds no prefix, so Plain keeps its bare name. The text -12x is read up to the
    // x, giving -12 or 0xFFFFFFF4, stored low byte first as F4 FF FF FF. The binary text 12 gives
    // one byte for each digit: 1 and 2.
    ASSERT_TRUE(seed(R"({"common": {
        "root": {"Plain": ["hello", "REG_SZ"]},
        "gr_scope": {"Count": ["  -12x", "REG_DWORD"], "Bytes": ["12", "REG_BINARY"],
                     "Text": ["abc", "REG_MULTI"]}}})"));
    DWORD type = 0;
    std::vector<BYTE> expectedText;
    Utf16::appendLe(expectedText, L"hello");
    expectedText.insert(expectedText.end(), {0, 0});
    EXPECT_EQ(value(L"Plain", &type), expectedText);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value(L"gr_scope::Count", &type), (std::vector<BYTE>{0xF4, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value(L"gr_scope::Bytes", &type), (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    value(L"gr_scope::Text", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << "an unknown type is a string";
}

TEST_F(PrinterDataSeedTest, ResultIsTheLastAppliedEntryOfCommon) {
    RegistryAccess registry(printer_, &lock_, L"PrinterDriverData");
    // Set beforehand under the name the seed would use; 7 differs from the 1 in the cases, so an
    // overwrite would show.
    ASSERT_TRUE(registry.setDword(L"Kept", 7, L"ui_scope"));
    struct Case {
        const char* json;
        bool result;
    };
    // The result follows the last entry applied, not whether anything was written: the first case
    // stores A, yet refusing Kept afterwards gives false, while in the second Z comes after Kept
    // and gives true.
    const Case cases[] = {
        // Kept is the last entry (member order is by name) and is not overwritten.
        {R"({"common": {"ui_scope": {"A": ["1", "REG_DWORD"],
                                      "Kept": ["1", "REG_DWORD", "", "disable_overwrite"]}}})",
         false},
        {R"({"common": {"ui_scope": {"Kept": ["1", "REG_DWORD", "", "disable_overwrite"],
                                      "Z": ["1", "REG_DWORD"]}}})",
         true},
        {R"({"common": {"ui_scope": {"One": ["1"]}}})", false},  // skipped: no entry applied
        {R"({"common": {}})", false},
        {R"({})", false},
        {R"({"common": )", false},                                          // unparsable
        {R"({"common": {"ui_scope": {"A": ["", "REG_BINARY"]}}})", false},  // nothing to write
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seed(c.json), c.result) << c.json;
        DWORD kept = 0;
        EXPECT_TRUE(registry.getDword(L"Kept", kept, L"ui_scope"));
        EXPECT_EQ(kept, 7u) << c.json;
    }
    EXPECT_TRUE(value(L"ui_scope::One").empty());
    // The first case stored A as four bytes; the last case, with empty binary text, must neither
    // replace nor remove it.
    EXPECT_TRUE(value(L"ui_scope::A").size() == 4) << "only the DWORD case wrote A";
}

TEST_F(PrinterDataSeedTest, TheDriverSectionOverridesCommonUnlessItKeepsTheValue) {
    const std::string driver = StringUtil::wideToUtf8(kDriverName);
    // Common is written first, so A goes from 1 to 2, while B finds the 1 just stored and its
    // disable_overwrite mark keeps it. The section of the other driver is ignored.
    ASSERT_TRUE(seed(R"({"common": {"root": {"A": ["1", "REG_DWORD"], "B": ["1", "REG_DWORD"]}},
        ")" + driver +
                     R"(": {"root": {"A": ["2", "REG_DWORD"],
                                       "B": ["2", "REG_DWORD", "", "disable_overwrite"]}},
        "Other Driver": {"root": {"C": ["3", "REG_DWORD"]}}})"));
    EXPECT_EQ(value(L"A"), (std::vector<BYTE>{2, 0, 0, 0}));
    EXPECT_EQ(value(L"B"), (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_TRUE(value(L"C").empty());
}

TEST_F(PrinterDataSeedTest, AnEncryptedValueIsTheTranslatorsEncodingOfTheUtf16Text) {
    const std::string parameter = "5146A20C33D1E7094B8E61F0A2C455";
    events_test::writeText(kDriverFolder + L"tonvexcl.ini",
                           "[common_scope]\r\nJobCode_DllName=qjcode64.dll\r\n"
                           "JobCode_TranslationParameter=" +
                               parameter + "\r\n");
    events_test::writeText(kDriverFolder + L"qjcode64.ini",
                           "[translator]\r\nParameter=" + parameter + "\r\n");
    events_test::writeText(
        kDriverFolder + L"qjcode64.dll",
        platform::testing::readFile(std::string(QIVS_MAKER_MODULES) + "/qjcode64.dll"));
    // The translator is looked up from the module's folder, so the ini files and the library must
    // be there first.
    std::unique_ptr<Encrypt> translator(Encrypt::create(module_));
    ASSERT_TRUE(translator);
    events_test::writeText(kDriverFolder + L"tonvexui.irj",
                           R"({"common": {"root": {"Key": ["ab", "REG_BINARY", "encrypt"]}}})");
    // The seed gets a raw pointer and the test keeps ownership; the translator is declared earlier
    // and so outlives it.
    PrinterDataSeed seed(printer_, &lock_, translator.get());
    ASSERT_TRUE(seed.seedFromFile(module_));
    const std::vector<BYTE> stored = value(L"Key");
    ASSERT_FALSE(stored.empty());
    // The text ab in UTF-16 with its terminator, low byte first: six bytes.
    const std::vector<BYTE> plain = {'a', 0, 'b', 0, 0, 0};
    EXPECT_NE(stored, plain);
    std::vector<BYTE> decoded = translator->decode(DataBuffer(stored)).toVector();
    ASSERT_FALSE(decoded.empty());
    decoded.pop_back();  // the NUL decode appends
    EXPECT_EQ(decoded, plain);
}

TEST_F(PrinterDataSeedTest, MissingFileGivesFalse) {
    PrinterDataSeed seed(printer_, &lock_, nullptr);
    EXPECT_FALSE(seed.seedFromFile(module_));
    EXPECT_EQ(PrinterDataSeed::filePath(module_), kDriverFolder + L"tonvexui.irj");
}

TEST(PrinterDataSeedText, DecimalValues) {
    // Blanks and a sign may come first, then digits up to the first other character; no digits
    // give 0. Values out of range stop at the signed 32-bit limits, and a negative result is kept
    // as its bit pattern, so -1 becomes 0xFFFFFFFF.
    const std::pair<const wchar_t*, DWORD> cases[] = {
        {L"12", 12},
        {L"  +7", 7},
        {L"-1", 0xFFFFFFFFu},
        {L"3x4", 3},
        {L"x", 0},
        {L"", 0},
        {L"\t 42 ", 42},
        {L"99999999999", 0x7FFFFFFF},
        {L"-99999999999", 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterDataSeed::decimalValue(c.first), c.second) << c.first;
}

TEST(PrinterDataSeedText, DigitBytes) {
    // Each UTF-8 byte gives one result byte: a digit gives its value and a non-digit 0, so 9a
    // becomes 9 and 0.
    EXPECT_EQ(PrinterDataSeed::digitBytes(L"0102"), (std::vector<BYTE>{0, 1, 0, 2}));
    EXPECT_EQ(PrinterDataSeed::digitBytes(L"9a"), (std::vector<BYTE>{9, 0}));
    EXPECT_EQ(PrinterDataSeed::digitBytes(L"\u00e9"), (std::vector<BYTE>{0, 0}))
        << "two UTF-8 bytes";
    EXPECT_TRUE(PrinterDataSeed::digitBytes(L"").empty());
}

}  // namespace
