/*
 * Hands a coordinator's text operations to one edit box through its virtual methods, so a box
 * derived from it answers in its own way; with an empty reference a read gives an empty string and
 * a write does nothing.
 */
#include "driver/ui/mono/gui/dll/controls/EditBoxAccessor.h"

EditBoxAccessor::EditBoxAccessor(const std::shared_ptr<EditBoxComponent>& editBox)
    : editBox_(editBox) {}

std::wstring EditBoxAccessor::getText() {
    return editBox_ ? editBox_->getText() : std::wstring();
}

void EditBoxAccessor::setText(const std::wstring& text) {
    if (editBox_)
        editBox_->setText(text);
}

void EditBoxAccessor::setLengthLimits(uint32_t minimum, uint32_t maximum) {
    if (editBox_)
        editBox_->setLengthLimits(minimum, maximum);
}

void EditBoxAccessor::setCharacterClasses(const std::wstring& classes) {
    if (editBox_)
        editBox_->setCharacterClass(classes);
}

// Passing false lets an empty entry skip the length check in hasInvalidInput, though a rejected
// empty text still fails.
void EditBoxAccessor::setRequired(bool required) {
    if (editBox_)
        editBox_->setCheckEmpty(required);
}

void EditBoxAccessor::setRejectedWords(const std::vector<std::wstring>& words) {
    if (editBox_)
        editBox_->setRejectedValues(words);
}
