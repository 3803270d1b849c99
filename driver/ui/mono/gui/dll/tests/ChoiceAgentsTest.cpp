#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"
#include "driver/ui/mono/gui/dll/tests/AgentMachine.h"
#include "driver/ui/mono/gui/dll/tests/ChoiceModel.h"
#include "driver/ui/mono/gui/dll/tests/RecordingSheet.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SampleStorage.h"

using guitest::ChoiceModel;
using guitest::Params;
using guitest::put;
using guitest::rect;

namespace {

using Texts = std::vector<std::wstring>;

// The choice agents over the stand-in dialog, with wordings by key and a model whose one
// pick-one feature the test names.
class ChoiceAgents : public guitest::AgentMachine {
  protected:
    // The base class must run first, because the context written to here is its own.
    void SetUp() override {
        AgentMachine::SetUp();
        context->metaData = &wordingData;
        useModel(L"documentsize", {L"a4", L"a3", L"letter"});
    }
    // Replaces the model in the context, so it has to come before the build that is to see it. The
    // first option becomes the current one.
    void useModel(const std::wstring& feature, const Texts& options) {
        model = std::make_shared<ChoiceModel>(feature, options);
        context->settingsModel = model;
    }
    // A negative height leaves the key out of the hash altogether, which is not the same layout as
    // a height of 0.
    Params placed(int32_t x, int32_t y, int32_t width, int32_t height = -1) {
        Params p = params();
        put(p, L"x", x);
        put(p, L"y", y);
        put(p, L"width", width);
        if (height >= 0)
            put(p, L"height", height);
        return p;
    }
    // Builds a hash of hashes: the option's name leads to the place of its button.
    static Params members(const std::vector<std::pair<const wchar_t*, Params>>& entries) {
        Params m = guitest::hash();
        for (const auto& entry : entries)
            put(m, entry.first, entry.second);
        return m;
    }
    // Only the given keys are set, so a test can leave out x or width and see what the agent puts
    // in their place.
    static Params at(std::initializer_list<std::pair<const wchar_t*, int32_t>> values) {
        Params p = guitest::hash();
        for (const auto& v : values)
            put(p, v.first, v.second);
        return p;
    }
    // The buttons' names and places in layout units.
    std::vector<std::wstring> buttonPlaces(const std::shared_ptr<RadioButtonContainer>& radios) {
        // Turns the windows into text such as "a 10,30 100" for name, left, top and width, so that
        // one comparison covers number, order and places of the buttons. The height is not part of
        // it.
        std::vector<std::wstring> places;
        for (const auto& entry : radios->buttons()) {
            const RECT r = placeOf(entry.button, window());
            places.push_back(entry.button->getName() + L" " + std::to_wstring(r.left) + L"," +
                             std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left));
        }
        return places;
    }
    // The expected counterpart to buttonPlaces: it scales the layout's units first, so both texts
    // hold the same measure.
    static std::wstring place(const wchar_t* name, int32_t x, int32_t y, int32_t width) {
        return std::wstring(name) + L" " + std::to_wstring(DialogUnits::scaleX(x)) + L"," +
               std::to_wstring(DialogUnits::scaleY(y)) + L" " +
               std::to_wstring(DialogUnits::scaleX(width));
    }
    // Shown and filled by a model pass.
    std::shared_ptr<GuiContainer> build(Create create, const std::wstring& name, const Params& p) {
        auto group = shownGroup(create, name, p);
        // Without a group there is nothing to fill, and the null goes back for the test to report.
        if (group)
            model->notifyObservers();
        return group;
    }

    // Kept under its own type as well as in the context, so tests can reach the writes, the
    // options and the kind.
    std::shared_ptr<ChoiceModel> model;
};

TEST_F(ChoiceAgents, ACheckBoxIsAsHighAsItsWording) {
    wordingData.wordings.texts[L"collate"] = L"Collate";
    wordingData.wordings.texts[L"staple"] = L"Staple\nall copies";
    // One line of text gives 14 units and two lines give 27; a name without wording still gets the
    // height of one line. The layout's height of 90 has no effect in any of them.
    const struct {
        const wchar_t* name;
        int32_t height;
    } cases[] = {{L"collate", 14}, {L"staple", 27}, {L"unworded", 14}};
    for (const auto& c : cases) {
        useModel(c.name, {L"on", L"off"});
        auto group = build(CheckBoxAgentFactory::createComponent, c.name, placed(30, 10, 40, 90));
        ASSERT_NE(group, nullptr) << c.name;
        EXPECT_EQ(group->kind(), GuiContainer::Plain);
        auto box = child<TwoStateButtonComponent>(group, L"TwoStateButtonComponent");
        ASSERT_NE(box, nullptr);
        // The width is the layout's, however long the text.
        expectPlace(placeOf(box, window()), 30, 10, 40, c.height);
        // The balloon sits left of the box, 2 units higher.
        auto balloon = child<BalloonIconComponent>(group, L"BalloonIconComponent");
        ASSERT_NE(balloon, nullptr);
        // With the box at 30, 10 the balloon starts at 12 and is 17 wide, so it ends at 29, one
        // unit before the box; its top is 10 - 2 = 8.
        expectPlace(placeOf(balloon, window()), 12, 8, 17, 17);
    }
}

TEST_F(ChoiceAgents, ACheckedBoxWritesOn) {
    useModel(L"collate", {L"on", L"off"});
    // The model starts with its first option, on, so it is switched to off for the click to have
    // something to turn on.
    model->setCurrent(L"off");
    auto group = build(CheckBoxAgentFactory::createComponent, L"collate", placed(10, 10, 80));
    auto box = child<TwoStateButtonComponent>(group, L"TwoStateButtonComponent");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(SendMessageW(box->getHandle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(box->getHandle(), BM_CLICK, 0, 0);
    // Comparing the whole list also shows that filling the box from the model wrote nothing.
    EXPECT_EQ(model->writes, Texts{L"collate=on"});
}

TEST_F(ChoiceAgents, AComboIsAlways22High) {
    // The layout asks for a height of 100, which must be ignored.
    auto group =
        build(ComboBoxAgentFactory::createComponent, L"documentsize", placed(20, 30, 100, 100));
    auto combo = child<ComboBoxComponent>(group, L"ComboBoxComponent");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getRect().top, DialogUnits::scaleY(30));
    // As high as a combo box made 22 units high.
    auto reference = ComboBoxComponent::create(L"reference", GeometryRecord{20, 80, 100, 22, 0},
                                               window(), {}, ids, &wordingData, nullptr);
    ASSERT_NE(reference, nullptr);
    reference->show();
    // Compared with a real combo box and not with 22 scaled units, because the control settles its
    // field height itself.
    EXPECT_EQ(placeOf(combo, window()).bottom - placeOf(combo, window()).top,
              placeOf(reference, window()).bottom - placeOf(reference, window()).top);
    // A height of 100 would have put the bottom at 130 units, far below this limit.
    EXPECT_LT(placeOf(combo, window()).bottom, DialogUnits::scaleY(60));
    // The label above it makes the group a labelled one.
    EXPECT_EQ(group->kind(), GuiContainer::Label);
    EXPECT_EQ(combo->getSelectedValue(), L"a4");
}

TEST_F(ChoiceAgents, OptionIconsOnlyWithoutAFeatureIcon) {
    auto plain = build(ComboBoxAgentFactory::createComponent, L"documentsize", placed(20, 30, 100));
    auto withIcons = child<ComboBoxComponent>(plain, L"ComboBoxComponent");
    ASSERT_NE(withIcons, nullptr);
    // The image list exists only if some item got an icon, so its presence tells whether option
    // icons were used.
    EXPECT_NE(SendMessageW(withIcons->getHandle(), CBEM_GETIMAGELIST, 0, 0), 0);

    Params p = placed(20, 60, 100);
    // Only the rectangle for the feature's own icon is added; apart from the place the second
    // combo is built like the first.
    put(p, L"icon", rect(2, 60, 16, 16));
    auto iconed = build(ComboBoxAgentFactory::createComponent, L"documentsize", p);
    auto withoutIcons = child<ComboBoxComponent>(iconed, L"ComboBoxComponent");
    ASSERT_NE(withoutIcons, nullptr);
    EXPECT_EQ(SendMessageW(withoutIcons->getHandle(), CBEM_GETIMAGELIST, 0, 0), 0);
    // The feature icon is the group's last child.
    EXPECT_NE(iconed->findComponent(L"ToggleIconComponent", L""), nullptr);
}

TEST_F(ChoiceAgents, ABalloonFollowsTheComboUnlessTheLayoutPlacesIt) {
    // The same resize is applied twice: the default balloon must move with the combo, the one
    // placed by the layout must stay.
    const struct {
        const char* what;
        bool placed;
    } cases[] = {{"default", false}, {"balloon hash", true}};
    for (const auto& c : cases) {
        Params p = placed(40, 30, 100);
        if (c.placed)
            put(p, L"balloon", at({{L"x", 5}, {L"y", 50}}));
        auto group = build(ComboBoxAgentFactory::createComponent, L"documentsize", p);
        auto combo = child<ComboBoxComponent>(group, L"ComboBoxComponent");
        auto balloon = child<BalloonIconComponent>(group, L"BalloonIconComponent");
        ASSERT_TRUE(combo && balloon) << c.what;
        // Taken before the resize, since both branches below compare against it.
        const LONG before = placeOf(balloon, window()).top;
        SetWindowPos(combo->getHandle(), nullptr, 0, 0, DialogUnits::scaleX(100),
                     DialogUnits::scaleY(60), SWP_NOMOVE | SWP_NOZORDER);
        // Runs the combo's size handling with the new size in place; the two rectangles are read
        // only after it.
        SendMessageW(combo->getHandle(), WM_SIZE, 0, 0);
        const RECT box = combo->getRect();
        const RECT icon = placeOf(balloon, window());
        if (c.placed) {
            EXPECT_EQ(icon.top, before) << c.what;
            // The layout's y of 50 is subject to the same shift of 2 units as a default balloon,
            // only downwards: 50 + 2 = 52.
            EXPECT_EQ(icon.top, DialogUnits::scaleY(52)) << c.what;
        } else {
            // Centred on the combo's height: for a box from 30 to 60 and an icon 17 high, (30 + 60
            // - 17) / 2 gives 36.
            EXPECT_EQ(icon.top, (box.top + box.bottom - (icon.bottom - icon.top)) / 2) << c.what;
            EXPECT_NE(icon.top, before) << c.what;
        }
    }
}

TEST_F(ChoiceAgents, AListBoxLeavesOutOptionsThatCannotBeChosen) {
    // Index 1 is a3. It is marked before the build, so the list is filled with the mark already
    // set and 2 of the 3 options remain.
    model->option(1).disabled = 1;
    auto group =
        build(ListBoxAgentFactory::createComponent, L"documentsize", placed(20, 30, 100, 40));
    // The null check lets a failed build end in the assertion below and not in a crash.
    auto list = group ? group->findComponent(L"ListBoxComponent", L"") : nullptr;
    ASSERT_NE(list, nullptr);
    expectPlace(placeOf(list, window()), 20, 30, 100, 40);
    EXPECT_EQ(SendMessageW(list->getHandle(), LB_GETCOUNT, 0, 0), 2);
}

TEST_F(ChoiceAgents, RadioButtonsStandWhereTheirMembersSayInKeyOrder) {
    useModel(L"documentsize", {L"letter", L"a4", L"a3"});
    // The members below give only y, so the buttons take x = 10 and width = 120 from the group.
    Params p = placed(10, 5, 120, 60);
    // Written letter first; the hash gives a4 first all the same.
    put(p, L"members",
        members(
            {{L"letter", at({{L"y", 40}})}, {L"a4", at({{L"y", 20}})}, {L"b5", at({{L"y", 50}})}}));
    auto group = build(RadioButtonAgentFactory::createComponent, L"documentsize", p);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind(), GuiContainer::GroupBox);
    auto radios = child<RadioButtonContainer>(group, L"RadioButtonContainer");
    ASSERT_NE(radios, nullptr);
    // In the feature's order; b5 is no option of it and a3 has no member entry.
    EXPECT_EQ(buttonPlaces(radios),
              (Texts{place(L"letter", 10, 40, 120), place(L"a4", 10, 20, 120)}));
    // The first option is the model's current value, and the model pass selects its button.
    EXPECT_EQ(radios->getSelected(), L"letter");
}

TEST_F(ChoiceAgents, AMemberRepeatingThePreviousPlaceGetsNoButton) {
    useModel(L"documentsize", {L"a", L"b"});
    // Both members stand at 10, 30. The second repeats the place of the one before it and is
    // skipped, although b is an option of the feature.
    Params p = placed(0, 0, 100, 60);
    put(p, L"members",
        members({{L"a", at({{L"x", 10}, {L"y", 30}})}, {L"b", at({{L"x", 10}, {L"y", 30}})}}));
    auto radios = child<RadioButtonContainer>(
        build(RadioButtonAgentFactory::createComponent, L"documentsize", p),
        L"RadioButtonContainer");
    ASSERT_NE(radios, nullptr);
    EXPECT_EQ(buttonPlaces(radios), Texts{place(L"a", 10, 30, 100)});

    // A first member at the group's own corner gets none either.
    Params corner = placed(10, 5, 100, 60);
    put(corner, L"members",
        members({{L"a", at({{L"x", 10}, {L"y", 5}})}, {L"b", at({{L"y", 30}})}}));
    auto cornered = child<RadioButtonContainer>(
        build(RadioButtonAgentFactory::createComponent, L"documentsize", corner),
        L"RadioButtonContainer");
    ASSERT_NE(cornered, nullptr);
    EXPECT_EQ(buttonPlaces(cornered), Texts{place(L"b", 10, 30, 100)});
}

TEST_F(ChoiceAgents, RadioButtonsOfAnotherKindOfFeatureShowAnEmptyGroupBox) {
    // The kind is changed before the build; a4 is still an option and has a member entry, so the
    // kind alone keeps the button away.
    model->setKind(L"range");
    Params p = placed(10, 5, 120, 60);
    put(p, L"members", members({{L"a4", at({{L"y", 20}})}}));
    auto group = build(RadioButtonAgentFactory::createComponent, L"documentsize", p);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind(), GuiContainer::GroupBox);
    auto radios = child<RadioButtonContainer>(group, L"RadioButtonContainer");
    ASSERT_NE(radios, nullptr);
    EXPECT_TRUE(radios->buttons().empty());
    // The balloon is left out as well, so the box has no buttons and no help icon.
    EXPECT_EQ(group->findComponent(L"BalloonIconComponent", L""), nullptr);
}

TEST_F(ChoiceAgents, WithoutAContextNothingIsBuilt) {
    for (auto create :
         {CheckBoxAgentFactory::createComponent, ComboBoxAgentFactory::createComponent,
          ListBoxAgentFactory::createComponent, RadioButtonAgentFactory::createComponent}) {
        // The hash has no context key. The factory still returns an agent; only asking it for the
        // component gives null.
        auto agent = create(L"documentsize", guitest::hash());
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->getComponent(), nullptr);
    }
}

// The choice agents over the sample printer's model, on a page of a recording sheet.
class SampleChoices : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A fatal assertion in the base class only leaves that function, so without this check the
        // set-up would go on with a model that may not be there.
        if (HasFatalFailure())
            return;
        storage = guitest::sampleStorage(L"C:\\drivers\\QIVSCHOICES.cfz");
        ASSERT_NE(storage, nullptr);
        sheet = std::make_unique<guitest::RecordingSheet>(&screen);
        // The sheet's page becomes the window given to the agents, so the sheet has to exist
        // before the context is completed.
        context->window = sheet->page();
        context->metaData = metaData.get();
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
    }
    void TearDown() override {
        // The screen's root and the agents are let go before the sheet, because the sheet's page
        // is the window they were given. The base class comes last, as its model is in use until
        // then.
        screen.root.reset();
        agents.clear();
        sheet.reset();
        SampleModelMachine::TearDown();
    }
    template <class T>
    std::shared_ptr<T> control(std::shared_ptr<AgentFactory> (*create)(const std::wstring&,
                                                                       const Params&),
                               const std::wstring& name, const wchar_t* type) {
        // Builds one agent, adds its group to the page and returns the control of the wanted type,
        // or null if there is no group or no such control. To be called before open, which shows
        // and fills what was added.
        Params p = guitest::hash();
        put(p, L"context", guitest::object(context, L"ScreenContext"));
        put(p, L"x", 40);
        // Counts the agents made so far, so the controls stand 30 units apart: 10, 40, 70.
        put(p, L"y", 10 + 30 * static_cast<int32_t>(agents.size()));
        put(p, L"width", 120);
        // The agent is kept in the fixture and so lives as long as the controls are being used.
        agents.push_back(create(name, p));
        auto group = std::static_pointer_cast<GuiContainer>(agents.back()->getComponent());
        if (!group)
            return nullptr;
        root->addChild(group);
        return std::dynamic_pointer_cast<T>(group->findComponent(type, L""));
    }
    // Shows the controls first and then lets the model notify, so the values arrive in windows
    // that exist.
    void open() {
        screen.root = root;
        root->show();
        model->notifyObservers();
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ControlIdPool> ids = std::make_shared<ControlIdPool>();
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<AgentFactory>> agents;
    std::shared_ptr<GuiContainer> root = GuiContainer::create(L"page", nullptr);
    guitest::ScreenDouble screen;
    std::unique_ptr<guitest::RecordingSheet> sheet;
};

TEST_F(SampleChoices, TheSampleModelDecidesWhatCanBeChosen) {
    auto trays = control<ComboBoxComponent>(ComboBoxAgentFactory::createComponent,
                                            L"standardpages_inputtray", L"ComboBoxComponent");
    auto toner = control<TwoStateButtonComponent>(CheckBoxAgentFactory::createComponent,
                                                  L"tonersaving", L"TwoStateButtonComponent");
    ASSERT_TRUE(trays && toner);
    open();
    // Trays 3 and 4 and the large-capacity tray are not installed.
    EXPECT_EQ(SendMessageW(trays->getHandle(), CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(trays->getSelectedValue(), L"autotray");
    // Locked on by the customisation, which locks the choice "off", not the item: the box
    // stays enabled, a click is refused and the box checked again.
    EXPECT_EQ(SendMessageW(toner->getHandle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(toner->getHandle()));
    // The click asks for off. The model must keep on, the box must go back to checked, and the
    // page must not be marked as changed.
    SendMessageW(toner->getHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(model->getValue(L"tonersaving").value, L"on");
    EXPECT_EQ(SendMessageW(toner->getHandle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(sheet->changed().empty());
}

TEST_F(SampleChoices, AChoiceWritesTheFeatureAndMarksThePageOnce) {
    auto sizes = control<ComboBoxComponent>(ComboBoxAgentFactory::createComponent, L"documentsize",
                                            L"ComboBoxComponent");
    ASSERT_NE(sizes, nullptr);
    open();
    const std::wstring before = model->getValue(L"documentsize").value;
    // If a3 were already current, choosing it below would be no change and the test would prove
    // nothing.
    ASSERT_NE(before, L"a3");
    // The current option again writes nothing.
    sizes->selectValue(before);
    // Selecting by value only moves the selection; the command call stands for the notification
    // that a user's choice would send.
    sizes->onCommand(CBN_SELCHANGE);
    EXPECT_TRUE(sheet->changed().empty());

    sizes->selectValue(L"a3");
    sizes->onCommand(CBN_SELCHANGE);
    EXPECT_EQ(model->getValue(L"documentsize").value, L"a3");
    // Exactly one entry, the page's own handle: the write marked the page once, and the repeated
    // choice above had not marked it.
    EXPECT_EQ(sheet->changed(), std::vector<WPARAM>{reinterpret_cast<WPARAM>(sheet->page())});
}

}  // namespace
