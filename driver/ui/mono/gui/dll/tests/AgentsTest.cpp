/*
 * Checks how agent factories turn a description, a hash of named and typed values, into dialog
 * controls, groups and commands. A test fills a hash, passes it to a createComponent function or
 * calls a layout helper directly, then inspects the resulting component: its place, kind,
 * children, coordinator or real window. The fixture supplies a context through the hash, and
 * several agents yield an empty component without it. Button tests add a screen as well, and run
 * the coordinator's command directly instead of clicking. Window handles are checked after show().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/ComponentRegistry.h"
#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/tests/AgentMachine.h"

namespace {

using guitest::hash;
using guitest::object;
using guitest::Params;
using guitest::put;
using guitest::rect;

// The first line takes 14 units and each further one 13, so "a\n\nb" has three lines and gives 14
// + 13 + 13 = 40. A trailing line break opens no new line, which is why "a\n" stays at 14.
TEST(TextLabelHeight, CountsTheLines) {
    const struct {
        const wchar_t* text;
        int32_t height;
    } cases[] = {{L"", 14}, {L"a", 14}, {L"a\nb", 27}, {L"a\n", 14}, {L"a\n\nb", 40}};
    // The message prints the length of the text, which differs for all five cases (0, 1, 3, 2, 4)
    // and so identifies the failing one.
    for (const auto& c : cases)
        EXPECT_EQ(textLabelHeight(c.text), c.height) << std::wstring(c.text).size();
}

// The readers check the stored type and do not convert. The height is stored as the string "40",
// so reading it as an integer gives the default 22, and the integer width read as a string gives
// "none".
TEST(DescriptionReaders, AMistypedValueTakesTheDefault) {
    Params params = hash();
    put(params, L"height", L"40");
    put(params, L"width", 30);
    EXPECT_EQ(params->getInteger(L"height", 22), 22);
    EXPECT_EQ(params->getInteger(L"width", 0), 30);
    EXPECT_EQ(params->getString(L"width", L"none"), L"none");
    EXPECT_TRUE(params->getBoolean(L"missing", true));
    // The second argument is a pattern for the type name. An integer does not match the pattern
    // for sets, so the value is reported as absent although the key exists.
    EXPECT_EQ(params->getValue(L"width", L"DI::Set::.*"), nullptr);
    EXPECT_NE(params->getValue(L"width", L""), nullptr);

    // Elements of another type are left out and the order of the rest is kept: 50, true, 70 reads
    // as 50, 70.
    auto numbers = std::make_shared<DI::Set::Array>();
    numbers->add(std::make_shared<DI::Integer>(50), L"");
    numbers->add(std::make_shared<DI::Boolean>(true), L"");
    numbers->add(std::make_shared<DI::Integer>(70), L"");
    EXPECT_EQ(numbers->getIntegers(), (std::vector<int32_t>{50, 70}));
}

// The expected sizes fit a factor of 2/3 across and 8/13 down, rounded to the nearest unit: 300
// becomes 200 and 260 becomes 160, while 100 becomes 67 (from 66.7) and 62 (from 61.5).
TEST(SheetSpec, PageSizesInTemplateUnits) {
    const struct {
        int32_t width;
        int32_t height;
        int32_t sheetWidth;
        int32_t sheetHeight;
    } cases[] = {{300, 260, 200, 160}, {100, 100, 67, 62}, {-1, 260, 0, 160}};
    for (const auto& c : cases) {
        Params params = hash();
        // A width of -1 in the table means that the entry is left out of the hash. The sheet then
        // reports width 0, while its height is still converted.
        if (c.width >= 0)
            put(params, L"page_width", c.width);
        put(params, L"page_height", c.height);
        auto agent = PropertySheetSpecFactory::createComponent(L"documentproperties", params);
        auto sheet = std::static_pointer_cast<PropertySheetSpec>(agent->getComponent());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->pageWidth, c.sheetWidth);
        EXPECT_EQ(sheet->pageHeight, c.sheetHeight);
        EXPECT_TRUE(sheet->pageNames.empty());
    }
    Params params = hash();
    auto names = std::make_shared<DI::Set::Array>();
    names->add(std::make_shared<DI::String>(L"layout"), L"");
    // This integer sits between two strings to show that it is dropped without ending the list or
    // leaving a gap.
    names->add(std::make_shared<DI::Integer>(3), L"");
    names->add(std::make_shared<DI::String>(L"paper"), L"");
    put(params, L"page_names", names);
    auto sheet = std::static_pointer_cast<PropertySheetSpec>(
        PropertySheetSpecFactory::createComponent(L"documentproperties", params)->getComponent());
    EXPECT_EQ(sheet->pageNames, (std::vector<std::wstring>{L"layout", L"paper"}));
}

// The agents over a stand-in dialog: the sample archive's pictures, metadata without
// wordings and a settings model that serves the range item "density".
class Agents : public guitest::AgentMachine {
  protected:
    // The base set-up has to come first, since the model is then attached to the context that the
    // agents read.
    void SetUp() override {
        AgentMachine::SetUp();
        context->settingsModel = model;
    }

    // The test framework constructs a new fixture for each test, so changes to this model do not
    // carry over into the next test.
    std::shared_ptr<guitest::RangeModel> model = std::make_shared<guitest::RangeModel>(25, 400);
};

// Fills in the link and build overrides with empty bodies so that the layout and creation helpers
// of GuiAgentFactory can be called on their own, without a real agent's behaviour.
class ProbeAgent : public GuiAgentFactory {
  public:
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}
    size_t made = 0;
};

TEST_F(Agents, TheLabelSitsAboveTheControlClearOfTheIcon) {
    ProbeAgent agent;
    Params p = params();
    // The -1 entries are replaced by values derived from the control, and the height 0 by the 14
    // of one line. For a control at 10, 50 with width 120, the label gets x 10, width 120 and y 50
    // - 14 = 36.
    put(p, L"label", rect(-1, -1, -1, 0));
    const GeometryRecord control = at(10, 50, 120, 14);
    GeometryRecord label = agent.GetLabelLayout(p, L"copies", control);
    EXPECT_EQ(std::vector<int32_t>({label.x, label.y, label.width, label.height}),
              std::vector<int32_t>({10, 36, 120, 14}));

    Params withIcon = params();
    // This icon covers 10 to 26 in the label's row, so the label starts one unit after it, at 10 +
    // 16 + 1 = 27. The icon at 200 lies beyond the label's right end at 130 and moves nothing.
    put(withIcon, L"icon", rect(10, 36, 16, 16));
    EXPECT_EQ(agent.GetLabelLayout(withIcon, L"copies", control).x, 27);
    Params farIcon = params();
    put(farIcon, L"icon", rect(200, 36, 16, 16));
    EXPECT_EQ(agent.GetLabelLayout(farIcon, L"copies", control).x, 10);

    Params unlabelled = params();
    // Setting the label to false turns the requested LabelGroup into a plain group. The layout
    // helper still computes a position, so it is the group creation that honours the switch.
    put(unlabelled, L"label", false);
    auto group = agent.CreateGroup(unlabelled, L"copies", control, GuiAgentFactory::LabelGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind(), GuiContainer::Plain);
    EXPECT_EQ(agent.GetLabelLayout(unlabelled, L"copies", control).y, 36);
}

TEST_F(Agents, GroupsTakeOnlyComponentChildren) {
    ProbeAgent agent;
    auto line = LineAgentFactory::createComponent(L"rule", params());
    auto children = std::make_shared<DI::Set::Array>();
    // The string and the bare hash are not components and must be skipped without an error. Only
    // the wrapped line may end up in the group, hence the single child below.
    children->add(std::make_shared<DI::String>(L"rule"), L"");
    children->add(hash(), L"");
    children->add(object(line->getComponent(), L"Gui::Line"), L"");
    Params p = params();
    put(p, L"@children", children);
    auto group = agent.CreateGroup(p, L"box", at(0, 0, 0, 0), GuiAgentFactory::LabelGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children().size(), 1u);
    EXPECT_EQ(group->children()[0]->getName(), L"rule");
}

TEST_F(Agents, BalloonAndFeatureIcons) {
    ProbeAgent agent;
    // The icon is placed to the left of the control: 82 + 17 = 99 leaves one unit before the
    // control at 100. Its top, 42, is the control's 40 plus 2.
    auto balloon =
        agent.CreateBalloonIcon(params(), at(100, 40, 50, 14), 2, false, L"density", L"");
    ASSERT_NE(balloon, nullptr);
    balloon->show();
    ASSERT_NE(balloon->getHandle(), nullptr);
    expectPlace(placeOf(balloon, window()), 82, 42, 17, 17);
    EXPECT_EQ(balloon->coordinator()->getTypeName(), L"BalloonCoordinator");

    Params off = params();
    put(off, L"balloon", false);
    EXPECT_EQ(agent.CreateBalloonIcon(off, at(100, 40, 50, 14), 2, false, L"density", L""),
              nullptr);

    Params flat = params();
    // An icon needs a usable width and height. A width of 0 here, and a missing height in the next
    // case, both give no component at all.
    put(flat, L"icon", rect(5, 5, 0, 16));
    EXPECT_EQ(agent.CreateFeatureIcon(flat, L"density", nullptr), nullptr);
    Params noHeight = params();
    Params icon = hash();
    put(icon, L"width", 16);
    put(noHeight, L"icon", icon);
    EXPECT_EQ(agent.CreateFeatureIcon(noHeight, L"density", nullptr), nullptr);
    Params shown = params();
    put(shown, L"icon", rect(5, 5, 16, 16));
    auto feature = agent.CreateFeatureIcon(shown, L"density", nullptr);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->coordinator()->getTypeName(), L"ImageCoordinator");
}

TEST_F(Agents, LinesAndStaticTexts) {
    Params p = params();
    put(p, L"x", 7);
    put(p, L"y", 40);
    put(p, L"length", 250);
    auto line = componentOf<GuiComponent>(LineAgentFactory::createComponent(L"rule", p));
    ASSERT_NE(line, nullptr);
    line->show();
    ASSERT_NE(line->getHandle(), nullptr);
    expectPlace(placeOf(line, window()), 7, 40, 250, 2);
    // The same hash is reused with one more entry, so the length 250 moves from the width to the
    // height while the thickness stays 2.
    put(p, L"vertical", true);
    auto upright = componentOf<GuiComponent>(LineAgentFactory::createComponent(L"rule2", p));
    upright->show();
    ASSERT_NE(upright->getHandle(), nullptr);
    expectPlace(placeOf(upright, window()), 7, 40, 2, 250);

    // A missing height and -1 both select the default 22, but 0 is a real value and is kept, so a
    // zero check must not stand in for the test for a missing entry.
    const struct {
        int32_t height;  // 1 = not given
        int32_t expected;
    } heights[] = {{1, 22}, {-1, 22}, {0, 0}, {30, 30}};
    for (const auto& c : heights) {
        Params text = params();
        put(text, L"width", 100);
        if (c.height != 1)
            put(text, L"height", c.height);
        auto label = componentOf<GuiComponent>(
            StaticTextAgentFactory::createComponent(L"notice_text", text));
        ASSERT_NE(label, nullptr);
        label->show();
        ASSERT_NE(label->getHandle(), nullptr);
        RECT r = placeOf(label, window());
        // The window rectangle is in pixels, so the expected template units are scaled before the
        // comparison.
        EXPECT_EQ(r.bottom - r.top, DialogUnits::scaleY(c.expected)) << c.height;
        wchar_t shown[64] = {};
        // With no wording in the metadata, the control's own name serves as its text.
        GetWindowTextW(label->getHandle(), shown, 64);
        EXPECT_EQ(std::wstring(shown), L"notice_text");
    }
}

TEST_F(Agents, Images) {
    Params fixed = params();
    // The flag is given as a string instead of a boolean, and the image must still be built.
    put(fixed, L"transparent", L"false");
    auto image = componentOf<ImageBoxComponent>(ImageAgentFactory::createComponent(L"logo", fixed));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getName(), L"logo");

    Params followed = params();
    // The item name decides which model item the coordinator follows, while the component keeps
    // the name passed to the factory. The two differ here so that a mix-up would show.
    put(followed, L"item_name", L"density");
    put(followed, L"prefix", L"");
    auto dynamicImage = componentOf<ImageBoxComponent>(
        ImageAgentFactory::createDynamicComponent(L"density_picture", followed));
    ASSERT_NE(dynamicImage, nullptr);
    EXPECT_EQ(dynamicImage->getName(), L"density_picture");
    EXPECT_EQ(dynamicImage->coordinator()->name(), L"density");

    // Without a context nothing is built.
    EXPECT_EQ(ImageAgentFactory::createComponent(L"logo", hash())->getComponent(), nullptr);
}

TEST_F(Agents, TheMeterFollowsItsItemWithoutLabelOrBalloon) {
    Params p = params();
    put(p, L"item_name", L"density");
    put(p, L"width", 110);
    put(p, L"height", 20);
    // A label is requested on purpose: the group must still be plain and hold the meter as its
    // single child.
    put(p, L"label", rect(0, 0, 50, 14));
    auto group =
        componentOf<GuiContainer>(RangeMeterAgentFactory::createComponent(L"zoom_meter", p));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind(), GuiContainer::Plain);
    ASSERT_EQ(group->children().size(), 1u);
    const auto& meter = group->children()[0];
    EXPECT_EQ(meter->getName(), L"zoom_meter");
    EXPECT_EQ(meter->getTypeName(), L"ImageBoxComponent");
    EXPECT_EQ(meter->coordinator()->name(), L"density");
}

// Records the requested dialog names instead of opening anything. Since openDialog is virtual, a
// command made from &Screen::openDialog also ends up here.
class DialogDouble : public SubDialog {
  public:
    explicit DialogDouble(HWND owner) : SubDialog(L"dialog_notice", ScreenEnvironment(), owner) {}
    void openDialog(const std::wstring& name) override { opened.push_back(name); }
    std::vector<std::wstring> opened;
};

TEST_F(Agents, MemberCommandWithArgument) {
    auto dialog = std::make_shared<DialogDouble>(window());
    auto command = makeMemberCommandWithArgument(std::static_pointer_cast<Screen>(dialog),
                                                 &Screen::openDialog, L"dialog_balloon");
    EXPECT_TRUE(command->execute());
    EXPECT_EQ(dialog->opened, std::vector<std::wstring>{L"dialog_balloon"});
    // This releases the test's only owning pointer. The command must not keep the dialog alive,
    // and running it afterwards has to report false instead of calling into a destroyed screen.
    dialog.reset();
    EXPECT_FALSE(command->execute());
}

TEST_F(Agents, StandardButtons) {
    auto dialog = std::make_shared<DialogDouble>(window());
    Params p = params();
    put(p, L"screen", object(std::static_pointer_cast<Screen>(dialog), L"Screen::Dialog"));
    // Button agents deliver a group whose first child is the button itself. The helper returns
    // null when the group is absent or empty.
    auto button = [&](const std::shared_ptr<AgentFactory>& agent) {
        auto group = componentOf<GuiContainer>(agent);
        return group && !group->children().empty() ? group->children()[0] : nullptr;
    };
    auto ok = button(OkAgentFactory::createComponent(L"ok", p));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getId(), IDOK);
    ok->show();
    ASSERT_NE(ok->getHandle(), nullptr);
    EXPECT_TRUE(GetWindowLongW(ok->getHandle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_EQ(button(CancelAgentFactory::createComponent(L"cancel", p))->getId(), IDCANCEL);
    EXPECT_EQ(button(HelpAgentFactory::createComponent(L"help", p))->getId(), 9);
    // Unlike OK and Cancel, these buttons have no fixed identifier. Two of them on one screen must
    // differ, or their command messages could not be told apart.
    auto first = button(RestoreDefaultsAgentFactory::createComponent(L"defaults", p));
    auto second = button(RestoreDefaultsAgentFactory::createComponent(L"defaults2", p));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->getId(), second->getId());

    // On a page the dialog buttons make nothing; restore-defaults still does.
    auto page = std::make_shared<guitest::ScreenDouble>();
    Params onPage = params();
    put(onPage, L"screen", object(std::static_pointer_cast<Screen>(page), L"Screen::PropertyPage"));
    // The factory still returns an agent here. It is the component inside it that is null.
    EXPECT_EQ(OkAgentFactory::createComponent(L"ok", onPage)->getComponent(), nullptr);
    EXPECT_NE(button(RestoreDefaultsAgentFactory::createComponent(L"defaults", onPage)), nullptr);
}

TEST_F(Agents, OpenDialogAndPureButtons) {
    auto dialog = std::make_shared<DialogDouble>(window());
    Params p = params();
    put(p, L"screen", object(std::static_pointer_cast<Screen>(dialog), L"Screen::Dialog"));
    put(p, L"dialog_name", L"dialog_notice");
    auto open = componentOf<GuiContainer>(OpenDialogAgentFactory::createComponent(L"open", p));
    ASSERT_NE(open, nullptr);
    // Executing the coordinator takes the path of a click without creating a window.
    open->children()[0]->coordinator()->execute();
    EXPECT_EQ(dialog->opened, std::vector<std::wstring>{L"dialog_notice"});

    // A model item named like the button gives it a balloon, whatever the capitals of the mode.
    Params pure = params();
    put(pure, L"balloon_mode", L"Manual");
    auto plain =
        componentOf<GuiContainer>(PureButtonAgentFactory::createComponent(L"density", pure));
    ASSERT_NE(plain, nullptr);
    // The button comes first and the balloon second. Other tests reach the button through index 0,
    // so this order matters.
    ASSERT_EQ(plain->children().size(), 2u);
    EXPECT_EQ(plain->children()[1]->getTypeName(), L"BalloonIconComponent");
    plain->children()[0]->coordinator()->execute();
    Params none = params();
    put(none, L"balloon_mode", L"none");
    auto bare =
        componentOf<GuiContainer>(PureButtonAgentFactory::createComponent(L"density", none));
    EXPECT_EQ(bare->children().size(), 1u);
}

// An action whose runs are counted.
class CountedAction : public CommandHandler {
  public:
    class Run : public Command {
      public:
        explicit Run(int& runs) : runs_(runs) {}
        bool doExecute() override {
            ++runs_;
            return true;
        }

      private:
        int& runs_;
    };
    std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>&) override {
        return std::make_shared<Run>(runs);
    }
    int runs = 0;
};

// Wraps the handler in a function entry and puts that into an array, the form in which the
// "actions" entry is passed. The function is resolved here, before an agent gets to see it.
std::shared_ptr<DI::Set::Array> actionsOf(const std::shared_ptr<CountedAction>& handler) {
    auto function = std::make_shared<DI::Function>(L"main", L"count");
    function->resolve(handler, handler);
    auto actions = std::make_shared<DI::Set::Array>();
    actions->add(function, L"");
    return actions;
}

TEST_F(Agents, ActionsFollowTheButtonsOwnCommand) {
    auto dialog = std::make_shared<DialogDouble>(window());
    // The assertion inside the lambda leaves only the lambda. The comparison of the run count
    // after the call is still made in the case loop.
    auto run = [&](const std::shared_ptr<AgentFactory>& agent) {
        auto group = componentOf<GuiContainer>(agent);
        ASSERT_NE(group, nullptr);
        group->children()[0]->coordinator()->execute();
    };
    // The cases share one signature, so a function pointer lets them all run through the same
    // steps. The last two rows differ only in the dialog_names entry: with it the actions do not
    // run, without it they run once.
    const struct {
        std::shared_ptr<AgentFactory> (*create)(const std::wstring&, const Params&);
        bool withDialogNames;
        int runs;
    } cases[] = {
        // The dialog without a validator refuses OK, so its actions do not run.
        {OkAgentFactory::createComponent, false, 0},
        {CancelAgentFactory::createComponent, false, 1},
        {PureButtonAgentFactory::createComponent, false, 1},
        {OpenDialogAgentFactory::createComponent, false, 1},
        {OpenDialogAgentFactory::createComponent, true, 0},
    };
    for (const auto& c : cases) {
        // A new handler per case starts the count at 0, so a run in one row cannot hide a missing
        // one in the next.
        auto handler = std::make_shared<CountedAction>();
        Params p = params();
        put(p, L"screen", object(std::static_pointer_cast<Screen>(dialog), L"Screen::Dialog"));
        put(p, L"actions", actionsOf(handler));
        put(p, L"dialog_name", L"dialog_notice");
        if (c.withDialogNames) {
            Params names = hash();
            put(names, L"otherwise", L"dialog_notice");
            put(p, L"dialog_names", names);
        }
        run(c.create(L"button", p));
        EXPECT_EQ(handler->runs, c.runs) << (&c - cases);
    }
}

TEST_F(Agents, ClosingTheDialogRunsTheCancelCommandWithItsActions) {
    auto dialog = std::make_shared<DialogDouble>(window());
    auto handler = std::make_shared<CountedAction>();
    Params p = params();
    put(p, L"screen", object(std::static_pointer_cast<Screen>(dialog), L"Screen::Dialog"));
    put(p, L"actions", actionsOf(handler));
    // The agent is a temporary and is gone after this statement. Creating the Cancel button must
    // therefore leave its command with the dialog, where closing can find it.
    ASSERT_NE(componentOf<GuiContainer>(CancelAgentFactory::createComponent(L"cancel", p)),
              nullptr);
    HWND window = dialog->openModeless();
    ASSERT_NE(window, nullptr);
    // SendMessageW returns only after the message has been handled, so the count can be checked
    // directly afterwards.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(handler->runs, 1);
    // Without layouts the dialog never took its window, so closeModeless would not end it.
    DestroyWindow(window);
}

TEST_F(Agents, PagesAndSubScreensBuildTheSameRoot) {
    Params p = params();
    auto line = LineAgentFactory::createComponent(L"rule", params());
    auto children = std::make_shared<DI::Set::Array>();
    children->add(object(line->getComponent(), L"Gui::Line"), L"");
    put(p, L"@children", children);
    // Only the name differs between the two rounds. Both must give a plain root that holds the
    // line.
    for (const wchar_t* name : {L"page", L"sub"}) {
        auto root = componentOf<GuiContainer>(PageAgentFactory::createComponent(name, p));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->kind(), GuiContainer::Plain);
        ASSERT_EQ(root->children().size(), 1u);
        EXPECT_EQ(root->children()[0]->getName(), L"rule");
    }
    EXPECT_EQ(PageAgentFactory::createComponent(L"page", hash())->getComponent(), nullptr);
}

}  // namespace
