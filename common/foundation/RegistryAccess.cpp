/*
 * Reads and writes typed values in a printer's spooler-held data, under one key path fixed at
 * construction. The public getters and setters build the value name, convert between C++ types and
 * raw bytes, and pass the work to a small set of private query and write methods. Those create the
 * WinSpool object on first need and choose between the plain and the Ex calls by key path.
 * Failures, exceptions included, become false. The printer handle and lock are borrowed and must
 * outlive the object, while the WinSpool is owned.
 */
#include "common/foundation/RegistryAccess.h"

#include <cstring>

#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/WinSpool.h"

namespace {

// The spooler's plain printer data functions work on this key without being given its name, which
// is why it is singled out below.
const wchar_t kDriverDataKey[] = L"PrinterDriverData";

}  // namespace

// No spooler work happens here, so constructing with a null printer handle succeeds and the later
// reads and writes answer false.
RegistryAccess::RegistryAccess(PrinterHandle* printerHandle, CriticalSectionLock* lock,
                               const std::wstring& keyPath)
    : printerHandle_(printerHandle), lock_(lock), winSpool_(nullptr), keyPath_(keyPath) {}

RegistryAccess::~RegistryAccess() {
    delete winSpool_;
}

// Scope "common_scope" and name "PrinterDirectoryName" give "common_scope::PrinterDirectoryName".
// The scope is part of the value's name, not a subkey, and an empty scope adds no separator.
std::wstring RegistryAccess::makeValueName(const std::wstring& scope, const std::wstring& name) {
    return scope.empty() ? name : scope + L"::" + name;
}

bool RegistryAccess::ensureWinSpool() {
    try {
        // A creation that fails leaves the pointer null, so the next access tries again; once
        // made, the same object serves each later call.
        if (!winSpool_ && printerHandle_)
            winSpool_ = WinSpool::create(printerHandle_, lock_);
        return winSpool_ != nullptr;
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::isDriverDataKey(const std::wstring& keyPath) const {
    // Any other spelling, even one differing only in case, goes to the Ex functions with the key
    // path passed along.
    return keyPath == kDriverDataKey;  // exact, case-sensitive
}

// Sizes the buffer for the caller, unlike readInto, which fills memory of a size the caller has
// fixed.
bool RegistryAccess::queryValue(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD* type, std::vector<BYTE>& buffer) {
    try {
        if (!ensureWinSpool())
            return false;
        return isDriverDataKey(keyPath)
                   ? winSpool_->getPrinterData(valueName, type, buffer)
                   : winSpool_->getPrinterDataEx(keyPath, valueName, type, buffer);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::queryDword(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD* type, DWORD* out, DWORD* needed) {
    try {
        if (!ensureWinSpool())
            return false;
        return isDriverDataKey(keyPath)
                   ? winSpool_->getPrinterDataDword(valueName, type, out, needed)
                   : winSpool_->getPrinterDataExDword(keyPath, valueName, type, out, needed);
    } catch (...) {
        return false;
    }
}

// The data is a by-value parameter, so its address stays valid for the whole spooler call.
bool RegistryAccess::writeDword(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD data) {
    try {
        if (!ensureWinSpool())
            return false;
        return isDriverDataKey(keyPath)
                   ? winSpool_->setPrinterDataDword(valueName, &data)
                   : winSpool_->setPrinterDataExDword(keyPath, valueName, &data);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::writeBytes(const std::wstring& keyPath, const std::wstring& valueName,
                                DWORD type, const BYTE* data, DWORD size) {
    try {
        if (!ensureWinSpool())
            return false;
        return isDriverDataKey(keyPath)
                   ? winSpool_->setPrinterData(valueName, type, data, size)
                   : winSpool_->setPrinterDataEx(keyPath, valueName, type, data, size);
    } catch (...) {
        return false;
    }
}

// Uses the object's own key path. The needed size matters even when the result is false: hasValue
// depends on it.
bool RegistryAccess::readInto(const std::wstring& valueName, BYTE* buffer, DWORD size,
                              DWORD* needed) {
    try {
        if (!ensureWinSpool())
            return false;
        // Receives the stored type, which is dropped here, so callers of getValue learn the bytes
        // and the size but not the type.
        DWORD type = REG_NONE;
        return isDriverDataKey(keyPath_)
                   ? winSpool_->readPrinterData(valueName, &type, buffer, size, needed)
                   : winSpool_->readPrinterDataEx(keyPath_, valueName, &type, buffer, size, needed);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::getDword(const std::wstring& name, DWORD& out, const std::wstring& scope) {
    try {
        DWORD type = REG_DWORD, value = 0, needed = 0;
        if (!queryDword(keyPath_, makeValueName(scope, name), &type, &value, &needed)) {
            return false;
        }
        // Assigned only after a successful read, so a caller can preset a default that survives a
        // failure.
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::getString(const std::wstring& name, std::wstring& out,
                               const std::wstring& scope) {
    try {
        DWORD type = REG_SZ;
        std::vector<BYTE> buffer;
        // A value of no bytes counts as missing: the read fails before its second call.
        if (!queryValue(keyPath_, makeValueName(scope, name), &type, buffer))
            return false;
        // Decodes the bytes as little-endian UTF-16; the output is left untouched on the failure
        // paths above.
        out = Utf16::fromLeZ(buffer.data(), buffer.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::getStringList(const std::wstring& name, std::vector<std::wstring>& out,
                                   const std::wstring& scope) {
    try {
        DWORD type = REG_MULTI_SZ;
        std::vector<BYTE> buffer;
        // A value of no bytes counts as missing: the read fails before its second call.
        if (!queryValue(keyPath_, makeValueName(scope, name), &type, buffer))
            return false;
        // Split into a local list and swapped in at the end, so an exception midway leaves the
        // caller's list as it was.
        std::vector<std::wstring> list;
        splitMultiString(list, buffer);
        out.swap(list);
        return true;
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::setDword(const std::wstring& name, DWORD value, const std::wstring& scope) {
    try {
        return writeDword(keyPath_, makeValueName(scope, name), value);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::getBinary(const std::wstring& name, std::vector<BYTE>& out,
                               const std::wstring& scope) {
    try {
        DWORD type = REG_BINARY;
        std::vector<BYTE> buffer;
        // A value of no bytes counts as missing: the read fails before its second call.
        if (!queryValue(keyPath_, makeValueName(scope, name), &type, buffer) || buffer.empty())
            return false;
        // Swapping hands over the bytes without copying them, and the caller's old contents go
        // away with the local buffer.
        out.swap(buffer);
        return true;
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::setBinary(const std::wstring& name, const BYTE* data, DWORD size,
                               const std::wstring& scope) {
    // Refuses to write an empty value, which getBinary would report as missing anyway.
    if (!data || size == 0)
        return false;
    try {
        return writeBytes(keyPath_, makeValueName(scope, name), REG_BINARY, data, size);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::setBinary(const std::wstring& name, const std::vector<BYTE>& bytes,
                               const std::wstring& scope) {
    // Tested before data() is used, since an empty vector may give a null pointer there.
    if (bytes.empty())
        return false;
    return setBinary(name, bytes.data(), static_cast<DWORD>(bytes.size()), scope);
}

bool RegistryAccess::setString(const std::wstring& name, const std::wstring& text,
                               const std::wstring& scope) {
    try {
        std::vector<BYTE> bytes;
        Utf16::appendLe(bytes, text);
        // The two zero bytes are the UTF-16 terminator and count in the size: "AB" is written as 6
        // bytes. An empty text still writes 2 bytes, so getString can find it again instead of
        // treating it as missing.
        bytes.push_back(0);
        bytes.push_back(0);
        return writeBytes(keyPath_, makeValueName(scope, name), REG_SZ, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::getValue(const std::wstring& name, BYTE* buffer, DWORD size, DWORD* needed,
                              const std::wstring& scope) {
    try {
        return readInto(makeValueName(scope, name), buffer, size, needed);
    } catch (...) {
        return false;
    }
}

bool RegistryAccess::hasValue(const std::wstring& name, const std::wstring& scope) {
    try {
        // Starts at 0 so that a failure before the spooler is reached, such as a null printer
        // handle, reads as no value.
        DWORD needed = 0;
        // The size query fails for lack of a buffer; only the size it reports counts.
        readInto(makeValueName(scope, name), nullptr, 0, &needed);
        // A value that exists but holds no bytes reports size 0 and so counts as absent, matching
        // the getters.
        return needed != 0;
    } catch (...) {
        return false;
    }
}

// The bytes "ab", NUL, "cd", NUL, NUL give "ab" and "cd": after the second entry the position is
// 6, where the closing NUL ends the loop.
void RegistryAccess::splitMultiString(std::vector<std::wstring>& list,
                                      const std::vector<BYTE>& buffer) {
    list.clear();
    // Decoded with the inner NULs kept, because they are the separators searched for below.
    const std::wstring text = Utf16::fromLe(buffer.data(), buffer.size());
    size_t pos = 0;
    // The body runs before the test, so the list gets at least one entry: a buffer holding only
    // NULs yields a single empty string.
    do {
        size_t nul = text.find(L'\0', pos);
        size_t end = nul == std::wstring::npos ? text.size() : nul;
        list.push_back(text.substr(pos, end - pos));
        // When the last NUL is missing, this lands one past the text's size, and the size test
        // stops the loop before the text is indexed.
        pos = end + 1;
    } while (pos < text.size() && text[pos] != L'\0');
}

// Reads a printer-wide value and answers empty when it is missing or unreadable. Inside a driver
// call the answer is remembered under the printer's name, so separate PrinterHandle objects for
// the same printer share it.
std::wstring getPrinterDirectoryName(PrinterHandle* printerHandle, CriticalSectionLock* lock) {
    try {
        auto read = [&] {
            RegistryAccess registry(printerHandle, lock, kDriverDataKey);
            std::wstring name;
            // The result can be ignored because a failed read leaves the name empty, which is the
            // answer for that case.
            registry.getString(L"PrinterDirectoryName", name, L"common_scope");
            return name;
        };
        // The null test has to come before the key is built, as that calls a method on the handle.
        // With a null handle the read itself just gives an empty name.
        if (!printerHandle || !CallMemo::inScope())  // no key to make outside a call
            return read();
        return CallMemo::text(std::wstring(L"printerdir|") + printerHandle->getPrinterName(), read);
    } catch (...) {
        return std::wstring();
    }
}
