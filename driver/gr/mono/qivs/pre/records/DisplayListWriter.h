// Everything a PDEV records its pages with: the record buffer and item writer, the graphic
// state, clip and text last written in the page, and the colour matching.
#pragma once

#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"
#include "driver/gr/mono/qivs/pre/records/ColourMatching.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateCache.h"
#include "driver/gr/mono/qivs/pre/records/PenDescription.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"
#include "driver/gr/mono/qivs/pre/records/StreamItemWriter.h"
#include "driver/gr/mono/qivs/pre/records/TextState.h"

class DisplayListWriter {
  public:
    explicit DisplayListWriter(RecordHost& host) : buffer_(host), items_(buffer_), text_(host) {}

    RecordBuffer& buffer() { return buffer_; }
    StreamItemWriter& items() { return items_; }
    GraphicStateCache& state() { return state_; }
    ClipCache& clip() { return clip_; }
    ColourMatching& colourMatching() { return matching_; }
    TextState& text() { return text_; }
    PenMaker& pens() { return pens_; }

    // The job's resolution (dots per inch), for the units of cosmetic dash patterns.
    void setResolution(ULONG dpi) { resolution_ = dpi; }
    ULONG resolution() const { return resolution_; }
    // On for a colour job whose ICM profile is used and matched by the driver.
    void setColourMatchingOn(bool on) { matchingOn_ = on; }
    // The matching the state records apply, or null when the driver does not match.
    const ColourMatching* activeMatching() const { return matchingOn_ ? &matching_ : nullptr; }

    // A new page holds no state yet: the first use of each state writes it.
    void startPage() {
        state_.clearWritten();
        clip_.valid = false;
        text_.startPage();
    }

  private:
    RecordBuffer buffer_;
    StreamItemWriter items_;
    GraphicStateCache state_;
    ClipCache clip_;
    ColourMatching matching_;
    TextState text_;
    PenMaker pens_;
    ULONG resolution_ = 600;
    bool matchingOn_ = false;
};
