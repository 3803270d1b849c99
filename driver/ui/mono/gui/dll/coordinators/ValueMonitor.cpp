/*
 * Follows one feature and writes its value to a text control whenever it changes. onValueChanged
 * keeps the raw value in lastValue_, and displayText builds the shown text from it with the
 * wording lookups. Set the control before the first value arrives: a value is remembered even when
 * there is no control, and the same non-empty value is not written again.
 */
#include "driver/ui/mono/gui/dll/coordinators/ValueMonitor.h"

#include "common/include/LangDB.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

std::shared_ptr<ValueMonitor> ValueMonitor::create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model,
                                                   MetaDataIF* metaData, bool showLabel,
                                                   bool masked) {
    return guardedCreate([&] {
        auto monitor =
            makeSharedChecked(new ValueMonitor(name, model, metaData, showLabel, masked));
        monitor->attach();
        return monitor;
    });
}

void ValueMonitor::onValueChanged() {
    try {
        const CDB_Item_S* item = model() ? model()->getItemInfo(name()) : nullptr;
        if (!item)
            return;
        const std::wstring value = item->currentValue ? item->currentValue : L"";
        // An empty value is never skipped. lastValue_ starts out empty, so otherwise a first empty
        // value would not reach the control.
        if (value == lastValue_ && !lastValue_.empty())
            return;
        lastValue_ = value;
        if (!text_ || !metaData())
            return;
        text_->setText(displayText());
    } catch (...) {
    }
}

std::wstring ValueMonitor::displayText() {
    std::wstring text;
    if (showLabel_) {
        const std::wstring label = wording::text(metaData(), name());
        text = (label.empty() ? name() : label) + L"\r\n";
    }
    std::wstring display = wording::optionText(metaData(), name(), lastValue_);
    if (display.empty())
        display = lastValue_;
    // The mask is applied after the option lookup, so its length follows the display text and not
    // the raw value; the label stays readable.
    if (masked_)
        display.assign(display.size(), L'*');
    return text + display;
}
