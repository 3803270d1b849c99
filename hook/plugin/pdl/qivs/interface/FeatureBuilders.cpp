/*
 * Turns table rows and name prefixes into features, each a definition wrapped in the feature class
 * that suits it. Condition rows become a chain first and the definition takes that chain when it
 * is constructed; current value, choices and limits follow, and the feature then gets the finished
 * definition with its store. Settings and names start from the store's selected entry, while the
 * edit button and print switch start at off.
 */
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"

namespace features {

// Row order matters: when several rows hold, FeatureCondition::valueText takes the forced text of
// the first. No rows give a null chain, with which applyCondition returns false.
std::shared_ptr<FeatureCondition> makeCondition(const std::vector<ConditionRow>& rows) {
    std::shared_ptr<FeatureCondition> head;
    for (const ConditionRow& row : rows) {
        // The comparison takes its value before its operator, the reverse of the row's field
        // order. Swapped, the operator would be neither == nor !=, and the comparison would hold
        // for any known name.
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
    std::wstring value;
    // Text left in value by a failed lookup is not passed on.
    if (!store || !store->findSelectedValue(name, value))
        return L"";
    return value;
}

// Goes by the definition's kind, so that has to be set before the call. With 1 and 64, a range
// gets minimum 1 and maximum 64, while any other kind gets them as length limits and keeps its
// range fields.
void setLimits(FeatureDefinition& definition, const std::wstring& minimum,
               const std::wstring& maximum) {
    if (definition.kind == L"range") {
        definition.minimum = minimum;
        definition.maximum = maximum;
        definition.decimalPlaces = L"0";
    } else {
        definition.minimumLength = minimum;
        definition.maximumLength = maximum;
    }
}

void patternFontChoices(int32_t mode, std::wstring& defaultValue,
                        std::vector<std::wstring>& choices) {
    if (mode == 1) {
        choices = screenFontFaces();
        defaultValue = languageDefaultFace();
    } else if (mode == 0) {
        defaultValue.clear();
        choices.clear();
    }
}

// The header's extern declarations give these vectors external linkage; a const at namespace scope
// would otherwise be private to this file.
const std::vector<std::wstring> kSwitchChoices = {L"off", L"on"};
const std::vector<std::wstring> kPositionChoices = {L"center",     L"topleft",    L"topcenter",
                                                    L"topright",   L"bottomleft", L"bottomcenter",
                                                    L"bottomright"};

std::shared_ptr<PluginFeature> makeEntrySetting(const SettingRow& row,
                                                const std::shared_ptr<EntryStore>& store) {
    auto definition =
        makeDefinition(row.name, row.kind, row.defaultValue, row.order, false, row.conditions);
    definition->choices = row.choices;
    // The maximum decides: a row without one keeps the definition's limits of 0, even if it gives
    // a minimum.
    if (!row.maximum.empty())
        setLimits(*definition, row.minimum, row.maximum);
    definition->currentValue = entryValue(store, row.name);
    if (definition->kind == L"pickone")
        return std::make_shared<PickOneFeature>(definition, store);
    return std::make_shared<StoredValueFeature>(definition, store);
}

std::shared_ptr<PluginFeature> makeEditButton(const std::wstring& prefix, int32_t order,
                                              const std::wstring& forced,
                                              const std::shared_ptr<EntryStore>& store) {
    auto definition = makeDefinition(prefix + L"_editbtn", L"pickone", L"off", order, false,
                                     {{prefix + L"_print", L"==", L"off", forced}});
    definition->currentValue = L"off";
    definition->choices = kSwitchChoices;
    return std::make_shared<PickOneFeature>(definition, store);
}

// The switch is handed the names of the group's name string and name list, so all three must be
// made with the same prefix.
std::shared_ptr<PluginFeature> makePrintSwitch(const std::wstring& prefix, int32_t order,
                                               const std::vector<ConditionRow>& conditions,
                                               const std::shared_ptr<EntryStore>& store) {
    auto definition =
        makeDefinition(prefix + L"_print", L"pickone", L"off", order, true, conditions);
    definition->currentValue = L"off";
    definition->choices = kSwitchChoices;
    return std::make_shared<PrintSwitchFeature>(definition, store, prefix + L"_namestring",
                                                prefix + L"_namelist");
}

std::shared_ptr<PluginFeature> makeNameList(const std::wstring& prefix, int32_t order,
                                            const std::shared_ptr<EntryStore>& store) {
    // The store must not be null here, unlike in entryValue.
    const std::vector<std::wstring> names = store->getNames();
    // The empty forced text lets the condition hold while the switch is off without replacing the
    // selected name.
    auto definition =
        makeDefinition(prefix + L"_namelist", L"pickone", names.empty() ? L"" : names.front(),
                       order, true, {{prefix + L"_print", L"==", L"off", L""}});
    definition->currentValue = store->getSelectedName();
    definition->choices = names;
    return std::make_shared<NameListFeature>(definition, store, prefix + L"_namestring");
}

std::shared_ptr<PluginFeature> makeNameString(const std::wstring& prefix, int32_t order,
                                              const std::wstring& minimumLength,
                                              const std::wstring& maximumLength,
                                              const std::shared_ptr<EntryStore>& store) {
    const std::vector<std::wstring> names = store->getNames();
    auto definition = makeDefinition(prefix + L"_namestring", L"string",
                                     names.empty() ? L"" : names.front(), order, false);
    definition->currentValue = store->getSelectedName();
    setLimits(*definition, minimumLength, maximumLength);
    return std::make_shared<NameStringFeature>(definition, store, prefix + L"_namelist");
}

// The rows are joined by "or", and as each forces off, it does not matter which holds first. With
// poster found as "on" the third row holds; if poster is unknown to the context, that row fails
// despite its !=.
std::vector<ConditionRow> watermarkOffConditions(const std::wstring& patternOp,
                                                 const std::wstring& patternValue) {
    return {{L"jobtype", L"==", L"saveoverlaydata", L"off"},
            {L"pdcc_print", patternOp, patternValue, L"off"},
            {L"poster", L"!=", L"off", L"off"}};
}

}  // namespace features
