// What the built-in option tree is made from: the tree description "cpsui_tree.json" of the
// driver archive, the zeroed OPTITEM array and one builder per option.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <compstui.h>
#include <windows.h>

class CapsDBIF;
class CriticalSectionLock;
class LangDB;
class OptItemBuilder;
class PrinterHandle;

struct OptionGroup {
    std::wstring name;
    int32_t order = 0;
    int32_t level = 0;
    int32_t icon = 0;
    std::vector<std::wstring> items;
};

class OptionFactory {
  public:
    // Null when a reference is null or the tree description is missing or not accepted.
    static OptionFactory* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                                 CapsDBIF* database, LangDB* wording);
    // The groups of a description in member order, each with at least one item; false unless
    // the last member is such a group.
    static bool readGroups(const Json::Value& document, std::vector<OptionGroup>& groups);

    // As many zeroed OPTITEMs as names; null for none or when memory runs out.
    static std::unique_ptr<OPTITEM[]> createItems(const std::vector<std::wstring>& names);
    // The builder of the name with its OPTITEM filled; null (the OPTITEM zeroed) when the
    // database has no such item.
    std::unique_ptr<OptItemBuilder> buildItem(const std::wstring& name, OPTITEM* item);

    const std::vector<OptionGroup>& groups() const { return groups_; }

  private:
    OptionFactory(CapsDBIF* database, LangDB* wording) : database_(database), wording_(wording) {}
    bool readTree(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer);

    CapsDBIF* database_;
    LangDB* wording_;
    std::vector<OptionGroup> groups_;
};
