/*
 * Cuts a byte stream into items, keeping the partial header and body between feeds. Each pass of
 * the loop first completes the header, then takes as much body as the call still holds; a full
 * body goes to complete, which clears the state for the next header.
 */
#include "driver/gr/mono/qivs/pre/PassThroughAssembly.h"

#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

namespace {

bool forwarded(BYTE type) {
    using DisplayList::ItemType;
    return type == static_cast<BYTE>(ItemType::PageStart) ||
           type == static_cast<BYTE>(ItemType::PageEnd) ||
           type == static_cast<BYTE>(ItemType::PageText) ||
           type == static_cast<BYTE>(ItemType::DrawingData);
}

}  // namespace

bool PassThroughAssembly::feed(const BYTE* bytes, size_t count, const Sink& sink) {
    size_t at = 0;
    while (at < count) {
        // A header may arrive split: 3 bytes in one call and 5 in the next.
        if (headerCount_ < sizeof(header_)) {
            const size_t n = std::min(sizeof(header_) - headerCount_, count - at);
            std::memcpy(header_ + headerCount_, bytes + at, n);
            headerCount_ += n;
            at += n;
            if (headerCount_ < sizeof(header_))
                return true;
            // Length bytes 10 02 00 00 (hex) give 0x210, a body of 528 bytes.
            bodyLength_ = static_cast<DWORD>(header_[4]) | static_cast<DWORD>(header_[5]) << 8 |
                          static_cast<DWORD>(header_[6]) << 16 |
                          static_cast<DWORD>(header_[7]) << 24;
            if (bodyLength_ > kMaxBodyLength) {
                reset();
                return false;
            }
            body_.clear();
        }
        // With a length of 0 nothing is copied and the item completes in this same pass, even at
        // the end of the input.
        const size_t n = std::min<size_t>(bodyLength_ - body_.size(), count - at);
        if (n > 0 && body_.capacity() < bodyLength_)
            body_.reserve(bodyLength_);  // once the body starts
        body_.insert(body_.end(), bytes + at, bytes + at + n);
        at += n;
        if (body_.size() == bodyLength_ && !complete(sink))
            return false;
    }
    return true;
}

bool PassThroughAssembly::complete(const Sink& sink) {
    // A dropped item counts as success, so the feed goes on.
    const bool ok =
        !forwarded(header_[0]) || sink(header_, bodyLength_ ? body_.data() : nullptr, bodyLength_);
    // The next item reuses the body's room.
    headerCount_ = 0;
    bodyLength_ = 0;
    body_.clear();
    return ok;
}

void PassThroughAssembly::reset() {
    headerCount_ = 0;
    bodyLength_ = 0;
    body_.clear();
    body_.shrink_to_fit();
}
