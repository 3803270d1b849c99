/*
 * Runs the shortcut set model against a temporary user folder and checks what each call leaves in
 * the model's lists, in the settings, in the JSON documents and on disk. Most tests open the model
 * over a settings double, change settings or sets, and read the result back; those about lasting
 * effects also call store() and then reopen() to play a restart. New sets and removals stay in
 * memory until store(), while rollBack() takes back imports. Subscribers poll with takeChanges(),
 * which hands over the pending flags and clears them. The last fixture repeats the basic path over
 * the sample package and its own settings model.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ShortcutMachine.h"

namespace {

using Ids = std::vector<std::wstring>;

// Adds a view of the disk to the shared machine. Tests compare the whole folder listing and not
// single names, so a stray file left by a refused import would show up too.
class ShortcutModels : public guitest::ShortcutMachine {
  protected:
    // The file names of the user's set folder.
    std::set<std::wstring> userSetFiles() {
        std::set<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search =
            FindFirstFileW((storage->getUserFolder() + L"gui\\shortcut\\*").c_str(), &found);
        // FindFirstFileW fails when the folder does not exist, which counts as no files. There is
        // no search handle to close in that case.
        if (search == INVALID_HANDLE_VALUE)
            return names;
        // The first entry has already arrived with FindFirstFileW, so it must be handled before
        // FindNextFileW overwrites the record.
        do {
            // Leaves out subfolders, and with them the "." and ".." entries the search returns.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.insert(Utf16::toWideZ(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
    // The archive's time as text in the format of .archive_time, so a test can store a stamp that
    // matches the archive.
    std::wstring archiveTime() {
        return DateTime::format(storage->getReadOnly()->getArchiveTime());
    }
};

// An import answers with an id or a marker in one string, and the kind tells them apart: 0 for an
// id, 1 and 2 for the two error markers, 3 for an empty result. A backslash alone does not make an
// error: the unknown "\Other" counts as 0, just like "abc".
TEST(ShortcutImportResults, Kinds) {
    const struct {
        const wchar_t* result;
        int32_t kind;
    } cases[] = {
        {L"", 3}, {L"abc", 0}, {L"\\SemanticsError", 1}, {L"\\SyntaxError", 2}, {L"\\Other", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutModel::importResultKind(c.result), c.kind) << c.result;
}

TEST_F(ShortcutModels, AFirstStartWritesTheBuiltInSetsAndListsTheFactorySets) {
    ASSERT_NE(open(), nullptr);
    // Opening is enough to write these three files; no store() has run yet.
    EXPECT_TRUE(userFile(L"default"));
    EXPECT_TRUE(userFile(L"untitled"));
    EXPECT_TRUE(userFile(L"personal_settings"));
    // The flag true leaves out the built-in "default" set, and false puts it in front of the
    // others.
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
    EXPECT_EQ(model->getNames(false), (Ids{L"default", L"standard", L"papersaving"}));
    EXPECT_EQ(model->getFeatures(),
              (Ids{L"documentsize", L"orientation", L"duplex", L"copies", L"layout"}));
    EXPECT_EQ(name(L"default"), L"Default Settings");
    EXPECT_EQ(model->getText(L"papersaving", L"comment", true),
              L"Two pages on each side of a sheet.");
    // Indexes 0 to 2 belong to the three names listed above. The name at 3 shows that the temp
    // document carries the untitled entry even while getNames(false) leaves it out.
    EXPECT_EQ(temp(L".shortcut_current_names[%]", JsonPath::indexArgs(3)), L"Untitled");
}

TEST_F(ShortcutModels, AnEmptyCurrentSetStartsOnTheInitialSetUntilAStoredFeatureDiffers) {
    ASSERT_NE(open(), nullptr);
    const int32_t page = model->subscribe();
    EXPECT_EQ(model->getCurrentName(), L"standard");
    EXPECT_EQ(model->getCurrentKind(), ShortcutModel::Named);
    EXPECT_EQ(settings->currentSet, L"standard");
    // The initial set becomes current by name alone; its values are not written into the settings.
    EXPECT_EQ(settings->applied, 0);
    EXPECT_EQ(temp(L".shortcut_current_name"), L"Standard");

    // The model notices the change by itself, without a call from the test. With three copies the
    // settings no longer match the standard set, so the current name becomes "untitled" and that
    // entry joins the end of the list, which is why the page is told of a list change.
    settings->change(L"copies", L"3");
    EXPECT_EQ(model->getCurrentName(), L"untitled");
    EXPECT_EQ(settings->currentSet, L"untitled");
    EXPECT_EQ(temp(L".shortcut_current_name"), L"Untitled");
    EXPECT_EQ(model->getNames(false).back(), L"untitled");
    EXPECT_EQ(model->takeChanges(page), ShortcutModel::ListChanged);
}

// Applying a set also has to reset what the set does not mention. Otherwise the landscape
// orientation chosen here would survive the switch to "standard", which stores no orientation.
TEST_F(ShortcutModels, ApplyingASetTakesItsValuesAndTheDefaultsOfTheRest) {
    ASSERT_NE(open(), nullptr);
    settings->change(L"documentsize", L"a3");
    settings->change(L"orientation", L"landscape");
    ASSERT_EQ(model->getCurrentName(), L"untitled");
    // The two changes above may have broadcast already, so the count is compared with this value
    // and not with zero.
    const int before = settings->broadcasts;
    model->setCurrent(L"standard");
    EXPECT_EQ(model->getCurrentName(), L"standard");
    EXPECT_EQ(settings->currentSet, L"standard");
    EXPECT_EQ(settings->getValue(L"documentsize").value, L"a4");       // "@default"
    EXPECT_EQ(settings->getValue(L"orientation").value, L"portrait");  // not stored
    EXPECT_GT(settings->broadcasts, before);
    // With a named set current again, the untitled entry has left the end of the list.
    EXPECT_EQ(model->getNames(false).back(), L"papersaving");

    model->setCurrent(L"papersaving");
    EXPECT_EQ(settings->getValue(L"duplex").value, L"longedgeleftortop");
    EXPECT_EQ(settings->getValue(L"layout").value, L"2pagespersheet");
    model->setCurrent(L"default");
    EXPECT_EQ(model->getCurrentKind(), ShortcutModel::Default);
    EXPECT_EQ(settings->getValue(L"duplex").value, L"off");
    EXPECT_EQ(settings->getValue(L"layout").value, L"1pagepersheet");
}

// A set stays current although the printer refuses one of its values. The refused feature is
// listed as unavailable and left out of the comparison, so a later change of duplex keeps the name
// "papersaving", while moving layout from 2pagespersheet to 4pagespersheet turns the settings
// untitled.
TEST_F(ShortcutModels, FeaturesThePrinterRefusedDoNotMakeTheSettingsUntitled) {
    settings->refused[L"duplex"] = {L"longedgeleftortop"};
    ASSERT_NE(open(), nullptr);
    model->setCurrent(L"papersaving");
    EXPECT_EQ(model->getCurrentName(), L"papersaving");
    EXPECT_EQ(model->getUnavailableFeatures(L"papersaving"), Ids{L"duplex"});
    settings->change(L"duplex", L"shortedgetoporleft");
    EXPECT_EQ(model->getCurrentName(), L"papersaving");
    settings->change(L"layout", L"4pagespersheet");
    EXPECT_EQ(model->getCurrentName(), L"untitled");
}

TEST_F(ShortcutModels, AFeatureTheModelLacksIsUnavailable) {
    // Takes the feature away before the model opens. Its absence has the same effect as a refused
    // value: the set applies without it and keeps its name.
    settings->forget(L"layout");
    ASSERT_NE(open(), nullptr);
    model->setCurrent(L"papersaving");
    EXPECT_EQ(model->getUnavailableFeatures(L"papersaving"), Ids{L"layout"});
    EXPECT_EQ(model->getCurrentName(), L"papersaving");
}

TEST_F(ShortcutModels, ADeletedFactorySetStaysAwayAndLeavesTheDeletedListWithTheArchive) {
    ASSERT_NE(open(), nullptr);
    model->remove(L"papersaving");
    model->remove(L"default");
    model->store();
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(model->getNames(true), Ids{L"standard"});
    EXPECT_EQ(model->getFactoryNames(), Ids{L"standard"});
    // Both removals were stored, but just the factory set is recorded here. The record is what
    // keeps "papersaving" from coming back out of the factory list at the next start.
    EXPECT_EQ(JsonPath::getStringArray(personal(), L".deleted_factory_shortcuts"),
              Ids{L"papersaving"});

    // A driver whose factory list no longer holds the set.
    JsonPath::setStringArray(set(L"shortcut_settings"), L".factory_shortcuts", {}, {L"standard"});
    // The shortened factory list has to be saved, since reopen() reads the documents afresh. With
    // "papersaving" gone from it there is nothing left to hold back, so the deleted list ends up
    // empty.
    ASSERT_TRUE(storage->saveDocument(L"gui/shortcut", L"shortcut_settings", false));
    model->store();
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(model->getNames(true), Ids{L"standard"});
    EXPECT_TRUE(JsonPath::getStringArray(personal(), L".deleted_factory_shortcuts").empty());
}

TEST_F(ShortcutModels, ANewArchiveTimeDropsTheUsersCopiesOfTheFactorySets) {
    ASSERT_NE(open(), nullptr);
    model->setText(L"standard", L"name", L"Mine");
    // Sets the stamp to the archive's own time, so the first reopening keeps the user's copy with
    // the name "Mine".
    JsonPath::setString(personal(), L".archive_time", {}, archiveTime());
    model->store();
    ASSERT_TRUE(userFile(L"standard"));
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(name(L"standard"), L"Mine");

    // A stamp from another time means the copies were made from a different archive. Reopening
    // then deletes the user's file, and the name falls back to the factory one.
    JsonPath::setString(personal(), L".archive_time", {}, L"2001-01-01 00:00:00");
    model->store();
    ASSERT_NE(reopen(), nullptr);
    EXPECT_FALSE(userFile(L"standard"));
    EXPECT_EQ(name(L"standard"), L"Standard");
}

TEST_F(ShortcutModels, TextsReplaceTheirWordingOnlyWhenTheyChange) {
    ASSERT_NE(open(), nullptr);
    const int32_t page = model->subscribe();
    // The text equals what the wording already gives, so nothing may be stored: a "name" member
    // would cut the set off from its wording for no visible change.
    model->setText(L"standard", L"name", L"Standard");
    EXPECT_EQ(model->takeChanges(page), 0u);
    EXPECT_FALSE(set(L"standard").isMember("name"));
    model->setText(L"standard", L"name", L"Everyday");
    EXPECT_EQ(model->takeChanges(page), ShortcutModel::TextsChanged);
    // The name's link to its wording reads empty once the user's own text is in place. The comment
    // was not edited and still comes from the wording.
    EXPECT_EQ(set(L"standard")["name_id"].asString(), "");
    EXPECT_EQ(name(L"standard"), L"Everyday");
    EXPECT_EQ(model->getText(L"standard", L"comment", true), L"Single-sided printing of one copy.");
}

// A set keeps the differences from the defaults and no full snapshot. With all features at their
// defaults there is no "settings" member at all; with copies changed from 1 to 3 the member holds
// "copies" alone.
TEST_F(ShortcutModels, ASetMadeFromTheSettingsStoresOnlyWhatDiffersFromTheDefaults) {
    ASSERT_NE(open(), nullptr);
    const std::wstring plain = model->createFromCurrent(L"Plain", L"all defaults");
    EXPECT_FALSE(set(plain).isMember("settings"));
    settings->change(L"copies", L"3");
    const std::wstring three = model->createFromCurrent(L"Three", L"");
    EXPECT_EQ(set(three)["settings"].getMemberNames(), std::vector<std::string>{"copies"});
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving", plain, three}));
    EXPECT_FALSE(userFile(three));
    model->store();
    EXPECT_TRUE(userFile(three));
    EXPECT_TRUE(userFile(L"standard"));  // the factory sets are copied too

    // The settings still have three copies here. Applying a set without stored values must bring
    // back the default of 1.
    model->setCurrent(plain);
    EXPECT_EQ(settings->getValue(L"copies").value, L"1");
    EXPECT_EQ(model->getCurrentName(), plain);
}

TEST_F(ShortcutModels, RemovedSetsLoseTheirFilesAtTheStore) {
    ASSERT_NE(open(), nullptr);
    const std::wstring mine = model->createFromCurrent(L"Mine", L"");
    JsonPath::setString(set(mine), L".bmp_name", {}, L"icon_mine.bmp");
    // The icon has to exist before the removal, or its absence at the end would prove nothing.
    ASSERT_TRUE(storage->writeFile({'B', 'M'}, L"gui/img", L"icon_mine.bmp"));
    model->store();
    model->remove(mine);
    // remove() alone leaves the file in place; the set file and its icon go at the next store().
    EXPECT_TRUE(userFile(mine));
    model->store();
    EXPECT_FALSE(userFile(mine));
    EXPECT_FALSE(storage->exists(L"gui/img", L"icon_mine.bmp", 1));
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
}

TEST_F(ShortcutModels, ImportTakesAFileWhoseNameComesFromItsWording) {
    // The key is the file's name_id with "shortcut_" in front, so "office_name" is looked up as
    // "shortcut_office_name". An empty name is accepted because this wording supplies one.
    wordingData.wordings.texts[L"shortcut_office_name"] = L"Office";
    ASSERT_NE(open(), nullptr);
    const std::wstring path = externalFile(
        L"office.json", R"({"name": "", "name_id": "office_name", "settings": {"copies": "2"}})");
    const std::wstring id = model->importFile(path);
    ASSERT_EQ(ShortcutModel::importResultKind(id), 0) << id;
    EXPECT_EQ(name(id), L"Office");
    EXPECT_EQ(model->getNames(true).back(), id);
    EXPECT_EQ(model->getSettingValue(id, L"copies"), L"2");
    // An empty path gives an empty result, which is kind 3 and no error marker.
    EXPECT_EQ(model->importFile(L""), L"");
}

// The two markers separate files that are no usable set from sets whose name is taken. Valid JSON
// without a name still counts as a syntax error. Taken names include the built-in set's and are
// compared as the user sees them.
TEST_F(ShortcutModels, ImportRefusesFilesThatAreNoSetsOrBearATakenName) {
    ASSERT_NE(open(), nullptr);
    const std::set<std::wstring> before = userSetFiles();
    const struct {
        const char* label;
        const char* content;
        const wchar_t* result;
    } cases[] = {
        {"not JSON", "name = x", L"\\SyntaxError"},
        {"no name", R"({"comment": "c"})", L"\\SyntaxError"},
        {"not an object", R"(["a"])", L"\\SyntaxError"},
        {"the built-in name", R"({"name": "Default Settings"})", L"\\SemanticsError"},
        {"a factory name", R"({"name": "Paper Saving"})", L"\\SemanticsError"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->importFile(externalFile(L"in.json", c.content)), c.result) << c.label;
        // A refused import must leave no file behind, whatever the reason for the refusal.
        EXPECT_EQ(userSetFiles(), before) << c.label;
    }
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
}

TEST_F(ShortcutModels, AnExportedSetComesBackOnlyUnderAnotherName) {
    ASSERT_NE(open(), nullptr);
    settings->change(L"copies", L"5");
    const std::wstring mine = model->createFromCurrent(L"Mine", L"five copies");
    JsonPath::setString(set(mine), L".bmp_name", {}, L"icon.bmp");
    model->store();
    const std::wstring path = L"C:\\exchange\\mine.json";
    // The result is ignored because the folder may already exist.
    CreateDirectoryW(L"C:\\exchange", nullptr);
    ASSERT_TRUE(model->exportFile(mine, path));
    const Json::Value exported = readExternal(path);
    EXPECT_EQ(exported["name"].asString(), "Mine");
    EXPECT_EQ(exported["comment"].asString(), "five copies");
    EXPECT_EQ(exported["settings"]["copies"].asString(), "5");
    EXPECT_FALSE(exported.isMember("bmp_name"));
    // The icon name is missing from the exported file but must stay in the set itself, so
    // exporting may not alter the stored document.
    EXPECT_EQ(set(mine)["bmp_name"].asString(), "icon.bmp");
    // The built-in set cannot be exported. The failed call uses the same path, and the import
    // below still finds the set "Mine" there.
    EXPECT_FALSE(model->exportFile(L"default", path));

    EXPECT_EQ(model->importFile(path), L"\\SemanticsError");
    // The file still says "Mine", so renaming the existing set frees that name and the same import
    // succeeds.
    model->setText(mine, L"name", L"Renamed");
    EXPECT_EQ(ShortcutModel::importResultKind(model->importFile(path)), 0);
}

TEST_F(ShortcutModels, RollBackTakesBackImportsButNotOtherEdits) {
    ASSERT_NE(open(), nullptr);
    const std::set<std::wstring> before = userSetFiles();
    const std::wstring id = model->importFile(externalFile(L"a.json", R"({"name": "A"})"));
    ASSERT_EQ(ShortcutModel::importResultKind(id), 0);
    // Mixes an import with two edits. The list goes from papersaving, standard, id to standard, id
    // after the removal, and rollBack() then takes out the id alone. The removal stands, also
    // after a store and a reopening.
    model->setNames({L"papersaving", L"standard", id});
    model->remove(L"papersaving");
    model->rollBack();
    EXPECT_EQ(userSetFiles(), before);
    EXPECT_EQ(model->getNames(true), Ids{L"standard"});
    model->store();
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(model->getNames(true), Ids{L"standard"});
}

TEST_F(ShortcutModels, AnExclusiveSubscriberHoldsTheOthersChangesUntilTheStore) {
    ASSERT_NE(open(), nullptr);
    const int32_t page = model->subscribe();
    const int32_t dialog = model->subscribe();
    EXPECT_NE(page, dialog);

    // From here on the page's changes are held back, while the dialog sees its own edits at once.
    // The 3 is one mask for both edits, the new order and the new comment. store() hands it to the
    // page, and taking it once clears it.
    model->setExclusiveSubscriber(dialog);
    model->setNames({L"papersaving", L"standard"});
    model->setText(L"standard", L"comment", L"x");
    EXPECT_EQ(model->takeChanges(page), 0u);
    EXPECT_EQ(model->takeChanges(dialog), 3u);
    model->store();
    EXPECT_EQ(model->takeChanges(page), 3u);
    EXPECT_EQ(model->takeChanges(page), 0u);

    model->setExclusiveSubscriber(dialog);
    model->setNames({L"standard", L"papersaving"});
    // Changes held at a rollBack() are dropped for both subscribers and not delivered late.
    model->rollBack();
    EXPECT_EQ(model->takeChanges(page), 0u);
    EXPECT_EQ(model->takeChanges(dialog), 0u);

    model->unsubscribe(page);
    EXPECT_EQ(model->subscribe(), page);  // the released id comes back first
}

}  // namespace

namespace {

// The sample package's sets over the sample printer's own settings model.
class SampleShortcuts : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A fatal assertion in the base SetUp() ends just that function, so without this check the
        // code below would run on a half-built machine.
        if (HasFatalFailure())
            return;
        storage.reset(
            LocalStorage::create(L"QIVS Test", L"p1", besideModule(L"QIVSDRV.cfz"), {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
        shortcuts = ShortcutModel::create(model, storage, metaData.get());
        ASSERT_NE(shortcuts, nullptr);
    }
    void TearDown() override {
        // The shortcuts were created with a raw pointer to the metadata, so they are released
        // before the base class tears down its part.
        shortcuts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    std::wstring value(const std::wstring& feature) { return model->getValue(feature).value; }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ShortcutModel> shortcuts;
};

TEST_F(SampleShortcuts, TheFactorySetsApplyAndANewSetKeepsOnlyWhatDiffers) {
    EXPECT_EQ(shortcuts->getText(L"papersaving", L"name", true), L"Paper Saving");
    shortcuts->setCurrent(L"papersaving");
    EXPECT_EQ(value(L"duplex"), L"longedgeleftortop");
    EXPECT_EQ(value(L"layout"), L"2pagespersheet");
    EXPECT_TRUE(shortcuts->getUnavailableFeatures(L"papersaving").empty());

    const std::wstring id = shortcuts->createFromCurrent(L"Mine", L"");
    // The new set can be read from the storage without a store(), because its document is already
    // held in memory.
    const Json::Value& mine = *storage->getDocument(L"gui/shortcut", id);
    // The customisation presets this duplex, so it is the default and not stored.
    EXPECT_EQ(mine["settings"].getMemberNames(), std::vector<std::string>{"layout"});

    shortcuts->setCurrent(L"standard");
    EXPECT_EQ(value(L"duplex"), L"off");
    EXPECT_EQ(value(L"layout"), L"1pagepersheet");
    // The size is compared with what the set itself reports, so the test does not depend on the
    // sample printer's paper.
    EXPECT_EQ(value(L"documentsize"), shortcuts->getSettingValue(L"standard", L"documentsize"));
    EXPECT_TRUE(shortcuts->getUnavailableFeatures(L"standard").empty());
}

}  // namespace
