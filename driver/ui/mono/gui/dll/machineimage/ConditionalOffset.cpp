/*
 * Pairs an offset with the condition under which it applies, so that a caller can try several in
 * turn. offsetFor writes its result only when the condition holds.
 */
#include "driver/ui/mono/gui/dll/machineimage/ConditionalOffset.h"

#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"

std::shared_ptr<ConditionalOffset> ConditionalOffset::create(
    POINT offset, std::shared_ptr<PictureCondition> condition) {
    if (!condition)
        return nullptr;
    return std::make_shared<ConditionalOffset>(offset, std::move(condition));
}

ConditionalOffset::ConditionalOffset(POINT offset, std::shared_ptr<PictureCondition> condition)
    : condition_(std::move(condition)), offset_(offset) {}

bool ConditionalOffset::offsetFor(POINT& offset, FeatureValues values) const {
    if (!holds(std::move(values)))
        return false;
    offset = offset_;
    return true;
}

// An object built directly with the constructor may have no condition, and then it always holds.
bool ConditionalOffset::holds(FeatureValues values) const {
    return !condition_ || condition_->evaluate(std::move(values));
}
