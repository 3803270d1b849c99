// Packs a folder into a zip archive: qivs_pack_archive <archive> <folder> [prefix] [--stored]
// Entries are the folder's files in name order, named prefix + relative path with "/", with a
// fixed time, so the same sources always give the same archive.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/foundation/tests/support/ZipBuilder.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <archive> <folder> [prefix] [--stored]\n", argv[0]);
        return 2;
    }
    std::string prefix;
    testsupport::ZipMethod method = testsupport::ZipMethod::Deflated;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stored") == 0) {
            method = testsupport::ZipMethod::Stored;
        } else {
            prefix = argv[i];
        }
    }
    testsupport::ZipBuilder builder;
    try {
        builder.directory(argv[2], prefix, method);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    if (!builder.write(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
