// The checks a screen runs before the user leaves it: edit boxes that check their own entry,
// string settings whose length limits must hold, and lists checked as a whole. Every failure
// becomes a wording key; one warning box lists their texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class Application;
class EditBoxComponent;
class ListViewComponent;
class MetaDataIF;

class InputValidator {
  public:
    // An allocation failure passes on; any other failure gives an empty reference.
    static std::shared_ptr<InputValidator> create(HWND window, MetaDataIF* metaData,
                                                  const std::shared_ptr<Application>& model);
    virtual ~InputValidator() = default;
    InputValidator(const InputValidator&) = delete;
    InputValidator& operator=(const InputValidator&) = delete;

    // A name registers once, whichever way it came first.
    virtual void addEditBox(const std::shared_ptr<EditBoxComponent>& component);
    virtual void addListCheck(const std::shared_ptr<ListViewComponent>& component);
    virtual void addCheckedItem(const std::wstring& name);
    // True when nothing failed. The focus goes to the first failing component either way; the
    // box is left out within 500 ms of the end of the last one.
    virtual bool validate(bool showMessage);

  private:
    struct Entry {
        std::wstring name;
        std::shared_ptr<EditBoxComponent> component;
    };

    InputValidator(HWND window, MetaDataIF* metaData, std::shared_ptr<Application> model)
        : metaData_(metaData), model_(std::move(model)), window_(window) {}

    bool isRegistered(const std::wstring& name) const;
    // The entry's key, or nothing when it passes.
    std::wstring checkEntry(const Entry& entry, bool& focusGiven);
    bool itemFails(const std::wstring& name);
    std::wstring wording(const std::wstring& key) const;
    void showWarning(const std::vector<std::wstring>& keys);

    MetaDataIF* metaData_;
    std::shared_ptr<Application> model_;
    HWND window_;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<ListViewComponent>> listChecks_;
    DWORD lastBoxTime_ = 0;
    bool boxShown_ = false;
};
