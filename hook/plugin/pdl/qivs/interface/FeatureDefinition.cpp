/*
 * Decides whether a feature's condition holds and which value it then forces. Evaluating a chain
 * stores a flag in each node that has comparisons; valueText and anyHolds only read those flags,
 * so evaluate has to run before them.
 */
#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"

#include <atomic>

#include "hook/plugin/pdl/qivs/interface/ValueContext.h"

uint64_t StampedText::nextStamp() {
    // Counting starts at 1, which leaves 0 to mean "taken from no feature" in FeatureValues.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool FeatureComparison::evaluate(const ValueContext& context) const {
    if (next && !next->evaluate(context))
        return false;
    std::wstring found;
    // A name the context does not know fails the comparison under != too.
    if (!context.lookup(name_, found))
        return false;
    if (op_ == L"==")
        return found == value_;
    if (op_ == L"!=")
        return found != value_;
    return true;
}

bool FeatureCondition::evaluate(const ValueContext& context) {
    if (comparisons_)
        holds_ = comparisons_->evaluate(context);
    // Later nodes are evaluated even when this one already holds, because their flags are read
    // afterwards and would otherwise be stale.
    const bool later = next_ && next_->evaluate(context);
    return later || holds_;
}

std::wstring FeatureCondition::valueText() const {
    for (const FeatureCondition* node = this; node; node = node->next_.get())
        if (node->holds_)
            return node->valueText_;
    return std::wstring();
}

void FeatureCondition::append(std::shared_ptr<FeatureCondition> node) {
    FeatureCondition* last = this;
    while (last->next_)
        last = last->next_.get();
    last->next_ = std::move(node);
}

bool FeatureCondition::anyHolds() const {
    for (const FeatureCondition* node = this; node; node = node->next_.get())
        if (node->holds_)
            return true;
    return false;
}

bool FeatureDefinition::applyCondition(const ValueContext& context) {
    if (!condition_ || !condition_->evaluate(context))
        return false;
    const std::wstring forced = condition_->valueText();
    // An empty text from the first holding node keeps the current value, even if a later holding
    // node has a text.
    if (!forced.empty())
        currentValue = forced;
    return true;
}

bool FeatureDefinition::evaluateChoiceConditions(const ValueContext& context) {
    bool any = false;
    // There is no early exit, so the flags of each choice's chain are brought up to date.
    for (auto& kv : choiceConditions_)
        if (kv.second && kv.second->evaluate(context))
            any = true;
    return any;
}

std::shared_ptr<FeatureCondition> FeatureDefinition::choiceCondition(
    const std::wstring& value) const {
    auto it = choiceConditions_.find(value);
    return it == choiceConditions_.end() ? nullptr : it->second;
}
