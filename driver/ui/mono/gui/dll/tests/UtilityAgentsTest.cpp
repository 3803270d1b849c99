/*
 * Builds text and input controls through agent factories and checks the windows that result. Each
 * test fills a parameter hash; build() turns it into a component, shows it and has the model
 * notify its observers, and inside() picks out the control to look at. The checks then read text,
 * style and size from the window handle, or values from the temp document. Storage, model and
 * validator reach the agents through one shared context, so what a control starts from must be
 * stored before build().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityTextAgents.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/tests/AgentParams.h"
#include "driver/ui/mono/gui/dll/tests/ConfigItemModel.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"
#include "platform/testing/WindowScript.h"

namespace {

using namespace guitest;
using Create = std::shared_ptr<AgentFactory> (*)(const std::wstring&,
                                                 const std::shared_ptr<DI::Set::Hash>&);

// Counts the OK and Cancel that Enter and Esc run.
class KeyScreen : public ScreenDouble {
  public:
    bool ok() override {
        ++oks;
        return true;
    }
    void cancel() override { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

class UtilityAgents : public ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        validator = InputValidator::create(window(), &wordingData, model);
        context->window = window();
        context->metaData = &wordingData;
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
        context->inputValidator = validator;
    }
    void TearDown() override {
        // Drops the fixture's references to the agents before the base class takes its own state
        // down.
        agents.clear();
        ListMachine::TearDown();
    }
    // Gives the entries that the tests have in common. Height and screen are left out, so a test
    // sets them itself or sees what the agent does without them.
    Params params() {
        Params p = hash();
        put(p, L"context", object(context, L"ScreenContext"));
        put(p, L"balloon", false);
        put(p, L"x", 10);
        put(p, L"y", 30);
        put(p, L"width", 150);
        return p;
    }
    // The agent's component, shown, with the model's first notification done.
    std::shared_ptr<GuiComponent> build(Create create, const Params& p,
                                        const wchar_t* name = L"comment") {
        std::shared_ptr<AgentFactory> agent = create(name, p);
        if (!agent)
            return nullptr;
        // Keeps the agent alive after this method returns; tests that build in a loop collect one
        // per pass.
        agents.push_back(agent);
        auto component = std::static_pointer_cast<GuiComponent>(agent->getComponent());
        if (component) {
            screen.root = component;
            component->show();
            model->notifyObservers();
        }
        return component;
    }
    // Returns the component itself if it is a T, otherwise the first direct child that is one.
    // Children of children are not searched. A null component fails both casts and gives null, so
    // a failed build() ends at the test's ASSERT_NE.
    template <class T>
    static std::shared_ptr<T> inside(const std::shared_ptr<GuiComponent>& component) {
        if (auto found = std::dynamic_pointer_cast<T>(component))
            return found;
        auto group = std::dynamic_pointer_cast<GuiContainer>(component);
        if (!group)
            return nullptr;
        for (const std::shared_ptr<GuiComponent>& child : group->children())
            if (auto found = std::dynamic_pointer_cast<T>(child))
                return found;
        return nullptr;
    }
    static std::wstring textOf(const std::shared_ptr<GuiComponent>& component) {
        // GetWindowTextW copies at most 4095 characters plus the terminator and returns the length
        // without it, so the resize leaves just the text.
        std::wstring text(4096, L'\0');
        text.resize(size_t(GetWindowTextW(component->getHandle(), &text[0], 4096)));
        return text;
    }
    static LONG heightOf(const std::shared_ptr<GuiComponent>& component) {
        RECT r{};
        GetWindowRect(component->getHandle(), &r);
        return r.bottom - r.top;
    }
    static LONG styleOf(const std::shared_ptr<GuiComponent>& component) {
        return LONG(GetWindowLongPtrW(component->getHandle(), GWL_STYLE));
    }

    std::shared_ptr<ConfigItemModel> model = std::make_shared<ConfigItemModel>();
    std::shared_ptr<InputValidator> validator;
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<AgentFactory>> agents;
};

// ---- Read-only texts ----------------------------------------------------------------------

TEST_F(UtilityAgents, AConfigurationTextShowsItsAddressAndIs22HighByDefault) {
    storage->getTempDocument()["message"] = "Locked by the administrator";
    Params p = params();
    put(p, L"height", -1);
    put(p, L"resource_uri", L"temp:.message");
    auto text = inside<TextComponent>(build(&TextConfigAgentFactory::createComponent, p));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(heightOf(text), DialogUnits::scaleY(22));
    EXPECT_EQ(textOf(text), L"Locked by the administrator");
    // ES_CENTER is in the mask but not in the expected value, so centred text fails as well.
    EXPECT_EQ(styleOf(text) & (ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_CENTER),
              ES_AUTOVSCROLL | ES_AUTOHSCROLL);
}

TEST_F(UtilityAgents, EnumeratedLinesKeepOrSplitTheirLineFeeds) {
    for (bool refer : {true, false}) {
        Params p = params();
        put(p, L"items", strings({L"a", L"x\ny"}));
        put(p, L"refer_wordings", refer);
        auto text =
            inside<TextComponent>(build(&EnumTextConfigAgentFactory::createComponent, p, L"lines"));
        ASSERT_NE(text, nullptr);
        // With refer_wordings the line feed between x and y stays as it is; without it, x and y
        // become lines of their own. The last entry ends with a line break in both cases.
        EXPECT_EQ(textOf(text), refer ? L"a\r\nx\ny\r\n" : L"a\r\nx\r\ny\r\n");
        EXPECT_EQ(styleOf(text) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
        EXPECT_TRUE(GetWindowLongPtrW(text->getHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    }
    storage->getTempDocument()["reasons"].append("first");
    storage->getTempDocument()["reasons"].append("second");
    Params p = params();
    put(p, L"items", strings({}));
    put(p, L"items_uri", L"temp:.reasons");
    put(p, L"h_scroll", false);
    auto text =
        inside<TextComponent>(build(&EnumTextConfigAgentFactory::createComponent, p, L"lines"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), L"first\r\nsecond\r\n");
    EXPECT_EQ(styleOf(text) & WS_HSCROLL, 0);
}

TEST_F(UtilityAgents, TheCurrentValueWithOrWithoutItsNameAndMasked) {
    model->setPickOne(L"duplex", L"longedge", {L"off", L"longedge"});
    model->set(L"jobcode", L"string", L"TestUser");
    // The value's wording is stored under item and value joined by an underscore: duplex with the
    // value longedge shows Long edge. The eight characters of jobcode's value must show as eight
    // asterisks. An unknown item still gets a component, but its text is empty even when the name
    // is asked for.
    wordingData.wordings.texts = {{L"duplex", L"Duplex"}, {L"duplex_longedge", L"Long edge"}};
    const struct {
        const wchar_t* name;
        bool showName;
        const wchar_t* shown;
    } cases[] = {{L"duplex", true, L"Duplex\r\nLong edge"},
                 {L"duplex", false, L"Long edge"},
                 {L"jobcode", false, L"********"},
                 {L"nosuchitem", true, L""}};
    for (const auto& c : cases) {
        Params p = params();
        put(p, L"show_item_name", c.showName);
        auto text =
            inside<TextComponent>(build(&ValueTextAgentFactory::createComponent, p, c.name));
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(textOf(text), c.shown) << c.name;
    }
}

// One KeyScreen serves both passes, so a count of 1 shows that the pass with a screen ran each
// method once and that the pass without it added nothing.
TEST_F(UtilityAgents, EnterAndEscRunTheScreensOkAndCancelOnlyWithAScreen) {
    auto keyScreen = std::make_shared<KeyScreen>();
    for (bool withScreen : {true, false}) {
        Params p = params();
        if (withScreen)
            put(p, L"screen", object(keyScreen, L"Screen::PropertyPage"));
        auto text = inside<TextComponent>(build(&TextConfigAgentFactory::createComponent, p));
        ASSERT_NE(text, nullptr);
        SendMessageW(text->getHandle(), WM_KEYDOWN, VK_RETURN, 0);
        SendMessageW(text->getHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
    EXPECT_EQ(keyScreen->oks, 1);
    EXPECT_EQ(keyScreen->cancels, 1);
}

// ---- Inputs -------------------------------------------------------------------------------

TEST_F(UtilityAgents, EditEntriesAreCheckedAgainstTheirRules) {
    storage->getTempDocument()["ngwords"].append("secret");
    // With a min of 4, abc (3 characters) fails and abcd (4) passes, so the limit itself is
    // allowed. An empty entry passes unless it is required, although 0 is below 4. Once disabled,
    // abc passes, but secret still fails: the min is waived and the forbidden words are not.
    const struct {
        int32_t min;
        bool required;
        const wchar_t* entry;
        bool enabled;
        bool valid;
    } cases[] = {{4, false, L"", true, true},         {4, false, L"abc", true, false},
                 {4, true, L"", true, false},         {4, false, L"abc", false, true},
                 {4, false, L"secret", false, false}, {4, false, L"abcd", true, true}};
    for (const auto& c : cases) {
        Params p = params();
        put(p, L"min", c.min);
        put(p, L"required", c.required);
        put(p, L"resource_uri", L"temp:.comment");
        put(p, L"ng_words_uri", L"temp:.ngwords");
        auto edit = inside<EditBoxComponent>(build(&EditBoxConfigAgentFactory::createComponent, p));
        ASSERT_NE(edit, nullptr);
        edit->setText(c.entry);
        // The two abc rows differ only in this call: without it the entry is invalid, with it the
        // entry counts as valid.
        if (!c.enabled)
            edit->setDisabled(false);
        EXPECT_EQ(edit->hasInvalidInput() == 0, c.valid) << c.entry << " " << c.enabled;
    }
}

TEST_F(UtilityAgents, AnEditEntryIsWrittenToItsAddressAndTypingStopsAtTheLimit) {
    // Leaves room for two characters below the limit of 2048, which applies although the test sets
    // no maximum. Of bcdef only b and c go in: 2046 + 2 = 2048. No save is called, so the address
    // has to follow the typing.
    storage->getTempDocument()["comment"] = std::string(2046, 'a');
    Params p = params();
    put(p, L"resource_uri", L"temp:.comment");
    auto edit = inside<EditBoxComponent>(build(&EditBoxConfigAgentFactory::createComponent, p));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(heightOf(edit), DialogUnits::scaleY(22));
    EXPECT_EQ(styleOf(edit) & ES_MULTILINE, 0);
    platform::testing::click(edit->getHandle());
    platform::testing::typeText(L"bcdef");
    EXPECT_EQ(textOf(edit).size(), 2048u);
    EXPECT_EQ(storage->getTempDocument()["comment"].asString().size(), 2048u);

    Params tall = params();
    put(tall, L"height", 60);
    auto box =
        inside<EditBoxComponent>(build(&EditBoxConfigAgentFactory::createComponent, tall, L"note"));
    ASSERT_NE(box, nullptr);
    // A height of 60 gives a multi-line box, unlike the default of 22 above. ES_WANTRETURN lets
    // Enter start a new line instead of pressing a dialog's default button.
    EXPECT_EQ(styleOf(box) & (ES_MULTILINE | ES_WANTRETURN), ES_MULTILINE | ES_WANTRETURN);
    EXPECT_EQ(heightOf(box), DialogUnits::scaleY(60));
}

TEST_F(UtilityAgents, TheUtilityEditBoxRegistersWithTheValidator) {
    Params p = params();
    put(p, L"min", 4);
    put(p, L"resource_uri", L"temp:.comment");
    auto edit = inside<EditBoxComponent>(build(&EditBoxConfigAgentFactory::createComponent, p));
    ASSERT_NE(edit, nullptr);
    edit->setText(L"abc");
    // The test itself does not hand the box to the validator, so abc can only fail here if
    // building the box registered it.
    EXPECT_FALSE(validator->validate(false));
    edit->setText(L"abcde");
    EXPECT_TRUE(validator->validate(false));
}

TEST_F(UtilityAgents, AComboBoxIsAlways22High) {
    ResourceResolver(storage).setString(L"local:gui/main/ui_state.json?path=.unit", L"inch");
    Params p = params();
    put(p, L"height", 100);
    put(p, L"items", strings({L"mm", L"inch"}));
    put(p, L"store_uri", L"local:gui/main/ui_state.json?path=.unit");
    auto combo =
        inside<ComboBoxComponent>(build(&ComboBoxConfigAgentFactory::createComponent, p, L"unit"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getSelectedValue(), L"inch");
    // A second box that asks for 22 is the measure, so the test holds whatever height the control
    // settles on: both must be equal although the first asked for 100.
    Params low = params();
    put(low, L"height", 22);
    put(low, L"items", strings({L"mm", L"inch"}));
    auto plain =
        inside<ComboBoxComponent>(build(&ComboBoxConfigAgentFactory::createComponent, low, L"u2"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(heightOf(combo), heightOf(plain));
}

TEST_F(UtilityAgents, ItemsWinOverTheirAddressUnlessEmpty) {
    storage->getTempDocument()["units"].append("cm");
    storage->getTempDocument()["units"].append("pt");
    // Both sources hold two entries, so the first text tells which was used. A count of 2 also
    // rules out joined lists, which would give 4 in the first case.
    const struct {
        std::vector<std::wstring> items;
        const wchar_t* first;
    } cases[] = {{{L"mm", L"inch"}, L"mm"}, {{}, L"cm"}};
    for (const auto& c : cases) {
        Params p = params();
        put(p, L"height", 40);
        put(p, L"items", strings(c.items));
        put(p, L"items_uri", L"temp:.units");
        auto list = inside<ListBoxComponent>(
            build(&ListBoxConfigAgentFactory::createComponent, p, L"unit"));
        ASSERT_NE(list, nullptr);
        wchar_t text[64] = {};
        SendMessageW(list->getHandle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), c.first);
        EXPECT_EQ(SendMessageW(list->getHandle(), LB_GETCOUNT, 0, 0), 2);
    }
}

TEST_F(UtilityAgents, AnUnmatchedStoredValueWithoutWordingsShowsTheFirstEntry) {
    storage->getTempDocument()["unit"] = "furlong";
    Params p = params();
    put(p, L"height", 40);
    put(p, L"items", strings({L"mm", L"inch"}));
    put(p, L"refer_wordings", false);
    put(p, L"store_uri", L"temp:.unit");
    auto list =
        inside<ListBoxComponent>(build(&ListBoxConfigAgentFactory::createComponent, p, L"unit"));
    ASSERT_NE(list, nullptr);
    // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, so 0 shows that the first entry was
    // really chosen although furlong matches no item.
    EXPECT_EQ(SendMessageW(list->getHandle(), LB_GETCURSEL, 0, 0), 0);
}

}  // namespace
