/*
 * Forwards item operations to a wrapped item, so that a filter can stand in its place, while a few
 * act on the filter's own base part or give fixed answers. Forwarding does not test wrapped_, so a
 * default-constructed filter must first be given an item. When a filter is read from a stream,
 * readBase comes first, then the records, and wrapModelItem last.
 */
#include "driver/capsdb/capsdb/FilterItem.h"

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

// The filter takes ownership of the wrapped item, but only keeps a pointer to the model.
FilterItem::FilterItem(const std::wstring& name, CapsItem* wrapped, CapsModel* model)
    : CapsItem(name, L"", L"", true, 0, DataInfoList(), ConstraintList()),
      wrapped_(wrapped),
      model_(model) {}

FilterItem::FilterItem() = default;

FilterItem::~FilterItem() {
    // Deleting a filter that wraps a filter runs down the chain to the innermost item. A filter
    // that never got an item holds null, which delete ignores.
    delete wrapped_;
}

CapsItem* FilterItem::asItemAlt() {
    return wrapped_;
}

CapsItem* FilterItem::asItem() {
    // Each filter in a chain repeats this call. For filter A around filter B around item C, asItem
    // on A ends at C, while asItemAlt on A gives B.
    return wrapped_->asItem();
}

const std::wstring& FilterItem::name() const {
    return wrapped_->name();
}

const std::wstring& FilterItem::category() const {
    return wrapped_->category();
}

std::wstring& FilterItem::auxText() {
    return wrapped_->auxText();
}

std::wstring FilterItem::optionText(const std::wstring& value) {
    return wrapped_->optionText(value);
}

int32_t FilterItem::reservedValue() const {
    return wrapped_->reservedValue();
}

int32_t FilterItem::priority() const {
    return wrapped_->priority();
}

const std::wstring& FilterItem::currentValueRef() {
    return wrapped_->currentValueRef();
}

std::wstring FilterItem::currentValue() {
    return wrapped_->currentValue();
}

bool FilterItem::setCurrentValue(const std::wstring& value, int mode) {
    return wrapped_->setCurrentValue(value, mode);
}

std::vector<DataItem> FilterItem::dataItems() {
    return wrapped_->dataItems();
}

std::shared_ptr<ItemInfo> FilterItem::describe() {
    return wrapped_->describe();
}

bool FilterItem::refresh() {
    return wrapped_->refresh();
}

bool FilterItem::evaluateConstraints() {
    return wrapped_->evaluateConstraints();
}

bool FilterItem::setDefaultValue(const std::wstring& value) {
    return wrapped_->setDefaultValue(value);
}

bool FilterItem::setHidden(bool hidden) {
    // Changes the filter's base part, whereas isHidden asks the wrapped item, so this call does
    // not change what isHidden answers.
    return CapsItem::setHidden(hidden);
}

bool FilterItem::resetToDefault() {
    return wrapped_->resetToDefault();
}

ItemStaticInfo FilterItem::staticInfo() {
    return wrapped_->staticInfo();
}

void FilterItem::updateFromDevice(const std::wstring& kind, const std::vector<int32_t>& codes) {
    // Passes copies, so the wrapped item's update can change the strings or lists the caller's
    // references point to without disturbing its own arguments.
    wrapped_->updateFromDevice(std::wstring(kind), std::vector<int32_t>(codes));
}

void FilterItem::updateFromPlugin(const std::vector<std::wstring>& values) {
    CapsItem::updateFromPlugin(values);
}

bool FilterItem::linkOption(const std::wstring& name, const std::wstring& baseName,
                            const std::wstring& text) {
    return wrapped_->linkOption(std::wstring(name), std::wstring(baseName), std::wstring(text));
}

bool FilterItem::attachLock(FeatureLock* lock) {
    // The lock goes to the wrapped item along with the decision to accept it; the filter keeps no
    // pointer to it.
    return wrapped_->attachLock(lock);
}

bool FilterItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    return wrapped_->filterValues(value, values);
}

std::wstring FilterItem::kindName() {
    return wrapped_->kindName();
}

bool FilterItem::forceCurrentValue(const std::wstring& value) {
    return wrapped_->forceCurrentValue(value);
}

std::wstring FilterItem::optionValueText(const std::wstring& name) {
    return wrapped_->optionValueText(name);
}

bool FilterItem::applyConstraintValue(Constraint& constraint) {
    return wrapped_->applyConstraintValue(constraint);
}

bool FilterItem::isHidden() const {
    return wrapped_->isHidden();
}

bool FilterItem::hasDataInfo() const {
    return wrapped_->hasDataInfo();
}

void FilterItem::setDataInfos(const DataInfoList& dataInfos) {
    wrapped_->setDataInfos(dataInfos);
}

bool FilterItem::hasPriority() const {
    return wrapped_->hasPriority();
}

void FilterItem::setPriority(int32_t priority) {
    wrapped_->setPriority(priority);
}

bool FilterItem::hasOptionData() {
    return wrapped_->hasOptionData();
}

bool FilterItem::hasOption(const std::wstring& name) {
    return wrapped_->hasOption(name);
}

bool FilterItem::setRequired(bool required) {
    return wrapped_->setRequired(required);
}

void FilterItem::releaseLock() {
    wrapped_->releaseLock();
}

bool FilterItem::isPluginBacked() const {
    // True describes the wrapped item, not this object's class, so a caller must not cast the
    // filter to a plug-in type on the strength of it.
    return wrapped_->isPluginBacked();
}

bool FilterItem::isSettable() {
    return true;
}

bool FilterItem::makeSettable() {
    return false;
}

bool FilterItem::writeTo(SsdStream& stream) {
    // Writes neither a keyword nor records. writeFilter adds those around the same base part, and
    // a reader must follow the same order.
    return CapsItem::writeTo(stream);
}

std::wstring FilterItem::optionSource() const {
    return CapsItem::optionSource();
}

void FilterItem::commitValue() {
    CapsItem::commitValue();
}

std::shared_ptr<OptionStaticInfoList> FilterItem::optionStaticInfos() {
    // Callers must be ready for a null list here, even when the wrapped item could supply one.
    return nullptr;
}

std::wstring FilterItem::dataValueText(int32_t) {
    return std::wstring();
}

bool FilterItem::acceptFeatureLock(std::wstring& fixedValue,
                                   std::vector<std::wstring>& allowedValues) {
    // Both arguments are non-const references, so changes the wrapped item makes reach the caller.
    return wrapped_->acceptFeatureLock(fixedValue, allowedValues);
}

void FilterItem::setWrapped(CapsItem* wrapped) {
    // The caller becomes responsible for the old item. Setting null detaches the item, so that
    // deleting the filter leaves it alive.
    wrapped_ = wrapped;
}

const std::wstring& FilterItem::key() const {
    // Does not touch wrapped_, so it works even before an item has been attached.
    return name_;
}

void FilterItem::readBase(SsdStream& stream, CapsModel* model, ReferenceContext* context) {
    readFrom(stream, model, context);
    // Kept for wrapModelItem, which looks up the filter's name in this model once the records are
    // read.
    model_ = model;
}

bool FilterItem::wrapModelItem() {
    // The lookup uses the filter's own name, since name() would need the item being sought. After
    // success both the model and the filter point to the item, so the filter must take its place
    // in the model before either one is deleted.
    wrapped_ = model_ ? model_->findItem(name_) : nullptr;
    return wrapped_ != nullptr;
}
