#include "driver/capsdb/capsdb/PoeItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"

PoeItem::PoeItem(const std::wstring& name, const std::vector<int32_t>& deviceCodes,
                 const std::vector<int32_t>& localDeviceCodes,
                 const std::vector<std::wstring>& pluginValues, const AttributePairList& attributes,
                 DataValueList dataValues, ConstraintList constraints)
    : name_(name),
      constraints_(std::move(constraints)),
      dataValues_(std::move(dataValues)),
      deviceCodes_(deviceCodes),
      localDeviceCodes_(localDeviceCodes),
      pluginValues_(pluginValues),
      attributes_(attributes) {}

PoeItem::~PoeItem() = default;

std::vector<std::shared_ptr<ConstraintInfo>> PoeItem::activeConstraintInfos() const {
    std::vector<std::shared_ptr<ConstraintInfo>> infos;
    for (const auto& constraint : constraints_) {
        if (constraint->isActive())
            infos.push_back(constraint->describe());
    }
    return infos;
}

std::shared_ptr<OptionInfo> PoeItem::describe() {
    auto info = std::make_shared<OptionInfo>();
    info->name = name_;
    info->displayText = displayText_;
    for (const auto& value : dataValues_)
        info->dataValueTexts.push_back(value->valueText());
    info->constraintInfos = activeConstraintInfos();
    info->disabled = !info->constraintInfos.empty();
    return info;
}

void PoeItem::setDisplayText(const OptionInfo& info) {
    displayText_ = info.displayText;
}

void PoeItem::setDisplayText(const OptionStaticInfo& info) {
    displayText_ = info.displayText;
}

std::wstring PoeItem::dataValueText(int32_t id) const {
    for (const auto& value : dataValues_) {
        if (value->id() == id)
            return value->valueText();
    }
    return std::wstring();
}

bool PoeItem::isConstrained() {
    bool constrained = false;
    for (const auto& constraint : constraints_) {
        if (constraint->evaluate())
            constrained = true;
    }
    return constrained;
}

const std::wstring& PoeItem::name() const {
    return name_;
}

const std::wstring& PoeItem::displayText() const {
    return displayText_;
}

std::shared_ptr<OptionStaticInfo> PoeItem::staticInfo() const {
    auto info = std::make_shared<OptionStaticInfo>();
    info->name = name_;
    info->displayText = displayText_;
    for (const auto& value : dataValues_)
        info->dataValueTexts.push_back(value->valueText());
    return info;
}

const std::vector<int32_t>& PoeItem::deviceOptionCodes() const {
    return deviceCodes_;
}

const std::vector<int32_t>& PoeItem::localDeviceOptionCodes() const {
    return localDeviceCodes_;
}

const std::vector<std::wstring>& PoeItem::pluginValues() const {
    return pluginValues_;
}

std::wstring PoeItem::valueName() const {
    return name_;
}

bool PoeItem::hasDataValues() const {
    return !dataValues_.empty();
}

void PoeItem::setDataValues(DataValueList dataValues) {
    dataValues_ = std::move(dataValues);
}

AttributePairList PoeItem::attributePairs() const {
    return attributes_;
}

void PoeItem::addConstraint(std::unique_ptr<Constraint> constraint) {
    if (constraint)
        constraints_.push_back(std::move(constraint));
}

bool PoeItem::writeTo(SsdStream& stream) const {
    stream.writeString(keyword());
    stream.writeString(name_);
    Constraint::writeList(stream, constraints_);
    stream.writeInt(static_cast<int32_t>(dataValues_.size()));
    for (const auto& value : dataValues_)
        value->writeTo(stream);
    stream.writeString(displayText_);
    stream.writeInt(static_cast<int32_t>(deviceCodes_.size()));
    for (int32_t code : deviceCodes_)
        stream.writeInt(code);
    stream.writeInt(static_cast<int32_t>(localDeviceCodes_.size()));
    for (int32_t code : localDeviceCodes_)
        stream.writeInt(code);
    stream.writeInt(static_cast<int32_t>(pluginValues_.size()));
    for (const std::wstring& value : pluginValues_)
        stream.writeString(value);
    stream.writeInt(static_cast<int32_t>(attributes_.size()));
    for (const AttributePair& pair : attributes_) {
        stream.writeString(pair.first);
        stream.writeString(pair.second);
    }
    return true;
}

void PoeItem::readBody(SsdStream& stream, CapsModel* model, ReferenceContext* context) {
    stream.readString(name_);
    Constraint::readList(stream, model, context, constraints_);
    stream.readList(dataValues_, [&](std::unique_ptr<DataValue>& value) {
        value = readerAllocation(new (std::nothrow) DataValue());
        value->readFrom(stream);
        return true;
    });
    stream.readString(displayText_);
    auto readCode = [&](int32_t& code) { return stream.readInt(code); };
    stream.readList(deviceCodes_, readCode);
    stream.readList(localDeviceCodes_, readCode);
    stream.readList(pluginValues_, [&](std::wstring& value) { return stream.readString(value); });
    stream.readList(attributes_, [&](AttributePair& pair) {
        return stream.readString(pair.first) && stream.readString(pair.second);
    });
}

void PoeItem::copyFields(const PoeItem& other, CapsModel* model, ReferenceContext* context) {
    name_ = other.name_;
    constraints_ = Constraint::copyList(other.constraints_, model, context);
    dataValues_.reserve(other.dataValues_.size());
    for (const auto& value : other.dataValues_) {
        dataValues_.push_back(readerAllocation(new (std::nothrow) DataValue(*value)));
    }
    displayText_ = other.displayText_;
    deviceCodes_ = other.deviceCodes_;
    localDeviceCodes_ = other.localDeviceCodes_;
    pluginValues_ = other.pluginValues_;
    attributes_ = other.attributes_;
}

std::unique_ptr<PoeItem> PoeItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    auto option = readerAllocation(new (std::nothrow) PoeItem(L""));
    option->copyFields(*this, model, context);
    return option;
}

std::unique_ptr<PoeItem> PoeItem::read(const std::wstring& keyword, SsdStream& stream,
                                       CapsModel* model, ReferenceContext* context) {
    std::unique_ptr<PoeItem> option =
        keyword == L"orbispoe" ? readerAllocation<PoeItem>(new (std::nothrow) OrbisPoeItem(L""))
                               : readerAllocation(new (std::nothrow) PoeItem(L""));
    option->readBody(stream, model, context);
    return option;
}
