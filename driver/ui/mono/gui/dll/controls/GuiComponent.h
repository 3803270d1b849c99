// The window components as the screens' services see them: a named component that can take
// the keyboard focus, the edit box that checks its own entry, and the list view that checks
// its item texts. The components themselves derive from these.
#pragma once

#include <cstdint>
#include <string>

class GuiComponent {
  public:
    virtual ~GuiComponent() = default;
    // False when the component has no enabled window to take the focus.
    virtual bool setFocus() = 0;
    virtual std::wstring getName() const = 0;
};

class EditBoxComponent : public GuiComponent {
  public:
    // 0 the entry is acceptable; 2 the second entry of a confirmation pair differs from the
    // first (whose second box is then cleared); any other value the entry is invalid.
    virtual int32_t hasInvalidInput() = 0;
};

class ListViewComponent : public GuiComponent {
  public:
    // False when an item text is empty, reserved or repeated.
    virtual bool validateItemTexts() = 0;
};
