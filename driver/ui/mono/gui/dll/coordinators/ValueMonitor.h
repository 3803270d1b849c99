// Shows a feature's current value as read-only text, optionally headed by the feature's label;
// a private feature's text is masked, one "*" a character.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;

class ValueMonitor : public Coordinator {
  public:
    static std::shared_ptr<ValueMonitor> create(const std::wstring& name,
                                                const std::shared_ptr<Application>& model,
                                                MetaDataIF* metaData, bool showLabel, bool masked);

    void onModelUpdate() override {}
    void execute() override {}
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ValueMonitor"; }
    // Every call replaces the text component.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component) { text_ = component; }

  private:
    ValueMonitor(const std::wstring& name, const std::shared_ptr<Application>& model,
                 MetaDataIF* metaData, bool showLabel, bool masked)
        : Coordinator(name, model, nullptr, metaData), showLabel_(showLabel), masked_(masked) {}

    std::wstring displayText();

    std::shared_ptr<GuiComponent> text_;
    std::wstring lastValue_;
    bool showLabel_;
    bool masked_;
};
