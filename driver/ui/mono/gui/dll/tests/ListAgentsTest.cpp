/*
 * Builds the configuration and extension lists through their agent factories and reads the result
 * back from the finished windows. Parameters carry the screen context and a rectangle to a factory
 * function, the agent yields a container, and the control under test is the container's last
 * child. The column widths are there once the group is built, but the text controls are read only
 * after the model has notified its observers. The context must be filled before an agent is built
 * from it.
 */
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigListCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/AgentParams.h"
#include "driver/ui/mono/gui/dll/tests/ConfigItemModel.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

using namespace guitest;

class ListAgents : public ListMachine {
  protected:
    void SetUp() override {
        // The base set-up comes first, since the window and the storage handed to the context
        // below come from it.
        ListMachine::SetUp();
        context->window = window();
        context->metaData = &wordingData;
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
        model->setPickOne(L"duplex", L"longedge", {L"off", L"longedge"});
        model->set(L"jobcode", L"string", L"4711");
        wordingData.wordings.texts = {{L"duplex", L"Duplex"}, {L"jobcode", L"Job code"}};
    }
    void TearDown() override {
        // The agents are let go while the window and the storage they were built with still exist.
        agents.clear();
        ListMachine::TearDown();
    }
    Params params(int32_t width = 300) {
        Params p = hash();
        put(p, L"context", object(context, L"ScreenContext"));
        putRect(p, 10, 30, width, 60);
        return p;
    }
    // Takes the factory function as a pointer, so that each kind of list goes through the same
    // steps. It returns null if there is no agent or no component.
    std::shared_ptr<GuiContainer> build(
        std::shared_ptr<AgentFactory> (*create)(const std::wstring&,
                                                const std::shared_ptr<DI::Set::Hash>&),
        const Params& p, const wchar_t* name = L"summary") {
        std::shared_ptr<AgentFactory> agent = create(name, p);
        if (!agent)
            return nullptr;
        // Kept until TearDown, because tests notify the model after this call has returned and the
        // agent should still be there.
        agents.push_back(agent);
        // These casts are not checked: the agents used here must yield a container. A null
        // component stays null through both.
        auto group = std::static_pointer_cast<GuiContainer>(
            std::static_pointer_cast<GuiComponent>(agent->getComponent()));
        if (group) {
            screen.root = group;
            group->show();
        }
        return group;
    }
    template <class T>
    static std::shared_ptr<T> control(const std::shared_ptr<GuiContainer>& group) {
        // The control is taken from the end because a label may stand before it. A child of
        // another type gives null, which the tests assert against.
        return group && !group->children().empty()
                   ? std::dynamic_pointer_cast<T>(group->children().back())
                   : nullptr;
    }
    static std::vector<int> columnWidths(const std::shared_ptr<ListViewComponent>& view) {
        std::vector<int> widths;
        // The number of columns is not asked for. The loop ends at the first index for which the
        // list view reports no column.
        for (int i = 0;; ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            if (!SendMessageW(view->getHandle(), LVM_GETCOLUMNW, WPARAM(i),
                              reinterpret_cast<LPARAM>(&column)))
                return widths;
            widths.push_back(column.cx);
        }
    }
    static std::wstring textOf(const std::shared_ptr<GuiComponent>& component) {
        // Texts longer than 255 characters would be cut off here.
        wchar_t text[256] = {};
        GetWindowTextW(component->getHandle(), text, 256);
        return text;
    }
    std::shared_ptr<ConfigItemModel> model = std::make_shared<ConfigItemModel>();
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<AgentFactory>> agents;
};

TEST_F(ListAgents, TheListViewsItemColumnIsAThirdOfTheWidth) {
    const struct {
        int32_t width;
        int32_t item;
        int32_t value;
    } cases[] = {{300, 100, 200}, {100, 33, 67}};
    // The value column gets what the item column leaves, so no unit is lost: 100 / 3 = 33 and 100
    // - 33 = 67. Each part is scaled to pixels on its own.
    for (const auto& c : cases) {
        auto group = build(&ConfigListAgentFactory::createListViewComponent, params(c.width));
        auto view = control<ListViewComponent>(group);
        ASSERT_NE(view, nullptr) << c.width;
        EXPECT_EQ(columnWidths(view),
                  (std::vector<int>{DialogUnits::scaleX(c.item), DialogUnits::scaleX(c.value)}))
            << c.width;
    }
}

TEST_F(ListAgents, TheExtensionListSharesItsWidthAmongItsColumns) {
    Params three = params(300);
    put(three, L"infolist", strings({L"version", L"model", L"vendor"}));
    auto view = control<ListViewComponent>(
        build(&ExtensionListAgentFactory::createTreeComponent, three, L"extensions"));
    ASSERT_NE(view, nullptr);
    // Three info entries and one further column share the width: 300 / 4 = 75.
    EXPECT_EQ(columnWidths(view), std::vector<int>(4, DialogUnits::scaleX(75)));
    auto plain = control<ListViewComponent>(
        build(&ExtensionListAgentFactory::createTreeComponent, params(300), L"extensions"));
    ASSERT_NE(plain, nullptr);
    // Without an info list the one remaining column takes the full width.
    EXPECT_EQ(columnWidths(plain), std::vector<int>{DialogUnits::scaleX(300)});
}

TEST_F(ListAgents, OnlyTheTreeAndListViewKindsHaveALabel) {
    auto tree = build(&ConfigListAgentFactory::createTreeComponent, params());
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->kind(), GuiContainer::Plain);
    EXPECT_NE(control<TreeViewComponent>(tree), nullptr);
    Params labelled = params();
    Params label = hash();
    put(label, L"text", L"Settings");
    put(labelled, L"label", label);
    // A label is passed in here and the container still stays plain, so this kind ignores it.
    auto text = build(&ConfigListAgentFactory::createTextComponent, labelled);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind(), GuiContainer::Plain);
    EXPECT_NE(control<TextComponent>(text), nullptr);
}

TEST_F(ListAgents, TheTextIndentsTheListFilesEntriesButNotTheOneItem) {
    // Changes the stored document in place, so it has to happen before the agent is built from
    // that list.
    Json::Value& list = *storage->getDocument(L"gui/main", L"summarylist");
    list = Json::Value(Json::arrayValue);
    list.append("duplex");
    Params fromFile = params();
    put(fromFile, L"list_file_uri", L"local:gui/main/summarylist.json");
    auto indented =
        control<TextComponent>(build(&ConfigListAgentFactory::createTextComponent, fromFile));
    ASSERT_NE(indented, nullptr);
    // The text is compared only after this notification, which brings in the current settings.
    model->notifyObservers();
    // The value stands on its own line, indented by two spaces because the entry comes from the
    // list file.
    EXPECT_EQ(textOf(indented), L"Duplex: \r\n  longedge");

    Params one = params();
    put(one, L"list_file_uri", L"local:gui/main/summarylist.json");
    // Both a list file and a single item are given, and the item wins. Its value is not indented.
    put(one, L"item", L"jobcode");
    auto flat = control<TextComponent>(build(&ConfigListAgentFactory::createTextComponent, one));
    ASSERT_NE(flat, nullptr);
    model->notifyObservers();
    // The sample's private features mask the job code; the list file is not read.
    EXPECT_EQ(textOf(flat), L"Job code: \r\n****");
}

TEST_F(ListAgents, WithoutFixedSettingsNothingIsMasked) {
    testsupport::SampleDriverData data;
    // The masked features come from this document, so a package without it must leave the set
    // empty.
    data.remove("gui/main/fixed_settings.json");
    ASSERT_TRUE(data.write(L"C:\\drivers\\plain.cfz"));
    storage.reset(LocalStorage::create(L"QIVS Test", L"p2", L"C:\\drivers\\plain.cfz", {}, L"cfz"));
    // The context holds its own pointer and would go on using the former storage without this.
    context->localStorage = storage;
    EXPECT_TRUE(privateFeatures(*context).empty());
    Params one = params();
    put(one, L"item", L"jobcode");
    auto text = control<TextComponent>(build(&ConfigListAgentFactory::createTextComponent, one));
    ASSERT_NE(text, nullptr);
    model->notifyObservers();
    // The same item as in the test before, now with its value readable.
    EXPECT_EQ(textOf(text), L"Job code: \r\n4711");
}

TEST_F(ListAgents, NoContextBuildsNothing) {
    Params p = hash();
    putRect(p, 0, 0, 100, 50);
    auto agent = ConfigListAgentFactory::createTreeComponent(L"summary", p);
    // A missing context does not stop the agent from being created; it shows only when the
    // component is asked for. That is why the build helper checks both.
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->getComponent(), nullptr);
}

}  // namespace
