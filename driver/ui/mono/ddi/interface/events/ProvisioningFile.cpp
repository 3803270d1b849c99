#include "driver/ui/mono/ddi/interface/events/ProvisioningFile.h"

// The library's member functions are compiled into this module, not taken from its shared
// build (see CMakeLists.txt).
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"

// The library's wide form with its default options (not UTF-8, single keys, no multi-line
// values). It decodes through ICU, so the ANSI bytes are decoded here, by the machine's code
// page, and handed over as UTF-8.
struct ProvisioningFile::Library {
    CSimpleIniW ini;
};

ProvisioningFile::ProvisioningFile(const std::wstring& printerSection,
                                   const std::wstring& driverSection)
    : ini_(new Library),
      printerSection_(Utf16::fromWide(printerSection)),
      driverSection_(Utf16::fromWide(driverSection)) {}

ProvisioningFile::~ProvisioningFile() = default;

bool ProvisioningFile::load(const std::vector<unsigned char>& bytes) {
    ini_->ini.Reset();
    ini_->ini.SetUnicode(true);
    const std::string text =
        StringUtil::wideToUtf8(StringUtil::ansiToWide(std::string(bytes.begin(), bytes.end())));
    const SI_Error rc = ini_->ini.LoadData(text.data(), text.size());
    return rc != SI_FAIL && rc != SI_NOMEM && rc != SI_FILE;
}

bool ProvisioningFile::find(const std::wstring& key, std::wstring& value) const {
    const std::u16string name = Utf16::fromWide(key);
    for (const std::u16string* section : {&printerSection_, &driverSection_}) {
        const UChar* found = ini_->ini.GetValue(section->c_str(), name.c_str(), nullptr);
        if (found) {
            value = Utf16::toWideZ(found);
            return true;
        }
    }
    return false;
}
