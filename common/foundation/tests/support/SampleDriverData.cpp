/*
 * Loads a fixture folder into a map from entry name to bytes and turns that map into a zip
 * archive. The constructor converts pixel text and movie text while loading, so later calls to set
 * and remove work on the finished binary entries under their converted names. builder packs the
 * map as it stands at that moment, and write sends the result to the host path behind a Windows
 * path. A fixture file that cannot be opened reads as an empty string.
 */
#include "common/foundation/tests/support/SampleDriverData.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <windows.h>

#include "common/foundation/tests/support/SampleMovie.h"
#include "platform/testing/Machine.h"

namespace testsupport {

std::string testdataDirectory() {
#ifdef QIVS_TESTDATA_DIR
    return QIVS_TESTDATA_DIR;
#else
    return "testdata";
#endif
}

namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Appends the lowest bytes of value, least significant first, as BMP fields and pixels need: 54 in
// four bytes becomes 36 00 00 00 in hex.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Palette characters to colours; false for a line that is no palette line.
bool readPalette(const std::string& line, std::map<char, uint32_t>& colours) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != "palette")
        return false;
    while (in >> word) {
        // A word is exactly eight characters, such as a=FF8000, which maps 'a' to 0xFF8000; a
        // repeated character keeps its last colour.
        if (word.size() != 8 || word[1] != '=')
            return false;
        colours[word[0]] = static_cast<uint32_t>(std::stoul(word.substr(2), nullptr, 16));
    }
    return !colours.empty();
}

}  // namespace

std::string bmpFromPixelText(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::map<char, uint32_t> colours;
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        // Comments and blank lines are skipped only until the palette is read; after that each
        // line counts as a pixel row, so a blank line following a non-empty row fails the width
        // check.
        if (colours.empty() && (line.empty() || line[0] == '#'))
            continue;
        if (colours.empty()) {
            if (!readPalette(line, colours))
                return {};
        } else if (!rows.empty() && line.size() != rows.front().size()) {
            return {};
        } else {
            rows.push_back(line);
        }
    }
    if (rows.empty())
        return {};
    const auto width = static_cast<uint32_t>(rows.front().size());
    const auto height = static_cast<uint32_t>(rows.size());
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
    // stride of 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::string bmp = "BM";
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
    putLittleEndian(bmp, 54 + stride * height, 4);
    putLittleEndian(bmp, 0, 4);
    putLittleEndian(bmp, 54, 4);
    for (uint32_t value : {40u, width, height})
        putLittleEndian(bmp, value, 4);
    putLittleEndian(bmp, 1, 2);
    putLittleEndian(bmp, 24, 2);
    for (uint32_t value : {0u, stride * height, 2835u, 2835u, 0u, 0u})
        putLittleEndian(bmp, value, 4);
    // A positive height in the header means the bottom row is stored first, so the top-first text
    // is walked backwards.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (char pixel : *row) {
            auto colour = colours.find(pixel);
            if (colour == colours.end())
                return {};
            putLittleEndian(bmp, colour->second, 3);  // blue, green, red
        }
        bmp.append(stride - width * 3, '\0');
    }
    return bmp;
}

std::string readTestdata(const std::string& relative) {
    return readWhole(std::filesystem::path(testdataDirectory()) / relative);
}

SampleDriverData::SampleDriverData() : SampleDriverData("driverdata") {}

SampleDriverData::SampleDriverData(const std::string& sampleFolder) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(testdataDirectory()) / "sample" / sampleFolder;
    std::error_code ec;
    // The error_code overloads make a missing folder end the loop at once and leave the map empty
    // instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::string name = fs::relative(it->path(), root).generic_string();
        std::string data = readWhole(it->path());
        if (it->path().extension() == ".pix") {
            name = name.substr(0, name.size() - 4) + ".bmp";
            data = bmpFromPixelText(data);
        } else if (it->path().extension() == ".movie") {
            name = name.substr(0, name.size() - 6) + ".avi";
            data = aviFromMovieText(data);
        }
        entries_[name] = data;
    }
}

SampleDriverData& SampleDriverData::set(const std::string& name, const std::string& data) {
    entries_[name] = data;
    return *this;
}

SampleDriverData& SampleDriverData::remove(const std::string& name) {
    entries_.erase(name);
    return *this;
}

ZipBuilder SampleDriverData::builder() const {
    ZipBuilder zip;
    for (const auto& entry : entries_)
        zip.file(entry.first, entry.second);
    return zip;
}

bool SampleDriverData::write(const std::wstring& windowsPath) const {
    std::string host = platform::hostPath(windowsPath);
    if (host.empty())
        return false;
    return builder().write(host);
}

SampleDriverData samplePictureArchive() {
    return SampleDriverData("machineimage");
}

std::string sampleExtensionList() {
    return readTestdata("sample/extension_info.json");
}

}  // namespace testsupport
