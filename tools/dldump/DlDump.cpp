// Prints a display-list stream readably: its items, and the drawing records of each page with
// their fields. With --records the file holds drawing data alone (a page's joined drawing-data
// bodies). The exit status is 0 when the whole file was read, 1 when a fault ended the reading
// (the fault is printed last), 2 when the file cannot be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListPrinter.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: dldump [--records] FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool recordsOnly = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--records") {
            recordsOnly = true;
        } else if (path.empty()) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) {
        return usage();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "dldump: cannot read %s\n", path.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    if (recordsOnly) {
        const auto records = DisplayList::DisplayListDecoder::decodeRecords(bytes);
        DisplayList::printRecords(std::cout, records);
        return records.ok() ? 0 : 1;
    }
    const auto stream = DisplayList::DisplayListDecoder::decodeStream(bytes);
    DisplayList::printStream(std::cout, stream);
    return stream.ok() ? 0 : 1;
}
