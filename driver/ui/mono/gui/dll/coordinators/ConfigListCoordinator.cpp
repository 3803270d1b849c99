/*
 * Turns a tree of configuration entries into rows for a list accessor, looking items up in the
 * model anew at each pass. The tree hangs under root_ and is filled by callers or, while defined_
 * is still false, from the JSON list file; openEntries_ is the stack whose last element receives
 * the next entry. Both model events end in showAll, which walks the tree between the accessor's
 * begin and finish. Without an accessor neither event does anything, so setAccessor has to come
 * first.
 */
#include "driver/ui/mono/gui/dll/coordinators/ConfigListCoordinator.h"

#include <json/value.h>

#include <algorithm>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/script/ResourceResolver.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/coordinators/ListText.h"
#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

namespace {

const wchar_t kColons[] = L":\xFF1A";
const wchar_t kCollectedBy[] = L"collected_by:";

std::wstring kindOf(const CDB_Item_S& item) {
    return item.kind ? item.kind : L"";
}

std::wstring currentOf(const CDB_Item_S& item) {
    return item.currentValue ? item.currentValue : L"";
}

// What kindRecord points at depends on the kind, so the kind is checked before the cast. Null
// comes back for a missing item, another kind or an absent record.
const CDB_Range_S* rangeOf(const CDB_Item_S* item) {
    if (!item || kindOf(*item) != L"range")
        return nullptr;
    return static_cast<const CDB_Range_S*>(item->kindRecord);
}

unsigned decimalsOf(const CDB_Range_S& range) {
    return range.magnification > 0 ? unsigned(range.magnification) : 0u;
}

bool isCollected(const std::wstring& text) {
    return text.find(kCollectedBy) != std::wstring::npos;
}

// The second ":"-separated piece of the text: the column of "collected_by:column".
std::wstring collectedColumn(const std::wstring& text) {
    const std::vector<std::wstring> pieces = StringUtil::split(text, L":", false);
    return pieces.size() > 1 ? pieces[1] : std::wstring();
}

// Members of another kind read as absent.
std::wstring stringMember(const Json::Value& object, const char* key) {
    const Json::Value& member = object[key];
    return member.isString() ? StringUtil::utf8ToWide(member.asString()) : std::wstring();
}

bool boolMember(const Json::Value& object, const char* key) {
    const Json::Value& member = object[key];
    return member.isBool() && member.asBool();
}

std::vector<std::wstring> stringsMember(const Json::Value& object, const char* key) {
    std::vector<std::wstring> texts;
    const Json::Value& member = object[key];
    if (!member.isArray())
        return texts;
    for (const Json::Value& element : member)
        if (element.isString())
            texts.push_back(StringUtil::utf8ToWide(element.asString()));
    return texts;
}

}  // namespace

std::shared_ptr<ConfigListCoordinator> ConfigListCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage, const std::wstring& listFileUri,
    bool serialized, const std::vector<std::wstring>& privateNames) {
    return guardedCreate([&] {
        // attach hands the model a weak self reference, which can exist only once a shared pointer
        // owns the object, so it cannot run in the constructor.
        auto coordinator = makeSharedChecked(
            new ConfigListCoordinator(name, model, window, metaData, std::move(storage),
                                      listFileUri, serialized, privateNames));
        coordinator->attach();
        return coordinator;
    });
}

ConfigListCoordinator::ConfigListCoordinator(const std::wstring& name,
                                             const std::shared_ptr<Application>& model, HWND window,
                                             MetaDataIF* metaData,
                                             std::shared_ptr<LocalStorage> storage,
                                             std::wstring listFileUri, bool serialized,
                                             const std::vector<std::wstring>& privateNames)
    : Coordinator(name, model, window, metaData),
      storage_(std::move(storage)),
      wordings_(metaData),
      listFileUri_(std::move(listFileUri)),
      serialized_(serialized),
      privateNames_(privateNames.begin(), privateNames.end()) {
    root_.isRoot = true;
    root_.name = name;
    root_.text = L"nested";
    // The root sits at the bottom of the stack, so entries added before any openEntry become its
    // children. The pointer refers to a member, so this object must not be copied or moved.
    openEntries_.push_back(&root_);
}

// Hangs a new entry under the innermost open one and returns a pointer owned by that list, or null
// when nothing is open. Condition texts that addCondition cannot parse leave no condition behind
// and so do not restrict the entry.
ConfigListEntry* ConfigListCoordinator::appendEntry(const std::wstring& name,
                                                    const std::vector<std::wstring>& conditions,
                                                    int32_t flags, const std::wstring& text) {
    if (openEntries_.empty())
        return nullptr;
    ConfigListEntry entry;
    entry.name = name;
    entry.text = text;
    entry.flags = flags;
    for (const std::wstring& condition : conditions)
        entry.addCondition(condition);
    std::list<ConfigListEntry>& children = openEntries_.back()->children;
    children.push_back(std::move(entry));
    return &children.back();
}

void ConfigListCoordinator::addEntry(const std::wstring& name,
                                     const std::vector<std::wstring>& conditions, int32_t flags,
                                     const std::wstring& text) {
    defined_ = true;
    appendEntry(name, conditions, flags, text);
}

void ConfigListCoordinator::openEntry(const std::wstring& name,
                                      const std::vector<std::wstring>& conditions, int32_t flags,
                                      const std::wstring& text) {
    if (ConfigListEntry* entry = appendEntry(name, conditions, flags, text))
        openEntries_.push_back(entry);
}

// Each call belongs to one successful openEntry. The root shares the stack, so one call too many
// closes it as well, and later entries find no parent.
void ConfigListCoordinator::closeEntry() {
    if (!openEntries_.empty())
        openEntries_.pop_back();
}

void ConfigListCoordinator::onModelUpdate() {
    try {
        if (!accessor_)
            return;
        // An unreadable or empty file leaves defined_ false, so the next model update tries again.
        if (!defined_)
            readListFile();
        showAll();
    } catch (...) {
    }
}

void ConfigListCoordinator::onValueChanged() {
    try {
        if (accessor_)
            showAll();
    } catch (...) {
    }
}

// Only "local:" addresses of documents inside the storage name a list file.
void ConfigListCoordinator::readListFile() {
    if (!storage_)
        return;
    const ResourceResolver::Document file = ResourceResolver(storage_).resolve(listFileUri_);
    if (file.name.empty() || !ResourceResolver::isStorageDocument(file.folder, file.name))
        return;
    const Json::Value* document = storage_->getDocument(file.folder, file.name);
    if (document && document->isArray())
        parse(*document);
}

// Maps the array to entries in file order. A plain string such as "duplex" becomes a leaf without
// conditions or flags; an object with a non-empty children array is opened, filled by recursion
// and closed again.
void ConfigListCoordinator::parse(const Json::Value& entries) {
    for (const Json::Value& element : entries) {
        if (element.isString() && !element.asString().empty()) {
            addEntry(StringUtil::utf8ToWide(element.asString()), {}, 0, defaultText());
            continue;
        }
        // JsonCpp refuses a keyed lookup on a number or an array, so elements that are not objects
        // are read through this empty one.
        static const Json::Value empty(Json::objectValue);
        const Json::Value& object = element.isObject() ? element : empty;
        int32_t flags = 0;
        if (boolMember(object, "enabled_only"))
            flags |= ConfigListEntry::EnabledOnly;
        if (boolMember(object, "noblank_only"))
            flags |= ConfigListEntry::NoBlankOnly;
        const std::wstring column = stringMember(object, "collected_by");
        const std::wstring text = column.empty() ? defaultText() : kCollectedBy + column;
        const std::wstring item = stringMember(object, "item");
        const std::vector<std::wstring> conditions = stringsMember(object, "conditions");
        const Json::Value& children = object["children"];
        if (children.isArray() && !children.empty()) {
            // openEntry does not set defined_, but the recursion ends in at least one leaf, whose
            // addEntry does.
            openEntry(item, conditions, flags, text);
            parse(children);
            closeEntry();
        } else {
            addEntry(item, conditions, flags, text);
        }
    }
}

// Without a model the walk adds nothing, not even the root's row.
void ConfigListCoordinator::showAll() {
    accessor_->begin();
    if (model())
        show(root_, L"");
    accessor_->finish();
}

// Writes one entry and then its children, depth first. The path grows by entry names: under a root
// "list", a feature "duplex" gets its label at "/list" and its current value at "/list/duplex". An
// exception ends this entry and its remaining children, while its siblings go on.
void ConfigListCoordinator::show(const ConfigListEntry& entry, const std::wstring& path) {
    try {
        const CDB_Item_S* item = nullptr;
        if (!entry.isRoot) {
            item = model()->getItemInfo(entry.name);
            // Returning before the children are visited makes the whole branch disappear with its
            // parent.
            if (!isShown(entry, item))
                return;
        }
        accessor_->addItem(path, labelKeyOf(entry, item), labelOf(entry, item) + L": ");
        if (item) {
            if (kindOf(*item) == L"table") {
                showTable(entry, *item, path);
            } else {
                std::wstring value = currentOf(*item);
                // Masked before displayValue runs, so both texts passed to the accessor derive
                // from the asterisks; "1234" becomes "****".
                if (privateNames_.count(entry.name))
                    value.assign(value.size(), L'*');
                accessor_->addItem(path + L"/" + entry.name, value,
                                   displayValue(entry.name, value));
            }
        }
        for (const ConfigListEntry& child : entry.children)
            show(child, path + L"/" + entry.name);
    } catch (...) {
    }
}

// A condition on a feature the model does not know is passed.
bool ConfigListCoordinator::isShown(const ConfigListEntry& entry, const CDB_Item_S* item) {
    if (!item || item->hidden)
        return false;
    if ((entry.flags & ConfigListEntry::EnabledOnly) && item->disabled)
        return false;
    if ((entry.flags & ConfigListEntry::NoBlankOnly) && currentOf(*item).empty())
        return false;
    for (const ConfigListEntry::Condition& condition : entry.conditions) {
        const CDB_Item_S* tested = model()->getItemInfo(condition.name);
        if (!tested)
            continue;
        // The comparison is exact and case-sensitive. For "jobtype != print" isEqual is false, so
        // a current value of "print" makes equal true, the two differ and the entry is hidden.
        const bool equal = currentOf(*tested) == condition.value;
        if (equal != condition.isEqual)
            return false;
    }
    return true;
}

std::wstring ConfigListCoordinator::labelKeyOf(const ConfigListEntry& entry,
                                               const CDB_Item_S* item) {
    // A collected table shows the values of one column, so its label is that column's and not the
    // table's.
    if (item && kindOf(*item) == L"table" && isCollected(entry.text))
        return collectedColumn(entry.text);
    return entry.name;
}

// Prefers the wording found under the key with "_detail" appended. A text equal to that lookup key
// itself counts as no wording, and the plain key is used instead.
std::wstring ConfigListCoordinator::labelOf(const ConfigListEntry& entry, const CDB_Item_S* item) {
    const std::wstring key = labelKeyOf(entry, item);
    const std::wstring detail = cutLabel(key + L"_detail");
    return detail == key + L"_detail" ? cutLabel(key) : detail;
}

std::wstring ConfigListCoordinator::cutLabel(const std::wstring& key) {
    // Cuts at an ASCII or full-width colon, because show and showTable append ": " themselves.
    return StringUtil::truncateAtAny(wordings_.textFor(key), kColons);
}

// Chooses by the item's kind: a pickone value is replaced by its wording, a range value is parsed
// without decimals and formatted with the range's own count, and anything else, including the
// value of an unknown feature, comes back unchanged.
std::wstring ConfigListCoordinator::displayValue(const std::wstring& name,
                                                 const std::wstring& value) {
    const CDB_Item_S* item = model() ? model()->getItemInfo(name) : nullptr;
    if (!item)
        return value;
    if (kindOf(*item) == L"pickone")
        return wordings_.textFor(name, value);
    if (const CDB_Range_S* range = rangeOf(item))
        return StringUtil::formatFixed(StringUtil::parseFixed(value, 0), decimalsOf(*range));
    return value;
}

// Writes the table in one of three forms chosen by entry.text. Take columns id and name, labelled
// the same, and a row holding 3 and Ann: the nested form adds "id: 3" at the table's path and
// "name: Ann" one level below, under 3; the serialized form gathers both texts for one line;
// collecting by name keeps just "Ann".
void ConfigListCoordinator::showTable(const ConfigListEntry& entry, const CDB_Item_S& item,
                                      const std::wstring& path) {
    const auto* table = static_cast<const CDB_Table_S*>(item.kindRecord);
    const std::vector<std::wstring> columns =
        splitListRow(table && table->columns ? table->columns : L"");
    const bool collected = isCollected(entry.text);
    const bool serialized = !collected && entry.text == L"serialized";
    const std::wstring column = collected ? collectedColumn(entry.text) : std::wstring();
    const std::wstring at = path + L"/" + entry.name;
    std::vector<std::wstring> texts;
    for (const std::vector<std::wstring>& row : splitTableText(currentOf(item))) {
        // Cells without a column and columns without a cell are ignored, which keeps both indexes
        // in range.
        const size_t count = std::min(columns.size(), row.size());
        for (size_t i = 0; i < count; ++i) {
            const std::wstring shown = displayValue(columns[i], row[i]);
            const std::wstring line = cutLabel(columns[i]) + L": " + shown;
            if (collected) {
                if (columns[i] == column) {
                    texts.push_back(shown);
                    break;
                }
            } else if (serialized) {
                texts.push_back(line);
            } else if (i == 0) {
                // The first cell is the row's key here and part of the path for its other cells,
                // so it is added even when empty.
                accessor_->addItem(at, row[0], line);
            } else if (!row[i].empty()) {
                accessor_->addItem(at + L"/" + row[0], row[i], line);
            }
        }
    }
    if (collected)
        texts = orderCollected(column, std::move(texts));
    if (collected || serialized)
        accessor_->addItem(at, L"value", StringUtil::join(texts, L", "));
}

// Pickone texts in option order, each once; range texts by value; others by code units.
std::vector<std::wstring> ConfigListCoordinator::orderCollected(const std::wstring& column,
                                                                std::vector<std::wstring> texts) {
    const CDB_Item_S* item = model() ? model()->getItemInfo(column) : nullptr;
    if (item && kindOf(*item) == L"pickone") {
        std::vector<std::wstring> ordered;
        // displayValue made the texts with the same wording lookup, so comparing them with each
        // option's wording finds the chosen ones. A text that matches no option is dropped.
        for (auto* option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
             option = option->next) {
            const std::wstring text = wordings_.textFor(column, option->name ? option->name : L"");
            if (std::find(texts.begin(), texts.end(), text) != texts.end() &&
                std::find(ordered.begin(), ordered.end(), text) == ordered.end())
                ordered.push_back(text);
        }
        return ordered;
    }
    if (item && kindOf(*item) == L"range") {
        if (const CDB_Range_S* range = rangeOf(item)) {
            const unsigned decimals = decimalsOf(*range);
            // Compares numbers, because text order would put "10.0" before "9.0". Repeated values
            // are kept.
            std::sort(texts.begin(), texts.end(),
                      [decimals](const std::wstring& a, const std::wstring& b) {
                          return StringUtil::parseFixed(a, decimals) <
                                 StringUtil::parseFixed(b, decimals);
                      });
        }
        return texts;
    }
    std::sort(texts.begin(), texts.end(), ValueIdTable::Utf16Less());
    return texts;
}
