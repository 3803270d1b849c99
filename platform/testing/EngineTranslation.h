// A colour translation (XLATEOBJ) as the engine hands one to a driver with an image, for
// tests that call a driver's bitmap functions directly: from a source palette to the device's
// 24-bit colours, with the flags the engine adds (XO_HOST_ICM when the application matched).
#pragma once

#include <memory>
#include <vector>

#include <winddi.h>
#include <windows.h>

namespace platform::testing {

class EngineTranslation {
  public:
    // From an indexed source whose colours are 0x00RRGGBB (blue in the low byte).
    explicit EngineTranslation(const std::vector<ULONG>& sourceColours, FLONG extraFlags = 0);
    // From a source of 24-bit colours.
    static EngineTranslation fromColours(FLONG extraFlags = 0);
    ~EngineTranslation();
    EngineTranslation(EngineTranslation&&) noexcept;

    XLATEOBJ* get() const;

  private:
    struct Engine;
    explicit EngineTranslation(std::unique_ptr<Engine> engine);
    std::unique_ptr<Engine> engine_;
};

}  // namespace platform::testing
