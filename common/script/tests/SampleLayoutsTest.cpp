// The layouts of the sample driver package on a printer of the sample driver: the quality page
// described in JSON and built again by a script from the capability database, and the page
// built with its command chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "common/script/LuaDefinitionLoader.h"
#include "common/script/tests/ContainerDoubles.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "platform/testing/Recorder.h"

using namespace descriptiontest;

namespace {

// SetUp registers one recording factory for each of these type names.
const wchar_t* const kTypes[] = {L"Screen::PropertyPage",   L"Gui::GroupBox",
                                 L"Gui::ComboBox::Feature", L"Gui::StaticText",
                                 L"Control::DisplaySwitch", L"Gui::PushButton::Pure"};

class SampleLayouts : public datalayertest::MetaDataMachine {
  protected:
    void SetUp() override {
        MetaDataMachine::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a machine that is not set up.
        if (HasFatalFailure())
            return;
        metaData.reset(MetaData::create(module, &lock, printer.get(), &context, nullptr));
        ASSERT_NE(metaData, nullptr);
        storage = std::shared_ptr<LocalStorage>(DriverStorage::open(module, &lock, printer.get()));
        repository = std::make_unique<LayoutRepository>(storage, L"gui/layout");
        // The loader is given plain pointers to the printer and the metadata, which the fixture
        // keeps owning.
        repository->addLoader(std::make_shared<LuaDefinitionLoader>(storage, module, printer.get(),
                                                                    &lock, metaData.get()));
        for (const wchar_t* type : kTypes)
            repository->registerFactory(type, recordingFactory(journal));
    }
    // Reverse order of SetUp: the repository goes first, since its loader was given a plain
    // pointer to the metadata, and the base comes last, since the printer and module were taken
    // from it.
    void TearDown() override {
        repository.reset();
        metaData.reset();
        MetaDataMachine::TearDown();
    }

    // The items without the root's own name.
    static std::vector<std::string> unnamed(const std::shared_ptr<Layout>& layout) {
        std::vector<std::string> items = dumpItems(*layout->getContainer());
        // The root is the last item. Its name ends at the first colon, as in
        // "draft:Gui::PushButton::Pure", so cutting there keeps the type and parameters, and two
        // pages whose roots differ only in name compare equal.
        if (!items.empty())
            items.back().erase(0, items.back().find(':'));
        return items;
    }

    // Factories and command handlers write to this one list, so a test clears it before the part
    // it wants to compare.
    Journal journal;
    std::unique_ptr<MetaDataIF> metaData;
    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<LayoutRepository> repository;
};

TEST_F(SampleLayouts, TheScriptBuildsTheQualityPageOfTheJsonDescription) {
    auto json = repository->load(L"quality");
    auto script = repository->load(L"quality_script");
    ASSERT_NE(json, nullptr);
    // A script that fails to load may have left a recorded message box, whose text then explains
    // the failure. The check for an empty list is needed because back() must not be called on one.
    ASSERT_NE(script, nullptr) << (platform::recordedMessageBoxes().empty()
                                       ? std::string()
                                       : StringUtil::wideToUtf8(
                                             platform::recordedMessageBoxes().back().text));
    const std::vector<std::string> items = unnamed(json);
    EXPECT_EQ(unnamed(script), items);
    // Fatal, because the fixed positions 2 and 6 are read below.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[2],
              "printquality:Gui::ComboBox::Feature {@children: [], height: 14, width: "
              "120, x: 14, y: 44}");
    EXPECT_EQ(items[6],
              "draft:Gui::PushButton::Pure {@children: [], actions: "
              "[call(application.setValue), \"printquality\", \"draft\", "
              "call(application.setValue), \"tonersaving\", \"on\", call(screen.help)], "
              "width: 80, x: 14, y: 144}");
}

TEST_F(SampleLayouts, TheBuiltPageRunsItsButtonsCommandChain) {
    repository->registerCommand(L"Application", L"setValue",
                                std::make_shared<RecordingHandler>(journal, "setValue"));
    // The type is a pattern: "Screen::.*" covers the "Screen::PropertyPage" instance added below.
    repository->registerCommand(L"Screen::.*", L"help",
                                std::make_shared<RecordingHandler>(journal, "help"));
    auto layout = repository->load(L"quality");
    ASSERT_NE(layout, nullptr);
    // A second load gives the same layout object, not a new build.
    EXPECT_EQ(repository->load(L"quality"), layout);
    auto container = layout->getContainer();
    // The button's actions call "application" and "screen" by name. These two instances supply the
    // targets, and their types lead to the handlers registered above.
    container->addInstance(
        {L"application", L"Application", std::make_shared<Component>(Component{L"model", 0})});
    container->addInstance(
        {L"screen", L"Screen::PropertyPage", std::make_shared<Component>(Component{L"page", 0})});
    container->startBuild();
    EXPECT_EQ(componentName(layout->getComponent(L"quality")), "quality");

    auto draft = container->namedItems()[6];
    ASSERT_EQ(draft->getName(), L"draft");
    auto actions = std::dynamic_pointer_cast<DI::Set::Array>(draft->getParameter(L"actions"));
    // Drops whatever was recorded so far, so that the comparison below sees only the chain.
    journal.clear();
    auto chain = ActionList::build(actions);
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->execute());
    // The flat array is cut at its calls: each call takes the texts up to the next one as
    // arguments. Seven elements thus become three commands, the last without arguments, run in
    // array order.
    EXPECT_EQ(journal, (Journal{"setValue(\"printquality\", \"draft\") on model",
                                "setValue(\"tonersaving\", \"on\") on model", "help() on page"}));
    container->finishBuild();
    // The same array gives no chain once the build is finished, so chains have to be made between
    // startBuild and finishBuild.
    EXPECT_EQ(ActionList::build(actions), nullptr);
}

}  // namespace
