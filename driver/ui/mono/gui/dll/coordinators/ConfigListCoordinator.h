// Shows the current settings of a set of features as a read-only list (a tree, an indented
// text or a two-column list view) through a list-role accessor. The entries come from one
// feature the agent names or from a JSON list file in local storage; table features show row
// by row ("nested"), as one line ("serialized") or as the values of one column
// ("collected_by:").
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigListEntry.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

struct CDB_Item_S;
class LocalStorage;
class SimpleAccessor;
namespace Json {
class Value;
}

class ConfigListCoordinator : public Coordinator {
  public:
    static std::shared_ptr<ConfigListCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage,
        const std::wstring& listFileUri, bool serialized,
        const std::vector<std::wstring>& privateNames);

    // Reads the list file while no entry has been added, then shows the list.
    void onModelUpdate() override;
    void execute() override {}
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ConfigListCoordinator"; }

    // Appends an entry to the innermost open one; marks the list as defined.
    virtual void addEntry(const std::wstring& name, const std::vector<std::wstring>& conditions,
                          int32_t flags, const std::wstring& text);
    // Appends an entry and opens it, without marking the list as defined.
    virtual void openEntry(const std::wstring& name, const std::vector<std::wstring>& conditions,
                           int32_t flags, const std::wstring& text);
    virtual void closeEntry();

    void setAccessor(const std::shared_ptr<SimpleAccessor>& accessor) { accessor_ = accessor; }
    const ConfigListEntry& root() const { return root_; }

  private:
    ConfigListCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                          HWND window, MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage,
                          std::wstring listFileUri, bool serialized,
                          const std::vector<std::wstring>& privateNames);

    ConfigListEntry* appendEntry(const std::wstring& name,
                                 const std::vector<std::wstring>& conditions, int32_t flags,
                                 const std::wstring& text);
    std::wstring defaultText() const { return serialized_ ? L"serialized" : L"nested"; }

    // The list file.
    void readListFile();
    void parse(const Json::Value& entries);

    // The display walk.
    void showAll();
    void show(const ConfigListEntry& entry, const std::wstring& path);
    bool isShown(const ConfigListEntry& entry, const CDB_Item_S* item);
    std::wstring labelKeyOf(const ConfigListEntry& entry, const CDB_Item_S* item);
    std::wstring labelOf(const ConfigListEntry& entry, const CDB_Item_S* item);
    std::wstring cutLabel(const std::wstring& key);
    std::wstring displayValue(const std::wstring& name, const std::wstring& value);
    void showTable(const ConfigListEntry& entry, const CDB_Item_S& item, const std::wstring& path);
    std::vector<std::wstring> orderCollected(const std::wstring& column,
                                             std::vector<std::wstring> texts);

    std::shared_ptr<LocalStorage> storage_;
    WordingResolver wordings_;
    std::shared_ptr<SimpleAccessor> accessor_;
    ConfigListEntry root_;
    std::vector<ConfigListEntry*> openEntries_;
    std::wstring listFileUri_;
    bool defined_ = false;
    bool serialized_;
    std::set<std::wstring> privateNames_;
};
