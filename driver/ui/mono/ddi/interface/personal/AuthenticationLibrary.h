// The maker's authentication library QADcntrl.dll, which supplies a login name and password.
// It is found through the registry (PersonalData::getAuthenticationLibraryPath), loaded by its
// full path on the first fetch, asked once, and unloaded with the object.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

class DllFile;

// The account request handed to QADGetUserAccount.
struct QADAccountRequest_S {
    DWORD version;
    char* userName;
    DWORD userNameLength;
    char* password;
    DWORD passwordLength;
    void* reserved;
    DWORD reservedValue;
};
static_assert(offsetof(QADAccountRequest_S, version) == 0, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, userName) == 8, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, userNameLength) == 16, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, password) == 24, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, passwordLength) == 32, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, reserved) == 40, "QADAccountRequest_S");
static_assert(offsetof(QADAccountRequest_S, reservedValue) == 48, "QADAccountRequest_S");

class AuthenticationLibrary {
  public:
    explicit AuthenticationLibrary(HMODULE module);
    ~AuthenticationLibrary();
    AuthenticationLibrary(const AuthenticationLibrary&) = delete;
    AuthenticationLibrary& operator=(const AuthenticationLibrary&) = delete;

    // Loads the library and binds its five functions; true at once when bound.
    bool bind();
    // Asks the library once; later calls answer the first outcome.
    bool fetch();
    // The fetched texts (meant for use after a successful fetch).
    bool userName(std::wstring& out) const;
    bool password(std::wstring& out) const;

  private:
    using GetLibModeFn = int (*)(DWORD* mode, DWORD reserved);
    using GetMaxLengthFn = int (*)(DWORD* userNameLength, DWORD* passwordLength);
    using OpenFn = int (*)(DWORD* handle);
    using GetUserAccountFn = int (*)(DWORD handle, QADAccountRequest_S* request, DWORD flags,
                                     HWND window);
    using CloseFn = int (*)(DWORD handle);

    bool ask();
    bool askAccount(DWORD handle, DWORD maxUserName, DWORD maxPassword);
    void release();

    [[maybe_unused]] HMODULE module_;
    std::unique_ptr<DllFile> library_;
    GetLibModeFn getLibMode_ = nullptr;
    GetMaxLengthFn getMaxLength_ = nullptr;
    OpenFn open_ = nullptr;
    GetUserAccountFn getUserAccount_ = nullptr;
    CloseFn close_ = nullptr;
    bool fetched_ = false;
    bool succeeded_ = false;
    std::wstring userName_;
    std::wstring password_;
};
