// Serialised model data as the spooler keeps it: the model stream, its header and the list
// of model records.
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ModelSsdList.h"
#include "driver/capsdb/capsdb/SsdModelHeader.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    SsdStream stream;
    stream.assign(bytes);
    std::unique_ptr<CapsModel> model = CapsModel::readSsd(stream, nullptr);
    if (model) {
        // What was read writes again.
        SsdStream out;
        model->writeSsd(&out);
    }
    SsdStream headerStream;
    headerStream.assign(bytes);
    SsdModelHeader header;
    header.read(headerStream);
    SsdStream listStream;
    listStream.assign(bytes);
    ModelSsdList::read(listStream);
    return 0;
}
