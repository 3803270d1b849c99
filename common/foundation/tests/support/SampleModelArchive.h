// The sample package's model archive ("psz") for tests: the readable model documents below
// testdata/sample/models, each root-level model document with the check document that vouches
// for it, made when the archive is built. A test may change, add or drop entries first.
#pragma once

#include <map>
#include <string>

#include "common/foundation/tests/support/ZipBuilder.h"

namespace testsupport {

class SampleModelArchive {
  public:
    // Loads every file below testdata/sample/models (entry name = path below that folder).
    SampleModelArchive();

    SampleModelArchive& set(const std::string& name, const std::string& data);
    SampleModelArchive& remove(const std::string& name);
    // Builds no check documents (entries set explicitly stay).
    SampleModelArchive& withoutChecks();
    // The stored time of one entry; the others get the builder's default.
    SampleModelArchive& at(const std::string& name, const ZipTime& time);
    const std::string& entry(const std::string& name) const { return entries_.at(name); }

    // The entries in name order, deflated, with a ".chk" beside each root-level model
    // document that has none.
    ZipBuilder builder() const;
    // Writes the archive to a Windows path of the stand-in machine; false when it cannot.
    bool write(const std::wstring& windowsPath) const;

    // The check document of a model document: its byte sum in hexadecimal.
    static std::string checkDocument(const std::string& document);
    // The byte sum of a document, each byte unsigned, wrapping at 32 bits.
    static uint32_t byteSum(const std::string& document);

  private:
    std::map<std::string, std::string> entries_;
    std::map<std::string, ZipTime> times_;
    bool checks_ = true;
};

}  // namespace testsupport
