// The reader as a whole: its order of work, the item dispatch, storage items, the inner
// document and the passes after all items are read.
#include "driver/capsdb/capsdb/PsdLoader.h"

#include <stdexcept>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

std::wstring itemsQuery(const std::wstring& modelId) {
    return L"/psd/model[@id=" + xpathLiteral(modelId) + L"]/item";
}

const wchar_t kInnerItemsQuery[] = L"/innerpsd/item";

// Narrows a query to the elements with this name. If two share it, the query selects both.
std::wstring withName(const std::wstring& query, const std::wstring& name) {
    return query + L"[@name=" + xpathLiteral(name) + L"]";
}

}  // namespace

std::wstring PsdLoader::textOf(const XmlNode& node, const wchar_t* attribute) {
    return node.attribute(attribute).text();
}

// Only the exact text "yes" counts; "Yes" or "true" gives false.
bool PsdLoader::flagOf(const XmlNode& node, const wchar_t* attribute) {
    return node.attribute(attribute).text() == L"yes";
}

int32_t PsdLoader::integerOf(const XmlNode& node, const wchar_t* attribute) {
    return RangeItem::decimalValue(node.attribute(attribute).text());
}

std::wstring PsdLoader::childQuery(const std::wstring& query, const wchar_t* child) {
    return query + L"/" + child;
}

// For the query Q, the child "pickone" and n = 2 this gives Q/pickone[2]. XPath counts positions
// from 1, so n = 0 selects nothing.
std::wstring PsdLoader::nthChildQuery(const std::wstring& query, const wchar_t* child, size_t n) {
    return childQuery(query, child) + L"[" + std::to_wstring(n) + L"]";
}

std::wstring PsdLoader::namedChildQuery(const std::wstring& query, const wchar_t* child,
                                        const std::wstring& name) {
    return withName(childQuery(query, child), name);
}

// The order of the passes matters. Model items come first because inner elements look them up by
// name to complete them. giveDataDefaults() must follow the inner document: run earlier, it would
// give pickone items data information, and completeItem() would then take them as complete and
// skip what the inner document offers.
bool PsdLoader::readModel(const std::wstring& modelId, InnerPsdLoader& modelDocument,
                          InnerPsdLoader& innerDocument, CapsModel& model) {
    readPsdVersion(modelDocument, model);
    readModelItems(modelDocument, modelId, model);
    readInnerItems(innerDocument, model);
    CompoundItems::generateFromPsd(model, modelDocument, modelId);
    model.sortIfNeeded();
    giveDataDefaults(model);
    buildOptionAttributeFeatures(model);
    return true;
}

// Without a "psd" root the model gets no "psdversion" item; readModel() does not use the result
// and goes on with the items.
bool PsdLoader::readPsdVersion(const InnerPsdLoader& document, CapsModel& model) {
    std::vector<XmlNode> roots = InnerPsdLoader::selectNodes(document, L"/psd");
    if (roots.empty()) {
        return false;
    }
    model.addItem(new StorageItem(L"psdversion", L"attribute", textOf(roots[0], L"version")));
    return true;
}

void PsdLoader::readModelItems(const InnerPsdLoader& document, const std::wstring& modelId,
                               CapsModel& model) {
    const std::wstring items = itemsQuery(modelId);
    for (const XmlNode& node : InnerPsdLoader::selectNodes(document, items)) {
        // Besides the node, the reader gets a query that finds the same element again by its name,
        // from which the queries for child elements are built.
        std::unique_ptr<CapsItem> item =
            readItem(document, node, withName(items, textOf(node, L"name")), model);
        // release() hands the item over to the model. The pointer is null when readItem() knows no
        // reader for the element, so addItem() is also called with null.
        model.addItem(item.release());
    }
}

void PsdLoader::readInnerItems(const InnerPsdLoader& document, CapsModel& model) {
    // The query names no model, so the inner document's items apply to whichever model is being
    // read.
    for (const XmlNode& node : InnerPsdLoader::selectNodes(document, kInnerItemsQuery)) {
        std::unique_ptr<CapsItem> item =
            readInnerItem(document, node, withName(kInnerItemsQuery, textOf(node, L"name")), model);
        model.addItem(item.release());
    }
}

std::unique_ptr<CapsItem> PsdLoader::readItem(const InnerPsdLoader& document, const XmlNode& node,
                                              const std::wstring& query, CapsModel& model) {
    // The category is tested before the type, so an attribute element becomes a storage item even
    // when its type says "pickone".
    if (textOf(node, L"category") == L"attribute") {
        return readAttributeItem(document, node, query);
    }
    const std::wstring type = textOf(node, L"type");
    if (type == L"pickone") {
        return readPickOne(document, node, query, model);
    }
    if (type == L"range") {
        return readRange(document, node, query, model);
    }
    if (type == L"stringlimit" || type == L"string") {
        return readString(document, node, query, model);
    }
    return nullptr;
}

std::unique_ptr<CapsItem> PsdLoader::readInnerItem(const InnerPsdLoader& document,
                                                   const XmlNode& node, const std::wstring& query,
                                                   CapsModel& model) {
    // An element marked as an inner item becomes an item of its own. One without the mark only
    // completes the item of that name, or is ignored when the model has none.
    if (flagOf(node, L"inneritem")) {
        return readItem(document, node, query, model);
    }
    if (CapsItem* item = model.findItem(textOf(node, L"name"))) {
        completeItem(document, node, query, *item);
    }
    // Null here means that there is nothing to add; the completed item already belongs to the
    // model.
    return nullptr;
}

// An inner element gives the model's item only what it lacks.
void PsdLoader::completeItem(const InnerPsdLoader& document, const XmlNode& node,
                             const std::wstring& query, CapsItem& item) {
    if (!item.hasPriority()) {
        item.setPriority(integerOf(node, L"priority"));
    }
    if (!item.hasDataInfo()) {
        item.setDataInfos(readDataInfo(document, node, query));
    }
    // The kind name is a text and does not prove the class, so the cast decides whether the
    // options can be reached.
    if (item.kindName() == L"pickone") {
        if (auto* pickOne = dynamic_cast<PickOneItem*>(&item)) {
            completeOptionDataValues(document, query, *pickOne);
        }
    }
}

void PsdLoader::completeOptionDataValues(const InnerPsdLoader& document, const std::wstring& query,
                                         PickOneItem& item) {
    // The list is a copy but its pointers lead to the item's own options, so setDataValues() below
    // changes the item itself.
    std::vector<PoeItem*> options = item.copyOptions();
    // The first option stands for all: if it has data values, the item counts as complete and
    // later options without values stay as they are.
    if (options.empty() || options.front()->hasDataValues()) {
        return;
    }
    for (const XmlNode& child :
         InnerPsdLoader::selectNodes(document, childQuery(query, L"pickone"))) {
        const std::wstring name = textOf(child, L"name");
        for (PoeItem* option : options) {
            if (option->name() != name) {
                continue;
            }
            DataValueList values =
                readDataValues(document, namedChildQuery(query, L"pickone", name));
            // When a name occurs twice among the child elements, the second pass finds the option
            // filled and leaves it alone. Only the first option with the name is considered.
            if (!option->hasDataValues()) {
                option->setDataValues(std::move(values));
            }
            break;
        }
    }
}

// A pickone item without data information carries its option's index.
void PsdLoader::giveDataDefaults(CapsModel& model) {
    for (CapsItem* item : model.itemList()) {
        // Data information from either document keeps an item out of this pass, which would
        // otherwise replace the data values of its options.
        if (item->hasDataInfo() || item->kindName() != L"pickone") {
            continue;
        }
        auto* pickOne = dynamic_cast<PickOneItem*>(item);
        if (!pickOne) {
            continue;
        }
        item->setDataInfos({DataInfo(0, -1, L"char", 1)});
        std::vector<PoeItem*> options = pickOne->copyOptions();
        for (size_t index = 0; index < options.size(); ++index) {
            DataValueList values;
            // Options A, B and C get the texts "0", "1" and "2", all under the id 0. The number
            // comes from the position in the list, so another order of the options changes the
            // data they carry.
            values.push_back(std::make_unique<DataValue>(0, std::to_wstring(index)));
            options[index]->setDataValues(std::move(values));
        }
    }
}

int32_t PsdLoader::readPriority(const XmlNode& node) {
    // A missing attribute gives -1, which keeps it apart from a stated priority of 0.
    if (!node.attribute(L"priority").present()) {
        return -1;
    }
    return integerOf(node, L"priority");
}

std::wstring PsdLoader::readDefault(const XmlNode& node) {
    return textOf(node, L"default");
}

std::unique_ptr<StorageItem> PsdLoader::readAttributeItem(const InnerPsdLoader&,
                                                          const XmlNode& node,
                                                          const std::wstring&) {
    // Only out_of_range is turned into null, which the caller passes on like an element without a
    // reader; any other exception leaves the function and ends the reading of the model.
    try {
        return std::make_unique<StorageItem>(textOf(node, L"name"), textOf(node, L"category"),
                                             readDefault(node));
    } catch (const std::out_of_range&) {
        // A value reference that stands for no value: the item has no value to hold.
        return nullptr;
    }
}
