/*
 * Reads the version resource of a file into memory once and then answers string lookups from that
 * copy. create hands the object out only after load has filled block_ and translation_, so
 * getString can rely on both. A lookup builds a resource path from the translation and the key.
 */
#include "common/foundation/FileVersion.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include <windows.h>

std::unique_ptr<FileVersion> FileVersion::create(const std::wstring& path) {
    std::unique_ptr<FileVersion> version(new (std::nothrow) FileVersion(path));
    if (!version)
        throw std::runtime_error("Bad Allocation : FileVersion.");
    try {
        if (!version->load())
            return nullptr;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Bad Allocation : FileVersion.");
    }
    return version;
}

bool FileVersion::load() {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &handle);
    if (size == 0)
        return false;
    block_.assign(size, 0);
    if (!GetFileVersionInfoW(path_.c_str(), handle, size, block_.data()))
        return false;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value ||
        length < 4)
        return false;
    // Two 16-bit words, language then code page, become the name of the string table: 0x0409 and
    // 0x04b0 give "040904b0".
    const auto* words = static_cast<const WORD*>(value);
    wchar_t text[16];
    const int written = std::swprintf(text, 16, L"%04x%04x", words[0], words[1]);
    if (written != 8)
        return false;
    translation_ = text;
    return true;
}

std::wstring FileVersion::getString(const std::wstring& key) const {
    if (key.empty())
        return std::wstring();
    const std::wstring subBlock = L"\\StringFileInfo\\" + translation_ + L"\\" + key;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), subBlock.c_str(), &value, &length) || !value || length == 0)
        return std::wstring();
    // The length counts the terminating NUL.
    const auto* text = static_cast<const wchar_t*>(value);
    // value points into block_, so the caller gets a copy, cut below at the first NUL.
    std::wstring result(text, length);
    const size_t nul = result.find(L'\0');
    if (nul != std::wstring::npos)
        result.resize(nul);
    return result;
}
