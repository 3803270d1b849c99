// The hook plug-in's list dialogs on the sample printer, opened as its property page opens
// them (events 300, 302 and 301 of a printer-interface metadata object with the plug-in's
// features): what each button, pick and answer does to the store, the messages it shows, and
// a picture of each dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "tools/hookdialog/DialogCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace hookdialog {
namespace {

const std::wstring kPrinterName = L"Office 4536";

class HookDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinterName))
            << GetLastError();
    }

    static Outcome run(const std::wstring& dialog, std::vector<Step> steps,
                       std::vector<int> answers = {}, Button button = Button::kCancel) {
        Command command;
        command.dialog = dialog;
        command.steps = std::move(steps);
        command.answers = std::move(answers);
        command.button = button;
        return runDialog(command);
    }
    static Step click(const std::wstring& text) { return Step{Step::Kind::kClick, text, L"", ""}; }
    static Step type(const std::wstring& label, const std::wstring& text) {
        return Step{Step::Kind::kType, label, text, ""};
    }
    static Step select(const std::wstring& label, const std::wstring& text) {
        return Step{Step::Kind::kSelect, label, text, ""};
    }
};

std::string joined(const std::vector<std::wstring>& texts) {
    std::string all;
    for (const std::wstring& text : texts)
        all += (all.empty() ? "" : " | ") + StringUtil::wideToUtf8(text);
    return all;
}

TEST_F(HookDialogs, TheTextDialogOpensOverItsStoreAndCancelChangesNothing) {
    const Outcome outcome = run(L"dialog_watermark", {});
    EXPECT_TRUE(outcome.shown);
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    EXPECT_FALSE(outcome.pageChanged);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft");
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
}

}  // namespace
}  // namespace hookdialog
