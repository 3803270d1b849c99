// Pickone items, their options and data values, and the features generated from the option
// attributes of the installable options.
#include <map>
#include <memory>
#include <stdexcept>

#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PsdLoader.h"

namespace {

// Builds pickone items from the bottom up, then derives further pickone items from finished ones.
// readOptions makes the options, each with its ids, data values, attributes and constraints;
// readPickOne moves them into the item and keeps it only if checkDefaultOption can set its
// default. The leading "+" tested here decides both the class of an option and its part in
// linkPlusOptions. buildOptionAttributeFeatures later walks the items in the model, groups the
// attribute pairs of their options by attribute name and adds one feature per name, so it has to
// run after those items are in place.
bool isPlusName(const std::wstring& name) {
    return !name.empty() && name[0] == L'+';
}

}  // namespace

std::unique_ptr<PickOneItem> PsdLoader::readPickOne(const InnerPsdLoader& document,
                                                    const XmlNode& node, const std::wstring& query,
                                                    CapsModel& model) {
    const std::wstring name = textOf(node, L"name");
    const std::wstring defaultText = readDefault(node);
    const bool hidden = flagOf(node, L"hidden");
    PoeItemList options = readOptions(document, name, query, model);
    const std::wstring category = textOf(node, L"category");
    ConstraintList constraints = readConstraints(document, query, model);
    DataInfoList dataInfos = readDataInfo(document, node, query);
    const int32_t priority = readPriority(node);

    std::unique_ptr<PickOneItem> item;
    try {
        // The options belong to the item from here on and the local list is spent, which is why
        // the default check below asks the item for them.
        item = std::make_unique<PickOneItem>(name, category, defaultText, hidden, priority,
                                             dataInfos, std::move(constraints), std::move(options));
    } catch (const std::out_of_range&) {
        // The default stands for no value, so it names no option.
        return nullptr;
    }
    if (!checkDefaultOption(item.get(), item->copyOptions(), defaultText)) {
        return nullptr;
    }
    return item;
}

bool PsdLoader::checkDefaultOption(PickOneItem* item, const std::vector<PoeItem*>& options,
                                   const std::wstring& defaultText) {
    if (!item || options.empty()) {
        return false;
    }
    // The default may be a reference, so it is resolved before it is compared. Only the first
    // resulting value is used, and it must equal an option name exactly.
    ReferenceList values = CapsModel::resolveReference(nullptr, defaultText, nullptr);
    if (values->empty()) {
        return false;
    }
    for (PoeItem* option : options) {
        // The first option of that name wins, and the outcome of setDefaultValue decides whether
        // readPickOne keeps the item.
        if (option->name() == values->front()) {
            return item->setDefaultValue(option->name());
        }
    }
    return false;
}

PoeItemList PsdLoader::readOptions(const InnerPsdLoader& document, const std::wstring& itemName,
                                   const std::wstring& query, CapsModel& model) {
    PoeItemList options;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"pickone"))) {
        // An option is addressed by its name, not by its position as constraints are. For a node
        // without a name the query is built but not used, because readOption returns null first.
        std::unique_ptr<PoeItem> option =
            readOption(document, itemName, node,
                       namedChildQuery(query, L"pickone", textOf(node, L"name")), model);
        if (option) {
            options.push_back(std::move(option));
        }
    }
    // The whole list must be read before linking, since a "+" option may stand ahead of the plain
    // one it is based on. Linking works on plain pointers to the options, which stay valid when
    // the list itself is moved later.
    if (!options.empty() && itemName.find(L"_mediatype") != std::wstring::npos) {
        linkPlusOptions(model, itemName, options);
    }
    return options;
}

// Custom media types ("+" options) stand on the plain paper option.
void PsdLoader::linkPlusOptions(CapsModel& model, const std::wstring& itemName,
                                const PoeItemList& options) {
    // For plain, thick and "+card" the first loop yields the base plain, the others plain and
    // thick, and the custom option "+card". The second loop then gives "+card" that base and a
    // constraint over both others. Without an option named "plain" the base is null.
    PoeItem* base = nullptr;
    std::vector<OrbisPoeItem*> plusOptions;
    std::vector<PoeItem*> otherOptions;
    for (const auto& option : options) {
        if (isPlusName(option->name())) {
            // readOption makes an OrbisPoeItem for such a name, but an override might not. An
            // option of another class is left out of both lists, so it does not count as a
            // possible base value either.
            if (auto* custom = dynamic_cast<OrbisPoeItem*>(option.get())) {
                plusOptions.push_back(custom);
            }
            continue;
        }
        otherOptions.push_back(option.get());
        if (!base && option->name() == L"plain") {
            base = option.get();
        }
    }
    for (OrbisPoeItem* custom : plusOptions) {
        custom->setBase(base);
        custom->addConstraint(
            makePlusOptionConstraint(model, itemName, custom->name(), otherOptions));
    }
}

std::unique_ptr<PoeItem> PsdLoader::readOption(const InnerPsdLoader& document, const std::wstring&,
                                               const XmlNode& node, const std::wstring& query,
                                               CapsModel& model) {
    const std::wstring name = textOf(node, L"name");
    // This check comes before the reads below because their query selects the option by its name.
    if (name.empty()) {
        return nullptr;
    }
    ConstraintList constraints = readConstraints(document, query, model);
    DataValueList dataValues = readDataValues(document, query);
    AttributePairList attributes = readOptionAttributes(document, query);
    std::vector<std::wstring> pluginFunctions = readPluginFunctions(document, query);
    std::vector<int32_t> localIds = readLocalOptionIds(document, query);
    std::vector<int32_t> ids = readOptionIds(document, query);
    // Both classes take the same arguments, with the ids of the "option" children ahead of those
    // of the "localoption" children. Both are integer lists, so the compiler would not notice a
    // swap.
    if (isPlusName(name)) {
        return std::make_unique<OrbisPoeItem>(name, ids, localIds, pluginFunctions, attributes,
                                              std::move(dataValues), std::move(constraints));
    }
    return std::make_unique<PoeItem>(name, ids, localIds, pluginFunctions, attributes,
                                     std::move(dataValues), std::move(constraints));
}

DataInfoList PsdLoader::readDataInfo(const InnerPsdLoader& document, const XmlNode&,
                                     const std::wstring& query) {
    DataInfoList infos;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"datainfo"))) {
        // The constructor order is id, offset, type and size; makeOptionAttributeFeature relies on
        // the same order for its fixed entry.
        infos.emplace_back(integerOf(node, L"id"), integerOf(node, L"offset"),
                           textOf(node, L"type"), integerOf(node, L"size"));
    }
    return infos;
}

DataValueList PsdLoader::readDataValues(const InnerPsdLoader& document, const std::wstring& query) {
    DataValueList values;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"datavalue"))) {
        std::unique_ptr<DataValue> value = readDataValue(document, node);
        if (value) {
            values.push_back(std::move(value));
        }
    }
    return values;
}

std::unique_ptr<DataValue> PsdLoader::readDataValue(const InnerPsdLoader&, const XmlNode& node) {
    return std::make_unique<DataValue>(integerOf(node, L"id"), textOf(node, L"value"));
}

std::vector<int32_t> PsdLoader::readOptionIds(const InnerPsdLoader& document,
                                              const std::wstring& query) {
    std::vector<int32_t> ids;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"option"))) {
        ids.push_back(integerOf(node, L"id"));
    }
    return ids;
}

std::vector<int32_t> PsdLoader::readLocalOptionIds(const InnerPsdLoader& document,
                                                   const std::wstring& query) {
    std::vector<int32_t> ids;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"localoption"))) {
        ids.push_back(integerOf(node, L"id"));
    }
    return ids;
}

std::vector<std::wstring> PsdLoader::readPluginFunctions(const InnerPsdLoader& document,
                                                         const std::wstring& query) {
    std::vector<std::wstring> functions;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"plgfunc"))) {
        functions.push_back(textOf(node, L"id"));
    }
    return functions;
}

AttributePairList PsdLoader::readOptionAttributes(const InnerPsdLoader& document,
                                                  const std::wstring& query) {
    AttributePairList attributes;
    for (const XmlNode& node :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"optionattribute"))) {
        attributes.emplace_back(textOf(node, L"name"), textOf(node, L"value"));
    }
    return attributes;
}

void PsdLoader::buildOptionAttributeFeatures(CapsModel& model) {
    // All entries are collected before a feature is made, because options of several items can
    // carry the same attribute name and must end up in one feature. The map also fixes the order
    // in which features are added, by the comparison of Utf16::Less.
    std::map<std::wstring, ValueEntryList, Utf16::Less> entries;
    for (CapsItem* item : model.itemList()) {
        // The generated features have the category "feature", so they are not themselves a source
        // of attributes.
        if (item->category() != L"option") {
            continue;
        }
        // Only pickone items have options to carry attributes.
        auto* pickOne = dynamic_cast<PickOneItem*>(item);
        if (!pickOne) {
            continue;
        }
        for (PoeItem* option : pickOne->copyOptions()) {
            for (const AttributePair& attribute : option->attributePairs()) {
                entries[attribute.first].push_back(
                    {attribute.second, item->name(), option->name()});
            }
        }
    }
    for (const auto& entry : entries) {
        // release gives up ownership here and leaves the new feature to the model.
        model.addItem(makeOptionAttributeFeature(entry.first, entry.second, model).release());
    }
}

std::unique_ptr<PickOneItem> PsdLoader::makeOptionAttributeFeature(
    const std::wstring& attributeName, const ValueEntryList& entries, CapsModel& model) {
    ConstraintList constraints;
    // Each entry ties one option of one item to a value. If "tray2" has the option "on" with the
    // value "5", the feature is fixed to 5 while tray2 is on.
    for (const ValueEntry& entry : entries) {
        std::unique_ptr<Constraint> constraint =
            makeOptionAttributeConstraint(model, entry.itemName, entry.optionName, entry.value);
        if (constraint) {
            constraints.push_back(std::move(constraint));
        }
    }
    // This constraint has no conditions and so always holds. It stands after the entries'
    // constraints and supplies "0" for the case that none of their options is selected.
    constraints.push_back(std::make_unique<Constraint>(&model, context_, ConditionValue(L"0"),
                                                       ConditionValue(), ConditionList()));
    // The default "0" must be the name of an option, and makeOptionAttributeOptions puts that
    // option first. The feature is hidden, has the priority 600 and has one data info with id 0,
    // offset -1, type short and size 1.
    return std::make_unique<PickOneItem>(
        attributeName, L"feature", L"0", true, 600, DataInfoList{DataInfo(0, -1, L"short", 1)},
        std::move(constraints), makeOptionAttributeOptions(entries));
}

PoeItemList PsdLoader::makeOptionAttributeOptions(const ValueEntryList& entries) {
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        L"0", std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    for (size_t k = 0; k < entries.size(); ++k) {
        DataValueList values;
        // Id 0 matches the single data info of the feature, and the value is the entry's position
        // counted from 0. The values "A" and "B" thus give the options "0" without data, "A" with
        // data value 0 and "B" with data value 1.
        values.push_back(std::make_unique<DataValue>(0, std::to_wstring(k)));
        options.push_back(std::make_unique<PoeItem>(
            entries[k].value, std::vector<int32_t>(), std::vector<int32_t>(),
            std::vector<std::wstring>(), AttributePairList(), std::move(values), ConstraintList()));
    }
    return options;
}
