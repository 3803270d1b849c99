// A form file as the edit module reads it for a job's overlay: its header and the items of the
// form page. Whatever the file holds, the job runs and the file stays as it was.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "fuzz/EditMachine.h"
#include "fuzz/FuzzMachine.h"

namespace {

std::vector<uint8_t> g_job;

// A set-colour record and a rectangle: the job's own page.
const std::vector<uint8_t> kDrawing = {0x30, 8, 0x01, 0, 10, 20, 30, 0, 0x10, 0, 1, 0, 40, 0, 0, 0,
                                       1,    0, 0,    0, 1,  0,  0,  0, 9,    0, 0, 0, 9,  0, 0, 0,
                                       1,    0, 0,    0, 1,  0,  0,  0, 9,    0, 0, 0, 9,  0, 0, 0};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    fuzz::openEditPrinter();
    CreateDirectoryA("C:\\forms", nullptr);
    g_job = fuzz::onePageJob(
        "@PJL SET FORMOVERLAY = ON\n@PJL SET FORMFILENAME = \"C:\\\\forms\\\\in.qff\"\n"
        "@PJL SET FORMXOFFSET = 30\n@PJL SET FORMYOFFSET = 40\n",
        kDrawing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeMachineFile("forms/in.qff", data, size);
    fuzz::runEditJob(g_job.data(), g_job.size(), g_job.size());
    std::ifstream in(fuzz::machinePath("forms/in.qff"), std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (after.size() != size || (size != 0 && std::memcmp(after.data(), data, size) != 0))
        __builtin_trap();
    return 0;
}
