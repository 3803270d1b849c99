/*
 * Writes and reads the model header as a count, the model id, the clone ids, the document entry
 * and the checksum; both methods must keep this order.
 */
#include "driver/capsdb/capsdb/SsdModelHeader.h"

#include "driver/capsdb/capsdb/SsdStream.h"

namespace {
// The length prefix alone, which is the least a stored text can take.
constexpr size_t kMinTextBytes = 4;
}

void SsdModelHeader::write(SsdStream& stream) const {
    // The count includes the model id, so two clones are stored as 3, and read starts its loop at
    // 1.
    stream.writeInt(static_cast<int32_t>(cloneIds.size() + 1));
    stream.writeString(modelId);
    for (const std::wstring& id : cloneIds) {
        stream.writeString(id);
    }
    stream.writeString(documentEntry);
    stream.writeInt(checksum);
}

bool SsdModelHeader::read(SsdStream& stream) {
    *this = SsdModelHeader();
    uint32_t count = 0;
    // The model id, the clone ids, the entry and the checksum follow the count.
    if (!stream.readCount(count, kMinTextBytes) || count == 0) {
        return false;
    }
    if (!stream.readString(modelId)) {
        return false;
    }
    for (uint32_t i = 1; i < count; ++i) {
        std::wstring id;
        if (!stream.readString(id)) {
            return false;
        }
        cloneIds.push_back(std::move(id));
    }
    return stream.readString(documentEntry) && stream.readInt(checksum);
}
