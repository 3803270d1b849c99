/*
 * Checks how JSON layout texts and files become items of a DIContainer. The fixture opens the
 * sample package as storage and registers recording factories for the component types; a test then
 * loads a text or an archive file and compares the dumped items, their order and the container's
 * state. Loading by text covers the mapping of values, references and child modules as well as
 * malformed input. Loading by file covers the extension overlays and the rule that layouts come
 * from the archive alone. A container takes one document here, so a test calls fresh() before it
 * loads another.
 */
#include "common/script/JsonDefinitionLoader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "common/script/DIContainer.h"
#include "common/script/tests/ContainerDoubles.h"
#include "platform/testing/Recorder.h"

using namespace descriptiontest;

namespace {

class JsonLoader : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        registry = std::make_shared<ComponentRegistry>();
        // Layouts in these tests name their components by these strings; a test that uses a
        // further type needs it added here. The factories are given the journal, which is declared
        // before the registry and so is destroyed after it.
        for (const wchar_t* type :
             {L"Screen::PropertyPage", L"Gui::ComboBox::Feature", L"Gui::SpinBox::Feature",
              L"Gui::ListBox::Feature", L"Gui::CheckBox::Feature", L"Gui::RadioButtons::Feature",
              L"Gui::Line"})
            registry->addFactory(type, recordingFactory(journal));
        fresh();
    }
    // The registry is shared, but the new container starts out Empty and holds no items of an
    // earlier load.
    void fresh() { container = std::make_shared<DIContainer>(registry); }
    // Returns the items and leaves the loader's own result in loaded. The two are separate because
    // a text can load successfully and still produce no item.
    std::vector<std::string> loadText(const std::string& text, const wchar_t* name = L"main") {
        fresh();
        loaded = JsonDefinitionLoader(storage).loadText(container, name, text);
        return dumpItems(*container);
    }

    Journal journal;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ComponentRegistry> registry;
    std::shared_ptr<DIContainer> container;
    bool loaded = false;
};

// The values that vanish matter as much as those that stay. Fractions, 2.0 written as a real
// number, 3000000000 (above the 32-bit limit of 2147483647) and null are dropped, and "call::"
// needs exactly two parts, so a.b.c and main are dropped too. A null module becomes an #Undefined#
// item while the number 5 is skipped. For the line, params given as an array and modules given as
// an object are ignored.
TEST_F(JsonLoader, ItemsValuesAndModulesBecomeContainerItems) {
    const auto items = loadText(R"({
        "type": "Screen::PropertyPage", "name": "main", "other": 1,
        "params": {
            "flag": true, "count": -7, "half": 1.5, "big": 3000000000, "two": 2.0, "none": null,
            "title": "Main \u00e9", "target": "module::page1", "ok": "call::main.ok",
            "deep": "call::a.b.c", "short": "call::main", "words": ["a", "b", "c"],
            "empty": {}, "rows": [{"n": 1}, {"n": 2}], "grid": [[1], [2, 3]]
        },
        "modules": [
            {"type": "Gui::Line", "name": "line", "params": [1, 2], "modules": {"x": {}}},
            null,
            {"type": "Gui::Line", "name": "page1"},
            5
        ]
    })");
    EXPECT_TRUE(loaded);
    // Items appear in the order they were finished. page1 comes first because the page's target
    // refers to it, and it is then reused as a child, not built twice. The page follows its
    // children, which keep the order of the modules array.
    EXPECT_EQ(items,
              (std::vector<std::string>{
                  "page1:Gui::Line {@children: []}", "line:Gui::Line {@children: []}",
                  "main:#Undefined# {@children: []}",
                  "main:Screen::PropertyPage {@children: [<line:Gui::Line>, <main:#Undefined#>, "
                  "<page1:Gui::Line>], count: -7, empty: {}, flag: true, grid: [[1], [2, 3]], ok: "
                  "call(main.ok), rows: [{n: 1}, {n: 2}], target: <page1:Gui::Line>, title: "
                  "\"Main \xC3\xA9\", words: [\"a\", \"b\", \"c\"]}"}));
    EXPECT_EQ(container->state(), DIContainer::Loaded);
}

TEST_F(JsonLoader, ARootWithoutTypeOpensTheDocumentOnly) {
    // The child has no name of its own and takes the layout name "sheet". The root's params
    // disappear because there is no item to hold them.
    EXPECT_EQ(loadText(R"({"params": {"a": 1}, "modules": [{"type": "Gui::Line"}]})", L"sheet"),
              (std::vector<std::string>{"sheet:Gui::Line {@children: []}"}));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(container->state(), DIContainer::Loaded);
}

// These texts are valid JSON, so loading reports success, yet the container stays Empty. A true
// result therefore does not prove that there are items.
TEST_F(JsonLoader, ARootThatIsNoObjectLoadsNothing) {
    for (const char* text : {"[{\"type\": \"Gui::Line\"}]", "7", "\"text\""}) {
        EXPECT_TRUE(loadText(text).empty()) << text;
        EXPECT_TRUE(loaded) << text;
        EXPECT_EQ(container->state(), DIContainer::Empty) << text;
    }
}

TEST_F(JsonLoader, ABrokenTextShowsTheBoxNamingTheLayout) {
    // The brackets are balanced, so nothing but the depth of 1001 arrays can make this text fail.
    // The other text lacks its closing brace.
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    for (const std::string& text : {std::string(R"({"type": "Gui::Line", "params": {})"), deep}) {
        EXPECT_TRUE(loadText(text, L"broken").empty());
        EXPECT_FALSE(loaded);
        EXPECT_EQ(container->state(), DIContainer::Empty);
    }
    auto boxes = platform::recordedMessageBoxes();
    // One box for each broken text.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, L"JSON Syntax Error");
        // rfind with position 0 tests for a prefix: the layout name and a blank line come first,
        // and the size check below makes sure that a message follows.
        EXPECT_EQ(box.text.rfind(L"broken\n\n", 0), 0u) << StringUtil::wideToUtf8(box.text);
        EXPECT_GT(box.text.size(), std::wstring(L"broken\n\n").size());
        EXPECT_EQ(box.type, MB_TOPMOST | MB_ICONWARNING);
        EXPECT_EQ(box.owner, nullptr);
    }
}

TEST_F(JsonLoader, FilesComeFromTheArchiveWithTheExtensionOverlays) {
    JsonDefinitionLoader loader(storage);
    // The expected list holds the ten controls in document order and then the page, whose children
    // repeat that order.
    ASSERT_TRUE(loader.loadFile(container, L"gui/layout", L"basic"));
    // The finisher changes duplex and adds the staple control after the base's own.
    EXPECT_EQ(
        dumpItems(*container),
        (std::vector<std::string>{
            "documentsize:Gui::ComboBox::Feature {@children: [], height: 14, width: 120, x: 14, "
            "y: 24}",
            "standardpages_inputtray:Gui::ComboBox::Feature {@children: [], width: 100, x: 144, "
            "y: 24}",
            "orientation:Gui::RadioButtons::Feature {@children: [], height: 44, label: {text: "
            "\"Orientation\"}, members: {landscape: {y: 78}, portrait: {width: 86, x: 152, y: "
            "64}}, width: 100, x: 144, y: 52}",
            "copies:Gui::SpinBox::Feature {@children: [], height: 14, width: 60, x: 144, y: 172}",
            "duplex:Gui::ListBox::Feature {@children: [], balloon: false, height: 36, width: "
            "100, x: 144, y: 116}",
            "collate:Gui::CheckBox::Feature {@children: [], width: 110, x: 14, y: 110}",
            "tonersaving:Gui::CheckBox::Feature {@children: [], width: 110, x: 14, y: 126}",
            "applicationzoom:Gui::CheckBox::Feature {@children: [], width: 110, x: 14, y: 142}",
            "applicationzoomvalue:Gui::SpinBox::Feature {@children: [], label: {width: 120}, "
            "width: 80, x: 14, y: 172}",
            "staple:Gui::ComboBox::Feature {@children: [], height: 14, width: 120, x: 14, y: 80}",
            "basic:Screen::PropertyPage {@children: [<documentsize:Gui::ComboBox::Feature>, "
            "<standardpages_inputtray:Gui::ComboBox::Feature>, "
            "<orientation:Gui::RadioButtons::Feature>, <copies:Gui::SpinBox::Feature>, "
            "<duplex:Gui::ListBox::Feature>, <collate:Gui::CheckBox::Feature>, "
            "<tonersaving:Gui::CheckBox::Feature>, <applicationzoom:Gui::CheckBox::Feature>, "
            "<applicationzoomvalue:Gui::SpinBox::Feature>, <staple:Gui::ComboBox::Feature>], "
            "height: 218, width: 252, x: 0, y: 0}"}));

    // Without the finisher the page has the base document's nine controls.
    auto plain = std::shared_ptr<LocalStorage>(open({}).release());
    // The container already holds the page with the finisher, so the second load needs a new one.
    fresh();
    ASSERT_TRUE(JsonDefinitionLoader(plain).loadFile(container, L"gui/layout", L"basic"));
    // Nine controls and the page itself. Index 4 is duplex, after documentsize, the input tray,
    // orientation and copies; without the finisher it has no balloon value.
    EXPECT_EQ(dumpItems(*container).size(), 10u);
    EXPECT_EQ(dumpItems(*container)[4],
              "duplex:Gui::ListBox::Feature {@children: [], height: 36, width: 100, x: 144, y: "
              "116}");
}

TEST_F(JsonLoader, AFileOutsideTheArchiveIsNotRead) {
    ASSERT_TRUE(storage->writeFile(storagetest::bytesOf(R"({"type": "Gui::Line"})"), L"gui/layout",
                                   L"user.dij"));
    // Proves that the file can be reached through the storage under that folder, so the refusal
    // below comes from the loader and not from a failed write. loadFile gets the name without
    // ".dij", as for "basic".
    ASSERT_TRUE(storage->exists(L"gui/layout", L"user.dij", 0));
    JsonDefinitionLoader loader(storage);
    EXPECT_FALSE(loader.loadFile(container, L"gui/layout", L"user"));
    EXPECT_FALSE(loader.loadFile(container, L"gui/layout", L"nothing"));
    EXPECT_EQ(container->state(), DIContainer::Empty);
    // A loader without storage must report failure even for a layout that exists in the archive.
    EXPECT_FALSE(JsonDefinitionLoader(nullptr).loadFile(container, L"gui/layout", L"basic"));
}

}  // namespace
