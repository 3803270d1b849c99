// A one-of-N choice kept at a resource address: the choices come from the layout or from
// another address. With wordings the choices are wording keys and the key is stored; without,
// each choice is shown as it stands (an item holding line feeds gives one choice a line), the
// control's values are the choices' positions and the chosen text is stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;
class LocalStorage;
class ValueAccessor;

class PickOneConfigCoordinator : public Coordinator {
  public:
    static std::shared_ptr<PickOneConfigCoordinator> createWithItems(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<LocalStorage>& storage, const std::vector<std::wstring>& items,
        const std::wstring& valueUri, bool referWordings);
    static std::shared_ptr<PickOneConfigCoordinator> createWithItemsUri(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<LocalStorage>& storage, const std::wstring& itemsUri,
        const std::wstring& valueUri, bool referWordings);

    void onModelUpdate() override;
    // The control's selection changed: stores the chosen item and marks the page changed.
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"PickOneConfigCoordinator"; }
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<ValueAccessor>& accessor);
    virtual std::shared_ptr<ValueAccessor> getAccessor() { return accessor_; }
    // The first group given stays.
    virtual void setWholeGui(const std::shared_ptr<GuiComponent>& component);

    const std::wstring& value() const { return value_; }

  private:
    PickOneConfigCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                             HWND window, const std::shared_ptr<LocalStorage>& storage)
        : Coordinator(name, model, window, nullptr), storage_(storage), resolver_(storage) {}
    static std::shared_ptr<PickOneConfigCoordinator> make(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<LocalStorage>& storage, const std::vector<std::wstring>& items,
        const std::wstring& itemsUri, const std::wstring& valueUri, bool referWordings);

    // The choices the control offers without wordings: the items split at line feeds.
    void addPieces();
    // The control's value of the stored text: the position of the first choice equal to it.
    std::wstring shownValue() const;
    // The text to store for the control's value; false when it names no choice.
    bool chosenText(const std::wstring& selected, std::wstring& text) const;

    std::shared_ptr<ValueAccessor> accessor_;
    std::shared_ptr<GuiComponent> wholeGui_;
    std::wstring value_;
    std::shared_ptr<LocalStorage> storage_;
    std::wstring itemsUri_;
    std::wstring valueUri_;
    std::vector<std::wstring> items_;
    bool referWordings_ = true;
    ResourceResolver resolver_;
    // What the control's positions count, filled with the list.
    std::vector<std::wstring> pieces_;
};
