// The provisioning INI file as the INI library reads it: decoded from the ANSI code page,
// section and key names compared without regard to ASCII case, the last of repeated keys kept.
// A key is looked up in the printer's section first, then in the driver's.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ProvisioningFile {
  public:
    ProvisioningFile(const std::wstring& printerSection, const std::wstring& driverSection);
    ~ProvisioningFile();
    ProvisioningFile(const ProvisioningFile&) = delete;
    ProvisioningFile& operator=(const ProvisioningFile&) = delete;

    // False when the library refuses the bytes.
    bool load(const std::vector<unsigned char>& bytes);
    // The value of the key in the printer's section, else the driver's; false when neither
    // has it.
    bool find(const std::wstring& key, std::wstring& value) const;

  private:
    struct Library;
    std::unique_ptr<Library> ini_;
    std::u16string printerSection_;
    std::u16string driverSection_;
};
