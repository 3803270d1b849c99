// An edit box for a fixed-point number: the text shown times 10^decimals is the value, kept
// within a minimum and a maximum. It checks what the user types as a number and commits a
// value to its coordinator only once it is complete and in range; it is also the value box of
// the up-down and scroll boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"

class ValueEditBoxComponent : public EditBoxComponent {
  public:
    // Minimum 0, maximum 100, no decimals, not quiet.
    static std::shared_ptr<ValueEditBoxComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData);

    void onCommand(uint16_t code) override;
    // 1 while the last change was not committed.
    int32_t hasInvalidInput() override;
    // Reads the text as a number, removing what cannot belong to one; whether it is complete.
    bool filterText(std::wstring& text) override;
    std::wstring getTypeName() const override { return L"ValueEditBoxComponent"; }

    virtual int32_t getIntValue();
    virtual void setIntValue(int32_t value);
    // Bounds given the wrong way round are taken in order.
    virtual void setRange(int32_t minimum, int32_t maximum, int32_t decimals);
    // A quiet box never runs its coordinator.
    virtual void setQuiet(bool quiet) { quiet_ = quiet; }
    virtual int32_t clampValue(int32_t value);

    bool isCommitted() const { return committed_; }

  private:
    using EditBoxComponent::EditBoxComponent;

    enum class State { Start, Sign, Zero, Integer, Separator, Fraction, TooLong };
    // What one character does in a state; false when it is removed.
    bool step(State& state, std::wstring& text, size_t& at, int32_t& fractionDigits);
    bool zeroStarts() const;
    void onUpdate();
    void commit();
    size_t boundLength(int32_t bound) const;

    int32_t decimals_ = 0;
    int32_t maximum_ = 100;
    int32_t minimum_ = 0;
    wchar_t decimalSeparator_ = L'.';
    bool committed_ = false;
    bool quiet_ = false;
    int32_t insertedZeros_ = 0;
};
