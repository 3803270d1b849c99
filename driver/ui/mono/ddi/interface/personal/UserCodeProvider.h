// The maker's user-code provider library, which supplies the user's code. It is found through
// the registry (PersonalData::getUserCodeProviderPath), loaded by its full path on the first
// fetch, asked once, and unloaded with the object.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class DllFile;

class UserCodeProvider {
  public:
    explicit UserCodeProvider(HMODULE module);
    ~UserCodeProvider();
    UserCodeProvider(const UserCodeProvider&) = delete;
    UserCodeProvider& operator=(const UserCodeProvider&) = delete;

    // Loads the library and binds its three functions; true at once when bound.
    bool bind();
    // Asks the provider once; later calls answer the first outcome.
    bool fetch();
    // Fetches, then copies the code; false when the fetch failed.
    bool userCode(std::wstring& out);

  private:
    using OpenFn = int (*)(void* reserved, DWORD kind, DWORD options, void** handle);
    using GetCodeFn = int (*)(void* handle, void* a, void* b, DWORD c, char* buffer, DWORD* size);
    using CloseFn = int (*)(void* handle, DWORD reserved);

    bool ask();
    void release();

    [[maybe_unused]] HMODULE module_;
    std::unique_ptr<DllFile> library_;
    OpenFn open_ = nullptr;
    GetCodeFn getCode_ = nullptr;
    CloseFn close_ = nullptr;
    void* handle_ = nullptr;
    bool fetched_ = false;
    bool succeeded_ = false;
    std::wstring userCode_;
};
