// The two feature-stream stores outside the DEVMODE: the "registory" stream as the printer's
// binary data value "ui_scope::Device_Settings" in the job-code translator's encoding, and the
// "jobcode" stream in the personal-data store of the printer and the calling user. Each
// answers false on any failure and throws nothing.
#pragma once

#include <vector>

#include <windows.h>

class CriticalSectionLock;
class DriverContext;
class Encrypt;
class PrinterHandle;

namespace FeatureStores {

constexpr wchar_t kRegistryValue[] = L"Device_Settings";
constexpr wchar_t kRegistryScope[] = L"ui_scope";

// A missing value gives an empty block (and true).
bool readRegistryStream(PrinterHandle* printer, CriticalSectionLock* lock, Encrypt& translator,
                        std::vector<BYTE>& block);
bool writeRegistryStream(PrinterHandle* printer, CriticalSectionLock* lock, Encrypt& translator,
                         const std::vector<BYTE>& block);

bool readJobcodeStream(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                       DriverContext* context, PrinterHandle* printer, std::vector<BYTE>& block);
bool writeJobcodeStream(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                        DriverContext* context, PrinterHandle* printer,
                        const std::vector<BYTE>& block);

}  // namespace FeatureStores
