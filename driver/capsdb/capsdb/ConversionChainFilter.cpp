/*
 * Hands a value to the wrapped item and, once that accepts it, converts it into the target of each
 * entry. settable_ links filters that point at each other: a forced set clears it, a partner's
 * entry asks for it through isSettable() before writing, and refresh() or makeSettable() raises it
 * again.
 */
#include "driver/capsdb/capsdb/ConversionChainFilter.h"

#include "driver/capsdb/capsdb/CapsModel.h"

ConversionChainFilter::ConversionChainFilter(const std::wstring& name, CapsItem* wrapped,
                                             CapsModel* model, ConversionEntryList entries)
    : FilterItem(name, wrapped, model), entries_(std::move(entries)) {}

std::unique_ptr<ConversionChainFilter> ConversionChainFilter::create(
    const std::wstring& name, CapsItem* wrapped, CapsModel* model, ConversionEntryList&& entries) {
    if (!wrapped || !model) {
        return nullptr;
    }
    return std::unique_ptr<ConversionChainFilter>(
        new ConversionChainFilter(name, wrapped, model, std::move(entries)));
}

std::unique_ptr<CapsItem> ConversionChainFilter::read(SsdStream& stream, CapsModel* model,
                                                      ReferenceContext* context) {
    return readFilter(stream, model, context, &ConversionChainFilter::entries_);
}

bool ConversionChainFilter::setCurrentValue(const std::wstring& value, int mode) {
    // The copy keeps the value stable if the argument refers to a string that changes while the
    // wrapped item takes it.
    const std::wstring newValue(value);
    const bool accepted = wrapped_->setCurrentValue(newValue, mode);
    if (!accepted) {
        return accepted;
    }
    // Cleared before converting, so that a partner looking back at this filter already finds it
    // locked.
    if (mode == kSetForced) {
        settable_ = false;
    }
    // With A and B pointing at each other, a forced set on A locks A and converts into B. A forced
    // set on B then finds A locked, gets false here, and both are unlocked below.
    if (!entries_.empty() && convertIntoTargets(newValue, mode)) {
        return accepted;
    }
    settable_ = true;
    makeTargetsSettable();
    return accepted;
}

bool ConversionChainFilter::convertIntoTargets(const std::wstring& value, int mode) {
    bool anySettable = false;
    for (const auto& entry : entries_) {
        // An entry whose conditions fail leaves this at true, so it counts as settable; a missing
        // target sets it to false.
        bool settable = true;
        entry->apply(model_, value, &settable, ConversionEntry::kApplyValue, mode);
        anySettable = anySettable || settable;
    }
    return anySettable;
}

void ConversionChainFilter::makeTargetsSettable() {
    for (const auto& entry : entries_) {
        CapsItem* target = model_->findItem(entry->target());
        if (target && !target->isSettable()) {
            target->makeSettable();
        }
    }
}

bool ConversionChainFilter::setDefaultValue(const std::wstring& value) {
    const std::wstring newValue(value);
    const bool accepted = wrapped_->setDefaultValue(newValue);
    if (!accepted) {
        return accepted;
    }
    for (const auto& entry : entries_) {
        // Null says that the settable answer is not wanted: a default neither locks nor unlocks
        // this filter. A locked target is still passed over.
        entry->apply(model_, newValue, nullptr, ConversionEntry::kApplyDefault, kSetByCaller);
    }
    return accepted;
}

bool ConversionChainFilter::refresh() {
    settable_ = true;
    return wrapped_->refresh();
}

bool ConversionChainFilter::isSettable() {
    return settable_;
}

bool ConversionChainFilter::makeSettable() {
    settable_ = true;
    return true;
}

bool ConversionChainFilter::writeTo(SsdStream& stream) {
    return writeFilter(stream, L"conversionchainfilter", entries_);
}
