// The coordinator of the settings-set management dialog: a list of the user's sets (name and
// comment columns, rows keyed by position), edit fields for the selected set's name and comment
// bound to temporary values, and the commands that reorder, delete, import and export sets and
// store or roll back the dialog's edits. While the dialog is open it is the model's only
// subscriber, so the pages see its edits only after the store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/NamedControls.h"

class GuiComponent;
class ListViewComponent;
class ShortcutModel;

class ShortcutManager : public Coordinator {
  public:
    // Attached to the settings model and subscribed to the sets; allocation failures propagate,
    // other failures give an empty reference.
    static std::shared_ptr<ShortcutManager> create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& settings,
                                                   HWND ownerWindow, MetaDataIF* metaData,
                                                   const std::shared_ptr<ShortcutModel>& shortcuts);
    ~ShortcutManager() override;

    // Taken once.
    void setListView(const std::shared_ptr<ListViewComponent>& listView);
    // "up", "down", "delete", "import", "export", "name", "comment".
    void addControl(const std::wstring& name, const std::shared_ptr<GuiComponent>& component) {
        controls_.add(name, component);
    }

    // Takes the list over: selection, rows, controls.
    void onModelUpdate() override;
    // A row of the list became selected.
    void execute() override;
    // Writes the edited texts into the set, then follows the model's changes.
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ShortcutManager"; }

    // The dialog's commands ("store", "rollBack", "up", "down", "delete", "import", "export").
    void store();
    void rollBack();
    void up();
    void down();
    void deleteSelected();
    void importSet();
    void exportSet();

    const std::wstring& selected() const { return selected_; }

  private:
    ShortcutManager(const std::wstring& name, const std::shared_ptr<Application>& settings,
                    HWND ownerWindow, MetaDataIF* metaData,
                    std::shared_ptr<ShortcutModel> shortcuts);

    void publishSelection();
    void fillList(const std::wstring& select);
    std::vector<std::wstring> rowTexts(const std::wstring& id);
    std::wstring rowKeyOf(const std::wstring& id) const;
    std::wstring nameOfRow(const std::wstring& key) const;
    void updateRowTexts(const std::wstring& id);
    void updateControls();
    bool editFactorySets();
    void move(int32_t step);
    // The wording, or the key itself when it has none.
    std::wstring wordingOrKey(const std::wstring& key);
    std::wstring fileFilter() { return wordingOrKey(L"shortcut_file_filter"); }
    void warn(const std::wstring& key);

    // The commands bound to the list hold the manager through it.
    std::weak_ptr<ShortcutManager> self_;
    std::shared_ptr<ListViewComponent> listView_;
    NamedControls controls_;
    std::shared_ptr<ShortcutModel> shortcuts_;
    int32_t subscriberId_ = -1;
    std::vector<std::wstring> columns_;
    std::wstring selected_;
    std::vector<std::wstring> shown_;
    std::vector<std::wstring> factoryIds_;
};
