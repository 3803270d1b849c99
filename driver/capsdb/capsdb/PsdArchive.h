// The module's archive of model documents as the database core reads it: entries by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

class ZipArchive;

class PsdArchive {
  public:
    // The archive at the Windows path, or null when it is missing or not a zip archive.
    static std::unique_ptr<PsdArchive> open(const std::wstring& path);
    ~PsdArchive();

    // The entry's bytes; empty when it is missing or cannot be read.
    std::vector<BYTE> readEntry(const std::wstring& name);

  private:
    explicit PsdArchive(ZipArchive* archive);
    std::unique_ptr<ZipArchive> archive_;
};
