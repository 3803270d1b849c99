// Shows a printer job as the printer reads it: its job-language header, its QIVS commands by
// kind, its pages and bands; with --png DIR each page as a 1-bit picture DIR/page-N.png. The
// exit status is 0 when the whole job was read and drawn, 1 when a fault ended the reading or
// the drawing (the fault is printed), 2 when the file cannot be read or a picture written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: qivsdecode FILE [--png DIR]\n");
    return 2;
}

void printHeader(const QivsStream::DecodedStream& stream) {
    const std::vector<std::string> lines = stream.jobLanguage();
    std::cout << "Job language: " << lines.size() << " lines\n";
    for (const std::string& line : lines) {
        std::string shown = line;
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.pop_back();
        std::cout << "  " << shown << "\n";
    }
}

void printCommands(const std::vector<QivsStream::Command>& commands) {
    std::map<std::string, size_t> byName;
    size_t bands = 0;
    for (const QivsStream::Command& c : commands) {
        const char* name = QivsStream::commandName(c.opcode);
        ++byName[name ? name : "?"];
        bands += c.opcode == QivsStream::Op::kBandStart ? 1 : 0;
    }
    std::cout << "QIVS commands: " << commands.size() << ", " << bands << " bands\n ";
    for (const auto& [name, count] : byName)
        std::cout << " " << name << " " << count << ";";
    std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string path, pngFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--png" && i + 1 < argc)
            pngFolder = argv[++i];
        else if (path.empty() && arg.rfind("--", 0) != 0)
            path = arg;
        else
            return usage();
    }
    if (path.empty())
        return usage();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qivsdecode: cannot read %s\n", path.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    std::cout << path << ": " << bytes.size() << " bytes\n";
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(bytes);
    printHeader(stream);
    const std::vector<QivsStream::Command> commands = stream.commands();
    printCommands(commands);
    // Pages are drawn only for their pictures, each written as it ends; the structure is
    // followed either way.
    QivsStream::RenderOptions options;
    options.draw = !pngFolder.empty();
    std::vector<std::string> written;
    std::string pngError;
    options.onPage = [&](size_t index, QivsStream::PagePicture&& page) {
        const std::string picture = pngFolder + "/page-" + std::to_string(index + 1) + ".png";
        if (pngError.empty() && QivsStream::writePagePng(page, picture, &pngError))
            written.push_back(picture);
    };
    const QivsStream::RenderedJob job = QivsStream::renderPages(commands, options);
    for (size_t i = 0; i < job.sizes.size(); ++i)
        std::cout << "Page " << i + 1 << ": " << job.sizes[i].width << " x " << job.sizes[i].height
                  << " pixels\n";
    for (const std::string& w : job.warnings)
        std::cout << "Not drawn: " << w << "\n";
    int status = 0;
    if (!stream.ok()) {
        std::cout << "Fault at byte " << stream.errorOffset << ": " << stream.error << "\n";
        status = 1;
    }
    if (!job.ok()) {
        std::cout << "Drawing stopped: " << job.error << "\n";
        status = 1;
    }
    for (const std::string& picture : written)
        std::cout << "Wrote " << picture << "\n";
    if (!pngError.empty()) {
        std::fprintf(stderr, "qivsdecode: %s\n", pngError.c_str());
        return 2;
    }
    return status;
}
