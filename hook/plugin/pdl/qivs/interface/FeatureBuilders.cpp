#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"

namespace features {

std::shared_ptr<FeatureCondition> makeCondition(const std::vector<ConditionRow>& rows) {
    std::shared_ptr<FeatureCondition> head;
    for (const ConditionRow& row : rows) {
        auto node = std::make_shared<FeatureCondition>(
            std::make_shared<FeatureComparison>(row.name, row.value, row.op), row.forced);
        if (head)
            head->append(node);
        else
            head = node;
    }
    return head;
}

std::shared_ptr<FeatureDefinition> makeDefinition(const std::wstring& name,
                                                  const std::wstring& kind,
                                                  const std::wstring& defaultValue,
                                                  int32_t orderNumber, bool secondFlag,
                                                  const std::vector<ConditionRow>& conditions) {
    auto definition = std::make_shared<FeatureDefinition>(makeCondition(conditions));
    definition->name = name;
    definition->kind = kind;
    definition->defaultValue = defaultValue;
    definition->orderNumber = orderNumber;
    definition->secondFlag = secondFlag;
    return definition;
}

std::wstring entryValue(const std::shared_ptr<EntryStore>& store, const std::wstring& name) {
    if (!store)
        return L"";
    const EntryMap entry = store->getEntry();
    auto found = entry.find(name);
    return found == entry.end() ? L"" : found->second;
}

}  // namespace features
