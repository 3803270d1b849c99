/*
 * Gets a login name and password from an external DLL and keeps them as wide strings. A fetch runs
 * through bind, ask and askAccount: the exports are bound, the limits read, a handle opened, the
 * account requested into temporary buffers and the handle closed. The outcome of the first request
 * is stored, so later fetches don't call the library again. The getters only copy what that
 * request left behind.
 */
#include "driver/ui/mono/ddi/interface/personal/AuthenticationLibrary.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"

namespace {

constexpr DWORD kRequestVersion = 0x10000;
constexpr DWORD kAccountFlags = 0x101;

// A zero-filled text buffer that is wiped before it is freed.
class SecretBuffer {
  public:
    // One byte more than the length the library is told: for a length of 32 there are 33 zero
    // bytes, so a text of 32 characters still ends in a NUL.
    explicit SecretBuffer(DWORD length) : bytes_(static_cast<size_t>(length) + 1, '\0') {}
    ~SecretBuffer() { std::fill(bytes_.begin(), bytes_.end(), '\0'); }
    char* data() { return bytes_.data(); }
    // The text up to its NUL; the last byte ends it even when the library filled it.
    std::string text() {
        bytes_.back() = '\0';
        return std::string(bytes_.data());
    }

  private:
    std::vector<char> bytes_;
};

void wipe(std::wstring& text) {
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}

}  // namespace

AuthenticationLibrary::AuthenticationLibrary(HMODULE module) : module_(module) {}

AuthenticationLibrary::~AuthenticationLibrary() {
    wipe(userName_);
    wipe(password_);
}

// The function pointers lead into the loaded module, so they are dropped together with it and none
// is left to call after the unload.
void AuthenticationLibrary::release() {
    getLibMode_ = nullptr;
    getMaxLength_ = nullptr;
    open_ = nullptr;
    getUserAccount_ = nullptr;
    close_ = nullptr;
    library_.reset();
}

bool AuthenticationLibrary::bind() {
    try {
        // A held library means all five functions are bound, because release() drops it whenever
        // one is missing.
        if (library_)
            return true;
        std::wstring path;
        if (!PersonalData::getAuthenticationLibraryPath(path))
            return false;
        library_ = DllFile::load(path);
        if (library_) {
            HMODULE m = library_->getHandle();
            getLibMode_ = procCast<GetLibModeFn>(GetProcAddress(m, "QADGetLibMode"));
            getMaxLength_ = procCast<GetMaxLengthFn>(GetProcAddress(m, "QADGetMaxLength"));
            open_ = procCast<OpenFn>(GetProcAddress(m, "QADOpen"));
            getUserAccount_ = procCast<GetUserAccountFn>(GetProcAddress(m, "QADGetUserAccount"));
            close_ = procCast<CloseFn>(GetProcAddress(m, "QADClose"));
        }
        if (getLibMode_ && getMaxLength_ && open_ && getUserAccount_ && close_)
            return true;
    } catch (...) {
    }
    // Reached when no file was loaded, an export is missing or something threw. A failed bind is
    // not remembered, so the next fetch tries again.
    release();
    return false;
}

bool AuthenticationLibrary::fetch() {
    if (!bind())
        return false;
    if (fetched_)
        return succeeded_;
    // Set before the call, so a request that throws also counts as the one attempt.
    fetched_ = true;
    try {
        succeeded_ = ask();
    } catch (...) {
        succeeded_ = false;
    }
    return succeeded_;
}

bool AuthenticationLibrary::ask() {
    DWORD mode = 0;
    if (getLibMode_(&mode, 0) != 0)
        throw std::runtime_error("QADGetLibMode() Failed.");
    DWORD maxUserName = 0;
    DWORD maxPassword = 0;
    if (getMaxLength_(&maxUserName, &maxPassword) != 0 || maxUserName == 0 || maxPassword == 0)
        throw std::runtime_error("QADGetMaxLength() Failed.");
    DWORD handle = 0;
    if (open_(&handle) != 0)
        return false;

    bool ok = false;
    // Once opened, the handle is closed on each way out, also when askAccount throws; fetch()
    // turns the exception into false.
    try {
        ok = askAccount(handle, maxUserName, maxPassword);
    } catch (...) {
        close_(handle);
        throw;
    }
    close_(handle);
    return ok;
}

bool AuthenticationLibrary::askAccount(DWORD handle, DWORD maxUserName, DWORD maxPassword) {
    SecretBuffer user(maxUserName);
    SecretBuffer pass(maxPassword);
    // Zero-initialised, so the reserved members reach the library as null and 0.
    QADAccountRequest_S request{};
    request.version = kRequestVersion;
    request.userName = user.data();
    request.userNameLength = maxUserName;
    request.password = pass.data();
    request.passwordLength = maxPassword;
    if (getUserAccount_(handle, &request, kAccountFlags, GetActiveWindow()) != 0)
        return false;
    userName_ = StringUtil::ansiToWide(user.text());
    std::string text = pass.text();
    password_ = StringUtil::ansiToWide(text);
    // The narrow copy of the password is overwritten as soon as the wide one exists.
    std::fill(text.begin(), text.end(), '\0');
    return true;
}

bool AuthenticationLibrary::userName(std::wstring& out) const {
    out = userName_;
    return true;
}

bool AuthenticationLibrary::password(std::wstring& out) const {
    out = password_;
    return true;
}
