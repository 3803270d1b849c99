// Writes the sample package's data and settings files into a folder, for the driver media:
// made on the stand-in machine the build gives it (QIVS_PLATFORM_ROOT), as the package's own
// installation makes them, then copied out. The exit status is 0 when every file is there.
//
// usage: package_data_files OUTPUT_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] != '/') {
        std::fputs("usage: package_data_files OUTPUT_FOLDER (an absolute path)\n", stderr);
        return 2;
    }
    std::vector<std::wstring> names;
    if (!sampleprinter::writePackageData(sampleprinter::builtPackageFiles(), &names)) {
        std::fprintf(stderr, "package_data_files: the data files were not made (%lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    const std::wstring output = sampleprinter::windowsPath(argv[1]) + L"\\";
    CreateDirectoryW(output.c_str(), nullptr);
    for (const std::wstring& name : names) {
        if (!CopyFileW((sampleprinter::driverFolder() + name).c_str(), (output + name).c_str(),
                       FALSE)) {
            std::fprintf(stderr, "package_data_files: %ls not copied (%lu)\n", name.c_str(),
                         static_cast<unsigned long>(GetLastError()));
            return 1;
        }
    }
    return 0;
}
