// Installs a printer driver from its media into the stand-in machine as the installer
// application does (see InstallRoad.h), and adds a printer of the model.
//
// The exit status is 0 when the driver is installed and the printer added, 1 when not, 2 for
// a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/qivsinstall/InstallRoad.h"

namespace {

const char kUsage[] =
    "usage: qivsinstall [options] MEDIA\n"
    "MEDIA is the media folder searched for INF files (a Linux path or a Windows one)\n"
    "options:\n"
    "  --setup FILE        the setup options (MEDIA/ZQISETUP.INI)\n"
    "  --model NAME        the model to install (the options' TargetDriverName)\n"
    "  --printer NAME      the printer to add (the model's name)\n"
    "  --port NAME         its port (the spooler's default port)\n"
    "  --copy-flags N      the driver's file-copy flags (0x1, new files only)\n"
    "  --log FILE          the detail log (ZQ_SETUPDetail.LOG in the temporary folder)\n";

// A Linux path is reached through drive Z:, as the machine maps it.
std::string windowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return path;
    std::string w = "Z:" + path;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

bool parse(int argc, char** argv, qivsinstall::InstallOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg.rfind("--", 0) != 0) {
            if (!o.mediaFolder.empty())
                return false;
            o.mediaFolder = windowsPath(arg);
            continue;
        }
        if (!hasValue)
            return false;
        const std::string value = argv[++i];
        if (arg == "--setup")
            o.setupIni = windowsPath(value);
        else if (arg == "--model")
            o.model = value;
        else if (arg == "--printer")
            o.printerName = value;
        else if (arg == "--port")
            o.portName = value;
        else if (arg == "--log")
            o.logFile = windowsPath(value);
        else if (arg == "--copy-flags") {
            char* end = nullptr;
            o.copyFlags = static_cast<DWORD>(std::strtoul(value.c_str(), &end, 0));
            if (!end || *end)
                return false;
        } else {
            return false;
        }
    }
    if (o.mediaFolder.empty())
        return false;
    if (o.setupIni.empty())
        o.setupIni = o.mediaFolder + "\\ZQISETUP.INI";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qivsinstall::InstallOptions options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const qivsinstall::InstallResult result = qivsinstall::installFromMedia(options);
    if (!result.ok()) {
        std::fprintf(stderr, "qivsinstall: %s (code %u, last error %u)\n", result.message.c_str(),
                     static_cast<unsigned>(result.code), static_cast<unsigned>(result.lastError));
        return 1;
    }
    std::printf("installed from %s\n", options.mediaFolder.c_str());
    return 0;
}
