// Settings an installer or administrator left for a printer being initialised: the one-shot
// provisioning file "zopinstv.ini" of the all-users profile folder (initial user-code and
// authentication values, the customisation document's path, whether to ask the device), which
// the first printer that reads it deletes; the customisation document, copied once into the
// printer data; and the pop-up switch that follows the database's pop-up features.
//
// Values are kept only to hand them to the capability database; none of them (the network key
// least of all) is ever logged or shown, and the table is wiped when the object goes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/Utf16.h"

class CapsDBDll;
class CapsDBIF;
class CriticalSectionLock;
class Encrypt;
class PrinterHandle;

class InstallSettings {
  public:
    // Reads (and deletes) the provisioning file; null when the object cannot be made or the
    // reading raises. The translator and the database module are kept, not used.
    static InstallSettings* create(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                   CapsDBDll* capsDll, PrinterHandle* printer);
    virtual ~InstallSettings();
    InstallSettings(const InstallSettings&) = delete;
    InstallSettings& operator=(const InstallSettings&) = delete;

    // True when the printer data already held a customisation document or it was written now.
    bool installCustomization();
    // True when the provisioning file asked for the device update ("InstallBidi=on").
    bool isInstallBidiOn() const { return installBidi_ == L"on"; }
    // Stores the provisioned values as current values and sets the pop-up switch when one of
    // the database's pop-up features is on. Nothing for a null client.
    void applyToDatabase(CapsDBIF* client);

    static std::wstring provisioningPath();
    const std::wstring& getCustomizationPath() const { return customizationPath_; }
    // Capability item -> provisioned value, ordered by item name.
    const std::map<std::wstring, std::wstring, Utf16::Less>& getValues() const { return values_; }

    static constexpr wchar_t kProvisioningFile[] = L"zopinstv.ini";

  private:
    InstallSettings(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer);
    void readProvisioning();

    [[maybe_unused]] HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    std::wstring customizationPath_;
    std::wstring installBidi_;
    std::map<std::wstring, std::wstring, Utf16::Less> values_;
};
