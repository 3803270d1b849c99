/*
 * Proves that a screen's context and the environment it is filled from only borrow the shared
 * services. The one test fills both by hand, drops its own strong references and expects the
 * context's getters to answer null, while the plain window handle stays as it was.
 */
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"

namespace {

TEST(ScreenContext, KeepsNothingAliveButTheWindow) {
    guitest::FakeMetaData metaData;
    auto layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
    auto adapter = std::make_shared<MetaDataAdapter>(&metaData);
    auto registry = std::make_shared<ApplicationRegistry>();
    auto model = Application::create(&metaData, nullptr, adapter, registry);
    // Only stored and compared, so the value need not belong to a real window.
    HWND window = reinterpret_cast<HWND>(0x2a);

    ScreenEnvironment environment;
    environment.metaData = &metaData;
    environment.layouts = layouts;
    environment.metaDataAdapter = adapter;
    environment.applications = registry;
    // A sheet opened without a printer hands its screens none.
    const ScreenEnvironment copy = environment;
    EXPECT_EQ(copy.printerHandle, nullptr);

    ScreenContext context;
    context.window = window;
    context.metaData = copy.metaData;
    context.layouts = copy.layouts;
    context.metaDataAdapter = copy.metaDataAdapter;
    context.applications = copy.applications;
    context.settingsModel = model;
    EXPECT_EQ(context.getLayoutRepository(), layouts);
    EXPECT_EQ(context.getApplication(), model);
    EXPECT_EQ(context.getApplicationRegistry(), registry);

    // environment and copy are still in scope here, so the nulls below show that neither they nor
    // the context own these objects.
    model.reset();
    layouts.reset();
    adapter.reset();
    EXPECT_EQ(context.getApplication(), nullptr);
    EXPECT_EQ(context.getLayoutRepository(), nullptr);
    EXPECT_EQ(context.getMetaDataAdapter(), nullptr);
    // No validator was put into the context, so this is null without a reset.
    EXPECT_EQ(context.getInputValidator(), nullptr);
    EXPECT_EQ(context.window, window);
    EXPECT_EQ(copy.layouts.lock(), nullptr);
}

}  // namespace
