// The coordinators of a list dialog that move entries between the dialog's settings model and
// its store: the name list (a pick that copies the picked entry into the model) and the Add,
// Update and Delete buttons, which ask before an update or a delete and explain every refusal
// of the store in a warning box owned by the dialog window.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"
#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogKind.h"

class PickOneCoordinator;
class ValueAccessor;

// The entry's values as the dialog shows them: the text watermark's four position values are
// never copied into the model on a pick, add or update.
EntryMap shownEntryValues(const ListDialogKind& kind, const EntryStore& store);
// The entry's name as the questions show it (a colour profile without its "mcp_").
std::wstring shownEntryName(const ListDialogKind& kind, const std::wstring& name);
// Writes the values into the model, in key order, with broadcast; refusals are ignored.
void writeEntryValues(Application& model, const EntryMap& values);

// The name list: a pick-one feature whose options are the entry names. The list itself (its
// options, shown value and reverting) is a pick-one coordinator's; this one decides what a
// pick does.
class WatermarkNamelistCoordinator : public ValueCoordinator {
  public:
    static std::shared_ptr<WatermarkNamelistCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<EntryStore>& store, const ListDialogKind& kind);

    std::wstring getTypeName() const override { return L"WatermarkNamelistCoordinator"; }
    void setGui(const std::shared_ptr<GuiComponent>& component) override;
    void setupComponent() override {}
    int32_t checkInput() override;
    void showValue(const CDB_Item_S&) override {}
    void revertInput() override;
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<ValueAccessor>& accessor);
    virtual std::shared_ptr<ValueAccessor> getAccessor();

  private:
    WatermarkNamelistCoordinator(const std::wstring& name, std::shared_ptr<Application> model,
                                 HWND window, std::shared_ptr<EntryStore> store,
                                 const ListDialogKind& kind,
                                 std::shared_ptr<PickOneCoordinator> list);

    std::shared_ptr<EntryStore> store_;
    const ListDialogKind& kind_;
    std::shared_ptr<PickOneCoordinator> list_;
};

// What the Add, Update and Delete coordinators share: the store, the model's values of the
// store's keys and the message boxes.
class EntryCoordinator : public Coordinator {
  public:
    void onModelUpdate() override {}
    void onValueChanged() override {}
    // The model's current value of the feature; empty when the model has no such item.
    std::wstring getModelValue(const std::wstring& key) const;

  protected:
    EntryCoordinator(const ListDialogKind& kind, const std::wstring& name,
                     std::shared_ptr<Application> model, HWND window, MetaDataIF* metaData,
                     std::shared_ptr<EntryStore> store)
        : Coordinator(name, std::move(model), window, metaData),
          kind_(kind),
          store_(std::move(store)) {}

    // The model's values of every store key.
    EntryMap modelValues() const;
    // The wording of the key (empty when there is none); "pwmk_" and the rest for a suffix.
    std::wstring text(const std::wstring& key) const;
    std::wstring prefixed(const std::wstring& suffix) const { return kind_.prefix + suffix; }
    int ask(const std::wstring& captionKey, const std::wstring& message, UINT flags) const;
    void warn(const std::wstring& message) const;
    // The pieces of a refused add ("add") or update ("update"), one line each.
    std::wstring refusalText(const wchar_t* action, const EntryCheckResult& result) const;
    // The selected entry's values into the model after a change of the store.
    void showSelected() const;
    // Adds the model's values as a new entry, or replaces the selected one by them; a refusal
    // is explained.
    bool storeValues(bool update);

    const ListDialogKind& kind_;
    std::shared_ptr<EntryStore> store_;
};

class EntryAddCoordinator : public EntryCoordinator {
  public:
    void execute() override;
    // Adds the model's values as a new entry; a refusal is explained.
    virtual bool apply();
    virtual void showEntry();
    static std::wstring typeNameOf(const ListDialogKind& kind) {
        return kind.classPrefix + std::wstring(L"AddCoordinator");
    }

  protected:
    using EntryCoordinator::EntryCoordinator;
};

class EntryUpdateCoordinator : public EntryCoordinator {
  public:
    void execute() override;
    // Replaces the selected entry by the model's values; a refusal is explained.
    virtual bool apply();
    virtual void showEntry();
    virtual bool confirm();
    static std::wstring typeNameOf(const ListDialogKind& kind) {
        return kind.classPrefix + std::wstring(L"UpdateCoordinator");
    }

  protected:
    using EntryCoordinator::EntryCoordinator;
};

class EntryDeleteCoordinator : public EntryCoordinator {
  public:
    void execute() override;
    virtual bool confirm();
    static std::wstring typeNameOf(const ListDialogKind& kind) {
        return kind.classPrefix + std::wstring(L"DeleteCoordinator");
    }

  protected:
    using EntryCoordinator::EntryCoordinator;
};

// One role (add, update, delete) of one dialog.
template <class Role, const ListDialogKind& Kind>
class ListCoordinator final : public Role {
  public:
    static constexpr const ListDialogKind& kind = Kind;

    // Registered with the model as an observer.
    static std::shared_ptr<ListCoordinator> create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model,
                                                   HWND window, MetaDataIF* metaData,
                                                   const std::shared_ptr<EntryStore>& store) {
        return guardedCreate([&] {
            auto coordinator =
                makeSharedChecked(new ListCoordinator(name, model, window, metaData, store));
            coordinator->attach();
            return coordinator;
        });
    }
    std::wstring getTypeName() const override { return Role::typeNameOf(Kind); }

  private:
    ListCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND window,
                    MetaDataIF* metaData, std::shared_ptr<EntryStore> store)
        : Role(Kind, name, std::move(model), window, metaData, std::move(store)) {}
};

using WatermarkAddCoordinator = ListCoordinator<EntryAddCoordinator, kTextWatermarkList>;
using WatermarkUpdateCoordinator = ListCoordinator<EntryUpdateCoordinator, kTextWatermarkList>;
using WatermarkDeleteCoordinator = ListCoordinator<EntryDeleteCoordinator, kTextWatermarkList>;
using ImageWatermarkAddCoordinator = ListCoordinator<EntryAddCoordinator, kImageWatermarkList>;
using ImageWatermarkUpdateCoordinator =
    ListCoordinator<EntryUpdateCoordinator, kImageWatermarkList>;
using ImageWatermarkDeleteCoordinator =
    ListCoordinator<EntryDeleteCoordinator, kImageWatermarkList>;
using OverlayWatermarkAddCoordinator = ListCoordinator<EntryAddCoordinator, kOverlayWatermarkList>;
using OverlayWatermarkUpdateCoordinator =
    ListCoordinator<EntryUpdateCoordinator, kOverlayWatermarkList>;
using OverlayWatermarkDeleteCoordinator =
    ListCoordinator<EntryDeleteCoordinator, kOverlayWatermarkList>;
using ManagedColorProfileAddCoordinator = ListCoordinator<EntryAddCoordinator, kColorProfileList>;
using ManagedColorProfileUpdateCoordinator =
    ListCoordinator<EntryUpdateCoordinator, kColorProfileList>;
using ManagedColorProfileDeleteCoordinator =
    ListCoordinator<EntryDeleteCoordinator, kColorProfileList>;
