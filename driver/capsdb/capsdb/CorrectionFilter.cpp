/*
 * Writes corrections into the wrapped item each time it is refreshed, going through the actions in
 * order before the item's own refresh runs.
 */
#include "driver/capsdb/capsdb/CorrectionFilter.h"

CorrectionFilter::CorrectionFilter(const std::wstring& name, CapsItem* wrapped, CapsModel* model,
                                   CorrectionActionList actions)
    : FilterItem(name, wrapped, model), actions_(std::move(actions)) {}

std::unique_ptr<CorrectionFilter> CorrectionFilter::create(const std::wstring& name,
                                                           CapsItem* wrapped, CapsModel* model,
                                                           CorrectionActionList&& actions) {
    if (!wrapped || !model) {
        return nullptr;
    }
    return std::unique_ptr<CorrectionFilter>(
        new CorrectionFilter(name, wrapped, model, std::move(actions)));
}

std::unique_ptr<CapsItem> CorrectionFilter::read(SsdStream& stream, CapsModel* model,
                                                 ReferenceContext* context) {
    return readFilter(stream, model, context, &CorrectionFilter::actions_);
}

bool CorrectionFilter::refresh() {
    for (const auto& action : actions_) {
        // Tested only after the earlier actions have set their values, so a condition on the
        // corrected item can see an earlier correction. Reordering the actions can therefore
        // change which of them apply.
        if (action->applies()) {
            wrapped_->setCurrentValue(action->value(), kSetByCaller);
        }
    }
    return wrapped_->refresh();
}

bool CorrectionFilter::writeTo(SsdStream& stream) {
    // This spelling is the keyword in the stored data, so it cannot change without the reading
    // side.
    return writeFilter(stream, L"correctfileter", actions_);
}
