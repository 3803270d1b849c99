// The device settings frame: a sub-screen that writes its own layout from the device's option
// items. Pick-one options whose choices are only "on" and "off" become check boxes, the other
// pick-one options combo boxes, in two columns inside the group box "options"; a further
// layout named by the frame can follow below the group. The layout is written again whenever
// the settings model's model name changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/SubScreen.h"

struct CDB_PickOne_S;
struct GeometryRecord;
class Layout;

class DeviceSettingsScreen : public SubScreen {
  public:
    DeviceSettingsScreen(const ScreenEnvironment& environment, const GeometryRecord& area,
                         const std::weak_ptr<Screen>& host,
                         std::shared_ptr<ControlIdPool> controlIds,
                         std::wstring extendedLayoutName);
    ~DeviceSettingsScreen() override;

    // The screen's handling, then the check for another model.
    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void populate(const std::vector<DI::InstanceItem>& items) override;
    virtual void checkModelChange();
    // True also without any choice.
    virtual bool isOnOffChoice(const CDB_PickOne_S* first);
    // One module item, after a "," when the text holds one already; the type name and the
    // name are written as JSON strings, the inner text as it is.
    virtual void appendModuleText(std::string& text, const std::wstring& typeName,
                                  const std::wstring& name, const GeometryRecord& rect,
                                  const std::string& innerModules);

    // The description text of the last build.
    const std::string& descriptionText() const { return description_; }

  private:
    std::string writeOptionModules(int32_t& y);
    void buildDescription(const std::vector<DI::InstanceItem>& items);
    void addExtendedLayout(const std::vector<DI::InstanceItem>& items, int32_t y);

    std::wstring modelName_;
    std::weak_ptr<Layout> extendedLayout_;
    std::wstring extendedLayoutName_;
    std::string description_;
};
