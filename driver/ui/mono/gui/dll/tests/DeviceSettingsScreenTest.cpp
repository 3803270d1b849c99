// The device settings frame writes its layout from the option items: check boxes and combo
// boxes in two columns of a group box, an extended layout below it, rebuilt for another model.
#include "driver/ui/mono/gui/dll/DeviceSettingsScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/DISet.h"
#include "common/script/DIValue.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SubScreenTestSupport.h"

namespace {

// One layout module as its factory received it. Tests compare whole lists, so the order of
// creation counts as well as the rectangle.
struct Module {
    std::wstring type;
    std::wstring name;
    std::vector<int32_t> rect;  // x, y, width, height
    bool operator==(const Module& other) const {
        return type == other.type && name == other.name && rect == other.rect;
    }
};

// gtest finds this operator to print a failed comparison. Each wide character is cut to one char,
// which is enough for plain ASCII names.
std::ostream& operator<<(std::ostream& out, const Module& m) {
    out << std::string(m.type.begin(), m.type.end()) << " "
        << std::string(m.name.begin(), m.name.end());
    for (int32_t v : m.rect)
        out << " " << v;
    return out;
}

// Gives -1 for a missing hash, a missing member or a value that isn't an integer. A height of 0 in
// the expectations below is therefore a 0 the layout really gave, not an absent one.
int32_t intParam(const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name) {
    std::shared_ptr<DI::Value> value = params ? params->getMember(name) : nullptr;
    // The type is checked before the cast below, which would otherwise read some other kind of
    // value as an int32_t.
    if (!value || value->getTypeName() != L"DI::Integer")
        return -1;
    return *std::static_pointer_cast<int32_t>(value->getValue());
}

// A part of the extended layout that notes how far it was moved.
class MovedPart : public GuiContainer {
  public:
    explicit MovedPart(const std::wstring& name)
        : GuiContainer(name, GeometryRecord{}, kNoId, nullptr, nullptr, nullptr, Plain, L"") {}
    // Only notes the offset and moves nothing. Each call adds two entries, so {0, 36} is a single
    // move by 0 across and 36 down.
    void moveBy(int32_t dx, int32_t dy) override {
        moved.push_back(dx);
        moved.push_back(dy);
    }
    std::vector<int32_t> moved;
};

class DeviceFrames : public guitest::SubScreenHost {
  protected:
    void SetUp() override {
        SubScreenHost::SetUp();
        for (const wchar_t* type :
             {L"Gui::GroupBox", L"Gui::CheckBox::Feature", L"Gui::ComboBox::Feature"}) {
            // The lambda keeps the bare pointer type; it points to a string literal, so it stays
            // valid after the loop.
            layouts->registerFactory(
                type, [this, type](const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
                    modules.push_back({type,
                                       name,
                                       {intParam(params, L"x"), intParam(params, L"y"),
                                        intParam(params, L"width"), intParam(params, L"height")}});
                    // The agent holds no component, so these modules leave only their record in
                    // modules and no real control.
                    return std::make_shared<guitest::HeldAgent>(nullptr);
                });
        }
        layouts->registerFactory(
            L"Test::Part", [this](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
                parts.push_back(std::make_shared<MovedPart>(name));
                return std::make_shared<guitest::HeldAgent>(parts.back());
            });
        // Stored under the name "more", which a test passes to frame() to get this part as its
        // extended layout.
        layouts->loadFromText(L"more", R"({"type": "Test::Part"})", L"");
    }
    // The page is built within showScreen, so modules is filled when this returns. Options, hidden
    // items and metadata have to be set before the call.
    std::shared_ptr<DeviceSettingsScreen> frame(const std::wstring& extended = L"") {
        auto made = std::make_shared<DeviceSettingsScreen>(
            environment, GeometryRecord{0, 0, 400, 200, 0}, host, pool, extended);
        intercept(made);
        made->showScreen(L"devices");
        return made;
    }
    std::vector<Module> modules;
    std::vector<std::shared_ptr<MovedPart>> parts;
};

TEST_F(DeviceFrames, OnOffOptionsBecomeCheckBoxesAndTheOthersComboBoxesInTwoColumns) {
    // Only the exact lower-case "on" and "off" make a check box, as does an empty choice list; the
    // capital in "On" turns opt_b into a combo box. Hidden items, items of another kind and names
    // without an item are left out.
    caps.addOption(L"opt_a", {L"on", L"off"});
    caps.addOption(L"opt_b", {L"On", L"off"});
    caps.addOption(L"opt_c", {});
    caps.addOption(L"opt_d", {L"tray1", L"tray2"});
    caps.addOption(L"opt_e", {L"off"});
    caps.addOption(L"opt_hidden", {L"on", L"off"});
    caps.hidden.insert(L"opt_hidden");
    caps.optionNames.push_back(L"opt_text");
    caps.items[L"opt_text"] = guitest::FakeItem{L"string", L"", L""};
    caps.optionNames.push_back(L"opt_missing");

    auto devices = frame();
    // w 398, B 183: columns at 25 and 208, 162 wide.
    const std::vector<Module> expected = {
        {L"Gui::GroupBox", L"options", {4, 4, 370, 129}},
        {L"Gui::CheckBox::Feature", L"opt_a", {25, 32, 162, 0}},
        {L"Gui::CheckBox::Feature", L"opt_c", {208, 32, 162, 0}},
        {L"Gui::CheckBox::Feature", L"opt_e", {25, 60, 162, 0}},
        {L"Gui::ComboBox::Feature", L"opt_b", {25, 101, 162, 0}},
        {L"Gui::ComboBox::Feature", L"opt_d", {208, 101, 162, 0}},
    };
    // Check boxes come first, whatever the option order, and fill each row from left to right. The
    // heights fit 32 for the bare group, 28 for each check box row and 41 for each combo box row:
    // 32 + 2 * 28 + 41 = 129. Combo boxes start 13 below the last check box row's span: 32 + 2 *
    // 28 + 13 = 101.
    EXPECT_EQ(modules, expected);
    EXPECT_NE(devices->descriptionText().find(R"("name":"options")"), std::string::npos);
}

TEST_F(DeviceFrames, WithoutOptionsTheGroupStandsAloneAndTheExtendedLayoutFollowsIt) {
    auto devices = frame(L"more");
    EXPECT_EQ(devices->descriptionText(),
              R"({"type":"Screen::SubScreen","modules":[{"type":"Gui::GroupBox","name":"options",)"
              R"("params":{"x":4,"y":4,"width":370,"height":32}}]})");
    ASSERT_EQ(parts.size(), 1u);
    // The group starts at y 4 and is 32 high, so the part moves down by 4 + 32 = 36.
    EXPECT_EQ(parts[0]->moved, (std::vector<int32_t>{0, 36}));
    ASSERT_EQ(subRoots.size(), 1u);
    ASSERT_EQ(subRoots[0]->children().size(), 1u);
    EXPECT_EQ(subRoots[0]->children()[0], parts[0]);
}

TEST_F(DeviceFrames, AnotherModelNameRebuildsThePage) {
    caps.addOption(L"opt_a", {L"on", L"off"});
    auto devices = frame();
    ASSERT_EQ(built.size(), 1u);
    LRESULT result = 0;
    // The model name is still the one the page was built for, so the message builds nothing.
    devices->handleMessage(devices->getWindow(), WM_USER + 3, 0, 0, result);
    EXPECT_EQ(built.size(), 1u);
    caps.modelName = L"Other";
    caps.addOption(L"opt_z", {L"x", L"y"});
    devices->handleMessage(devices->getWindow(), WM_USER + 3, 0, 0, result);
    EXPECT_EQ(built.size(), 2u);
    // modules keeps the records of both builds; the last one is opt_z, because combo boxes follow
    // the check box of opt_a.
    EXPECT_EQ(modules.back().name, L"opt_z");
}

TEST_F(DeviceFrames, NamesWithQuotesAndBackslashesStayInsideTheirStrings) {
    caps.addOption(L"a\"b", {L"on"});
    // The name holds a backslash right before a quote. If only the quote were escaped, the two
    // backslashes would pair up and the quote would end the string early.
    caps.addOption(L"c\\\",\"x\":1,\"d", {L"big", L"small"});
    frame();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[1].name, L"a\"b");
    EXPECT_EQ(modules[2].name, L"c\\\",\"x\":1,\"d");
    // One check box row lies above, so the combo box is at 32 + 28 + 13 = 73.
    EXPECT_EQ(modules[2].rect, (std::vector<int32_t>{25, 73, 162, 0}));
}

// The sample printer's model, started inside a test of the frame.
class SampleMachine : public guitest::SampleModelMachine {
  public:
    // gtest doesn't run this object, so the test must call start() and stop() itself; they open up
    // the protected SetUp and TearDown. The empty TestBody is there only because gtest declares it
    // pure virtual.
    void start() { SetUp(); }
    void stop() { TearDown(); }
    void TestBody() override {}
    MetaDataIF* meta() { return metaData.get(); }
};

TEST_F(DeviceFrames, TheSampleModelsFourOptionsAreComboBoxesInTwoRows) {
    SampleMachine sample;
    sample.start();
    // A failure inside start() is recorded on the running test, so this fixture's own
    // HasFatalFailure sees it.
    ASSERT_FALSE(HasFatalFailure());
    environment.metaData = sample.meta();
    auto devices = frame();
    const std::vector<Module> expected = {
        {L"Gui::GroupBox", L"options", {4, 4, 370, 114}},
        {L"Gui::ComboBox::Feature", L"option_papertray", {25, 45, 162, 0}},
        {L"Gui::ComboBox::Feature", L"option_lct", {208, 45, 162, 0}},
        {L"Gui::ComboBox::Feature", L"option_finisher", {25, 86, 162, 0}},
        {L"Gui::ComboBox::Feature", L"option_punchunit", {208, 86, 162, 0}},
    };
    // No check boxes here: the combo box rows begin at 32 + 13 = 45, the second is 41 lower at 86,
    // and the group is 32 + 2 * 41 = 114 high.
    EXPECT_EQ(modules, expected);
    // Nothing built over the sample model outlives it.
    devices.reset();
    interceptors.clear();
    layouts->remove(L"devices");
    sample.stop();
}

}  // namespace
