/*
 * Pairs a stream of single rows into two-column lines. A pass runs from begin through addItem to
 * finish: the first row is dropped, then rows alternate between a label, which is held back, and
 * the text that completes it.
 */
#include "driver/ui/mono/gui/dll/controls/ListViewAccessor.h"

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"

void ListViewAccessor::begin() {
    skipFirst_ = true;
    // A label left without its value by the last pass does not pair with this one's rows.
    pending_ = false;
    if (list_)
        list_->clearItems();
}

void ListViewAccessor::addItem(const std::wstring& /*path*/, const std::wstring& key,
                               const std::wstring& text) {
    if (skipFirst_) {
        skipFirst_ = false;
        return;
    }
    if (!firstSeen_) {
        firstSeen_ = true;
        // The first label's key is also its line's value, so finish can select that line by it.
        firstKey_ = key;
    }
    if (pending_) {
        if (list_)
            list_->addItemTexts(pendingKey_, {pendingLabel_, text});
        pending_ = false;
        pendingKey_.clear();
        pendingLabel_.clear();
        return;
    }
    pending_ = true;
    pendingKey_ = key;
    // Cuts at an ASCII or a full-width colon.
    pendingLabel_ = StringUtil::truncateAtAny(text, L":\xFF1A");
}

void ListViewAccessor::finish() {
    if (list_)
        list_->selectValue(firstKey_);
    firstKey_.clear();
    firstSeen_ = false;
}
