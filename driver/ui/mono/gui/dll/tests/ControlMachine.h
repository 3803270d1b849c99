// The machine of the control tests: a stand-in dialog with its double screen, the sample
// driver archive behind a local storage (its "gui/img" pictures), a control-id pool, metadata
// without wordings, and a settings model double that serves one range item.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"

namespace guitest {

// A settings model whose only item is a range feature with the value the test sets.
class RangeModel : public Application {
  public:
    RangeModel(int32_t min, int32_t max) : Application(nullptr, nullptr, nullptr) {
        range_.min = min;
        range_.max = max;
        item_.kind = kind_.data();
        item_.kindRecord = &range_;
        setCurrent(L"0");
    }
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        return name == L"density" ? &item_ : nullptr;
    }
    void setCurrent(const std::wstring& value) {
        current_ = value;
        item_.currentValue = current_.data();
    }

  private:
    std::wstring kind_ = L"range";
    std::wstring current_;
    CDB_Range_S range_{};
    CDB_Item_S item_{};
};

class ControlMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::wstring archive = L"C:\\drivers\\QIVSDRV.cfz";
        CreateDirectoryW(L"C:\\drivers", nullptr);
        ASSERT_TRUE(testsupport::SampleDriverData().write(archive));
        storage.reset(LocalStorage::create(L"QIVS Test", L"p1", archive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        dialog = std::make_unique<StandInDialog>(&screen, 240, 150);
        ASSERT_NE(dialog->window(), nullptr);
    }
    void TearDown() override {
        screen.root.reset();
        dialog.reset();
    }
    HWND window() const { return dialog->window(); }
    // The component as the dialog's root, shown, with the focus.
    template <class Component>
    std::shared_ptr<Component> shown(const std::shared_ptr<Component>& component) {
        EXPECT_NE(component, nullptr);
        screen.root = component;
        component->show();
        SetFocus(component->getHandle());
        return component;
    }

    // A control's own pixels (0x00RRGGBB), the dialog's pending paints done.
    static std::vector<uint32_t> controlPixels(HWND control, LONG& width) {
        LONG height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::testing::windowPixels(control, width, height, pixels));
        return pixels;
    }

    platform::testing::TempRoot root;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ControlIdPool> ids = std::make_shared<ControlIdPool>();
    FakeMetaData metaData;
    ScreenDouble screen;
    std::unique_ptr<StandInDialog> dialog;
};

}  // namespace guitest
