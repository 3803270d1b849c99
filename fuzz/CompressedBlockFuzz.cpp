// Compressed blocks as stored printer data holds them: a stated length and deflate data.
#include <cstdint>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "driver/capsdb/capsdb/ModelSsdList.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> out;
    if (uncompressBlock(data, size, &out)) {
        // A block that opens compresses and opens again to the same bytes.
        std::vector<BYTE> again;
        std::vector<BYTE> back;
        if (!compressBlock(out.data(), static_cast<DWORD>(out.size()), &again) ||
            !uncompressBlock(again.data(), again.size(), &back) || back != out) {
            __builtin_trap();
        }
    }
    SsdStream stream;
    stream.uncompressFromVector(data, size);
    ModelSsdList::fromBlock(std::vector<BYTE>(data, data + size));
    return 0;
}
