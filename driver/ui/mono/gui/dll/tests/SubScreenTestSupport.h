// A host page for sub-screen tests: a property page over a layout repository whose sub-screen
// layouts are roots of a fixed height, with a settings storage for the title-bar colours.
#pragma once

#include <gtest/gtest.h>

#include <json/reader.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/script/AgentFactory.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/SubScreenMsgInterceptor.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "platform/testing/TempRoot.h"

namespace guitest {

// A root whose content reaches down to the given bottom.
class SizedRoot : public GuiContainer {
  public:
    // Passes no id, no geometry and no other objects to the base, since only the reported
    // rectangle matters to the sub-screen.
    SizedRoot(const std::wstring& name, LONG bottom)
        : GuiContainer(name, GeometryRecord{}, kNoId, nullptr, nullptr, nullptr, Plain, L""),
          bottom_(bottom) {}
    // The content height is worked out from this bottom edge: 100 stays 100 in a 100-pixel area,
    // while 101 gives 111.
    RECT getRect() override { return {0, 0, 50, bottom_}; }

  private:
    LONG bottom_;
};

// An agent that answers a component made before it.
class HeldAgent : public AgentFactory {
  public:
    explicit HeldAgent(std::shared_ptr<GuiComponent> component)
        : component_(std::move(component)) {}
    // The conversion to void keeps the address of the GuiComponent, so whoever takes the component
    // has to cast it back to that type.
    std::shared_ptr<void> getComponent() override { return component_; }
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}

  private:
    std::shared_ptr<GuiComponent> component_;
};

// Option items of the pick-one kind with their choices, and hidden items.
class PickOneCapsDB : public FakeCapsDB {
  public:
    // Completes the base class's record on each call. An unknown name stays null, and an item
    // without choices keeps the kind record it already had.
    CDB_Item_S* getItem(const wchar_t* name) override {
        CDB_Item_S* item = FakeCapsDB::getItem(name);
        if (item == nullptr)
            return nullptr;
        // Worked out anew on each call, so a test can hide or show an item between two lookups.
        item->hidden = hidden.count(name) ? 1 : 0;
        auto found = choices.find(name);
        if (found != choices.end()) {
            // Every record keeps its own chain while the test runs.
            chains.push_back(std::vector<CDB_PickOne_S>(found->second.size()));
            std::vector<CDB_PickOne_S>& records = chains.back();
            for (size_t i = 0; i < records.size(); ++i) {
                // Points into the string held in choices, so the choices must not be changed while
                // a record is in use.
                records[i].name = &found->second[i][0];
                // Links the records in list order: for two choices the first points to the second,
                // and the second ends the chain with null.
                records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
            }
            item->kindRecord = records.empty() ? nullptr : &records[0];
        }
        return item;
    }
    // A pick-one option of these choices.
    void addOption(const std::wstring& name, std::vector<std::wstring> names) {
        // The name, the item and its choices go in together, because getItem needs the item to be
        // known before it attaches the choices. Adding a name again replaces its choices.
        optionNames.push_back(name);
        items[name] = FakeItem{L"pickone", L"", L""};
        choices[name] = std::move(names);
    }

    std::map<std::wstring, std::vector<std::wstring>> choices;
    std::set<std::wstring> hidden;

  private:
    std::deque<std::vector<CDB_PickOne_S>> chains;
};

class SubScreenHost : public ::testing::Test {
  protected:
    // The environment is filled completely before the host screen is made from it, and the window
    // comes last because it needs the screen.
    void SetUp() override {
        metaData.caps = &caps;
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        guitest::registerRoot(*layouts, L"Screen::PropertyPage", journal, hostRoots);
        // Called when a sub-screen shows a layout. It notes the name and keeps the root, so tests
        // can count the builds and look at the roots.
        layouts->registerFactory(
            L"Screen::SubScreen",
            [this](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
                built.push_back(name);
                // A name without an entry in bottoms gets 0 here and is added to the map.
                subRoots.push_back(std::make_shared<SizedRoot>(name, bottoms[name]));
                return std::make_shared<HeldAgent>(subRoots.back());
            });
        ASSERT_TRUE(layouts->loadFromText(L"page", R"({"type": "Screen::PropertyPage"})", L""));
        for (const wchar_t* name : {L"a", L"b", L"fits", L"taller", L"tall"})
            layouts->loadFromText(name, R"({"type": "Screen::SubScreen"})", L"");
        // Filled after the layouts are loaded, which is early enough, since a root reads its
        // height only when it is built. Against an area of 100, "fits" just fits, "taller" is one
        // pixel over and "tall" leaves room to scroll.
        bottoms = {{L"a", 50}, {L"b", 50}, {L"fits", 100}, {L"taller", 101}, {L"tall", 300}};
        storage.reset(LocalStorage::create(L"QIVS Test", L"p1", L"C:\\none.cfz", {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        // The title-bar tests write their setting into this same document, so the names have to
        // agree.
        storage->setDefaultDocument(L"gui/main", L"document_defaults");
        environment.metaData = &metaData;
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        host = std::make_shared<guitest::TestScreen>(L"page", environment, journal);
        // The window gets a bare pointer to the screen, so the host has to outlive it.
        hostWindow = std::make_unique<guitest::ScreenWindow>(host.get());
        ASSERT_NE(hostWindow->window(), nullptr);
    }
    // The interceptors are tied to the host window, so they go first, while it still exists.
    void TearDown() override {
        interceptors.clear();
        hostWindow.reset();
    }

    // The interceptor's first activation creates the sub-screen's windows; a second creates
    // nothing.
    void intercept(const std::shared_ptr<SubScreen>& sub) {
        auto interceptor = SubScreenMsgInterceptor::create(L"frame", hostWindow->window(), sub);
        interceptor->activate();
        interceptor->activate();
        // Kept until TearDown, so the interceptor goes on passing messages for the whole test.
        interceptors.push_back(interceptor);
    }
    void useDocument(const std::wstring& folder, const std::wstring& name, const char* json) {
        // Parses straight into the storage's own document and replaces what it held, so a later
        // load sees the new content at once. The text has to be well-formed JSON.
        Json::Reader().parse(json, *storage->getDocument(folder, name));
    }

    // Declared first and so destroyed last, after the storage and the windows.
    platform::testing::TempRoot root;
    PickOneCapsDB caps;
    guitest::FakeMetaData metaData;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<LocalStorage> storage;
    // One pool for the whole test, shared by the sub-screens made in it.
    std::shared_ptr<ControlIdPool> pool = std::make_shared<ControlIdPool>();
    ScreenEnvironment environment;
    guitest::Journal journal;
    std::vector<std::shared_ptr<guitest::RootDouble>> hostRoots;
    std::vector<std::wstring> built;
    std::vector<std::shared_ptr<SizedRoot>> subRoots;
    std::map<std::wstring, LONG> bottoms;
    std::shared_ptr<guitest::TestScreen> host;
    std::unique_ptr<guitest::ScreenWindow> hostWindow;
    std::vector<std::shared_ptr<SubScreenMsgInterceptor>> interceptors;
};

}  // namespace guitest
