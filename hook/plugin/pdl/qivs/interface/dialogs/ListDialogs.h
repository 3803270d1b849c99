// The controllers of the plug-in's four list dialogs. A controller lives for one event 302: it
// gives the dialog a layout repository over the plug-in's storage with the dialog's folder and
// component types, puts the store into the layout as a named item, and runs the dialog's screen
// modally over the owner window. Without its layout the dialog does not open.
#pragma once

#include <memory>

#include <windows.h>

#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogKind.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/PluginDialog.h"

class CriticalSectionLock;
class DriverInfo;
class EntryStore;
class LayoutRepository;
class LocalStorage;
class MetaDataIF;
class PrinterHandle;

// What a controller is given besides its store.
struct ListDialogHost {
    CriticalSectionLock* lock = nullptr;
    PrinterHandle* printer = nullptr;
    std::shared_ptr<DriverInfo> driverInfo;
    std::shared_ptr<LocalStorage> storage;
    HWND owner = nullptr;
    MetaDataIF* metaData = nullptr;
};

class ListDialog : public PluginDialog {
  public:
    ~ListDialog() override;
    void run() override;
    // The component types (and the "doLua" command) the dialog's layouts may use.
    static void registerComponents(const ListDialogKind& kind,
                                   const std::shared_ptr<LayoutRepository>& layouts);

  protected:
    ListDialog(const ListDialogKind& kind, ListDialogHost host, std::shared_ptr<EntryStore> store);
    virtual void runScreen(const std::shared_ptr<EntryStore>& store);

    const ListDialogKind& kind_;
    ListDialogHost host_;
    std::shared_ptr<EntryStore> store_;
    std::shared_ptr<LayoutRepository> layouts_;
};

template <const ListDialogKind& Kind>
class KindListDialog final : public ListDialog {
  public:
    // Empty when making it fails; exhausted memory is thrown.
    static std::shared_ptr<KindListDialog> create(const ListDialogHost& host,
                                                  const std::shared_ptr<EntryStore>& store);

  private:
    KindListDialog(ListDialogHost host, std::shared_ptr<EntryStore> store)
        : ListDialog(Kind, std::move(host), std::move(store)) {}
    void runScreen(const std::shared_ptr<EntryStore>& store) override;
};

using WatermarkDialog = KindListDialog<kTextWatermarkList>;
using ImageWatermarkDialog = KindListDialog<kImageWatermarkList>;
using OverlayWatermarkDialog = KindListDialog<kOverlayWatermarkList>;
using ManagedColorProfileDialog = KindListDialog<kColorProfileList>;

// The controller of the dialog of that exact name; empty for any other name.
std::shared_ptr<PluginDialog> createListDialog(const wchar_t* dialogName,
                                               const ListDialogHost& host,
                                               const std::shared_ptr<EntryStore>& textWatermarks,
                                               const std::shared_ptr<EntryStore>& imageWatermarks,
                                               const std::shared_ptr<EntryStore>& overlays,
                                               const std::shared_ptr<EntryStore>& colorProfiles);
