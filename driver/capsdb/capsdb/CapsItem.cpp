/*
 * Holds the state that all item kinds share and the default answers they can override. A value
 * starts as the first one its value text resolves to; later changes go through the kind's
 * setCurrentValue, except that a constraint's fix value is written directly. Each refresh works
 * out the disabled, fixed and hidden flags anew from the constraints. writeTo and readFrom must
 * keep the same field order, and a new shared field also belongs in copyFields. A feature lock is
 * owned by its item and is neither written nor copied.
 */
#include "driver/capsdb/capsdb/CapsItem.h"

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// The first value of a value text resolved without a model; out_of_range when it has none.
std::wstring firstResolvedValue(const std::wstring& valueText) {
    // Text without "@" stands for itself; every item read from a model stream has one, and
    // a resolved list costs three allocations.
    if (valueText.find(L'@') == std::wstring::npos) {
        return valueText;
    }
    ReferenceList values = CapsModel::resolveReference(nullptr, valueText, nullptr);
    return values->at(0);
}

// Both plugin and device options end up with the category "option", so afterwards only the source
// tells them apart.
void applyCategory(const std::wstring& category, std::wstring& storedCategory,
                   std::wstring& optionSource) {
    if (category == L"plugin") {
        optionSource = L"plugin";
        storedCategory = L"option";
    } else if (category == L"option") {
        optionSource = L"device";
        storedCategory = category;
    } else {
        optionSource = L"nooption";
        storedCategory = category;
    }
}

}  // namespace

CapsItem::CapsItem(const std::wstring& name, const std::wstring& category,
                   const std::wstring& valueText, bool hidden, int32_t priority,
                   const DataInfoList& dataInfos, ConstraintList constraints)
    : priority_(priority),
      name_(name),
      hidden_(hidden),
      loadedHidden_(hidden),
      valueText_(valueText),
      dataInfos_(dataInfos),
      constraints_(std::move(constraints)) {
    applyCategory(category, category_, optionSource_);
    currentValue_ = firstResolvedValue(valueText_);
    defaultValue_ = currentValue_;
}

CapsItem::CapsItem() = default;

CapsItem::~CapsItem() = default;

CapsItem* CapsItem::asItem() {
    return this;
}

CapsItem* CapsItem::asItemAlt() {
    return this;
}

const std::wstring& CapsItem::name() const {
    return name_;
}

const std::wstring& CapsItem::category() const {
    return category_;
}

// Hands out the field itself, so a caller can change the text in place.
std::wstring& CapsItem::auxText() {
    return auxText_;
}

std::wstring CapsItem::optionText(const std::wstring&) {
    return std::wstring();
}

int32_t CapsItem::reservedValue() const {
    return reserved_;
}

int32_t CapsItem::priority() const {
    return priority_;
}

const std::wstring& CapsItem::currentValueRef() {
    return currentValue_;
}

std::wstring CapsItem::currentValue() {
    return currentValue_;
}

// The text of each entry comes from the kind, which looks it up by the entry's id.
std::vector<DataItem> CapsItem::dataItems() {
    std::vector<DataItem> items;
    for (const DataInfo& info : dataInfos_) {
        items.emplace_back(info.type, info.size, dataValueText(info.id));
    }
    return items;
}

std::shared_ptr<ItemInfo> CapsItem::describe() {
    auto info = std::make_shared<ItemInfo>();
    info->name = name_;
    info->currentValue = currentValue_;
    // An empty committed value counts as none, so the default is shown instead.
    info->shownDefault = committedValue_.empty() ? defaultValue_ : committedValue_;
    info->disabled = disabled_;
    info->valueFixed = valueFixed_;
    info->hidden = hidden_;
    for (const auto& constraint : constraints_) {
        // Only constraints in force are reported, so the caller sees why the item is disabled now.
        if (constraint->isActive()) {
            info->constraintInfos.push_back(constraint->describe());
        }
    }
    return info;
}

bool CapsItem::refresh() {
    return evaluateConstraints();
}

// The first constraint that holds decides. If two hold, with the fix values "A4" and "A3", the
// item takes "A4": disabled_ is set by then and blocks the second. The loop still evaluates the
// rest. The result tells whether a fix value was taken, not whether the item is disabled.
bool CapsItem::evaluateConstraints() {
    disabled_ = false;
    valueFixed_ = false;
    // Starts from the state without constraints, so an item hidden by a constraint reappears once
    // that no longer holds. The current value is not put back in the same way.
    hidden_ = loadedHidden_;
    bool result = false;
    for (const auto& constraint : constraints_) {
        if (!constraint->evaluate()) {
            continue;
        }
        if (constraint->hasFixValue() && !disabled_) {
            result = applyConstraintValue(*constraint);
            if (result) {
                valueFixed_ = true;
            }
        }
        if (constraint->hasHidden() && !disabled_) {
            hidden_ = constraint->hiddenValue();
        }
        disabled_ = true;
    }
    return result;
}

bool CapsItem::setDefaultValue(const std::wstring&) {
    return false;
}

// Both fields are set, as evaluateConstraints restores hidden_ from loadedHidden_ and would
// otherwise undo the change at the next refresh.
bool CapsItem::setHidden(bool hidden) {
    hidden_ = hidden;
    loadedHidden_ = hidden;
    return true;
}

// A lock's fixed value takes the place of the default. When the value already matches, the kind's
// setCurrentValue is not called.
bool CapsItem::resetToDefault() {
    const std::wstring& target =
        featureLock_ && featureLock_->hasFixedValue ? featureLock_->fixedValue : defaultValue_;
    if (currentValue_ == target) {
        return true;
    }
    // Copy: a kind may change the lock or the default while it takes the value.
    return forceCurrentValue(std::wstring(target));
}

ItemStaticInfo CapsItem::staticInfo() {
    ItemStaticInfo info;
    info.name = name_;
    info.auxText = auxText_;
    info.dataInfos = dataInfos_;
    // Only the copy loses its offsets; the item keeps its own.
    for (DataInfo& dataInfo : info.dataInfos) {
        dataInfo.offset = -1;
    }
    info.kind = kindName();
    info.optionStaticInfos = optionStaticInfos();
    return info;
}

void CapsItem::updateFromDevice(const std::wstring&, const std::vector<int32_t>&) {}

void CapsItem::updateFromPlugin(const std::vector<std::wstring>&) {}

// True, because having nothing to link is no failure.
bool CapsItem::linkOption(const std::wstring&, const std::wstring&, const std::wstring&) {
    return true;
}

bool CapsItem::attachLock(FeatureLock* lock) {
    // An attached lock is not replaced; releaseLock has to remove it first.
    if (featureLock_) {
        return false;
    }
    featureLock_.reset(lock);
    return true;
}

// Both outputs are emptied, so a caller that ignores the answer finds no old values in them.
bool CapsItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    value.clear();
    values.clear();
    return false;
}

bool CapsItem::forceCurrentValue(const std::wstring& value) {
    return setCurrentValue(value, kSetForced);
}

std::wstring CapsItem::optionValueText(const std::wstring&) {
    return std::wstring();
}

// Writes the field directly, so the kind's setCurrentValue does not run. With no fix values the
// item keeps its value and is disabled without being marked as fixed.
bool CapsItem::applyConstraintValue(Constraint& constraint) {
    std::vector<std::wstring> values = constraint.fixValues();
    if (values.empty()) {
        return false;
    }
    currentValue_ = values.front();
    return true;
}

bool CapsItem::isHidden() const {
    return hidden_;
}

bool CapsItem::hasDataInfo() const {
    return !dataInfos_.empty();
}

void CapsItem::setDataInfos(const DataInfoList& dataInfos) {
    dataInfos_ = dataInfos;
}

// A negative priority means none; the default of 0 counts as one.
bool CapsItem::hasPriority() const {
    return priority_ >= 0;
}

// CapsModel sorts by this value, and only when an item has been added since its last sort.
void CapsItem::setPriority(int32_t priority) {
    priority_ = priority;
}

bool CapsItem::hasOptionData() {
    return true;
}

bool CapsItem::hasOption(const std::wstring&) {
    return false;
}

bool CapsItem::setRequired(bool) {
    return false;
}

void CapsItem::releaseLock() {
    if (!featureLock_) {
        return;
    }
    // The default is named directly, because resetToDefault would choose the lock's fixed value
    // while the lock is still attached. The copy keeps the argument valid if the kind changes its
    // default meanwhile.
    forceCurrentValue(std::wstring(defaultValue_));
    featureLock_.reset();
}

bool CapsItem::isPluginBacked() const {
    return pluginBacked_;
}

bool CapsItem::isSettable() {
    return true;
}

bool CapsItem::makeSettable() {
    return false;
}

// The default is not written, since readFrom derives it from the value text. The committed value
// and the plugin-backed flag are not written either.
bool CapsItem::writeTo(SsdStream& stream) {
    stream.writeInt(priority_);
    stream.writeString(name_);
    stream.writeString(currentValue_);
    stream.writeFlag(disabled_);
    stream.writeFlag(valueFixed_);
    stream.writeString(valueText_);
    stream.writeString(auxText_);
    stream.writeFlag(hidden_);
    stream.writeFlag(loadedHidden_);
    stream.writeString(optionSource_);
    stream.writeInt(static_cast<int32_t>(dataInfos_.size()));
    for (const DataInfo& info : dataInfos_) {
        stream.writeInt(info.id);
        stream.writeInt(info.offset);
        stream.writeString(info.type);
        stream.writeInt(info.size);
    }
    Constraint::writeList(stream, constraints_);
    stream.writeString(category_);
    stream.writeInt(reserved_);
    return true;
}

std::wstring CapsItem::optionSource() const {
    return optionSource_;
}

void CapsItem::commitValue() {
    // The virtual call lets a plugin-backed kind supply its value from elsewhere than
    // currentValue_.
    committedValue_ = pluginBacked_ ? currentValueRef() : currentValue_;
}

std::shared_ptr<OptionStaticInfoList> CapsItem::optionStaticInfos() {
    return nullptr;
}

bool CapsItem::acceptFeatureLock(std::wstring& fixedValue,
                                 std::vector<std::wstring>& allowedValues) {
    fixedValue.clear();
    allowedValues.clear();
    return false;
}

// Null makes CapsModel::copyRead give up the whole copy, so a kind that can be copied has to
// override this.
std::unique_ptr<CapsItem> CapsItem::copyFor(CapsModel*, ReferenceContext*) const {
    return nullptr;
}

void CapsItem::copyFields(const CapsItem& other, CapsModel* model, ReferenceContext* context) {
    priority_ = other.priority_;
    name_ = other.name_;
    currentValue_ = other.currentValue_;
    disabled_ = other.disabled_;
    valueFixed_ = other.valueFixed_;
    defaultValue_ = other.defaultValue_;
    committedValue_ = other.committedValue_;
    auxText_ = other.auxText_;
    hidden_ = other.hidden_;
    loadedHidden_ = other.loadedHidden_;
    valueText_ = other.valueText_;
    dataInfos_ = other.dataInfos_;
    // Constraints are made anew for the target model, because the originals are bound to the other
    // one.
    constraints_ = Constraint::copyList(other.constraints_, model, context);
    pluginBacked_ = other.pluginBacked_;
    optionSource_ = other.optionSource_;
    category_ = other.category_;
    reserved_ = other.reserved_;
}

void CapsItem::readFrom(SsdStream& stream, CapsModel* model, ReferenceContext* context) {
    stream.readInt(priority_);
    stream.readString(name_);
    stream.readString(currentValue_);
    stream.readFlag(disabled_);
    stream.readFlag(valueFixed_);
    stream.readString(valueText_);
    stream.readString(auxText_);
    stream.readFlag(hidden_);
    stream.readFlag(loadedHidden_);
    stream.readString(optionSource_);
    // Needs the value text read above. The current value stays as the stream had it until
    // CapsModel::readSsd resets the item.
    defaultValue_ = firstResolvedValue(valueText_);

    stream.readList(dataInfos_, [&](DataInfo& info) {
        stream.readInt(info.id);
        stream.readInt(info.offset);
        stream.readString(info.type);
        stream.readInt(info.size);
        return true;
    });
    Constraint::readList(stream, model, context, constraints_);
    stream.readString(category_);
    stream.readInt(reserved_);
}
