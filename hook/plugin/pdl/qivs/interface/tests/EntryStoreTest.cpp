/*
 * Checks the rules shared by the four entry stores and the points where they differ. A store is
 * built from a storage and the wording, merges factory presets with the user's entries, and keeps
 * one entry selected; add, update and delete work on that list in memory, save() writes the user's
 * part, and reset() returns to the last snapshot. The tests stage JSON documents through the
 * fixture before they create a store, because a store takes its list from the storage. Refusals
 * are compared as a string of flag names, so an unexpected extra flag fails a test too.
 */
#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/FontList.h"
#include "hook/plugin/pdl/qivs/interface/ImageWatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/ManagedColorProfileStore.h"
#include "hook/plugin/pdl/qivs/interface/OverlayWatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Recorder.h"

namespace {

using Names = std::vector<std::wstring>;

class EntryStoreTest : public storetest::StoreFixture {
  protected:
    // Stages a user list with one entry per name. Colour profiles need their own form because
    // their key is "mcp_" plus the name, held in a separate member; the other three stores share
    // one text that carries both "text" and "filepath".
    void userNames(const std::wstring& store, const std::vector<std::string>& names) {
        std::vector<std::string> settings;
        for (const std::string& name : names)
            settings.push_back(store == L"managedcolorprofile"
                                   ? "\"managed_colorprofile\":\"mcp_" + name + "\",\"name\":\"" +
                                         name + "\",\"filepath\":\"p.qcm\",\"type\":\"users\""
                                   : "\"name\":\"" + name +
                                         "\",\"text\":\"t\",\"filepath\":\"f\"," +
                                         "\"type\":\"users\"");
        userList(store, settings);
    }
    // The file holds a single byte, so a check that accepts it has looked at the path and not at
    // the content. ASSERT_TRUE leaves only this helper when the write fails; the calling test goes
    // on.
    void existingFile(const std::wstring& path) {
        ASSERT_TRUE(StorageFileAccess::writeFile(path, {'x'}));
    }
};

// The four stores, each under its own name, and the column of the value its check tests.
struct StoreKind {
    const wchar_t* store;
    // Joined with "_namestring" it gives the column of the entry's name, for example
    // "pwmk_namestring".
    const wchar_t* prefix;
    // Text for the text watermarks, a file path for the other three, which is why only those three
    // can report fileInvalid in the table of add checks.
    const wchar_t* valueColumn;
    std::function<std::shared_ptr<EntryStore>(const std::shared_ptr<LocalStorage>&, LangDB*)> make;
};

const StoreKind kStores[] = {
    {L"watermark", L"pwmk", L"pwmk_text",
     [](auto& s, LangDB* w) { return WatermarkStore::create(s, w); }},
    {L"imagewatermark", L"piw", L"piw_filepath",
     [](auto& s, LangDB* w) { return ImageWatermarkStore::create(s, w); }},
    {L"overlaywatermark", L"pow", L"pow_filepath",
     [](auto& s, LangDB* w) { return OverlayWatermarkStore::create(s, w); }},
    {L"managedcolorprofile", L"pcp", L"pcp_filepath",
     [](auto& s, LangDB* w) { return ManagedColorProfileStore::create(s, w); }},
};

// Lists the set flags in a fixed order, each followed by a space, so expected strings need that
// trailing space: a blank name and a blank value give "nameBlank valueBlank ". An empty string
// means that no flag is set.
std::wstring flagsOf(const EntryCheckResult& r) {
    std::wstring flags;
    const std::pair<bool, const wchar_t*> all[] = {
        {r.preset, L"preset "},           {r.nameBlank, L"nameBlank "},
        {r.nameOverlap, L"nameOverlap "}, {r.valueBlank, L"valueBlank "},
        {r.noSelection, L"noSelection "}, {r.entryLimit, L"entryLimit "},
        {r.fileInvalid, L"fileInvalid "}};
    for (const auto& [set, name] : all)
        if (set)
            flags += name;
    return flags;
}

TEST_F(EntryStoreTest, CreationWantsStorageAndWording) {
    auto storage = openStorage();
    for (const StoreKind& kind : kStores) {
        EXPECT_EQ(kind.make(nullptr, &wording), nullptr) << kind.store;
        EXPECT_EQ(kind.make(storage, nullptr), nullptr) << kind.store;
        auto store = kind.make(storage, &wording);
        ASSERT_NE(store, nullptr) << kind.store;
        EXPECT_TRUE(store->getNames().empty());
        // With no entries there is no selection, and reading the name, a value or the whole entry
        // gives something empty.
        EXPECT_EQ(store->getSelectedName(), L"");
        EXPECT_EQ(store->getValue(store->keyColumn()), L"");
        EXPECT_TRUE(store->getEntry().empty());
        EXPECT_EQ(store->getFeatureKeys().front(), store->keyColumn());
    }
}

TEST_F(EntryStoreTest, OneColumnOfTheSelectedEntryAsTheWholeEntryHoldsIt) {
    std::wstring value;
    for (const StoreKind& kind : kStores) {  // no entries
        auto empty = kind.make(openStorage(), &wording);
        ASSERT_NE(empty, nullptr) << kind.store;
        // getValue() answers an empty string here, which could also be a real value; the bool
        // tells a missing entry from an empty cell.
        EXPECT_FALSE(empty->findSelectedValue(empty->keyColumn(), value)) << kind.store;
    }
    userNames(L"watermark", {"a"});
    factoryDocument("watermark", "en-US", "settings", R"({"factory_list":["f"]})");
    factoryDocument("watermark", "en-US", "f",
                    R"({"settings":{"name":"preset","text":"t","type":"preset","font":"Arial"}})");
    auto store = WatermarkStore::create(openStorage(), &wording);
    // Factory presets come before the user's entries, whatever order they were staged in.
    ASSERT_EQ(store->getNames(), (Names{L"preset", L"a"}));
    for (const wchar_t* name : {L"preset", L"a"}) {
        store->select(name);
        const EntryMap entry = store->getEntry();
        ASSERT_FALSE(entry.empty()) << name;
        for (const auto& [column, cell] : entry) {
            // A value that no cell holds: if the call returned true without writing, the
            // comparison below would fail even for an empty cell.
            value = L"?";
            EXPECT_TRUE(store->findSelectedValue(column, value)) << name << L" " << column;
            EXPECT_EQ(value, cell) << name << L" " << column;
        }
        EXPECT_FALSE(store->findSelectedValue(L"pwmk_nosuchcolumn", value)) << name;
    }
}

TEST_F(EntryStoreTest, AddChecksOverTheFourStores) {
    const std::wstring folder = L"C:\\files\\";
    // The upper-case extensions in this set have to be accepted just like lower-case ones. The
    // files with a wrong extension do exist, so it is the extension that gets them refused.
    existingFile(folder + L"a.BMP");
    existingFile(folder + L"a.jpg");
    existingFile(folder + L"b.QPO");
    existingFile(folder + L"b.bmp");
    existingFile(folder + L"c.QCM");
    const struct {
        const wchar_t* store;
        const wchar_t* name;
        std::wstring value;
        const wchar_t* flags;
    } cases[] = {
        {L"watermark", L"", L"", L"nameBlank valueBlank "},
        {L"imagewatermark", L"", L"", L"nameBlank valueBlank "},
        {L"overlaywatermark", L"", L"", L"nameBlank valueBlank "},
        {L"managedcolorprofile", L"", L"", L"nameBlank valueBlank "},
        {L"watermark", L"", L"text", L"nameBlank "},
        {L"watermark", L"n", L"text", L""},
        {L"imagewatermark", L"n", folder + L"a.BMP", L""},
        {L"imagewatermark", L"n", folder + L"a.jpg", L"fileInvalid "},
        {L"imagewatermark", L"n", folder + L"missing.bmp", L"fileInvalid "},
        {L"imagewatermark", L"n", L"a.b", L"fileInvalid "},
        {L"imagewatermark", L"", folder + L"a.BMP", L"nameBlank "},
        {L"overlaywatermark", L"n", folder + L"b.QPO", L""},
        {L"overlaywatermark", L"n", folder + L"b.bmp", L"fileInvalid "},
        {L"managedcolorprofile", L"n", folder + L"c.QCM", L""},
        {L"managedcolorprofile", L"n", folder + L"a.BMP", L"fileInvalid "},
    };
    auto storage = openStorage();
    // Each row gets a store of its own and only checks, so the name "n" stays free from row to
    // row. The rows with everything blank show that both blanks are reported together and that a
    // blank path is not called an invalid file as well.
    for (const auto& c : cases) {
        // The names are compared as strings because comparing the pointers would compare
        // addresses. The result is dereferenced at once, so a new row has to name one of the four
        // stores.
        const StoreKind& kind =
            *std::find_if(std::begin(kStores), std::end(kStores),
                          [&](const StoreKind& k) { return std::wstring(k.store) == c.store; });
        auto store = kind.make(storage, &wording);
        EntryCheckResult result;
        const EntryMap values = {{std::wstring(kind.prefix) + L"_namestring", c.name},
                                 {kind.valueColumn, c.value}};
        // The return value and the flags must agree: true exactly when the row expects no flag.
        EXPECT_EQ(store->checkForAdd(values, result), std::wstring(c.flags).empty());
        EXPECT_EQ(flagsOf(result), c.flags) << c.store << " " << c.name << " " << c.value;
    }
}

TEST_F(EntryStoreTest, AddedEntriesComeLastAndSelected) {
    userNames(L"watermark", {"a", "b"});
    auto store = WatermarkStore::create(openStorage(), &wording);
    EntryCheckResult result;
    ASSERT_TRUE(store->addEntry(
        {{L"pwmk_namestring", L"c"}, {L"pwmk_text", L"t"}, {L"pwmk_type", L"preset"}}, result));
    EXPECT_EQ(store->getNames(), (Names{L"a", L"b", L"c"}));
    EXPECT_EQ(store->getSelectedName(), L"c");
    // The caller passed "preset", but the store sets the type itself. Had it kept "preset", the
    // user could no longer change or delete the new entry.
    EXPECT_EQ(store->getValue(L"pwmk_type"), L"users");
    EXPECT_FALSE(store->addEntry({{L"pwmk_namestring", L"a"}, {L"pwmk_text", L"t"}}, result));
    EXPECT_EQ(flagsOf(result), L"nameOverlap ");

    const std::wstring file = L"C:\\files\\p.qcm";
    existingFile(file);
    auto profiles = ManagedColorProfileStore::create(openStorage(), &wording);
    ASSERT_TRUE(profiles->addEntry({{L"pcp_namestring", L"A"}, {L"pcp_filepath", file}}, result));
    // The store builds the key from the typed name, so "A" is listed and selected as "mcp_A".
    EXPECT_EQ(profiles->getSelectedName(), L"mcp_A");
    // The same typed name leads to the same key "mcp_A", and the overlap is found on that key.
    EXPECT_FALSE(profiles->addEntry({{L"pcp_namestring", L"A"}, {L"pcp_filepath", file}}, result));
    EXPECT_EQ(flagsOf(result), L"nameOverlap ");
}

TEST_F(EntryStoreTest, TheProfileStoreHoldsSixteenEntries) {
    const std::wstring file = L"C:\\files\\p.QCM";
    existingFile(file);
    std::vector<std::string> names;
    // Fifteen entries leave room for exactly one: the add of "new" makes sixteen and succeeds, the
    // add of "more" would make seventeen and is refused.
    for (int i = 0; i < 15; ++i)
        names.push_back("p" + std::to_string(i));
    userNames(L"managedcolorprofile", names);
    auto store = ManagedColorProfileStore::create(openStorage(), &wording);
    ASSERT_EQ(store->getNames().size(), 15u);
    EntryCheckResult result;
    ASSERT_TRUE(store->addEntry({{L"pcp_namestring", L"new"}, {L"pcp_filepath", file}}, result));
    EXPECT_EQ(store->getNames().size(), 16u);
    EXPECT_EQ(store->getSelectedName(), L"mcp_new");
    // The name is free and the file is valid, so the limit is the only reason left to refuse.
    EXPECT_FALSE(store->addEntry({{L"pcp_namestring", L"more"}, {L"pcp_filepath", file}}, result));
    EXPECT_EQ(flagsOf(result), L"entryLimit ");
    // A stored key without the prefix does not block the name.
    userList(L"managedcolorprofile", {"\"managed_colorprofile\":\"A\",\"type\":\"users\""});
    store = ManagedColorProfileStore::create(openStorage(), &wording);
    // The new entry would get the key "mcp_A", which differs from the stored "A".
    EXPECT_TRUE(store->checkForAdd({{L"pcp_namestring", L"A"}, {L"pcp_filepath", file}}, result));
}

TEST_F(EntryStoreTest, UpdateChecks) {
    const std::wstring file = L"C:\\files\\p.qcm";
    existingFile(file);
    userNames(L"watermark", {"a", "b"});
    factoryDocument("watermark", "en-US", "settings", R"({"factory_list":["f"]})");
    factoryDocument("watermark", "en-US", "f",
                    R"({"settings":{"name":"preset","text":"t","type":"preset","font":"Arial"}})");
    auto store = WatermarkStore::create(openStorage(), &wording);
    ASSERT_EQ(store->getNames(), (Names{L"preset", L"a", L"b"}));
    EntryCheckResult result;

    // Unchanged values, also when only the type and the wording ids differ.
    store->select(L"a");
    EntryMap same = store->getEntry();
    // An update that changes nothing is refused, and it is reported as nameOverlap; there is no
    // flag of its own for this case.
    EXPECT_FALSE(store->checkForUpdate(same, result));
    EXPECT_EQ(flagsOf(result), L"nameOverlap ");
    // The type and the two wording ids do not count as changes, so an entry that differs in these
    // alone is still treated as unchanged.
    same[L"pwmk_type"] = L"preset";
    same[L"pwmk_nameid"] = L"id";
    same[L"pwmk_textid"] = L"id";
    EXPECT_FALSE(store->checkForUpdate(same, result));
    EXPECT_EQ(flagsOf(result), L"nameOverlap ");

    EntryMap changed = store->getEntry();
    changed[L"pwmk_text"] = L"other";
    // Once some value differs, the entry may keep its name: the overlap check leaves out the
    // selected entry itself.
    EXPECT_TRUE(store->checkForUpdate(changed, result)) << flagsOf(result);  // own name kept
    changed[L"pwmk_namestring"] = L"b";
    // "b" belongs to another entry, so the changed text does not help here.
    EXPECT_FALSE(store->checkForUpdate(changed, result));
    EXPECT_EQ(flagsOf(result), L"nameOverlap ");
    changed[L"pwmk_namestring"] = L"c";
    ASSERT_TRUE(store->updateEntry(changed, result));
    // The update replaces the entry where it stands, so "c" takes the place of "a" between the
    // preset and "b", and the selection follows the new name.
    EXPECT_EQ(store->getNames(), (Names{L"preset", L"c", L"b"}));
    EXPECT_EQ(store->getSelectedName(), L"c");
    EXPECT_EQ(store->getValue(L"pwmk_text"), L"other");

    store->select(L"preset");
    EntryMap preset = store->getEntry();
    preset[L"pwmk_text"] = L"changed";
    // The result object still carried nameOverlap from the refused rename above. Only "preset "
    // may come back, so old flags have to be cleared on the way.
    EXPECT_FALSE(store->checkForUpdate(preset, result));
    EXPECT_EQ(flagsOf(result), L"preset ");

    // Colour profiles with nothing selected.
    auto profiles = ManagedColorProfileStore::create(openStorage(), &wording);
    // The name and the file would both pass, so noSelection has to be the only flag.
    EXPECT_FALSE(
        profiles->checkForUpdate({{L"pcp_namestring", L"x"}, {L"pcp_filepath", file}}, result));
    EXPECT_EQ(flagsOf(result), L"noSelection ");
}

// After a delete the selection goes to the entry that moves into the freed place, or to the one
// before it when the last was deleted. From a, b, c, deleting b selects c, and deleting c selects
// b. Deleting the only entry leaves nothing selected.
TEST_F(EntryStoreTest, DeleteSelectsTheNeighbour) {
    const struct {
        std::vector<std::string> names;
        const wchar_t* deleted;
        const wchar_t* selected;
    } cases[] = {
        {{"a"}, L"a", L""},
        {{"a", "b", "c"}, L"c", L"b"},
        {{"a", "b", "c"}, L"a", L"b"},
        {{"a", "b", "c"}, L"b", L"c"},
    };
    for (const auto& c : cases) {
        userNames(L"imagewatermark", c.names);
        auto store = ImageWatermarkStore::create(openStorage(), &wording);
        store->select(c.deleted);
        EXPECT_TRUE(store->deleteEntry()) << c.deleted;
        EXPECT_EQ(store->getSelectedName(), c.selected) << c.deleted;
        EXPECT_EQ(store->getNames().size(), c.names.size() - 1);
    }
    factoryDocument("imagewatermark", "en-US", "settings", R"({"factory_list":["f"]})");
    factoryDocument("imagewatermark", "en-US", "f", R"({"settings":{"name":"f","type":"preset"}})");
    auto store = ImageWatermarkStore::create(openStorage(), &wording);
    // No select() was called: a new store starts on its first entry, which is the factory preset.
    ASSERT_EQ(store->getSelectedName(), L"f");
    const Names before = store->getNames();
    EXPECT_FALSE(store->canDelete());
    // A caller that skips canDelete() is still refused, and both the list and the selection stay
    // as they were.
    EXPECT_FALSE(store->deleteEntry());
    EXPECT_EQ(store->getNames(), before);
    EXPECT_EQ(store->getSelectedName(), L"f");
}

TEST_F(EntryStoreTest, ResetRestoresAndSaveWritesUserEntriesOnly) {
    const std::wstring file = L"C:\\files\\o.qpo";
    existingFile(file);
    userNames(L"overlaywatermark", {"a", "b"});
    factoryDocument("overlaywatermark", "en-US", "settings", R"({"factory_list":["f"]})");
    factoryDocument("overlaywatermark", "en-US", "f",
                    R"({"settings":{"name":"f","type":"preset","filepath":"x.qpo"}})");
    auto storage = openStorage();
    auto store = OverlayWatermarkStore::create(storage, &wording);
    EntryCheckResult result;
    ASSERT_TRUE(store->addEntry({{L"pow_namestring", L"new"}, {L"pow_filepath", file}}, result));
    store->select(L"a");
    ASSERT_TRUE(store->deleteEntry());
    // The add and the delete have both taken effect in memory only; nothing has been saved yet.
    EXPECT_EQ(store->getNames(), (Names{L"f", L"b", L"new"}));
    store->reset();
    // One reset undoes both changes, brings "a" back to its old place and returns the selection to
    // the entry selected when the store was made.
    EXPECT_EQ(store->getNames(), (Names{L"f", L"a", L"b"}));
    EXPECT_EQ(store->getSelectedName(), L"f");

    ASSERT_TRUE(store->addEntry({{L"pow_namestring", L"new"}, {L"pow_filepath", file}}, result));
    ASSERT_TRUE(store->save());
    // Three documents for a, b and new. The preset f is missing from the list because only the
    // user's entries are written; it comes from the factory data on the next load.
    EXPECT_EQ(readUser(*storage, L"overlaywatermark", L"settings.json"),
              "{\"factory_list\":[\"users\",\"users1\",\"users2\"]}\n");
    auto reloaded = OverlayWatermarkStore::create(openStorage(), &wording);
    EXPECT_EQ(reloaded->getNames(), (Names{L"f", L"a", L"b", L"new"}));
    EXPECT_EQ(reloaded->getValueOf(L"new", L"pow_filepath"), file);
    EXPECT_EQ(reloaded->getValueOf(L"new", L"pow_type"), L"users");
    // The snapshot moved: a reset keeps the saved entry.
    store->reset();
    // The snapshot includes the selection, and "new" was selected when save() ran.
    EXPECT_EQ(store->getSelectedName(), L"new");
}

TEST_F(EntryStoreTest, AFailedSaveKeepsTheSnapshotAndTheListOnDisk) {
    userNames(L"watermark", {"a"});
    auto store = WatermarkStore::create(openStorage(), &wording);
    EntryCheckResult result;
    ASSERT_TRUE(store->addEntry({{L"pwmk_namestring", L"b"}, {L"pwmk_text", L"t"}}, result));
    platform::faults::Fault fault;
    // users.json is the document of the first entry, so the save already fails there.
    fault.subject = L"users.json";
    fault.count = 0;
    platform::faults::arm("CreateFileW", fault);
    EXPECT_FALSE(store->save());
    // The fault has to be lifted before the list is read again, or the reload below would run into
    // it as well.
    platform::faults::disarmAll();
    store->reset();
    // A failed save may not move the snapshot: the reset drops the unsaved "b" and goes back to
    // the list as it was loaded.
    EXPECT_EQ(store->getNames(), (Names{L"a"}));
    EXPECT_EQ(WatermarkStore::create(openStorage(), &wording)->getNames(), (Names{L"a"}));
}

// A damaged document costs the entries it holds but not the store, which is still created and
// simply empty. The first row does not parse at all; the others are valid JSON of the wrong shape,
// such as a list that is a string, settings that are a number, or a name that is a number.
TEST_F(EntryStoreTest, DamagedDocumentsGiveNoEntries) {
    auto storage = openStorage();
    const std::wstring folder = L"watermark";
    const struct {
        const char* list;
        const char* entry;
    } cases[] = {
        {"not json", R"({"settings":{"name":"x"}})"},
        {R"({"factory_list":"x"})", R"({"settings":{"name":"x"}})"},
        {R"({"factory_list":["e0"]})", R"({"settings":5})"},
        {R"({"factory_list":["e0"]})", R"([1,2])"},
        {R"({"factory_list":[3,"e0"]})", R"({"settings":{"name":7}})"},
    };
    for (const auto& c : cases) {
        // Both documents are rewritten for each row, so nothing of the previous row is left to be
        // read.
        userDocument(*storage, folder, L"settings.json", c.list);
        userDocument(*storage, folder, L"e0.json", c.entry);
        auto store = WatermarkStore::create(openStorage(), &wording);
        ASSERT_NE(store, nullptr) << c.list;
        EXPECT_TRUE(store->getNames().empty()) << c.list << " " << c.entry;
    }
    // The document that is not JSON was shown as the storage shows such documents.
    ASSERT_FALSE(platform::recordedMessageBoxes().empty());
    EXPECT_EQ(platform::recordedMessageBoxes().front().caption, L"JSON Syntax Error");
}

TEST_F(EntryStoreTest, HandEditedIdsAreSavedInsideTheFolderAndSurvive) {
    userList(L"watermark", {R"("name_id":"..\\x","text":"t","type":"users")",
                            R"("name":"plain","text":"t","type":"users")",
                            R"("name_id":"users","text":"t","type":"users")"});
    auto storage = openStorage();
    auto store = WatermarkStore::create(storage, &wording);
    // An id without a wording is shown as the name itself, so even "..\x" appears as an ordinary
    // entry.
    ASSERT_EQ(store->getNames(), (Names{L"..\\x", L"plain", L"users"}));
    ASSERT_TRUE(store->save());
    // None of the ids serves as a file name: "..\x" would leave the folder, "plain" is a name and
    // not an id, and "users" was already given to the first entry.
    EXPECT_EQ(readUser(*storage, L"watermark", L"settings.json"),
              "{\"factory_list\":[\"users\",\"users1\",\"users2\"]}\n");
    // The ids are kept inside the documents, so the entries have the same names after a reload
    // although their files are called something else.
    EXPECT_EQ(WatermarkStore::create(openStorage(), &wording)->getNames(),
              (Names{L"..\\x", L"plain", L"users"}));
    std::vector<unsigned char> bytes;
    // This is where "..\x" would have led, one folder above the documents; no file may have been
    // written there.
    EXPECT_FALSE(StorageFileAccess::readFile(
        storage->getUserFolder() + L"plugin\\watermark\\list\\x.json", bytes));
}

TEST_F(EntryStoreTest, TextWatermarkValues) {
    // Only this id has a wording. The ids of the "unknownid" preset stay without one and have to
    // show up as they are.
    wording.texts = {{L"pwmk_name_confidential", L"Confidential"}};
    userList(L"watermark", {R"("name":"u","text":"t","color":"magenta","position":"whatever",)"
                            R"("textstyle":"none","font":"Nowhere Sans","type":"users")"});
    factoryDocument("watermark", "en-US", "settings",
                    R"({"factory_list":["missing","ascii","unknownid"]})");
    factoryDocument("watermark", "en-US", "missing",
                    R"({"settings":{"name_id":"pwmk_name_confidential","text":"t",)"
                    R"("font":"Nowhere Sans","type":"preset"}})");
    factoryDocument("watermark", "en-US", "ascii",
                    R"({"settings":{"name":"ascii","text":"Draft","font":"Courier New",)"
                    R"("type":"preset"}})");
    factoryDocument("watermark", "en-US", "unknownid",
                    R"({"settings":{"name_id":"pwmk_name_none","text_id":"pwmk_text_none",)"
                    R"("font":"Arial","type":"preset"}})");
    auto storage = openStorage();
    auto store = WatermarkStore::create(storage, &wording);
    ASSERT_EQ(store->getNames(), (Names{L"Confidential", L"ascii", L"pwmk_name_none", L"u"}));
    const std::wstring dialog = defaultDialogFace();
    EXPECT_FALSE(dialog.empty());
    // "Nowhere Sans" is not an installed face, so a preset falls back to the dialog's default
    // face.
    EXPECT_EQ(store->getValueOf(L"Confidential", L"pwmk_font"), dialog);
    // The name column holds the translated text while the id stays in its own column.
    EXPECT_EQ(store->getValueOf(L"Confidential", L"pwmk_nameid"), L"pwmk_name_confidential");
    EXPECT_EQ(store->getValueOf(L"ascii", L"pwmk_font"), L"Courier New");
    EXPECT_EQ(store->getValueOf(L"pwmk_name_none", L"pwmk_text"), L"pwmk_text_none");
    // An unknown colour becomes empty, whereas the unknown position on the next line is passed
    // through unchanged.
    EXPECT_EQ(store->getValueOf(L"u", L"pwmk_color"), L"");
    EXPECT_EQ(store->getValueOf(L"u", L"pwmk_position"), L"whatever");
    EXPECT_EQ(store->getValueOf(L"u", L"pwmk_textstyle"), L"none");
    EXPECT_EQ(store->getValueOf(L"u", L"pwmk_font"), L"Nowhere Sans");  // a user's own

    // A Japanese text needs its face in the screen's charset.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    factoryDocument("watermark", "en-US", "settings", R"({"factory_list":["latin","japanese"]})");
    factoryDocument("watermark", "en-US", "latin",
                    R"({"settings":{"name":"latin","text":"\u79d8","font":"Arial",)"
                    R"("type":"preset"}})");
    factoryDocument("watermark", "en-US", "japanese",
                    R"({"settings":{"name":"japanese","text":"\u79d8",)"
                    R"("font":"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af","type":"preset"}})");
    store = WatermarkStore::create(openStorage(), &wording);
    // Both presets have the same Japanese text, so the face alone decides: Arial cannot serve that
    // charset and is replaced, the Japanese face below is kept.
    EXPECT_EQ(store->getValueOf(L"latin", L"pwmk_font"), defaultDialogFace());
    EXPECT_EQ(store->getValueOf(L"japanese", L"pwmk_font"),
              L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");

    // A user entry is written with its plain values, the frame style "none" kept.
    ASSERT_TRUE(WatermarkStore::create(storage, &wording)->save());
    EXPECT_NE(readUser(*storage, L"watermark", L"users.json").find("\"textstyle\":\"none\""),
              std::string::npos);
}

// No user list is staged, so the counts are those of the factory lists alone: two text watermarks,
// one image watermark, no overlay and one colour profile, the same in both languages.
TEST_F(EntryStoreTest, TheSampleFactoryListsLoad) {
    for (const auto& [name, text] : sampleLists)
        data.set(name, text);
    for (const wchar_t* language : {L"en-US", L"ja-JP"}) {
        // The language is set before the stores are made because it decides which factory list
        // they load.
        wording.language = language;
        auto storage = openStorage();
        EXPECT_EQ(WatermarkStore::create(storage, &wording)->getNames().size(), 2u) << language;
        EXPECT_EQ(ImageWatermarkStore::create(storage, &wording)->getNames().size(), 1u);
        EXPECT_TRUE(OverlayWatermarkStore::create(storage, &wording)->getNames().empty());
        EXPECT_EQ(ManagedColorProfileStore::create(storage, &wording)->getNames().size(), 1u);
    }
}

}  // namespace
