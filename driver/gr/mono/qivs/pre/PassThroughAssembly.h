// Assembles the stream items an application sends in pass-through mode, in pieces of any
// size across escape calls: an 8-byte item header (type, three reserved bytes, u32 body
// length, little-endian), then the body. Complete page-start, page-end, page-text and
// drawing-data items go to the sink; any other item (job text, DEVMODE, ...) is dropped.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class PassThroughAssembly {
  public:
    // Header and body (null with a length of 0) of one complete item; false fails the feed.
    using Sink = std::function<bool(const BYTE* header, const BYTE* body, DWORD length)>;

    // The largest body accepted: an application's length is never allocated unchecked.
    static constexpr DWORD kMaxBodyLength = 16u * 1024u * 1024u;

    // Takes count bytes; false when the sink fails or an item announces a body beyond the
    // limit (the partial item is then discarded).
    bool feed(const BYTE* bytes, size_t count, const Sink& sink);
    // Forgets a partial item.
    void reset();
    bool idle() const { return headerCount_ == 0; }

  private:
    bool complete(const Sink& sink);

    BYTE header_[8] = {};
    size_t headerCount_ = 0;
    DWORD bodyLength_ = 0;
    std::vector<BYTE> body_;
};
