/*
 * Applies the customer id, the device presets and the bidi timing of a customisation document to a
 * model. The overloads taking bytes parse them and pass the result on to the overloads taking a
 * document, which do the work and answer false for a null model or document. Customer and timing
 * steps add new storage items, while the presets change items the model already has, so those must
 * be loaded first.
 */
#include "driver/capsdb/capsdb/RcfApplier.h"

#include <memory>
#include <stdexcept>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/RcfDocument.h"
#include "driver/capsdb/capsdb/StorageItem.h"

RcfApplier::RcfApplier() = default;

RcfApplier::~RcfApplier() = default;

void RcfApplier::addStorageItem(CapsModel* model, const std::wstring& name,
                                const std::wstring& category, const std::wstring& value) {
    std::unique_ptr<StorageItem> item;
    try {
        item = std::make_unique<StorageItem>(name, category, value);
    } catch (const std::out_of_range&) {
        item = std::make_unique<StorageItem>(name, category, std::wstring());
    }
    // The model takes over the item. The local pointer lets go only after addItem has returned, so
    // an exception thrown there still frees the item.
    model->addItem(item.get());
    item.release();
}

bool RcfApplier::applyCustomer(CapsModel* model, const std::vector<BYTE>& document) {
    // The temporary document lives until the inner call returns, so the raw pointer stays valid
    // for it. It must not be kept beyond the call.
    return applyCustomer(model, RcfDocument::create(document).get());
}

bool RcfApplier::applyCustomer(CapsModel* model, const RcfDocument* rcf) {
    if (!model || !rcf)
        return false;
    const std::vector<XmlNode> customers = rcf->selectCustomer();
    if (customers.empty())
        return false;
    addStorageItem(model, L"customerid", L"feature", customers.front().attribute(L"id").text());
    return true;
}

bool RcfApplier::applyDeviceSettings(CapsModel* model, const std::vector<BYTE>& document,
                                     const std::wstring& driverName) {
    return applyDeviceSettings(model, RcfDocument::create(document).get(), driverName);
}

bool RcfApplier::applyDeviceSettings(CapsModel* model, const RcfDocument* rcf,
                                     const std::wstring& driverName) {
    if (!model || !rcf)
        return false;
    bool applied = false;
    for (const XmlNode& group : rcf->selectDeviceSettings()) {
        const std::wstring independent = group.attribute(L"independent").text();
        const std::wstring groupDriver = group.attribute(L"drivername").text();
        // A group marked "yes" applies to every driver, and one marked "no" only when its driver
        // name equals ours exactly. Any other marking skips the group.
        if (independent != L"yes" && !(independent == L"no" && groupDriver == driverName))
            continue;
        // The presets are queried by the two attribute values, not below this node, so groups that
        // share both values run the same query.
        for (const XmlNode& preset : rcf->selectDeviceSettingItems(independent, groupDriver)) {
            CapsItem* item = model->findItem(preset.attribute(L"name").text());
            if (!item)
                continue;
            const ConditionValue value = preset.attribute(L"value");
            // An absent attribute leaves the item's setting alone, while a present one is applied
            // even when empty. For the hidden flag, any present text other than "yes" shows the
            // item.
            if (value.present())
                item->setDefaultValue(value.text());
            const ConditionValue hidden = preset.attribute(L"hidden");
            if (hidden.present())
                item->setHidden(hidden.text() == L"yes");
        }
        // Counts a matching group as applied even when none of its presets named an item of the
        // model.
        applied = true;
    }
    return applied;
}

bool RcfApplier::applyUpdateWithBidi(CapsModel* model, const std::vector<BYTE>& document) {
    return applyUpdateWithBidi(model, RcfDocument::create(document).get());
}

bool RcfApplier::applyUpdateWithBidi(CapsModel* model, const RcfDocument* rcf) {
    if (!model || !rcf)
        return false;
    bool added = false;
    for (const XmlNode& node : rcf->selectUpdateWithBidi()) {
        const std::wstring& element = node.name();
        const std::wstring timing = node.attribute(L"timing").text();
        const std::wstring value = node.attribute(L"value").text();
        // All three parts are needed: element and timing form the item's name, and the value is
        // its content. An incomplete entry is passed over and the rest still count.
        if (element.empty() || timing.empty() || value.empty())
            continue;
        addStorageItem(model, element + L"_" + timing, L"feature", value);
        added = true;
    }
    return added;
}
