/*
 * Builds a fixed-text item with a single constraint resting on one condition about "npvportname",
 * and evaluates the constraints before each description.
 */
#include "driver/capsdb/capsdb/WebPageButtonItem.h"

WebPageButtonItem::WebPageButtonItem(ConstraintList constraints)
    : FixedTextItem(L"btn_netpanelview", 800, std::move(constraints)) {}

std::unique_ptr<WebPageButtonItem> WebPageButtonItem::create(CapsModel* model) {
    ConditionList conditions;
    conditions.push_back(std::make_unique<Condition>(model, L"npvportname", L"==", L""));
    ConstraintList constraints;
    constraints.push_back(std::make_unique<Constraint>(model, nullptr, ConditionValue(),
                                                       ConditionValue(), std::move(conditions)));
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<WebPageButtonItem>(new WebPageButtonItem(std::move(constraints)));
}

std::shared_ptr<ItemInfo> WebPageButtonItem::describe() {
    // Must come first, so that the base description is made after the evaluation.
    CapsItem::evaluateConstraints();
    return FixedTextItem::describe();
}
