// The device-query item: its agent makes the query dialog and the communicator, which applies
// the screen after the query and, on a property page, leaves closing the dialog to the sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/PropertyPage.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/BidiAgents.h"
#include "driver/ui/mono/gui/dll/coordinators/BidiCommunicator.h"
#include "driver/ui/mono/gui/dll/tests/SheetTestSupport.h"

using guitest::Journal;

namespace {

// A real page with its applying replaced by a journal entry. It does not report to the host, so
// the test calls onPageApplied itself.
class AppliedPage : public PropertyPage {
  public:
    AppliedPage(const std::weak_ptr<PropertySheetHost>& host, Journal& journal)
        : PropertyPage(L"page_options", ScreenEnvironment(), nullptr, host), journal_(journal) {}
    void applyNow() override { journal_.push_back(L"apply"); }

  private:
    Journal& journal_;
};

// The type passed to the base stays the same, and the name returned by getTypeName is chosen by
// the test. That name decides whether the dialog waits for the sheet.
class AppliedScreen : public Screen {
  public:
    AppliedScreen(const wchar_t* typeName, Journal& journal)
        : Screen(L"screen", ScreenEnvironment(), L"Screen::SubScreen", false),
          typeName_(typeName),
          journal_(journal) {}
    std::wstring getTypeName() const override { return typeName_; }
    void applyNow() override { journal_.push_back(L"apply"); }

  private:
    std::wstring typeName_;
    Journal& journal_;
};

class DeviceQueryItems : public ::testing::Test {
  protected:
    void SetUp() override { context->settingsModel = model; }
    // Lets go of the agents while the watch, journal and model they may use still exist.
    void TearDown() override { agents.clear(); }
    // Makes the agent as a layout would, from a parameter set, and returns its communicator or
    // null when it made none. The type name given with the screen matters as much as the object,
    // since it decides whether the screen is accepted.
    std::shared_ptr<BidiCommunicator> build(const std::shared_ptr<Screen>& screen,
                                            const wchar_t* screenType) {
        auto params = std::make_shared<DI::Set::Hash>();
        params->add(std::make_shared<DI::InstanceValue>(context, L"ScreenContext"), L"context");
        if (screen)
            params->add(std::make_shared<DI::InstanceValue>(screen, screenType), L"screen");
        auto agent = BidiAgentFactory::createComponent(L"bidi", params);
        EXPECT_NE(agent, nullptr);
        agents.push_back(agent);
        // The component arrives without a type, and a dynamic cast cannot start from void, so it
        // first goes back to Coordinator. A null component passes through both casts as null.
        auto command = std::static_pointer_cast<Coordinator>(agent->getComponent());
        return std::dynamic_pointer_cast<BidiCommunicator>(command);
    }

    guitest::DialogWatch watch;
    Journal journal;
    // Takes a reference to the journal, which therefore has to be declared before it.
    std::shared_ptr<guitest::QueryModel> model = std::make_shared<guitest::QueryModel>(journal);
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<AgentFactory>> agents;
};

TEST_F(DeviceQueryItems, OnAPropertyPageTheDialogWaitsForEveryPagesApply) {
    auto host = std::make_shared<PropertySheetHost>(nullptr, nullptr, L"deviceproperties", nullptr,
                                                    nullptr, nullptr);
    auto page = std::make_shared<AppliedPage>(host, journal);
    host->registerPage(page);
    // A second registered page makes the host wait for two applies, so the first onPageApplied
    // leaves the dialog open and the second closes it.
    host->registerPage(std::make_shared<AppliedScreen>(L"PropertyPage", journal));
    auto query = build(page, L"Screen::PropertyPage");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->name(), L"bidi");
    query->execute();
    // The query comes before the apply. There is one "apply" although two pages are registered,
    // because only the screen given to build is applied.
    EXPECT_EQ(journal, (Journal{L"update", L"apply"}));
    ASSERT_EQ(watch.dialogs.size(), 1u);
    EXPECT_TRUE(watch.lastOpen());
    host->onPageApplied();
    EXPECT_TRUE(watch.lastOpen());
    host->onPageApplied();
    EXPECT_FALSE(watch.lastOpen());

    // Run again, it shows a new window.
    query->execute();
    EXPECT_EQ(watch.dialogs.size(), 2u);
    EXPECT_TRUE(watch.lastOpen());
}

TEST_F(DeviceQueryItems, OnOtherScreensTheDialogClosesAtOnce) {
    // The lower-case "propertypage" is not taken for a property page, so the comparison minds
    // case.
    for (const wchar_t* type : {L"SubScreen", L"SubDialog", L"propertypage"}) {
        // The loop shares one fixture, so what the previous type left must go before the counts
        // below.
        journal.clear();
        watch.dialogs.clear();
        auto screen = std::make_shared<AppliedScreen>(type, journal);
        auto query = build(screen, L"Screen::SubScreen");
        ASSERT_NE(query, nullptr) << type;
        query->execute();
        EXPECT_EQ(journal, (Journal{L"update", L"apply"})) << type;
        EXPECT_EQ(watch.dialogs.size(), 1u) << type;
        EXPECT_FALSE(watch.lastOpen()) << type;
    }
}

TEST_F(DeviceQueryItems, WithoutAScreenThereIsNeitherDialogNorCommunicator) {
    EXPECT_EQ(build(nullptr, L""), nullptr);
    // A screen of another kind counts as none.
    auto notAScreen = std::make_shared<AppliedScreen>(L"SubScreen", journal);
    // The same kind of object is accepted above as "Screen::SubScreen", so the type name alone
    // turns it away here.
    EXPECT_EQ(build(notAScreen, L"Gui::Frame"), nullptr);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(watch.dialogs.empty());
}

}  // namespace
