// Work on the loaded images of the process: a named hook over this module's import table
// (its import-address-table slots, so that a replacement receives every later call the module
// makes through one), the lookup of a named resource in a loaded module, and writes into
// read-only image memory. Message boxes of this module are centred on their owner through it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <windows.h>

class CriticalSectionLock;

class ImageHack {
  public:
    struct ImportSlot {
        ULONGLONG* slotAddress = nullptr;
        ULONGLONG recordedValue = 0;  // the entry when the record was made
    };
    // By function name (ordinal imports: the decimal digits of the ordinal's low 16 bits).
    using FunctionSlots = std::map<std::wstring, ImportSlot>;
    struct HookRecord {
        uint32_t useCount = 0;
        std::map<std::wstring, FunctionSlots> imports;  // by upper-cased module name
    };
    // A loaded module's resources: its directory is looked up on first use.
    struct ImageResource {
        HMODULE base = nullptr;
        const BYTE* directory = nullptr;
        ULONG directorySize = 0;
    };

    // The first registration of a name reads this module's import table; later ones count.
    static bool registerHook(const std::wstring& name, CriticalSectionLock* lock);
    // Writes the replacement into the slot of module!function of the named record; false when
    // either is unknown. The caller's lock is held around it (null: none).
    static bool installHook(const std::wstring& name, const std::wstring& module,
                            const std::wstring& function, const void* replacement,
                            CriticalSectionLock* lock = nullptr);
    // Gives a registration back; the record goes with the last. Patched slots keep their
    // replacement.
    static void unregisterHook(const std::wstring& name, CriticalSectionLock* lock);
    static std::optional<HookRecord> findHook(const std::wstring& name);

    // imagehlp's directory of a loaded module (index 1: imports, 2: resources); null when
    // there is none or the library cannot be bound.
    static void* DirectoryEntryToData(HMODULE base, USHORT index, ULONG* size = nullptr);
    static bool writeMemory(void* address, const void* data, size_t size);
    // The first language's data of the resource with that type id and name (found upper-cased);
    // null and 0 when there is none.
    static std::pair<const void*, DWORD> findResource(ImageResource& resource, WORD typeId,
                                                      const std::wstring& name);
};

// MessageBoxW, with the box centred on its owner window.
int centredMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
