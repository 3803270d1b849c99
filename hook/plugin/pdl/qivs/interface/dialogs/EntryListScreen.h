// The screen of a list dialog: a sub-dialog over the dialog's store. OK asks what becomes of
// edits not yet in the store, saves the store and marks the opening page changed; Cancel drops
// the store's unsaved changes. A dialog whose store could not be made still opens and closes.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryCoordinators.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogKind.h"

class EntryListScreen : public SubDialog {
  public:
    EntryListScreen(std::wstring name, const ScreenEnvironment& environment, HWND owner,
                    std::shared_ptr<EntryStore> store, const ListDialogKind& kind);
    ~EntryListScreen() override;

    // False, the dialog staying open, when a check, the question or the save refuses.
    bool ok() override;
    // Only the first call acts.
    void cancel() override;
    // Whether the model's values differ from the selected entry's.
    virtual bool hasUnsavedChanges();
    // The model's current value of the feature; empty when the model has no such item.
    virtual std::wstring getCurrentValue(const std::wstring& key);
    // IDYES when the edits went into the store, IDNO when the stored values came back,
    // IDCANCEL when the dialog stays.
    virtual int askSaveOnClose();

  protected:
    // Whether the close question offers to add the edits as a new entry (else to update).
    bool closeAdds();
    virtual std::shared_ptr<EntryAddCoordinator> makeAdd() = 0;
    virtual std::shared_ptr<EntryUpdateCoordinator> makeUpdate() = 0;

    std::shared_ptr<EntryStore> store;
    const ListDialogKind& kind;

  private:
    std::wstring text(const std::wstring& key);
    bool differsFromSelected(const EntryMap& entry);
    bool anyFieldFilled();
};

template <const ListDialogKind& Kind>
class ListDialogScreen final : public EntryListScreen {
  public:
    ListDialogScreen(std::wstring name, const ScreenEnvironment& environment, HWND owner,
                     std::shared_ptr<EntryStore> store)
        : EntryListScreen(std::move(name), environment, owner, std::move(store), Kind) {}

  protected:
    std::shared_ptr<EntryAddCoordinator> makeAdd() override {
        return ListCoordinator<EntryAddCoordinator, Kind>::create(Kind.addButtonType, settingsModel,
                                                                  window, metaData, store);
    }
    std::shared_ptr<EntryUpdateCoordinator> makeUpdate() override {
        return ListCoordinator<EntryUpdateCoordinator, Kind>::create(
            Kind.updateButtonType, settingsModel, window, metaData, store);
    }
};

using WatermarkDialogScreen = ListDialogScreen<kTextWatermarkList>;
using ImageWatermarkDialogScreen = ListDialogScreen<kImageWatermarkList>;
using OverlayWatermarkDialogScreen = ListDialogScreen<kOverlayWatermarkList>;
using ManagedColorProfileDialogScreen = ListDialogScreen<kColorProfileList>;
