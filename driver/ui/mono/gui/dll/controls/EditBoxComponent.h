// A single-line edit control that filters what the user types by a character class, lists of
// allowed and forbidden characters and a length limit in ANSI bytes, and reports every accepted
// change to its coordinator. The caption holds the last text it accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class EditBoxComponent : public GuiComponent {
  public:
    enum CharacterClass : int32_t {
        None = 0,
        Alphabet = 1,
        Numeric = 2,
        Alphanumeric = 3,
        PrintableAscii = 4,
        ValidPjl = 5
    };

    static std::shared_ptr<EditBoxComponent> create(const std::wstring& name,
                                                    const GeometryRecord& geometry,
                                                    HWND parentWindow,
                                                    std::weak_ptr<Coordinator> coordinator,
                                                    const std::shared_ptr<ControlIdPool>& idPool,
                                                    MetaDataIF* metaData, bool password);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void onCommand(uint16_t code) override;
    void show() override;
    void setText(const std::wstring& text) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"EditBoxComponent"; }

    virtual std::wstring getValue();
    virtual void setLengthLimits(uint32_t minimum, uint32_t maximum);
    // "class;0xNN,^0xNN": the class name, then characters let through or always removed.
    virtual void setCharacterClass(const std::wstring& classes);
    virtual void setCheckEmpty(bool check);
    // 0 the entry is acceptable; 2 the second entry of a confirmation pair differs from the
    // first (whose second box is then cleared); any other value the entry is invalid.
    virtual int32_t hasInvalidInput();
    virtual void selectAll();
    virtual void setRejectedValues(const std::vector<std::wstring>& values);
    virtual std::wstring getText();
    virtual void applyPassword();
    virtual int32_t getCaret();
    virtual void setCaret(int32_t position);
    // The caret one place back and a beep: what every removed character costs.
    virtual void rejectCharacter();
    // Takes out, in place, every character the class and the lists refuse.
    virtual bool filterText(std::wstring& text);

    uint32_t minLength() const { return minLength_; }
    uint32_t maxLength() const { return maxLength_; }

  protected:
    EditBoxComponent(std::wstring name, const GeometryRecord& geometry, uint16_t id,
                     HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                     std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                     bool password = false);

    // Reads, filters and limits the window text, then reports it (edit-box typing).
    void acceptTypedText();
    bool isSettingText() const { return settingText_; }
    bool lengthOutsideLimits(size_t length) const {
        return length < minLength_ || length > maxLength_;
    }

  private:
    bool keeps(wchar_t c) const;

    bool password_;
    int32_t characterClass_ = None;
    std::set<wchar_t> allowedCharacters_;
    std::set<wchar_t> forbiddenCharacters_;
    uint32_t maxLength_ = 0;
    uint32_t minLength_ = 0;
    bool settingText_ = false;
    bool checkEmpty_ = true;
    std::vector<std::wstring> rejectedValues_;
};
