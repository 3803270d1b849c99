// Records the clip of a drawing call: a rectangle as a clip Rect, a complex region as a clip
// path, none as ResetClip; a clip the page already holds is not written again.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

struct ClipCache {
    enum State : uint8_t { kNone = 0, kRect = 1, kComplex = 3 };
    bool valid = false;  // cleared by each page start: every page writes its clip again
    ULONG uniq = 0;
    State state = kNone;  // survives the page start
    RECTL rect{};
};

enum class ClipResult { Failed = -1, None = 0, Clipped = 1 };

class ClipRecorder {
  public:
    ClipRecorder(RecordBuffer& buffer, ClipCache& cache) : buffer_(buffer), cache_(cache) {}

    // Failed fails the drawing call; None draws unclipped.
    ClipResult recordClip(CLIPOBJ* clip);

  private:
    ClipResult resetClip();
    ClipResult rectClip(const RECTL& bounds);
    ClipResult complexClip(CLIPOBJ* clip);

    RecordBuffer& buffer_;
    ClipCache& cache_;
};
