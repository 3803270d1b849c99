/*
 * Gets the user's code from a provider library and keeps it for the object's lifetime. userCode
 * calls fetch, fetch calls bind to load the library and then ask to run the open, size, buffer and
 * close calls. Exceptions on the way are turned into a false result.
 */
#include "driver/ui/mono/ddi/interface/personal/UserCodeProvider.h"

#include <vector>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"

UserCodeProvider::UserCodeProvider(HMODULE module) : module_(module) {}

UserCodeProvider::~UserCodeProvider() = default;

void UserCodeProvider::release() {
    open_ = nullptr;
    getCode_ = nullptr;
    close_ = nullptr;
    // The three pointers lead into the library, so they are cleared before it is let go.
    library_.reset();
}

bool UserCodeProvider::bind() {
    try {
        if (library_)
            return true;
        std::wstring path;
        if (!PersonalData::getUserCodeProviderPath(path))
            return false;
        library_ = DllFile::load(path);
        if (library_) {
            HMODULE m = library_->getHandle();
            open_ = procCast<OpenFn>(GetProcAddress(m, "QUCOpenUCDataA"));
            getCode_ = procCast<GetCodeFn>(GetProcAddress(m, "QUCGetClientUserCodeA"));
            close_ = procCast<CloseFn>(GetProcAddress(m, "QUCCloseUCDataA"));
        }
        if (open_ && getCode_ && close_)
            return true;
    } catch (...) {
    }
    // A library lacking one of the functions is dropped too, so a set library_ means that all
    // three are bound, which the early return above relies on.
    release();
    return false;
}

bool UserCodeProvider::fetch() {
    if (!bind())
        return false;
    if (fetched_)
        return succeeded_;
    // Set before asking, so an attempt that throws also counts as the single one. A failed bind
    // returns earlier and is tried again on the next call.
    fetched_ = true;
    try {
        succeeded_ = ask();
    } catch (...) {
        succeeded_ = false;
    }
    return succeeded_;
}

bool UserCodeProvider::ask() {
    if (open_(nullptr, 1, 0, &handle_) != 0)
        return false;
    bool ok = false;
    try {
        DWORD size = 0;
        if (getCode_(handle_, nullptr, nullptr, 0, nullptr, &size) == 0 && size > 0) {
            // One byte more than reported, so the text ends even if the provider fills all size
            // bytes.
            std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
            if (getCode_(handle_, nullptr, nullptr, 0, buffer.data(), &size) == 0) {
                buffer.back() = '\0';
                userCode_ = StringUtil::ansiToWide(std::string(buffer.data()));
                ok = true;
            }
        }
    } catch (...) {
        close_(handle_, 0);
        throw;
    }
    close_(handle_, 0);
    return ok;
}

bool UserCodeProvider::userCode(std::wstring& out) {
    if (!fetch())
        return false;
    out = userCode_;
    return true;
}
