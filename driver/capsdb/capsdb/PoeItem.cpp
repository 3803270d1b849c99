/*
 * Keeps one option's terms, data values, constraints and display text, and writes, reads and
 * copies them. Terms and data values sit behind shared pointers to const, so copies for other
 * models cost a pointer each, while constraints are copied per model. isConstrained() evaluates
 * the constraints, and describe() reports the state this left behind, so a current report needs
 * that call first. Reading starts from an empty option that readBody() fills, in the order in
 * which writeTo() wrote the fields.
 */
#include "driver/capsdb/capsdb/PoeItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// An option about to be read holds these until its record is read.
const std::shared_ptr<const PoeItem::Terms>& noTerms() {
    // One empty object serves all options made without a name. It must stay empty, which is why
    // readBody() fills a copy of it.
    static const std::shared_ptr<const PoeItem::Terms> none =
        std::make_shared<const PoeItem::Terms>();
    return none;
}

// Most options have no data values; they all hold this one empty list.
const std::shared_ptr<const DataValueList>& noDataValues() {
    static const std::shared_ptr<const DataValueList> none =
        std::make_shared<const DataValueList>();
    return none;
}

// Turns an empty list into the one shared empty list, so dataValues_ is never null and can be
// dereferenced without a test.
std::shared_ptr<const DataValueList> sharedValues(DataValueList values) {
    return values.empty() ? noDataValues()
                          : std::make_shared<const DataValueList>(std::move(values));
}

}  // namespace

PoeItem::PoeItem(const std::wstring& name, const std::vector<int32_t>& deviceCodes,
                 const std::vector<int32_t>& localDeviceCodes,
                 const std::vector<std::wstring>& pluginValues, const AttributePairList& attributes,
                 DataValueList dataValues, ConstraintList constraints)
    : terms_(std::make_shared<Terms>(
          Terms{name, deviceCodes, localDeviceCodes, pluginValues, attributes})),
      constraints_(std::move(constraints)),
      dataValues_(sharedValues(std::move(dataValues))) {}

// An empty name marks an option that read() or copyFor() is about to fill, so no Terms object is
// allocated that would be replaced at once.
PoeItem::PoeItem(const std::wstring& name)
    : terms_(name.empty() ? noTerms() : std::make_shared<Terms>(Terms{name, {}, {}, {}, {}})),
      dataValues_(noDataValues()) {}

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
    info->name = terms_->name;
    info->displayText = displayText_;
    for (const auto& value : *dataValues_)
        info->dataValueTexts.push_back(value->valueText());
    info->constraintInfos = activeConstraintInfos();
    // Disabled follows from the list just built: one active constraint is enough, and an option
    // without constraints is never disabled here.
    info->disabled = !info->constraintInfos.empty();
    return info;
}

void PoeItem::setDisplayText(const OptionInfo& info) {
    displayText_ = info.displayText;
}

void PoeItem::setDisplayText(const OptionStaticInfo& info) {
    displayText_ = info.displayText;
}

// The first value with the id wins. An unknown id gives an empty text, which a caller cannot tell
// from a value whose text is empty.
std::wstring PoeItem::dataValueText(int32_t id) const {
    for (const auto& value : *dataValues_) {
        if (value->id() == id)
            return value->valueText();
    }
    return std::wstring();
}

bool PoeItem::isConstrained() {
    bool constrained = false;
    // The loop does not stop at the first active constraint, because activeConstraintInfos() later
    // reads the state of each one. With three constraints of which the first and third are active,
    // stopping early would leave the third with an outdated state.
    for (const auto& constraint : constraints_) {
        if (constraint->evaluate())
            constrained = true;
    }
    return constrained;
}

const std::wstring& PoeItem::name() const {
    return terms_->name;
}

const std::wstring& PoeItem::displayText() const {
    return displayText_;
}

std::shared_ptr<OptionStaticInfo> PoeItem::staticInfo() const {
    auto info = std::make_shared<OptionStaticInfo>();
    info->name = terms_->name;
    info->displayText = displayText_;
    for (const auto& value : *dataValues_)
        info->dataValueTexts.push_back(value->valueText());
    return info;
}

const std::vector<int32_t>& PoeItem::deviceOptionCodes() const {
    return terms_->deviceCodes;
}

const std::vector<int32_t>& PoeItem::localDeviceOptionCodes() const {
    return terms_->localDeviceCodes;
}

const std::vector<std::wstring>& PoeItem::pluginValues() const {
    return terms_->pluginValues;
}

std::wstring PoeItem::valueName() const {
    return terms_->name;
}

bool PoeItem::hasDataValues() const {
    return !dataValues_->empty();
}

// Points this option at a new list. Copies that shared the old list keep it unchanged.
void PoeItem::setDataValues(DataValueList dataValues) {
    dataValues_ = sharedValues(std::move(dataValues));
}

AttributePairList PoeItem::attributePairs() const {
    return terms_->attributes;
}

void PoeItem::addConstraint(std::unique_ptr<Constraint> constraint) {
    // Null is dropped here because the loops over constraints_ dereference their entries without a
    // test.
    if (constraint)
        constraints_.push_back(std::move(constraint));
}

// The order of the fields is the format: a change here needs the same change in readBody(). The
// data values, codes, plug-in values and attributes each follow their count, so device codes 5 and
// 9 are written as 2, 5, 9. The keyword goes first and is not read by readBody(), since read()
// needs it beforehand to choose the class.
bool PoeItem::writeTo(SsdStream& stream) const {
    stream.writeString(keyword());
    const Terms& terms = *terms_;
    stream.writeString(terms.name);
    Constraint::writeList(stream, constraints_);
    stream.writeInt(static_cast<int32_t>(dataValues_->size()));
    for (const auto& value : *dataValues_)
        value->writeTo(stream);
    stream.writeString(displayText_);
    stream.writeInt(static_cast<int32_t>(terms.deviceCodes.size()));
    for (int32_t code : terms.deviceCodes)
        stream.writeInt(code);
    stream.writeInt(static_cast<int32_t>(terms.localDeviceCodes.size()));
    for (int32_t code : terms.localDeviceCodes)
        stream.writeInt(code);
    stream.writeInt(static_cast<int32_t>(terms.pluginValues.size()));
    for (const std::wstring& value : terms.pluginValues)
        stream.writeString(value);
    stream.writeInt(static_cast<int32_t>(terms.attributes.size()));
    for (const AttributePair& pair : terms.attributes) {
        stream.writeString(pair.first);
        stream.writeString(pair.second);
    }
    return true;
}

void PoeItem::readBody(SsdStream& stream, CapsModel* model, ReferenceContext* context) {
    // The fields are read into a private copy, since terms_ may point to the object shared by all
    // unnamed options. The local pointer is not const and so can still fill what terms_ shows as
    // const.
    auto terms = std::make_shared<Terms>(*terms_);
    terms_ = terms;
    stream.readString(terms->name);
    Constraint::readList(stream, model, context, constraints_);
    // The values are collected in a local list because the list behind dataValues_ is const; it is
    // swapped in once reading is done.
    DataValueList values;
    stream.readList(values, [&](std::unique_ptr<DataValue>& value) {
        value = readerAllocation(new (std::nothrow) DataValue());
        value->readFrom(stream);
        return true;
    });
    dataValues_ = sharedValues(std::move(values));
    stream.readString(displayText_);
    auto readCode = [&](int32_t& code) { return stream.readInt(code); };
    stream.readList(terms->deviceCodes, readCode);
    stream.readList(terms->localDeviceCodes, readCode);
    stream.readList(terms->pluginValues,
                    [&](std::wstring& value) { return stream.readString(value); });
    stream.readList(terms->attributes, [&](AttributePair& pair) {
        // When the first text of a pair cannot be read, the second is not tried.
        return stream.readString(pair.first) && stream.readString(pair.second);
    });
}

// Sharing terms_ and dataValues_ is possible because neither is changed in place after reading.
// Constraints carry evaluation state and are tied to a model, so the target gets its own, made
// with its model and context.
void PoeItem::copyFields(const PoeItem& other, CapsModel* model, ReferenceContext* context) {
    terms_ = other.terms_;
    constraints_ = Constraint::copyList(other.constraints_, model, context);
    dataValues_ = other.dataValues_;
    displayText_ = other.displayText_;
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
