// The edit module's stream parser on any bytes the spool hooks hand over: item heads and
// bodies split at any byte, job texts, DEVMODEs, pages and drawing data in any order. Byte 0
// gives the size of each write (1 to 256, or the whole input for 0); the rest is the stream.
#include <cstdint>

#include "fuzz/EditMachine.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    fuzz::openEditPrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t piece = data[0] == 0 ? size : size_t(data[0]);
    fuzz::runEditJob(data + 1, size - 1, piece);
    return 0;
}
