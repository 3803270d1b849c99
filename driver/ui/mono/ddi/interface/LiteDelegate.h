// The two small records a sheets object receives: the delegate through which the page builder
// reports an applied or reset sheet, and the copy of a caller's hooks.
#pragma once

#include <windows.h>

class PropertySheets;

// The receiver of a property sheet's notifications: 1 when every page was applied, 0 when a
// page was reset. The user-interface module calls it by slot, so the order is fixed.
class LiteDelegateIF {
  public:
    virtual ~LiteDelegateIF() = default;
    virtual void notify(int value) = 0;
};

class LiteDelegate : public LiteDelegateIF {
  public:
    using Target = void (*)(PropertySheets* sheets, int value);

    // Throws "Bad Allocation : LiteDelegate." when it cannot be made.
    static LiteDelegate* create(PropertySheets* sheets);
    void notify(int value) override;

  private:
    LiteDelegate(PropertySheets* sheets, Target target) : sheets_(*sheets), target_(target) {}

    PropertySheets& sheets_;
    Target target_;
};

// What a caller of the property-sheet request may leave in its user data at initialisation:
// three pointers, read as they stand.
struct CallerHooksRecord_S {
    void* context;
    void (*applied)(void* context);
    // Non-zero when it stored the DEVMODE.
    BOOL (*storeDefaultDevmode)(void* context, PDEVMODEW devmode);
};

class CallerHooks {
  public:
    // A copy of the record, or null for a null record.
    static CallerHooks* create(const CallerHooksRecord_S* record);

    void notifyApplied() const;
    // False without a store function.
    bool storeDefaultDevmode(PDEVMODEW devmode) const;

  private:
    explicit CallerHooks(const CallerHooksRecord_S& record) : record_(record) {}

    CallerHooksRecord_S record_;
};
