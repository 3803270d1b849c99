// The model list of an archive ("modelssdlist.msl"): per model its id, the document entry
// it is read from, its serialised entry (may be empty) and the document's byte sum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/ModelSsdRecord.h"

class SsdStream;

class ModelSsdList {
  public:
    static constexpr const wchar_t* kEntryName = L"modelssdlist.msl";

    static void write(SsdStream& stream, const std::vector<ModelSsdRecord>& records);
    // Records of a decompressed list; reading stops at the first record that the data does
    // not hold whole (the records before it are kept, also under a count larger than the
    // data).
    static std::vector<ModelSsdRecord> read(SsdStream& stream);

    // The list as a compressed block, and back. A block that does not decompress, or a
    // count of 0, gives no records.
    static std::vector<BYTE> toBlock(const std::vector<ModelSsdRecord>& records);
    static std::vector<ModelSsdRecord> fromBlock(const std::vector<BYTE>& block);
};
