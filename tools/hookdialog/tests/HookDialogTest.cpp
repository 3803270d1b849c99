// The hook plug-in's list dialogs on the sample printer, opened as its property page opens
// them (events 300, 302 and 301 of a printer-interface metadata object with the plug-in's
// features): what each button, pick and answer does to the store, the messages it shows, and
// a picture of each dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "platform/testing/Machine.h"
#include "tools/hookdialog/DialogCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace hookdialog {
namespace {

const std::wstring kPrinterName = L"Office 4536";

// The sample wordings the dialogs show.
const char kWarning[] = "Warning: ";
const char kTextOverlap[] = "Warning: A watermark of this name exists already.";

Step click(const std::wstring& text) {
    return Step{Step::Kind::kClick, text, L"", ""};
}
Step type(const std::wstring& label, const std::wstring& text) {
    return Step{Step::Kind::kType, label, text, ""};
}
Step pick(const std::wstring& label, const std::wstring& text) {
    return Step{Step::Kind::kSelect, label, text, ""};
}

std::string joined(const std::vector<std::wstring>& texts) {
    std::string all;
    for (const std::wstring& text : texts)
        all += (all.empty() ? "" : " | ") + StringUtil::wideToUtf8(text);
    return all;
}

class HookDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinterName))
            << GetLastError();
    }

    // The dialog over the features the page set; the final button is pressed after the steps.
    static Outcome run(const std::wstring& dialog, std::vector<Step> steps,
                       std::vector<int> answers = {}, Button button = Button::kCancel) {
        Command command;
        command.dialog = dialog;
        // The watermark lists are available while their watermark is printed.
        if (dialog == L"dialog_watermark")
            command.settings = {{L"pwmk_print", L"on"}};
        if (dialog == L"dialog_imagewatermark")
            command.settings = {{L"piw_print", L"on"}};
        command.steps = std::move(steps);
        command.answers = std::move(answers);
        command.button = button;
        Outcome outcome = runDialog(command);
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
        return outcome;
    }
    static Outcome runText(std::vector<Step> steps, std::vector<int> answers = {},
                           Button button = Button::kCancel) {
        return run(L"dialog_watermark", std::move(steps), std::move(answers), button);
    }
    // A user watermark added and kept by OK.
    static void addWatermark(const std::wstring& name) {
        const Outcome added = runText(
            {type(L"Name", name), type(L"Watermark Text", name), click(L"Add")}, {}, Button::kOk);
        ASSERT_EQ(added.selected, name) << joined(added.messages);
    }
    // The folder of a store's user list on the stand-in machine; empty before a save.
    static std::filesystem::path userListFolder(const std::string& store) {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::recursive_directory_iterator(platform::rootDirectory()))
            if (entry.is_directory() && entry.path().filename() == "users" &&
                entry.path().parent_path().parent_path().filename() == store)
                return entry.path();
        return {};
    }
    // A file of the stand-in machine (its Windows path).
    static std::wstring machineFile(const std::string& name) {
        const std::string path = ::testing::TempDir() + name;
        std::ofstream(path) << "data";
        return sampleprinter::windowsPath(path);
    }
};

TEST_F(HookDialogs, TheTextDialogOpensOverItsStoreAndCancelChangesNothing) {
    const Outcome outcome = runText({type(L"Name", L"Unsaved"), click(L"Add")});
    EXPECT_TRUE(outcome.shown);
    EXPECT_FALSE(outcome.pageChanged);
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft");
}

TEST_F(HookDialogs, OnlyTheExactDialogNamesOpen) {
    for (const wchar_t* name : {L"Dialog_Watermark", L"dialog_watermark ", L"dialog"}) {
        Command command;
        command.dialog = name;
        const Outcome outcome = runDialog(command);
        EXPECT_FALSE(outcome.shown) << StringUtil::wideToUtf8(name);
    }
    for (const wchar_t* name :
         {L"dialog_imagewatermark", L"dialog_overlaywatermark", L"dialog_managedcolorprofile"}) {
        Command command;
        command.dialog = name;
        EXPECT_TRUE(runDialog(command).shown) << StringUtil::wideToUtf8(name);
    }
}

TEST_F(HookDialogs, TheTextDialogExplainsEachRefusal) {
    addWatermark(L"Mine");
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> answers;
        std::string messages;
    } cases[] = {
        {"an add with an empty name and text",
         {type(L"Name", L""), type(L"Watermark Text", L""), click(L"Add")},
         {},
         std::string(kWarning) + "Enter a name.\nEnter the text."},
        {"an add under an entry's name", {click(L"Add")}, {}, kTextOverlap},
        {"an update of a preset with a changed text",
         {type(L"Watermark Text", L"CHANGED"), click(L"Update")},
         {IDYES},
         "Update Watermark: Confidential | Warning: A preset watermark cannot be changed."},
        {"an update with unchanged values",
         {pick(L"Watermark Name", L"Mine"), click(L"Update")},
         {IDYES},
         "Update Watermark: Mine | Warning: Nothing has changed, or a watermark of this name "
         "exists already."},
        {"an update answered No",
         {pick(L"Watermark Name", L"Mine"), type(L"Watermark Text", L"X"), click(L"Update")},
         {IDNO},
         "Update Watermark: Mine"},
        {"a delete answered No",
         {pick(L"Watermark Name", L"Mine"), click(L"Delete")},
         {IDNO},
         "Delete Watermark: Mine"},
        {"a delete of a preset",
         {click(L"Delete")},
         {IDYES},
         "Delete Watermark: Confidential | Warning: This watermark cannot be deleted."},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runText(c.steps, c.answers, Button::kOk);
        EXPECT_EQ(joined(outcome.messages).substr(0, c.messages.size()), c.messages) << c.what;
        EXPECT_EQ(joined(outcome.entries), "Confidential | Draft | Mine") << c.what;
    }
}

TEST_F(HookDialogs, DeletingTheLastEntrySelectsTheOneBefore) {
    addWatermark(L"First");
    addWatermark(L"Second");
    const Outcome outcome =
        runText({pick(L"Watermark Name", L"Second"), click(L"Delete")}, {IDYES}, Button::kOk);
    EXPECT_EQ(joined(outcome.messages), "Delete Watermark: Second");
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft | First");
    EXPECT_EQ(outcome.selected, L"First");
    EXPECT_TRUE(outcome.pageChanged);
}

TEST_F(HookDialogs, PickingAnEntryShowsItsValues) {
    // The picked entry's values fill the fields: OK finds nothing unsaved, either way round.
    addWatermark(L"Mine");
    for (const wchar_t* name : {L"Confidential", L"Mine"}) {
        const Outcome outcome = runText({pick(L"Watermark Name", name)}, {}, Button::kOk);
        EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
        EXPECT_EQ(outcome.selected, name);
        EXPECT_TRUE(outcome.pageChanged);
    }
    // The dialog opens on the list's first entry: picking it changes nothing and leaves the
    // page unmarked.
    Outcome outcome = runText({pick(L"Watermark Name", L"Confidential")});
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    EXPECT_EQ(outcome.selected, L"Confidential");
    EXPECT_FALSE(outcome.pageChanged);
    // Nor does it drop the edits made before it.
    outcome =
        runText({type(L"Watermark Text", L"EDITED"), pick(L"Watermark Name", L"Confidential")},
                {IDCANCEL}, Button::kOk);
    EXPECT_EQ(joined(outcome.messages),
              "Unsaved Watermark: The settings have changed. Add them as a new watermark?");
    EXPECT_FALSE(outcome.pageChanged);
}

TEST_F(HookDialogs, OkAsksAboutUnsavedEdits) {
    // Yes on a preset adds the edits, which a blank name refuses: the dialog stays open, and
    // the scripted input running out ends it as Escape does.
    Outcome outcome = runText({type(L"Name", L"")}, {IDYES}, Button::kOk);
    EXPECT_EQ(joined(outcome.messages),
              "Unsaved Watermark: The settings have changed. Add them as a new watermark? | "
              "Warning: Enter a name.");
    EXPECT_FALSE(outcome.pageChanged);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft");
    // No closes with the entry's stored values.
    outcome = runText({type(L"Watermark Text", L"EDITED")}, {IDNO}, Button::kOk);
    EXPECT_EQ(outcome.messages.size(), 1u) << joined(outcome.messages);
    EXPECT_TRUE(outcome.pageChanged);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft");
    // Yes on a user entry updates it without asking again.
    addWatermark(L"Mine");
    outcome = runText({pick(L"Watermark Name", L"Mine"), type(L"Name", L"Renamed")}, {IDYES},
                      Button::kOk);
    EXPECT_EQ(outcome.messages.size(), 1u) << joined(outcome.messages);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft | Renamed");
}

TEST_F(HookDialogs, ASaveThatCannotBeWrittenKeepsTheDialogOpen) {
    addWatermark(L"Mine");
    // The user's list folder becomes a file: no entry document can be written there.
    namespace fs = std::filesystem;
    const fs::path users = userListFolder("watermark");
    ASSERT_FALSE(users.empty());
    fs::remove_all(users);
    std::ofstream(users.string()) << "not a folder";
    const Outcome outcome = runText(
        {type(L"Name", L"Other"), type(L"Watermark Text", L"O"), click(L"Add")}, {}, Button::kOk);
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    // The dialog stayed open; the scripted input running out ended it as Escape does.
    EXPECT_FALSE(outcome.pageChanged);
    EXPECT_EQ(joined(outcome.entries).find("Other"), std::string::npos);
}

TEST_F(HookDialogs, CancelDropsEveryAddOfTheDialog) {
    const Outcome outcome =
        runText({type(L"Name", L"One"), type(L"Watermark Text", L"1"), click(L"Add"),
                 type(L"Name", L"Two"), type(L"Watermark Text", L"2"), click(L"Add")});
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    EXPECT_EQ(joined(outcome.entries), "Confidential | Draft");
    EXPECT_FALSE(outcome.pageChanged);
}

TEST_F(HookDialogs, ImageAndOverlayFilesMustExistWithTheirExtension) {
    const std::wstring png = machineFile("stamp.png");
    const std::wstring bmp = machineFile("stamp.BMP");
    const std::wstring lowerBmp = machineFile("overlay.bmp");
    const std::string fileNotExist = "Warning: The file does not exist or is of the wrong kind.";
    Outcome outcome = run(L"dialog_imagewatermark",
                          {type(L"Name", L"Stamp"), type(L"Image File", png), click(L"Add")});
    EXPECT_EQ(joined(outcome.messages), fileNotExist);
    outcome =
        run(L"dialog_imagewatermark",
            {type(L"Name", L"Stamp"), type(L"Image File", bmp), click(L"Add")}, {}, Button::kOk);
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    EXPECT_EQ(joined(outcome.entries), "Company Logo | Stamp");
    outcome = run(L"dialog_overlaywatermark",
                  {type(L"Name", L"Form"), type(L"Overlay File", lowerBmp), click(L"Add")});
    EXPECT_EQ(joined(outcome.messages), fileNotExist);
    EXPECT_EQ(joined(outcome.entries), "");
}

TEST_F(HookDialogs, ColourProfilesAreStoredUnderTheirPrefixedName) {
    const std::wstring profile = machineFile("mine.qcm");
    Outcome outcome = run(L"dialog_managedcolorprofile",
                          {type(L"Colour Profile Name", L"Mine"),
                           type(L"Colour Profile File", profile), click(L"Add")},
                          {}, Button::kOk);
    EXPECT_TRUE(outcome.messages.empty()) << joined(outcome.messages);
    EXPECT_EQ(joined(outcome.entries), "mcp_Office | mcp_Mine");
    outcome = run(L"dialog_managedcolorprofile",
                  {pick(L"Managed Colour Profile", L"Mine"), click(L"Delete")}, {IDNO});
    EXPECT_EQ(joined(outcome.messages), "Delete Colour profile: Mine");
}

// A list holding one profile of the user's own and no preset: the sample's preset is always
// there to select otherwise.
TEST_F(HookDialogs, ColourProfilesWithNothingSelected) {
    const std::wstring profile = machineFile("only.qcm");
    const Outcome added = run(L"dialog_managedcolorprofile",
                              {type(L"Colour Profile Name", L"Only"),
                               type(L"Colour Profile File", profile), click(L"Add")},
                              {}, Button::kOk);
    ASSERT_EQ(joined(added.entries), "mcp_Office | mcp_Only") << joined(added.messages);
    namespace fs = std::filesystem;
    const fs::path users = userListFolder("managedcolorprofile");
    ASSERT_FALSE(users.empty());
    // The user's copies of the factory lists, empty, hide the shipped ones.
    for (const char* language : {"en-US", "ja-JP"}) {
        fs::create_directories(users.parent_path() / language);
        std::ofstream(users.parent_path() / language / "settings.json") << "{\"factory_list\": []}";
    }

    // Deleting the only profile clears every field: OK then finds nothing to ask about.
    Outcome outcome = run(L"dialog_managedcolorprofile", {click(L"Delete")}, {IDYES}, Button::kOk);
    EXPECT_EQ(joined(outcome.messages), "Delete Colour profile: Only");
    EXPECT_TRUE(outcome.entries.empty()) << joined(outcome.entries);
    EXPECT_TRUE(outcome.pageChanged);
    // With nothing selected a typed file is new: OK offers to add it.
    outcome = run(L"dialog_managedcolorprofile", {type(L"Colour Profile File", profile)},
                  {IDCANCEL}, Button::kOk);
    EXPECT_EQ(joined(outcome.messages),
              "Unsaved Colour profile: The settings have changed. Add them as a new colour "
              "profile?");
    EXPECT_FALSE(outcome.pageChanged);
    // An update is asked about even without a name, then refused for that reason alone.
    outcome = run(
        L"dialog_managedcolorprofile",
        {type(L"Colour Profile Name", L""), type(L"Colour Profile File", L""), click(L"Update")},
        {IDYES});
    EXPECT_EQ(joined(outcome.messages),
              "Update Colour profile:  | Warning: Select a colour profile of your own to update.");
    EXPECT_TRUE(outcome.entries.empty()) << joined(outcome.entries);
}

TEST_F(HookDialogs, TheSeventeenthColourProfileIsRefused) {
    const std::wstring profile = machineFile("many.qcm");
    std::vector<Step> steps = {type(L"Colour Profile File", profile)};
    for (int i = 2; i <= 17; ++i) {
        steps.push_back(type(L"Colour Profile Name", L"P" + std::to_wstring(i)));
        steps.push_back(click(L"Add"));
    }
    // OK then asks about the refused name, and No keeps the sixteen.
    const Outcome outcome = run(L"dialog_managedcolorprofile", steps, {IDOK, IDNO}, Button::kOk);
    ASSERT_EQ(outcome.messages.size(), 2u) << joined(outcome.messages);
    EXPECT_EQ(StringUtil::wideToUtf8(outcome.messages.front()),
              "Warning: No more than 16 colour profiles can be stored.");
    EXPECT_EQ(outcome.entries.size(), 16u);
    EXPECT_EQ(outcome.selected, L"mcp_P16");
}

TEST_F(HookDialogs, EveryDialogCanBeCaptured) {
    for (const wchar_t* name : {L"dialog_watermark", L"dialog_imagewatermark",
                                L"dialog_overlaywatermark", L"dialog_managedcolorprofile"}) {
        const std::string path =
            ::testing::TempDir() + "hookdialog_" + StringUtil::wideToUtf8(name) + ".png";
        const Outcome outcome = run(name, {Step{Step::Kind::kPicture, L"", L"", path}});
        EXPECT_TRUE(outcome.shown);
        std::ifstream picture(path, std::ios::binary);
        char signature[8] = {};
        picture.read(signature, 8);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << path;
    }
}

}  // namespace
}  // namespace hookdialog
