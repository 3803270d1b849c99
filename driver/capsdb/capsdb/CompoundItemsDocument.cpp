// The document pass: the collate and encryption flags and the support flags.
#include <new>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace CompoundItems {

namespace {

// Builds a pick-one whose sole option carries the same text as the current value, so the value
// always names an existing option. Neither the option nor the item gets a constraint.
std::unique_ptr<CapsItem> hiddenSingleChoice(const std::wstring& name, const std::wstring& value) {
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        value, std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    return std::make_unique<PickOneItem>(name, L"feature", value, true, -1, DataInfoList(),
                                         ConstraintList(), std::move(options));
}

// An allocation that fails adds nothing; the other items are still made.
template <typename Make>
bool add(CapsModel& model, Make make) {
    // The model is handed the released pointer. A null from make is not a failure: nothing is
    // added and the answer is false, as after a failed allocation.
    try {
        if (std::unique_ptr<CapsItem> item = make()) {
            model.addItem(item.release());
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}

}  // namespace

std::unique_ptr<CapsItem> createEnableCollate() {
    return hiddenSingleChoice(L"enablecollate", L"printer");
}

std::unique_ptr<CapsItem> createWithEncryption(CapsModel& model) {
    CapsItem* platform = model.findItem(L"controllerplatformtype");
    // Both a missing platform item and any value other than "2" mean that no item is made.
    if (!platform || platform->currentValue() != L"2")
        return nullptr;
    return hiddenSingleChoice(L"withencryption", L"on");
}

std::unique_ptr<CapsItem> createFromSsdUnknownKind(const std::wstring&) {
    return nullptr;
}

bool generateFromPsd(CapsModel& model, const InnerPsdLoader& document,
                     const std::wstring& modelId) {
    const std::wstring items = L"/psd/model[@id=" + xpathLiteral(modelId) + L"]/item";
    bool collateGenerated = false;
    // True only if the item was absent and is made here; supportcollate then counts as supported
    // without a look at the document's choices.
    if (!model.findItem(L"enablecollate"))
        collateGenerated = add(model, [] { return createEnableCollate(); });
    // Must precede withencryption, which reads this item. A model without a platform item gets "1"
    // here, not the "2" that createWithEncryption asks for.
    if (!model.findItem(L"controllerplatformtype")) {
        add(model, [] {
            return std::make_unique<StorageItem>(L"controllerplatformtype", L"attribute", L"1");
        });
    }
    if (!model.findItem(L"withencryption"))
        add(model, [&] { return createWithEncryption(model); });
    // A support flag the model already has is left alone, since createSupportItem then returns
    // null.
    add(model, [&] {
        return createSupportItem(document, model, items, L"supportduplex", L"duplex", false);
    });
    add(model, [&] {
        return createSupportItem(document, model, items, L"supportcollate", L"enablecollate",
                                 collateGenerated);
    });
    add(model, [&] {
        return createSupportItem(document, model, items, L"supportstaple", L"staple", false);
    });
    // True even when some items could not be made.
    return true;
}

}  // namespace CompoundItems
