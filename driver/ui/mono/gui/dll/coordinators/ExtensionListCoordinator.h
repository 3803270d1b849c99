// Fills a read-only list view with the driver's installed extensions: one row each, its
// display name and the values of the information keys the layout asks for. Bound to no value:
// it only reacts to the model's update notification.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/ExtensionInfo.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class ListViewComponent;
class PrinterHandle;

class ExtensionListCoordinator : public Coordinator {
  public:
    // The extensions are those of the module (this one unless a caller names another) for the
    // screen's printer.
    static std::shared_ptr<ExtensionListCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        MetaDataIF* metaData, PrinterHandle* printer, const std::vector<std::wstring>& infoKeys,
        HMODULE module = nullptr);

    // Appends one row per extension; the list is not emptied first.
    void onModelUpdate() override;
    void execute() override {}
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"ExtensionListCoordinator"; }
    // Keeps the first list view given; an empty one is refused.
    virtual void setListView(const std::shared_ptr<ListViewComponent>& listView);

  private:
    ExtensionListCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                             HWND window, MetaDataIF* metaData, HMODULE module,
                             PrinterHandle* printer, std::vector<std::wstring> infoKeys);

    // The extension's wording, else the group's wording of it, else its name.
    std::wstring displayName(const std::wstring& extension) const;

    ExtensionInfo extensions_;
    std::shared_ptr<ListViewComponent> listView_;
    std::vector<std::wstring> infoKeys_;
};
