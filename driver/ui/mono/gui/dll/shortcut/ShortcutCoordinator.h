// The list of saved settings sets on a page: "default", the user's sets and, while the settings
// match no set, "untitled", as a details list (name, comment) or as icons rendered from each
// set's values. Selecting a row applies its set; double-clicking a stored set opens the
// management dialog on it, double-clicking "untitled" registers the settings. The rendered
// icons are kept in the user's storage and thrown away when what they show may have changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class Command;
class CriticalSectionLock;
class GuiComponent;
class ListViewComponent;
class PrinterHandle;
class SettingsPreviewImage;
class ShortcutModel;

class ShortcutCoordinator : public Coordinator {
  public:
    // The module's settings file names the plug-in archive and the image primitives (this
    // module when null). An allocation failure propagates.
    static std::shared_ptr<ShortcutCoordinator> create(
        const std::wstring& name, CriticalSectionLock* callerContext,
        const std::shared_ptr<Application>& settings, HWND ownerWindow, MetaDataIF* metaData,
        const std::shared_ptr<ShortcutModel>& model, PrinterHandle* printer,
        const std::wstring& configFileUri, const std::wstring& dllName, int32_t size,
        HMODULE module = nullptr);
    // Returns the subscriber id.
    ~ShortcutCoordinator() override;

    // Checks the icon cache, then fills the list and binds the double-click.
    void onModelUpdate() override;
    // A row became selected: its set is applied.
    void execute() override;
    // Takes the model's change bits.
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ShortcutCoordinator"; }
    // The list view; the first one given stays.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);

    // "label_list" and "label_icon"; a name keeps its first component.
    virtual void addControl(const std::wstring& name, const std::shared_ptr<GuiComponent>& control);
    virtual void setManagerButton(const std::shared_ptr<Command>& command);
    virtual void setRegisterButton(const std::shared_ptr<Command>& command);
    virtual void onDoubleClick();

    int32_t iconSize() const { return iconSize_; }
    const std::vector<std::wstring>& shown() const { return shown_; }
    const std::wstring& current() const { return current_; }
    const std::wstring& viewKind() const { return viewKind_; }

  private:
    ShortcutCoordinator(const std::wstring& name, const std::shared_ptr<Application>& settings,
                        HWND ownerWindow, MetaDataIF* metaData);

    void checkIconCache();
    bool checkDefaultValues(const std::vector<std::wstring>& features);
    void removeIcons(const std::vector<std::wstring>& ids);
    void fillList(const std::wstring& select);
    void updateRowTexts(const std::wstring& id);
    void updateView();
    void showLabels(const std::wstring& kind);
    void renderIcon(const std::wstring& id);
    std::vector<std::wstring> rowTexts(const std::wstring& id);
    void warnUnavailable(const std::vector<std::wstring>& features);
    std::wstring wording(const std::wstring& key);
    std::wstring iconFile(const std::wstring& id) const;

    std::shared_ptr<ListViewComponent> listView_;
    std::map<std::wstring, std::shared_ptr<GuiComponent>> controls_;
    std::shared_ptr<ShortcutModel> shortcuts_;
    int32_t iconSize_ = 0;
    std::shared_ptr<SettingsPreviewImage> renderer_;
    int32_t subscriberId_ = -1;
    std::vector<std::wstring> columns_;
    std::wstring current_;
    std::vector<std::wstring> shown_;
    std::wstring viewKind_;
    std::shared_ptr<Command> managerCommand_;
    std::shared_ptr<Command> registerCommand_;
    CriticalSectionLock* callerContext_ = nullptr;
    PrinterHandle* printer_ = nullptr;
    HMODULE module_ = nullptr;
    std::wstring configFileUri_;
    std::wstring dllName_;
    std::weak_ptr<ShortcutCoordinator> self_;
    bool doubleClickBound_ = false;
};
