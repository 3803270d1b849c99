// Free text kept at a resource address ("temp:", "local:", "layout:") instead of a driver
// feature: an edit box or a read-only text shows it, and typing writes it back. These values
// are never locked and never mark the page changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;
class LocalStorage;
class StringAccessor;

class StringConfigCoordinator : public Coordinator {
  public:
    static std::shared_ptr<StringConfigCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<LocalStorage>& storage, const std::wstring& valueUri,
        const std::wstring& charType, int32_t minLength, int32_t maxLength, bool required,
        const std::wstring& wordListUri);

    void onModelUpdate() override;
    // The control's text changed: writes it when it differs and refreshes the model.
    void execute() override;
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"StringConfigCoordinator"; }
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<StringAccessor>& accessor);
    // Shows the text at the address, or the list there one item a line, and takes the address
    // as the one written to.
    virtual void showResource(const std::wstring& address);
    // The first group given stays.
    virtual void setWholeGui(const std::shared_ptr<GuiComponent>& component);

    const std::wstring& value() const { return value_; }

  private:
    StringConfigCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                            HWND window, const std::shared_ptr<LocalStorage>& storage)
        : Coordinator(name, model, window, nullptr), storage_(storage), resolver_(storage) {}

    std::shared_ptr<StringAccessor> accessor_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<GuiComponent> wholeGui_;
    std::wstring value_;
    std::wstring valueUri_;
    std::wstring wordListUri_;
    ResourceResolver resolver_;
    std::wstring charType_;
    int32_t minLength_ = 0;
    // -1: no limit.
    int32_t maxLength_ = 0;
    bool required_ = false;
};
