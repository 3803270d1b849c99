// The device steps of the database object in the test's own process, over answers of a fixed
// provider: which question each step asks and what it does with missing items.
#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DeviceInfoProvider.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"

namespace cdbtest {
namespace {

// Answers from fixed values and records which options question it was asked.
class FixedProvider : public DeviceInfoProvider {
  public:
    // Hands out code 3, whose effect on the model the first test checks after its loop.
    bool getInstalledOptions(std::wstring* kind, std::vector<int32_t>* codes) override {
        asked.push_back(L"options");
        *kind = L"localoption";
        *codes = {3};
        return true;
    }
    // Gives no codes, so this question leaves its trace in asked and installs nothing.
    bool getGenericOptions(std::wstring* kind, std::vector<int32_t>* codes) override {
        asked.push_back(L"generic");
        *kind = L"option";
        *codes = {};
        return true;
    }
    // Appends to the caller's list. With trays left empty it still answers true, which is a
    // different case from traysAnswer being false.
    bool getTrayPapers(std::vector<SettingsEntry>* list) override {
        if (!traysAnswer)
            return false;
        list->insert(list->end(), trays.begin(), trays.end());
        return true;
    }
    bool getColorAndMaxPaper(std::pair<std::wstring, std::wstring>* answer) override {
        *answer = {L"color", L"a4"};
        return true;
    }
    bool getMemorySize(std::wstring* size) override {
        *size = L"1024mb";
        return true;
    }

    // The questions in the order they came, kept until a test clears them.
    std::vector<std::wstring> asked;
    bool traysAnswer = true;
    std::vector<SettingsEntry> trays;
};

class CapsDatabaseDeviceTest : public CdbModuleTest {
  protected:
    // A failed ASSERT in the base SetUp only returns from that function, so the check for a fatal
    // failure stops this one before it uses cdb. The module handle is set before initialize,
    // because the database code runs in the test's own process here.
    void SetUp() override {
        CdbModuleTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        setModuleHandle(cdb->handle());
        const PrinterInfoAdapter adapter(&info, L"alice");
        ASSERT_TRUE(database.initialize(sampleprinter::kSampleModel, &data, adapter, L"alice", false, 0,
                                        nullptr));
    }
    void TearDown() override {
        // The handle is process-wide state; clearing it first keeps it from outlasting the base
        // fixture's module.
        setModuleHandle(nullptr);
        CdbModuleTest::TearDown();
    }
    static std::wstring value(CapsModel* model, const wchar_t* name) {
        CapsItem* item = model->findItem(name);
        return item ? item->currentValue() : L"<none>";
    }

    CapsDatabase database;
    FixedProvider provider;
};

// The generic name must match whole and with its case: a trailing " 2", lower case or an empty
// name all lead to the installed options.
TEST_F(CapsDatabaseDeviceTest, OnlyTheGenericModelAsksForTheGenericOptions) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Velmo Printer", L"generic"},
        {L"Velmo Printer 2", L"options"},
        {L"velmo printer", L"options"},
        {L"", L"options"},
    };
    // The database is shared by all cases while asked is cleared for each. Comparing with a
    // one-element list also proves that the step asks exactly one options question.
    for (const auto& [name, question] : cases) {
        provider.asked.clear();
        ASSERT_TRUE(database.applyDeviceDefaults(&provider, database.model(), name));
        EXPECT_EQ(provider.asked, std::vector<std::wstring>{question}) << name;
    }
    // Local code 3 installs the paper tray unit.
    EXPECT_EQ(value(database.model(), L"option_papertray"), L"installed");
    EXPECT_FALSE(database.applyDeviceDefaults(nullptr, database.model(), L""));
    EXPECT_FALSE(database.applyDeviceDefaults(&provider, nullptr, L""));
}

TEST_F(CapsDatabaseDeviceTest, StepsWithoutTheirItemsAnswerFalse) {
    // The sample model has neither generated colour item nor tray items.
    EXPECT_FALSE(database.applyColorAndMaxPaper(&provider, database.model()));
    // An answer without trays is a success even though the model has no tray items; only the
    // provider's own failure, two lines on, turns the result false.
    EXPECT_TRUE(database.applyInputTrays(&provider, database.model()));
    provider.traysAnswer = false;
    EXPECT_FALSE(database.applyInputTrays(&provider, database.model()));
    EXPECT_TRUE(database.applyMemory(&provider, database.model()));
    // The provider's keyword becomes the current value of the memory item unchanged.
    EXPECT_EQ(value(database.model(), L"memory"), L"1024mb");
    EXPECT_FALSE(database.applyMemory(nullptr, database.model()));
    EXPECT_FALSE(database.applySecurityPrint(nullptr));
    // This step reports a number instead of a bool, and 0 is its answer to a null argument.
    EXPECT_EQ(database.applyDeviceData(nullptr), 0);
}

}  // namespace
}  // namespace cdbtest
