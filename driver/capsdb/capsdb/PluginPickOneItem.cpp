/*
 * Answers questions about a pickone feature from the option list the module describes at that
 * moment; no list is kept between calls. options() fetches a description, findOption searches it
 * by exact name, and the value checks build on both. A feature lock is consulted before a value is
 * set, and applied on a refresh that the module did not resolve.
 */
#include "driver/capsdb/capsdb/PluginPickOneItem.h"

#include <algorithm>

#include "driver/capsdb/capsdb/HookEntry.h"
#include "driver/capsdb/capsdb/PickOneInfo.h"

namespace {

const OptionInfo* findOption(const OptionInfoList& options, const std::wstring& name) {
    for (const auto& option : options) {
        if (option->name == name) {
            return option.get();
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<CapsItem> PluginPickOneItem::create(HookEntry* entry,
                                                    const PluginFeatureRecord& record) {
    return createFrom<PluginPickOneItem>(entry, record);
}

OptionInfoList PluginPickOneItem::options(bool* disabled) {
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (disabled) {
        *disabled = info && info->disabled;
    }
    // Without a description, or with one of another kind, the pointer is null and the list comes
    // back empty, so no name is accepted.
    auto* pickone = info ? dynamic_cast<PickOneInfo*>(info->kindData.get()) : nullptr;
    return pickone ? pickone->options : OptionInfoList();
}

std::wstring PluginPickOneItem::optionText(const std::wstring& value) {
    // The list stays in a local because findOption returns a pointer to an option that the list
    // holds.
    const OptionInfoList list = options();
    const OptionInfo* option = findOption(list, value);
    return option ? option->displayText : std::wstring();
}

bool PluginPickOneItem::setCurrentValue(const std::wstring& value, int mode) {
    if (featureLock_ && !featureLock_->allowsValue(value)) {
        return false;
    }
    return setValue(value, mode);
}

bool PluginPickOneItem::refresh() {
    if (entryInitialized() && entry()->resolve(name_) == 1) {
        return false;
    }
    if (featureLock_) {
        featureLock_->appliesTo(this);
    }
    return false;
}

bool PluginPickOneItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    if (!acceptsValue(value)) {
        value.clear();
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& entry : values) {
        if (acceptsValue(entry)) {
            kept.push_back(entry);
        }
    }
    values = kept;
    if (value.empty() != values.empty()) {
        return true;
    }
    // With both left, the single value wins: for options A and B, value A with list B, C is first
    // cut to A with B, then becomes A with an empty list.
    if (!value.empty()) {
        values.clear();
        return true;
    }
    return false;
}

bool PluginPickOneItem::hasOption(const std::wstring& name) {
    return acceptsValue(name);
}

bool PluginPickOneItem::acceptFeatureLock(std::wstring& fixedValue,
                                          std::vector<std::wstring>& allowedValues) {
    const OptionInfoList list = options();
    if (!findOption(list, fixedValue)) {
        fixedValue.clear();
    }
    std::vector<std::wstring> kept;
    for (const auto& option : list) {
        const bool allowed = std::find(allowedValues.begin(), allowedValues.end(), option->name) !=
                             allowedValues.end();
        // Walking the options instead of the allowed values gives option order and drops repeats:
        // options A, B, C with allowed C, A, C keep A, C.
        if (allowed && std::find(kept.begin(), kept.end(), option->name) == kept.end()) {
            kept.push_back(option->name);
        }
    }
    if (!fixedValue.empty()) {
        kept.clear();
    }
    allowedValues = kept;
    return !fixedValue.empty() || !allowedValues.empty();
}

bool PluginPickOneItem::acceptsValue(const std::wstring& name) {
    // The temporary list lives until the end of this statement, so the pointer may be tested here
    // but not kept.
    return findOption(options(), name) != nullptr;
}

bool PluginPickOneItem::acceptsValueIfEnabled(const std::wstring& name) {
    bool disabled = false;
    const OptionInfoList list = options(&disabled);
    const OptionInfo* option = findOption(list, name);
    return !disabled && option && !option->disabled;
}
