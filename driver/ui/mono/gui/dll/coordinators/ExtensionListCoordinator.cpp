/*
 * Fills a list view with one row for each extension name that extensions_ reports for its module
 * and printer. Each model update reads the names, turns each into a display name through the
 * wordings, and adds the values of the configured info keys as further cells. Until a list view
 * has been set, an update does nothing.
 */
#include "driver/ui/mono/gui/dll/coordinators/ExtensionListCoordinator.h"

#include <stdexcept>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

std::shared_ptr<ExtensionListCoordinator> ExtensionListCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    MetaDataIF* metaData, PrinterHandle* printer, const std::vector<std::wstring>& infoKeys,
    HMODULE module) {
    return guardedCreate([&] {
        // A null module stands for the one this code runs in.
        auto coordinator = makeSharedChecked(new ExtensionListCoordinator(
            name, model, window, metaData, module ? module : thisModule(), printer, infoKeys));
        coordinator->attach();
        return coordinator;
    });
}

ExtensionListCoordinator::ExtensionListCoordinator(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model,
                                                   HWND window, MetaDataIF* metaData,
                                                   HMODULE module, PrinterHandle* printer,
                                                   std::vector<std::wstring> infoKeys)
    : Coordinator(name, model, window, metaData),
      extensions_(module, printer),
      infoKeys_(std::move(infoKeys)) {}

void ExtensionListCoordinator::setListView(const std::shared_ptr<ListViewComponent>& listView) {
    try {
        // Thrown and caught within this method, so a null argument changes nothing and the caller
        // sees no error. The first list view given stays.
        if (!listView)
            throw std::invalid_argument("list_view is NULL.");
        if (!listView_)
            listView_ = listView;
    } catch (...) {
    }
}

// Tries the extension's own wording, then its wording as an option of this coordinator's item, and
// falls back to the raw name, so the cell is blank only for an empty name.
std::wstring ExtensionListCoordinator::displayName(const std::wstring& extension) const {
    std::wstring text = wording::text(metaData(), extension);
    if (text.empty())
        text = wording::optionText(metaData(), name(), extension);
    return text.empty() ? extension : text;
}

void ExtensionListCoordinator::onModelUpdate() {
    try {
        if (!listView_)
            return;
        for (const std::wstring& extension : extensions_.getNames()) {
            // The display name comes first and the info values follow in infoKeys_ order; two keys
            // give three cells. The row itself is identified by the raw extension name, not by the
            // translated text.
            std::vector<std::wstring> cells{displayName(extension)};
            for (const std::wstring& key : infoKeys_)
                cells.push_back(extensions_.getValue(extension, key));
            listView_->addItemTexts(extension, cells);
        }
    } catch (...) {
    }
}
