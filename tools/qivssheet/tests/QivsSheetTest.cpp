// The sheet tool on the test printer interface module's sheets: choosing, typing and checking
// reach the DEVMODE through OK, Cancel hands the input back, an unknown label fails naming it,
// and the pictures follow the page and stay the same from run to run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"
#include "tools/qivssheet/SheetCommand.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivssheet {
namespace {

// The same name is written in narrow form in run() and in the shell command of the last fixture
// test, so a change here has to be made in all three places.
const std::wstring kPrinter = L"QIVS Sheet";

struct Outcome {
    int status;
    std::string out, err;
};

// A file that cannot be opened gives an empty vector, because the iterator is at its end at once.
// The picture test uses this both to prove that page-1.png was written and that page-2.png was
// not.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

class QivsSheetTest : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no case runs without its
    // printer.
    void SetUp() override {
        platform::PrinterSetup setup;
        setup.printerName = kPrinter;
        setup.driverName = L"QIVS Sheet Driver";
        setup.configFile = sampleprinter::windowsPath(QIVS_SHEET_DRIVER);
        ASSERT_TRUE(platform::addPrinter(setup)) << GetLastError();
    }
    // Runs the tool inside the test process: the printer's name goes in front of the given
    // arguments, and both output streams are caught as text. Parsing is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--printer", "QIVS Sheet"});
        Command command;
        std::string error;
        EXPECT_TRUE(parseCommand(args, command, error)) << error;
        std::ostringstream out, err;
        const int status = runCommand(command, out, err);
        return Outcome{status, out.str(), err.str()};
    }
    void setSwitch(const wchar_t* name) {
        HANDLE printer = nullptr;
        std::wstring printerName = kPrinter, value = name;
        // SetPrinterDataW needs administer access, which an open without these defaults does not
        // ask for.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(&printerName[0], &printer, &all));
        DWORD on = 1;
        SetPrinterDataW(printer, &value[0], REG_DWORD, reinterpret_cast<LPBYTE>(&on), sizeof on);
        ClosePrinter(printer);
    }
    // A folder below the test's machine root.
    std::string folder(const std::string& name) {
        return std::string(std::getenv("QIVS_PLATFORM_ROOT")) + "/" + name;
    }
};

TEST_F(QivsSheetTest, OkAnswersTheChosenSettings) {
    // The pass without the switch comes first because nothing in the loop clears SizeList once it
    // is set. Both passes must give 8, which is DMPAPER_A3.
    for (const bool list : {false, true}) {
        if (list)
            setSwitch(L"SizeList");
        const Outcome o = run({"--select", "Size=A3", "--ok"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("answer: IDOK\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("dmPaperSize: 8\n"), std::string::npos) << o.out;
    }
    const Outcome typed = run({"--type", "Copies=3", "--check", "Collate", "--ok"});
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_NE(typed.out.find("dmCopies: 3\n"), std::string::npos) << typed.out;
    EXPECT_NE(typed.out.find("dmCollate: 1\n"), std::string::npos) << typed.out;
}

TEST_F(QivsSheetTest, CancelAnswersTheInput) {
    const Outcome o = run({"--select", "Size=A3", "--cancel"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("answer: IDCANCEL\n"), std::string::npos) << o.out;
    // 9 is DMPAPER_A4, the paper of the input; the A3 chosen before Cancel would have shown as 8.
    EXPECT_NE(o.out.find("dmPaperSize: 9\n"), std::string::npos) << o.out;
}

TEST_F(QivsSheetTest, AnUnknownLabelFailsNamingIt) {
    const Outcome o = run({"--select", "Tray=Upper", "--ok"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no control labelled \"Tray\""), std::string::npos) << o.err;
    // The answer is Cancel although --ok was given: after a change that cannot be made, the sheet
    // is not accepted.
    EXPECT_NE(o.out.find("answer: IDCANCEL\n"), std::string::npos) << o.out;
    const Outcome choice = run({"--select", "Size=B9", "--ok"});
    EXPECT_EQ(choice.status, 1);
    EXPECT_NE(choice.err.find("\"Size\" offers no \"B9\""), std::string::npos) << choice.err;
}

TEST_F(QivsSheetTest, ThePictureFollowsTheChoiceAndIsTheSameEveryRun) {
    ASSERT_EQ(run({"--png", folder("plain")}).status, 0);
    ASSERT_EQ(run({"--png", folder("a3"), "--select", "Size=A3"}).status, 0);
    ASSERT_EQ(run({"--png", folder("again"), "--select", "Size=A3"}).status, 0);
    const std::vector<uint8_t> plain = fileBytes(folder("plain") + "/page-1.png");
    const std::vector<uint8_t> a3 = fileBytes(folder("a3") + "/page-1.png");
    // Without this check a missing first picture would also differ from the A3 one, and the next
    // comparison would pass for the wrong reason.
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain, a3);
    EXPECT_EQ(a3, fileBytes(folder("again") + "/page-1.png"));
    EXPECT_TRUE(fileBytes(folder("a3") + "/page-2.png").empty());
}

TEST_F(QivsSheetTest, TheDeviceSheetStoresThePrintersDefault) {
    const Outcome o = run({"--device", "--select", "Size=Letter", "--ok"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The device sheet is answered with a BOOL and not with a button's id, hence TRUE; the 1 below
    // is DMPAPER_LETTER.
    EXPECT_NE(o.out.find("answer: TRUE\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("dmPaperSize: 1\n"), std::string::npos) << o.out;
}

TEST_F(QivsSheetTest, TheProgramRunsOnTheMachineItsRootNames) {
    // popen hands this line to a shell: the single quotes keep the printer's name one argument,
    // and 2>&1 puts the error text into the output that a failed check prints.
    const std::string command =
        std::string(QIVS_QIVSSHEET) + " --printer 'QIVS Sheet' --select Size=A3 --ok 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("answer: IDOK\n"), std::string::npos) << output;
    EXPECT_NE(output.find("dmPaperSize: 8\n"), std::string::npos) << output;
}

TEST(QivsSheetCommandLine, RefusesWhatItCannotRead) {
    // In order: a change without its equals sign, an empty label, page zero, an option lacking its
    // value and an unknown option.
    const std::vector<std::vector<std::string>> wrong = {
        {"--select", "NoEquals"}, {"--type", "=x"}, {"--page", "0"}, {"--printer"}, {"--bogus"}};
    for (const std::vector<std::string>& args : wrong) {
        Command command;
        std::string error;
        EXPECT_FALSE(parseCommand(args, command, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    Command command;
    std::string error;
    ASSERT_TRUE(
        parseCommand({"--device", "--page", "2", "--apply", "--check", "Duplex"}, command, error));
    EXPECT_TRUE(command.device);
    EXPECT_EQ(command.page, 2);
    EXPECT_EQ(command.button, Button::kApply);
    // This one is an ASSERT because the next line indexes the first change, which must exist.
    ASSERT_EQ(command.changes.size(), 1u);
    EXPECT_EQ(command.changes[0].kind, Change::Kind::kCheck);
}

}  // namespace
}  // namespace qivssheet
