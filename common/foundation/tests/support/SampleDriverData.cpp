#include "common/foundation/tests/support/SampleDriverData.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <windows.h>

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

}  // namespace

std::string readTestdata(const std::string& relative) {
    return readWhole(std::filesystem::path(testdataDirectory()) / relative);
}

SampleDriverData::SampleDriverData() {
    namespace fs = std::filesystem;
    fs::path root = fs::path(testdataDirectory()) / "sample" / "driverdata";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        entries_[fs::relative(it->path(), root).generic_string()] = readWhole(it->path());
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

std::string sampleExtensionList() {
    return readTestdata("sample/extension_info.json");
}

}  // namespace testsupport
