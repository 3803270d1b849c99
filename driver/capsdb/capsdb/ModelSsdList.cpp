/*
 * Turns model records into a compressed block and back, with SsdStream doing the encoding. toBlock
 * writes and then compresses, fromBlock decompresses and then reads, so write and read must keep
 * the same field order after the leading count.
 */
#include "driver/capsdb/capsdb/ModelSsdList.h"

#include "driver/capsdb/capsdb/SsdStream.h"

void ModelSsdList::write(SsdStream& stream, const std::vector<ModelSsdRecord>& records) {
    stream.writeInt(static_cast<int32_t>(records.size()));
    for (const ModelSsdRecord& r : records) {
        stream.writeString(r.modelId);
        stream.writeString(r.documentEntry);
        stream.writeString(r.ssdEntry);
        stream.writeInt(r.checksum);
    }
}

std::vector<ModelSsdRecord> ModelSsdList::read(SsdStream& stream) {
    std::vector<ModelSsdRecord> records;
    stream.readList(records, [&](ModelSsdRecord& r) {
        // The chain stops at the first field that cannot be read, and its false ends the list
        // there.
        return stream.readString(r.modelId) && stream.readString(r.documentEntry) &&
               stream.readString(r.ssdEntry) && stream.readInt(r.checksum);
    });
    return records;
}

std::vector<BYTE> ModelSsdList::toBlock(const std::vector<ModelSsdRecord>& records) {
    SsdStream stream;
    write(stream, records);
    return stream.compressToVector();
}

std::vector<ModelSsdRecord> ModelSsdList::fromBlock(const std::vector<BYTE>& block) {
    SsdStream stream;
    if (!stream.uncompressFromVector(block)) {
        return {};
    }
    return read(stream);
}
