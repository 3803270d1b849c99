// Registers the module's printer models (the JSON model list beside the module: its base name
// and ".rdj") in the machine's model registry "vlmdb.ini" of the system folder: one section
// per model name with the keys "LoadDll", "ResDll" and "Version".
#pragma once

#include <string>

#include <windows.h>

class ModelIniRegistrar {
  public:
    explicit ModelIniRegistrar(HMODULE module) : module_(module) {}

    // True when at least one model section was written.
    bool run();

    // <Windows folder>\system32\vlmdb.ini; empty when the Windows folder cannot be read.
    static std::wstring registryPath();
    std::wstring modelListPath() const;

  private:
    HMODULE module_;
};
