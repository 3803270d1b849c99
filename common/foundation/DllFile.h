// A module loaded at run time by its full path, unloaded when the object goes.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

class DllFile {
  public:
    DllFile() = default;
    virtual ~DllFile();
    DllFile(const DllFile&) = delete;
    DllFile& operator=(const DllFile&) = delete;

    // A new object holding the loaded module, or null when it cannot be loaded.
    static std::unique_ptr<DllFile> load(const std::wstring& path);

    // Loads the module, its own dependencies looked for first in its folder.
    bool open(const std::wstring& path);
    HMODULE getHandle() const { return module_; }

  private:
    HMODULE module_ = nullptr;
};
