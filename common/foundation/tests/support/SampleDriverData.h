// The sample driver package's data archive ("cfz") for tests: its entries come from the
// readable files below testdata/sample/driverdata (entry name = path below that folder, with
// "/"), and a test may change, add or drop entries before writing the archive. Pictures are
// kept as pixel text ("name.pix") and become BMP entries ("name.bmp"); movies are kept as movie
// text ("name.movie", see SampleMovie.h) and become AVI entries ("name.avi").
#pragma once

#include <map>
#include <string>

#include "common/foundation/tests/support/ZipBuilder.h"

namespace testsupport {

// The Linux folder of the shared fixtures (testdata/ of the source tree).
std::string testdataDirectory();
// A file below testdata/, read whole.
std::string readTestdata(const std::string& relative);

class SampleDriverData {
  public:
    // Loads every file below testdata/sample/driverdata.
    SampleDriverData();
    // Loads every file below that folder of testdata/sample (the sample's other archives).
    explicit SampleDriverData(const std::string& sampleFolder);

    // Replaces or adds an entry (the name is taken byte for byte).
    SampleDriverData& set(const std::string& name, const std::string& data);
    SampleDriverData& remove(const std::string& name);
    bool has(const std::string& name) const { return entries_.count(name) != 0; }
    const std::string& entry(const std::string& name) const { return entries_.at(name); }
    const std::map<std::string, std::string>& entries() const { return entries_; }

    // The zip archive, entries in name order, deflated.
    ZipBuilder builder() const;
    // Writes the archive to a Windows path of the stand-in machine; false when it cannot.
    bool write(const std::wstring& windowsPath) const;

  private:
    std::map<std::string, std::string> entries_;
};

// A 24-bit BMP file image of pixel text: "#" comment lines, a palette line ("palette" and
// pairs char=RRGGBB), then one line a pixel row, top first, one character a pixel (a row may
// begin with "#"). Empty for
// text that is no such picture.
std::string bmpFromPixelText(const std::string& text);

// The sample printer's picture archive ("miz"), from testdata/sample/machineimage: the model
// list and the group "qivs4536" with its entry documents and pictures.
SampleDriverData samplePictureArchive();

// The extension list of the sample package (testdata/sample/extension_info.json).
std::string sampleExtensionList();

}  // namespace testsupport
