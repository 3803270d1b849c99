// String values of a file's version resource in its first translation: "FileVersion" above
// all, and "Comments", "InternalName" and the like.
#pragma once

#include <memory>
#include <string>
#include <vector>

class FileVersion {
  public:
    // Null when the file has no version information or no translation; an allocation
    // failure raises "Bad Allocation : FileVersion.".
    static std::unique_ptr<FileVersion> create(const std::wstring& path);
    virtual ~FileVersion() = default;

    // The value of the key, or empty when it is missing or empty (or the key is empty).
    std::wstring getString(const std::wstring& key) const;
    std::wstring getFileVersion() const { return getString(L"FileVersion"); }

    const std::wstring& getPath() const { return path_; }
    // Language and code page as 8 lower-case hexadecimal digits ("040904b0").
    const std::wstring& getTranslation() const { return translation_; }

  private:
    explicit FileVersion(const std::wstring& path) : path_(path) {}
    bool load();

    std::wstring path_;
    std::vector<unsigned char> block_;
    std::wstring translation_;
};
