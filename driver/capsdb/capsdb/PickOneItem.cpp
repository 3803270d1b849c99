/*
 * Manages an item whose value is one of a list of options, from building and selecting to
 * describing, storing and copying. options_ owns the options in their given order, while
 * optionIndex_ holds plain pointers to them sorted by name for findOption, so the index has to be
 * rebuilt whenever the options change. The selection is kept twice, as the name in currentValue_
 * and as the pointer currentOption_. Callers select through setCurrentValue, which asks the
 * feature lock and then trySelect; refresh re-checks the selection and looks for a replacement
 * when it no longer holds.
 */
#include "driver/capsdb/capsdb/PickOneItem.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"

PickOneItem::PickOneItem(const std::wstring& name, const std::wstring& category,
                         const std::wstring& valueText, bool hidden, int32_t priority,
                         const DataInfoList& dataInfos, ConstraintList constraints,
                         PoeItemList options)
    : CapsItem(name, category, valueText, hidden, priority, dataInfos, std::move(constraints)),
      options_(std::move(options)) {
    // The index must exist before findOption can search it. currentOption_ stays null when the
    // default value names no option.
    rebuildMap();
    currentOption_ = findOption(defaultValue_);
}

PickOneItem::~PickOneItem() = default;

void PickOneItem::rebuildMap() {
    optionIndex_.clear();
    optionIndex_.reserve(options_.size());
    for (const auto& option : options_)
        optionIndex_.push_back(option.get());
    // The stable sort keeps options of equal name in their original order, which lets findOption
    // return the first of them.
    std::stable_sort(optionIndex_.begin(), optionIndex_.end(),
                     [](PoeItem* a, PoeItem* b) { return a->name() < b->name(); });
}

// The first option of that name.
PoeItem* PickOneItem::findOption(const std::wstring& name) const {
    // The binary search relies on optionIndex_ being sorted by the same comparison. It stops at
    // the first name not less than the key, so equality is still tested.
    auto it = std::lower_bound(
        optionIndex_.begin(), optionIndex_.end(), name,
        [](PoeItem* option, const std::wstring& key) { return option->name() < key; });
    return it != optionIndex_.end() && (*it)->name() == name ? *it : nullptr;
}

// Reduces a lock to what this item can honour and tells whether anything is left. With options a,
// b, c, no matching fixed value and allowed values c, a, z, the allowed list becomes a, c in
// option order, without duplicates.
bool PickOneItem::acceptFeatureLock(std::wstring& fixedValue,
                                    std::vector<std::wstring>& allowedValues) {
    if (!findOption(fixedValue))
        fixedValue.clear();
    std::vector<std::wstring> kept;
    for (const auto& option : options_) {
        const std::wstring& name = option->name();
        bool allowed =
            std::find(allowedValues.begin(), allowedValues.end(), name) != allowedValues.end();
        if (allowed && std::find(kept.begin(), kept.end(), name) == kept.end())
            kept.push_back(name);
    }
    // A usable fixed value outranks the list of allowed values.
    if (!fixedValue.empty())
        kept.clear();
    allowedValues = kept;
    return !fixedValue.empty() || !allowedValues.empty();
}

std::vector<PoeItem*> PickOneItem::copyOptions() const {
    std::vector<PoeItem*> options;
    // The pointers stay owned by the item and are valid only as long as its options are.
    for (const auto& option : options_)
        options.push_back(option.get());
    return options;
}

std::wstring PickOneItem::optionText(const std::wstring& value) {
    PoeItem* option = findOption(value);
    return option ? option->displayText() : std::wstring();
}

std::wstring PickOneItem::currentValue() {
    // An OrbisPoeItem gives its base option's name here, so the answer can differ from
    // currentValue_, which holds the option's own name.
    return currentOption_ ? currentOption_->valueName() : std::wstring();
}

bool PickOneItem::setCurrentValue(const std::wstring& value, int mode) {
    // The lock is asked in every mode, so kSetForced overrides constraints but not a feature lock.
    if (featureLock_ && !featureLock_->allowsValue(value))
        return false;
    return trySelect(value, mode);
}

bool PickOneItem::trySelect(const std::wstring& name, int mode) {
    PoeItem* option = findOption(name);
    if (!option)
        return false;
    // isConstrained comes first in the test, so the option's constraints are evaluated in forced
    // mode too.
    if (option->isConstrained() && mode != kSetForced)
        return false;
    // The selection is made before the item's constraints are evaluated, and it is not undone. A
    // false answer can therefore mean that nothing changed or that the new option is selected but
    // evaluateConstraints answered true.
    currentValue_ = name;
    currentOption_ = option;
    if (mode == kSetForced)
        return true;
    return !evaluateConstraints();
}

// Tries the options in their order and stops at the first that trySelect accepts. The current and
// the default value are skipped, because refresh has already tried both.
bool PickOneItem::selectAlternative() {
    bool result = false;
    for (const auto& option : options_) {
        if (option->name() == currentValue_ || option->name() == defaultValue_)
            continue;
        // Copy: a selection changes the current value that the next round compares with.
        result = trySelect(std::wstring(option->name()), kSetByCaller);
        if (result)
            break;
    }
    return result;
}

std::shared_ptr<ItemInfo> PickOneItem::describe() {
    std::shared_ptr<ItemInfo> info = CapsItem::describe();
    info->kind = L"pickone";
    info->choiceCount = static_cast<int32_t>(options_.size());
    auto options = std::make_unique<PickOneInfo>();
    for (const auto& option : options_)
        options->options.push_back(option->describe());
    info->kindData = std::move(options);
    // The lock comes last because it works on the finished description, options included.
    if (featureLock_)
        featureLock_->appliesToInfo(info.get());
    return info;
}

bool PickOneItem::refresh() {
    // Run before disabled_ is read, so that the test uses the state left by this evaluation.
    evaluateConstraints();
    if (!disabled_) {
        // While a lock applies, the selection is left alone. Otherwise the current value, the
        // default value and then the other options are tried, each only if the one before was
        // refused.
        bool locked = featureLock_ && featureLock_->appliesTo(this);
        // trySelect reads the name before it assigns it, so the members need no copies.
        if (!locked && !trySelect(currentValue_, kSetByCaller) &&
            !trySelect(defaultValue_, kSetByCaller)) {
            selectAlternative();
        }
    }
    // The answers are not needed; the options keep their outcomes for their descriptions.
    for (const auto& option : options_)
        option->isConstrained();
    return true;
}

// Makes the value both default and current at once. Neither constraints nor the feature lock are
// asked; an unknown name changes nothing.
bool PickOneItem::setDefaultValue(const std::wstring& value) {
    PoeItem* option = findOption(value);
    if (!option)
        return false;
    defaultValue_ = value;
    currentValue_ = value;
    currentOption_ = option;
    return true;
}

// Selects the option whose own codes match a report. An option without codes is the fallback, used
// only when no other matched; if several have none, the last one counts.
template <typename CodesOf, typename Matches>
void PickOneItem::selectReported(CodesOf codesOf, Matches matches) {
    std::wstring fallback;
    bool matched = false;
    for (const auto& option : options_) {
        const auto& own = codesOf(*option);
        if (own.empty()) {
            fallback = option->name();
        } else if (matches(own)) {
            // The loop goes on after a match, so the last matching option wins: if codes {3} and
            // {3,4} belong to two options in that order, a report of 3 ends on the second. matched
            // is set even when a feature lock refuses the value.
            setCurrentValue(std::wstring(option->name()), kSetForced);
            matched = true;
        }
    }
    if (!matched)
        setCurrentValue(fallback, kSetForced);
}

void PickOneItem::updateFromDevice(const std::wstring& kind, const std::vector<int32_t>& codes) {
    // Only items declared to take their options from the device react; updateFromPlugin has the
    // same guard for plug-ins.
    if (optionSource_ != L"device")
        return;
    const bool local = kind == L"localoption";
    // A report of another kind changes nothing (an item without options still falls back).
    if (!local && kind != L"option" && !options_.empty())
        return;
    selectReported(
        [local](const PoeItem& option) -> const std::vector<int32_t>& {
            return local ? option.localDeviceOptionCodes() : option.deviceOptionCodes();
        },
        [&codes](const std::vector<int32_t>& own) {
            // One code in common is enough for a match.
            for (int32_t mine : own) {
                if (std::find(codes.begin(), codes.end(), mine) != codes.end())
                    return true;
            }
            return false;
        });
}

void PickOneItem::updateFromPlugin(const std::vector<std::wstring>& values) {
    if (optionSource_ != L"plugin")
        return;
    selectReported(
        [](const PoeItem& option) -> const std::vector<std::wstring>& {
            return option.pluginValues();
        },
        [&values](const std::vector<std::wstring>& own) {
            // Every (plug-in value, reported text) pair where the text begins with the value.
            std::size_t pairs = 0;
            for (const std::wstring& mine : own) {
                for (const std::wstring& reported : values) {
                    // Only the first mine.size() characters are compared, so the value "ab" fits
                    // the reported text "ab1".
                    if (reported.compare(0, mine.size(), mine) == 0)
                        ++pairs;
                }
            }
            // Values "ab" and "cd" against the reports "ab1" and "cd2" make two pairs and match;
            // "ab1" alone makes one pair and does not.
            return pairs == own.size();
        });
}

// Gives a custom option its text and its base. It answers false only for an empty name or when
// name is not an OrbisPoeItem; an unknown base still sets the text, leaves the option without a
// base and answers true.
bool PickOneItem::linkOption(const std::wstring& name, const std::wstring& baseName,
                             const std::wstring& text) {
    if (name.empty() || baseName.empty())
        return false;
    auto* custom = dynamic_cast<OrbisPoeItem*>(findOption(name));
    if (!custom)
        return false;
    custom->setDisplayText(text);
    PoeItem* base = findOption(baseName);
    // A base chain that leads back to the custom option would never end: no base then.
    for (PoeItem* link = base; link;) {
        // If a already has base b, linking b to a walks from a to b, meets the option being linked
        // and drops the base.
        if (link == custom) {
            base = nullptr;
            break;
        }
        // The walk ends at an option that is not an OrbisPoeItem or has no base.
        auto* next = dynamic_cast<OrbisPoeItem*>(link);
        link = next ? next->base() : nullptr;
    }
    custom->setBase(base);
    return true;
}

// Keeps of value and values only what names an option, with values reordered to option order. The
// arguments are copied first because they are emptied and refilled in place. With options a, b, c,
// the value b and the values c, a end as b and an empty list.
bool PickOneItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    const std::wstring keptValue = value;
    const std::vector<std::wstring> keptValues = values;
    value.clear();
    values.clear();
    for (const auto& option : options_) {
        if (option->name() == keptValue)
            value = keptValue;
        for (const std::wstring& entry : keptValues) {
            if (entry == option->name())
                values.push_back(entry);
        }
    }
    // Exactly one of the two survived, so there is nothing to choose between.
    if (value.empty() != values.empty())
        return true;
    // Both survived: the single value wins. When neither did, the answer is false.
    if (!value.empty()) {
        values.clear();
        return true;
    }
    return false;
}

std::wstring PickOneItem::kindName() {
    return L"pickone";
}

std::wstring PickOneItem::optionValueText(const std::wstring& name) {
    PoeItem* option = findOption(name);
    return option ? option->valueName() : std::wstring();
}

// Selects the first of the constraint's values that is an option. It sets the members directly, so
// the option's own constraints, the feature lock and evaluateConstraints are not involved.
bool PickOneItem::applyConstraintValue(Constraint& constraint) {
    for (const std::wstring& value : constraint.fixValues()) {
        currentValue_ = value;
        if (PoeItem* option = findOption(value)) {
            currentOption_ = option;
            return true;
        }
    }
    return false;
}

bool PickOneItem::hasOptionData() {
    // The first option decides for the whole item; the others are not looked at.
    return !options_.empty() && options_.front()->hasDataValues();
}

bool PickOneItem::hasOption(const std::wstring& name) {
    return findOption(name) != nullptr;
}

std::shared_ptr<OptionStaticInfoList> PickOneItem::optionStaticInfos() {
    auto infos = std::make_shared<OptionStaticInfoList>();
    for (const auto& option : options_)
        infos->push_back(option->staticInfo());
    return infos;
}

std::wstring PickOneItem::dataValueText(int32_t id) {
    PoeItem* option = findOption(currentValue_);
    return option ? option->dataValueText(id) : std::wstring();
}

// Stores the keyword, the common fields, the option count and then the options. readItem takes the
// same sequence from the common fields on, so the item's keyword must have been consumed before it
// is called.
bool PickOneItem::writeTo(SsdStream& stream) {
    stream.writeString(keyword());
    CapsItem::writeTo(stream);
    stream.writeInt(static_cast<int32_t>(options_.size()));
    for (const auto& option : options_)
        option->writeTo(stream);
    return true;
}

// In items whose name contains "_mediatype", custom options with a leading "+" get "plain" as
// their base: "+heavy" then reports "plain" as its value. Without an option "plain" their base
// becomes null, so they report an empty value and are never constrained.
void PickOneItem::linkCustomMediaTypes() {
    if (name_.find(L"_mediatype") == std::wstring::npos || options_.empty())
        return;
    PoeItem* plain = findOption(L"plain");
    for (const auto& option : options_) {
        auto* custom = dynamic_cast<OrbisPoeItem*>(option.get());
        if (custom && custom->name().compare(0, 1, L"+") == 0)
            custom->setBase(plain);
    }
}

// Copies the options first and then translates every pointer into the other item's options to the
// copy at the same position. False means that an option's copy has another type or that a pointer
// led outside the other item's options; copyFor then discards the copy.
bool PickOneItem::copyItem(const PickOneItem& other, CapsModel* model, ReferenceContext* context) {
    copyFields(other, model, context);
    options_.reserve(other.options_.size());
    for (const auto& option : other.options_) {
        std::unique_ptr<PoeItem> copy = option->copyFor(model, context);
        const PoeItem& made = *copy;
        const PoeItem& original = *option;
        // The static_cast further down relies on this check: a copy must be an OrbisPoeItem
        // wherever the original is one.
        if (typeid(made) != typeid(original))
            return false;
        options_.push_back(std::move(copy));
    }
    // Null stays null; an option the other does not hold has no counterpart.
    bool strayed = false;
    auto counterpart = [&](const PoeItem* option) -> PoeItem* {
        if (!option)
            return nullptr;
        for (size_t i = 0; i < other.options_.size(); ++i) {
            if (other.options_[i].get() == option)
                return options_[i].get();
        }
        strayed = true;
        return nullptr;
    };
    optionIndex_.reserve(other.optionIndex_.size());
    // The sorted order is taken over from the other item, so no new sort is needed.
    for (const PoeItem* option : other.optionIndex_)
        optionIndex_.push_back(counterpart(option));
    currentOption_ = counterpart(other.currentOption_);
    // A separate pass after all options exist, since a base option may come later in the list than
    // the option that refers to it.
    for (size_t i = 0; i < options_.size(); ++i) {
        const auto* custom = dynamic_cast<const OrbisPoeItem*>(other.options_[i].get());
        if (custom && custom->base())
            static_cast<OrbisPoeItem*>(options_[i].get())->setBase(counterpart(custom->base()));
    }
    return !strayed;
}

std::unique_ptr<CapsItem> PickOneItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    auto item = readerAllocation(new (std::nothrow) PickOneItem());
    if (!item->copyItem(*this, model, context))
        return nullptr;
    return item;
}

void PickOneItem::readItem(SsdStream& stream, CapsModel* model, ReferenceContext* context) {
    readFrom(stream, model, context);
    // Each option is preceded by its keyword, which PoeItem::read receives along with the stream.
    // A keyword that cannot be read ends the list.
    stream.readList(options_, [&](std::unique_ptr<PoeItem>& option) {
        std::wstring keyword;
        if (!stream.readString(keyword))
            return false;
        option = PoeItem::read(keyword, stream, model, context);
        return true;
    });
    // The order matters: the index is needed to look up the default value and, in
    // linkCustomMediaTypes, the option "plain".
    rebuildMap();
    currentOption_ = findOption(defaultValue_);
    linkCustomMediaTypes();
}

std::unique_ptr<CapsItem> PickOneItem::read(SsdStream& stream, CapsModel* model,
                                            ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) PickOneItem());
    item->readItem(stream, model, context);
    return item;
}
