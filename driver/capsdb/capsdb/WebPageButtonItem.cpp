#include "driver/capsdb/capsdb/WebPageButtonItem.h"

WebPageButtonItem::WebPageButtonItem(ConstraintList constraints)
    : CapsItem(L"btn_netpanelview", L"feature", L"", false, 800, DataInfoList(),
               std::move(constraints)) {}

std::unique_ptr<WebPageButtonItem> WebPageButtonItem::create(CapsModel* model) {
    ConditionList conditions;
    conditions.push_back(std::make_unique<Condition>(model, L"npvportname", L"==", L""));
    ConstraintList constraints;
    constraints.push_back(std::make_unique<Constraint>(model, nullptr, ConditionValue(),
                                                       ConditionValue(), std::move(conditions)));
    return std::unique_ptr<WebPageButtonItem>(new WebPageButtonItem(std::move(constraints)));
}

bool WebPageButtonItem::setCurrentValue(const std::wstring&, int) {
    return true;
}

std::vector<DataItem> WebPageButtonItem::dataItems() {
    return {};
}

std::shared_ptr<ItemInfo> WebPageButtonItem::describe() {
    CapsItem::evaluateConstraints();
    auto info = std::make_shared<ItemInfo>();
    info->name = name_;
    info->currentValue = currentValue_;
    info->disabled = disabled_;
    info->hidden = hidden_;
    return info;
}

bool WebPageButtonItem::refresh() {
    return true;
}

bool WebPageButtonItem::evaluateConstraints() {
    return true;
}

bool WebPageButtonItem::setDefaultValue(const std::wstring&) {
    return true;
}

bool WebPageButtonItem::resetToDefault() {
    return true;
}

ItemStaticInfo WebPageButtonItem::staticInfo() {
    return ItemStaticInfo();
}

bool WebPageButtonItem::attachLock(FeatureLock* lock) {
    unusedLock_.reset(lock);
    return true;
}

bool WebPageButtonItem::filterValues(std::wstring&, std::vector<std::wstring>&) {
    return true;
}

std::wstring WebPageButtonItem::kindName() {
    return L"string";
}

bool WebPageButtonItem::forceCurrentValue(const std::wstring&) {
    return true;
}

bool WebPageButtonItem::applyConstraintValue(Constraint&) {
    return true;
}

void WebPageButtonItem::releaseLock() {}

std::wstring WebPageButtonItem::dataValueText(int32_t) {
    return defaultValue_;
}

const std::wstring& WebPageButtonItem::defaultValueRef() const {
    return defaultValue_;
}
