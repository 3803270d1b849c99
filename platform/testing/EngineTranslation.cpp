/*
 * Builds a colour translation with the engine's own makeXlate and keeps it alive for the test that
 * passes it to a driver.
 */
#include "platform/testing/EngineTranslation.h"

#include "platform/gdi/Engine.h"

namespace platform::testing {

struct EngineTranslation::Engine {
    std::unique_ptr<gdi::EngXlate> xlate;
};

EngineTranslation::EngineTranslation(const std::vector<ULONG>& sourceColours, FLONG extraFlags)
    : engine_(std::make_unique<Engine>()) {
    gdi::EngPalette source;
    source.mode = PAL_INDEXED;
    source.colors = sourceColours;
    engine_->xlate = gdi::makeXlate(source, gdi::bgrPalette(), extraFlags);
}

EngineTranslation::EngineTranslation(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

EngineTranslation EngineTranslation::fromColours(FLONG extraFlags) {
    auto engine = std::make_unique<Engine>();
    engine->xlate = gdi::makeXlate(gdi::bgrPalette(), gdi::bgrPalette(), extraFlags);
    return EngineTranslation(std::move(engine));
}

// Defaulted here because Engine is complete only in this source; unique_ptr cannot delete an
// incomplete type.
EngineTranslation::~EngineTranslation() = default;
EngineTranslation::EngineTranslation(EngineTranslation&&) noexcept = default;

XLATEOBJ* EngineTranslation::get() const {
    // Points into the owned translation, so it is valid only while its owner lives; a moved-from
    // object has none.
    return &engine_->xlate->xo;
}

}  // namespace platform::testing
