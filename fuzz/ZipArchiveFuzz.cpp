// Archives as the driver finds them on disk: opened, listed, read by name and by position.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/ZipArchive.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeMachineFile("fuzz/input.cfz", data, size);
    {
        // Lookups by name run here on an archive whose index has not been asked for. The scope
        // closes it before the file is opened again.
        std::unique_ptr<ZipArchive> walked(ZipArchive::open(L"C:\\fuzz\\input.cfz"));
        if (walked) {
            std::vector<unsigned char> bytes;
            walked->read(L"gui/main.json", bytes);
            walked->getEntryTime(L"gui/main.json");
        }
    }
    std::unique_ptr<ZipArchive> zip(ZipArchive::open(L"C:\\fuzz\\input.cfz"));
    if (!zip)
        return 0;
    // The index maps a name to a position, so each entry is read both ways, into the same vector.
    // Results are ignored, as an entry may fail to read.
    for (const auto& entry : zip->getIndex()) {
        std::vector<unsigned char> bytes;
        zip->readAt(entry.second, bytes);
        zip->read(entry.first, bytes);
        zip->getEntryTime(entry.first);
    }
    // Opens the file by path a second time while zip still exists.
    ArchiveFileAccess access(L"C:\\fuzz\\input.cfz");
    access.list(L"gui\\");
    return 0;
}
