// What ties components to the settings model: a coordinator serves one named item, observes
// the screen's model (which holds it weakly) and runs its command when its component says so.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

class Application;
class MetaDataIF;

class Coordinator {
  public:
    virtual ~Coordinator() = default;
    // The set of items or their visibility may have changed.
    virtual void onModelUpdate() = 0;
    virtual void execute() = 0;
    // Values changed: read them again.
    virtual void onValueChanged() = 0;
    virtual std::wstring getTypeName() const = 0;
    // Registers with the model as an observer; nothing without a model.
    virtual void attach();

    // The reference attach registers, set once the new object is shared (again when the
    // earlier one has expired).
    void setSelf(const std::shared_ptr<Coordinator>& self) {
        if (self_.expired())
            self_ = self;
    }
    const std::wstring& name() const { return name_; }
    const std::shared_ptr<Application>& model() const { return model_; }
    HWND window() const { return window_; }
    MetaDataIF* metaData() const { return metaData_; }

  protected:
    Coordinator(std::wstring name, std::shared_ptr<Application> model, HWND window,
                MetaDataIF* metaData)
        : name_(std::move(name)), model_(std::move(model)), window_(window), metaData_(metaData) {}

  private:
    std::weak_ptr<Coordinator> self_;
    std::wstring name_;
    std::shared_ptr<Application> model_;
    HWND window_;
    MetaDataIF* metaData_;
};
