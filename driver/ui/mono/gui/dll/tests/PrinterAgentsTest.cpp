// The agents of the printer picture, the renderer's configuration picture and the printer's
// web page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigImageCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/NetPanelView.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImageCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/AgentMachine.h"
#include "driver/ui/mono/gui/dll/tests/MachineImageFixture.h"
#include "driver/ui/mono/gui/dll/tests/RenderMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/Recorder.h"

namespace {

using Params = std::shared_ptr<DI::Set::Hash>;

// A settings model kept in a map. The base is built from three null pointers, so the answers a
// test relies on come from the overrides and from what set stored.
class ValueModel : public Application {
  public:
    ValueModel() : Application(nullptr, nullptr, nullptr) {}
    // Null for a name that set never stored. Otherwise the pointer leads into the map's own node,
    // and since std::map does not move its nodes it stays good while further names are added.
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items_.find(name);
        return found == items_.end() ? nullptr : &found->second.record;
    }
    std::wstring getModelName() override { return L"QIVS 4536"; }
    // a4 gives 210 by 297 and another name gives 0 by 0. The two numbers return as documentsize_x
    // and documentsize_y in the items the renderer receives.
    std::pair<int32_t, int32_t> getPaperSize(const std::wstring& paper, int32_t) override {
        return paper == L"a4" ? std::make_pair(210, 297) : std::make_pair(0, 0);
    }
    // Adds the name or replaces its text. The record's pointer is taken again after the
    // assignment, because the string may have moved its characters to another buffer and the
    // earlier pointer would lead to freed memory. An empty text still gives a valid pointer, to
    // the terminating null.
    void set(const std::wstring& name, const std::wstring& value) {
        Item& item = items_[name];
        item.value = value;
        item.record.currentValue = &item.value[0];
    }

  private:
    struct Item {
        std::wstring value;
        CDB_Item_S record{};
    };
    std::map<std::wstring, Item> items_;
};

// The printer picture over an archive the test made, in place of the module settings' one.
class PictureAgent : public MachineImageAgentFactory {
  public:
    explicit PictureAgent(std::shared_ptr<LocalStorage> pictures)
        : pictures_(std::move(pictures)) {}

  protected:
    std::shared_ptr<LocalStorage> openPictureArchive(const ScreenContext&) override {
        return pictures_;
    }

  private:
    std::shared_ptr<LocalStorage> pictures_;
};

// A printer picture whose coordinator cannot initialise its picture.
class FailingPictureAgent : public MachineImageAgentFactory {
  protected:
    std::shared_ptr<LocalStorage> openPictureArchive(const ScreenContext&) override {
        return nullptr;
    }
    // Throws in place of making a coordinator. build has to catch this, as the test calls it with
    // no try of its own and an exception leaving build would fail the test.
    std::shared_ptr<MachineImageCoordinator> createPictureCoordinator(
        const std::wstring&, const ScreenContext&, const std::shared_ptr<LocalStorage>&,
        bool) override {
        throw std::runtime_error("Initialize faled : MachineImageCoordinator");
    }
};

class PrinterAgents : public guitest::AgentMachine {
  protected:
    void SetUp() override {
        AgentMachine::SetUp();
        context->settingsModel = model;
        model->set(L"npvportname", L"192.168.0.5");
    }
    // The context and a picture's place.
    Params pictureParams() {
        Params p = params();
        for (const auto& edge : {std::make_pair(L"x", 10), std::make_pair(L"y", 10),
                                 std::make_pair(L"width", 40), std::make_pair(L"height", 20)})
            guitest::put(p, edge.first, edge.second);
        return p;
    }
    // The picture of a group the agent made, with its coordinator of the type asked for.
    template <class C>
    std::shared_ptr<C> pictureCoordinator(const std::shared_ptr<GuiComponent>& group,
                                          const wchar_t* type) {
        if (!group)
            return nullptr;
        EXPECT_EQ(group->getTypeName(), L"GuiContainer");
        auto picture = group->findComponent(L"ImageBoxComponent", L"picture");
        EXPECT_NE(picture, nullptr);
        // EXPECT_NE does not leave the function, so a null picture is tested again before use. A
        // coordinator of another class than C also ends as null.
        return picture ? std::dynamic_pointer_cast<C>(picture->findCoordinator(type, L"picture"))
                       : nullptr;
    }

    std::shared_ptr<ValueModel> model = std::make_shared<ValueModel>();
};

TEST_F(PrinterAgents, TheWebPageCommandRunsOnlyWhenInvoked) {
    // Launches may have been recorded earlier in the process, so the checks compare against this
    // count and not against zero.
    const size_t before = platform::recordedShellExecutes().size();
    auto agent = NPVAgentFactory::createComponent(L"netpanel", pictureParams());
    ASSERT_NE(agent, nullptr);
    // getComponent gives an untyped pointer, so this static cast is right just as long as the
    // agent stored the command as a Coordinator; nothing checks it at run time.
    auto command = std::static_pointer_cast<Coordinator>(agent->getComponent());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getTypeName(), L"NetPanelView");
    // The agent goes while the command lives on. The count below therefore covers making the
    // command and dropping its agent, neither of which may open the page.
    agent.reset();
    EXPECT_EQ(platform::recordedShellExecutes().size(), before);

    auto layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
    layouts->registerFactory(L"Command::NetPanelView", NPVAgentFactory::createComponent);
    context->layouts = layouts;
    ApplicationCommandTarget application(
        context, {{L"context", L"ScreenContext", std::shared_ptr<void>(context)}});
    invokeHandler(application, L"Command::NetPanelView");
    const auto opened = platform::recordedShellExecutes();
    // Fatal, because back() on an empty list would be undefined. Exactly one more launch means
    // that one invocation ran the command once.
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back().operation, L"open");
    EXPECT_EQ(opened.back().file, L"http://192.168.0.5");
}

TEST_F(PrinterAgents, ThePrinterPictureMarksTraysOnlyWhenToldSoByABoolean) {
    testsupport::ZipBuilder zip;
    std::shared_ptr<LocalStorage> pictures, settings;
    zip.file("g1/bmpinfo/body.json", picturetest::entry("base_machine", "body"));
    zip.file("g1/bmpdata/body.bmp", picturetest::text(picturetest::solidBmp(40, 20, 0x404040)));
    picturetest::openPictures(zip, pictures, settings);
    // A Boolean that is true switches the marks on. The text "true" counts as no, as does a
    // missing member, so the value's type decides and not its wording.
    const struct {
        std::shared_ptr<DI::Value> value;  // null: absent
        bool marks;
    } cases[] = {{std::make_shared<DI::Boolean>(true), true},
                 {std::make_shared<DI::Boolean>(false), false},
                 {std::make_shared<DI::String>(L"true"), false},
                 {nullptr, false}};
    for (const auto& c : cases) {
        Params p = pictureParams();
        if (c.value)
            p->add(c.value, L"display_selected_tray");
        auto agent = std::make_shared<PictureAgent>(pictures);
        agent->build(L"picture", p);
        auto coordinator = pictureCoordinator<MachineImageCoordinator>(
            componentOf<GuiComponent>(agent), L"MachineImageCoordinator");
        ASSERT_NE(coordinator, nullptr);
        EXPECT_EQ(coordinator->displaysSelectedTray(), c.marks);
    }
}

TEST_F(PrinterAgents, APrinterPictureThatCannotBeSetUpLeavesNothingAndSaysNothing) {
    auto agent = std::make_shared<FailingPictureAgent>();
    agent->build(L"picture", pictureParams());
    EXPECT_EQ(agent->getComponent(), nullptr);
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
    // Null parameters are a second way to end with nothing: the call still returns an agent, and
    // that agent has no component.
    EXPECT_EQ(MachineImageAgentFactory::createComponent(L"picture", nullptr)->getComponent(),
              nullptr);
}

// Follows the two layout strings from the parameters to the coordinator. Both must arrive
// unchanged, since a renderer is made from this library name and this configuration.
TEST_F(PrinterAgents, TheConfigurationPictureAsksItsRendererForTheLayoutsFiles) {
    Params p = pictureParams();
    p->add(std::make_shared<DI::String>(L"local:preview/config.json"), L"config_file_uri");
    p->add(std::make_shared<DI::String>(L"renderer.dll"), L"dll_name");
    auto coordinator = pictureCoordinator<ConfigImageCoordinator>(
        componentOf<GuiComponent>(ConfigImageAgentFactory::createComponent(L"picture", p)),
        L"ConfigImageCoordinator");
    ASSERT_NE(coordinator, nullptr);
    EXPECT_EQ(coordinator->getConfigFileUri(), L"local:preview/config.json");
    EXPECT_EQ(coordinator->getDllName(), L"renderer.dll");
}

// The configuration picture over the stand-in renderer of the plug-in repository.
class ConfigImagePage : public guitest::RenderMachine {
  protected:
    void SetUp() override {
        RenderMachine::SetUp();
        // A fatal failure in the base's SetUp leaves just that function, so it is asked for here
        // before the base's printer and storage are used.
        if (HasFatalFailure())
            return;
        dialog = std::make_unique<guitest::StandInDialog>(&screen, 240, 150);
        context->window = dialog->window();
        context->metaData = &metaData;
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
        context->printerHandle = printer.get();
        context->lock = &lock;
        model->set(L"documentsize", L"a4");
        model->set(L"orientation", L"portrait");
        model->set(L"duplex", L"off");
    }
    void TearDown() override {
        // The screen's root and the agent both hold the picture's components, so both let go
        // before the dialog takes away the window they were shown in. The base comes last because
        // the printer, the lock and the storage put into the context are its own.
        screen.root.reset();
        agent.reset();
        dialog.reset();
        RenderMachine::TearDown();
    }
    // The black pixels' extent in the picture, as width and height.
    std::pair<LONG, LONG> paperShown(HWND box) {
        LONG width = 0, height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::testing::windowPixels(box, width, height, pixels));
        // The edges start out inverted, so the first black pixel sets all four. With no black
        // pixel the result is negative, -80 by -80 for an 80 by 80 box, and cannot be mistaken for
        // a sheet of paper.
        LONG left = width, right = -1, top = height, bottom = -1;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if (pixels[static_cast<size_t>(y * width + x)] == 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Both ends belong to the paper, hence the added one: black from column 10 to column 39 is
        // 30 wide.
        return {right - left + 1, bottom - top + 1};
    }

    guitest::ScreenDouble screen;
    std::unique_ptr<guitest::StandInDialog> dialog;
    guitest::FakeMetaData metaData;
    std::shared_ptr<ControlIdPool> ids = std::make_shared<ControlIdPool>();
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::shared_ptr<ValueModel> model = std::make_shared<ValueModel>();
    std::shared_ptr<AgentFactory> agent;
};

TEST_F(ConfigImagePage, ThePictureIsWhatTheRendererPaintsForTheCurrentValues) {
    Params p = std::make_shared<DI::Set::Hash>();
    p->add(std::make_shared<DI::InstanceValue>(context, L"ScreenContext"), L"context");
    p->add(std::make_shared<DI::Integer>(10), L"x");
    p->add(std::make_shared<DI::Integer>(10), L"y");
    // A square box gives both orientations the same room, so turning the paper can swap its width
    // and height exactly.
    p->add(std::make_shared<DI::Integer>(80), L"width");
    p->add(std::make_shared<DI::Integer>(80), L"height");
    p->add(std::make_shared<DI::Boolean>(false), L"transparent");
    p->add(std::make_shared<DI::String>(guitest::kRendererConfig), L"config_file_uri");
    p->add(std::make_shared<DI::String>(L"qcirender.dll"), L"dll_name");
    agent = ConfigImageAgentFactory::createComponent(L"picture", p);
    auto group = std::static_pointer_cast<GuiComponent>(agent->getComponent());
    ASSERT_NE(group, nullptr);
    screen.root = group;
    group->show();
    auto coordinator = std::dynamic_pointer_cast<ConfigImageCoordinator>(
        group->findCoordinator(L"ConfigImageCoordinator", L"picture"));
    ASSERT_NE(coordinator, nullptr);
    // This program's module names no plug-in repository; the layout's renderer stands in.
    coordinator->setRenderer(
        makeRenderer(coordinator->getDllName(), coordinator->getConfigFileUri()));
    HWND box = group->findComponent(L"ImageBoxComponent", L"picture")->getHandle();

    // Called by hand, because ValueModel::set stores a value and tells nobody.
    coordinator->onValueChanged();
    const std::pair<LONG, LONG> portrait = paperShown(box);
    // The two size items were not stored by set; they are getPaperSize's answer for a4.
    EXPECT_EQ(platform::testing::renderPluginItems(),
              L"documentsize=a4;documentsize_x=210;documentsize_y=297;duplex=off;"
              L"orientation=portrait");
    EXPECT_GT(portrait.second, portrait.first);

    model->set(L"orientation", L"landscape");
    coordinator->onValueChanged();
    // The window is painted again so that the pixels read next are those of the landscape picture.
    screen.repaint(dialog->window());
    const std::pair<LONG, LONG> landscape = paperShown(box);
    EXPECT_EQ(landscape.first, portrait.second);
    EXPECT_EQ(landscape.second, portrait.first);
}

}  // namespace
