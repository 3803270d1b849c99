// What the current page holds of text: the glyphs the post-processor registered and the font
// last written. The registrations end with the page (or when memory runs out), the font with
// the page start.
#pragma once

#include <utility>

#include "driver/gr/mono/qivs/pre/records/FontDescriptor.h"
#include "driver/gr/mono/qivs/pre/records/GlyphCoder.h"
#include "driver/gr/mono/qivs/pre/records/GlyphOrigins.h"
#include "driver/gr/mono/qivs/pre/records/GlyphRegistrations.h"
#include "driver/gr/mono/qivs/pre/records/RecordHost.h"

class TextState {
  public:
    explicit TextState(RecordHost& host) : host_(host), registrations_(host) {}

    RecordHost& host() { return host_; }
    GlyphRegistrations& registrations() { return registrations_; }
    // The glyph codings of the job, kept from page to page.
    GlyphCodings& codings() { return codings_; }
    // The bitmap origins of the font last drawn, kept from string to string.
    GlyphOrigins& origins() { return origins_; }

    // The font last written in the page, or null.
    const FontDescriptor* pageFont() const { return fontWritten_ ? &font_ : nullptr; }
    void setPageFont(FontDescriptor font) {
        font_ = std::move(font);
        fontWritten_ = true;
    }
    void startPage() { fontWritten_ = false; }

  private:
    RecordHost& host_;
    GlyphRegistrations registrations_;
    GlyphCodings codings_;
    GlyphOrigins origins_;
    FontDescriptor font_;
    bool fontWritten_ = false;
};
