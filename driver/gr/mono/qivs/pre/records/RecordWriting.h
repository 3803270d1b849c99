// Writing a fixed-size record into the record buffer in one step.
#pragma once

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

template <class R>
uint8_t* putRecord(RecordBuffer& buffer, const R& record) {
    uint8_t* at = buffer.allocateRecord(sizeof(R));
    if (at)
        DisplayList::store(record, at);
    return at;
}

inline uint8_t idOf(DisplayList::RecordId id) {
    return static_cast<uint8_t>(id);
}
