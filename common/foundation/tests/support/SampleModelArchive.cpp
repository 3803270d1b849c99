/*
 * Builds a zip of model documents from the sample fixtures and adds the check documents that go
 * with them. The constructor fills the entry map, and the chained setters change entries, times
 * and the check switch. Check documents are not derived until builder runs, so their sums follow
 * the contents as last set.
 */
#include "common/foundation/tests/support/SampleModelArchive.h"

#include <cstdio>
#include <filesystem>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "platform/testing/Machine.h"

namespace testsupport {

SampleModelArchive::SampleModelArchive() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testdataDirectory()) / "sample" / "models";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The customisation document (".rcf") lives in the printer's data, not in the archive.
        if (it->is_regular_file() && it->path().extension() != ".rcf") {
            const std::string name = fs::relative(it->path(), root).generic_string();
            entries_[name] = readTestdata("sample/models/" + name);
        }
    }
}

SampleModelArchive& SampleModelArchive::set(const std::string& name, const std::string& data) {
    entries_[name] = data;
    return *this;
}

SampleModelArchive& SampleModelArchive::remove(const std::string& name) {
    entries_.erase(name);
    return *this;
}

SampleModelArchive& SampleModelArchive::withoutChecks() {
    checks_ = false;
    return *this;
}

SampleModelArchive& SampleModelArchive::at(const std::string& name, const ZipTime& time) {
    // The name may also be that of a generated check document; a time for a name that is not in
    // the archive has no effect.
    times_[name] = time;
    return *this;
}

uint32_t SampleModelArchive::byteSum(const std::string& document) {
    uint32_t sum = 0;
    // The cast keeps bytes from 0x80 up positive where char is signed. "AB" gives 65 + 66 = 131,
    // which checkDocument writes as 00000083.
    for (char c : document)
        sum += static_cast<unsigned char>(c);
    return sum;
}

std::string SampleModelArchive::checkDocument(const std::string& document) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", byteSum(document));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psdhash version=\"1.0\">\n  <key "
           "value=\"" +
           std::string(hex) + "\"/>\n</psdhash>\n";
}

ZipBuilder SampleModelArchive::builder() const {
    std::map<std::string, std::string> entries = entries_;
    if (checks_) {
        for (const auto& [name, data] : entries_) {
            const size_t dot = name.rfind('.');
            // The inner and action documents have no check document: only model documents are
            // vouched for.
            if (name.find('/') != std::string::npos || name.find(".psd") == std::string::npos ||
                name == "innerdata.psd" || name == "actiondata.psd")
                continue;
            // For model.psd this adds model.chk; emplace leaves an existing entry alone, so a
            // check document put in through set wins over the computed one.
            entries.emplace(name.substr(0, dot) + ".chk", checkDocument(data));
        }
    }
    ZipBuilder zip;
    for (const auto& [name, data] : entries) {
        auto time = times_.find(name);
        // The time is set before each file, with the default where none was given, so one entry's
        // time does not carry over to the next.
        zip.at(time == times_.end() ? ZipTime() : time->second);
        zip.file(name, data);
    }
    return zip;
}

bool SampleModelArchive::write(const std::wstring& windowsPath) const {
    const std::string host = platform::hostPath(windowsPath);
    if (host.empty())
        return false;
    return builder().write(host);
}

}  // namespace testsupport
