/*
 * Runs data and text through a translator library that is loaded when first needed. Each operation
 * passes the same stations: load() binds the library and fetches its function table, a Session
 * holds one translator of the wanted kind, a first call without an output asks for the size, and a
 * second call fills a buffer of that size. Inner failures are thrown and turned into false or an
 * empty buffer by the operation that started them. The table is shared by the sessions, so
 * unload() must not run while one is alive.
 */
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "common/foundation/DllFile.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StringUtil.h"

namespace {

// The wrapper's own failures; they never leave it.
struct EncryptError {
    // Points at a string literal, so nothing has to be freed; the handlers here catch everything
    // and do not read it.
    const char* text;
};

// May be called only below one of the try blocks of the operations, since the exception has to be
// caught inside the class.
[[noreturn]] void raise(const char* text) {
    throw EncryptError{text};
}

// Expects a digit already checked with isHexDigit: whatever is neither 0-9 nor a-f is computed as
// an upper-case letter. 'c' and 'C' both give 12.
int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return c - L'A' + 10;
}

// The translation parameter of the module's settings: 30 hexadecimal digits.
std::vector<BYTE> translationParameter(HMODULE module) {
    const std::wstring text =
        ModuleIni::getString(module, Encrypt::kParameterKey, ModuleIniKeys::common_scope);
    // Checked before the loop, which reads digits in pairs: with the exact even length, text[i +
    // 1] always exists.
    if (text.size() != 2 * JC_PARAMETER_SIZE)
        raise("Can't get translation parameter.");
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!StringUtil::isHexDigit(text[i]) || !StringUtil::isHexDigit(text[i + 1]))
            raise("Can't get translation parameter.");
        // The first digit of a pair is the high half: "3C" gives 3 * 16 + 12 = 60.
        bytes.push_back(static_cast<BYTE>(hexValue(text[i]) * 16 + hexValue(text[i + 1])));
    }
    return bytes;
}

}  // namespace

// One translator of the library, released when the session ends however it ends.
class Encrypt::Session {
  public:
    // When this constructor throws, the destructor does not run, so a translator that was never
    // made is not released.
    Session(JCFunctionTable* table, DWORD kind) : table_(table) {
        if (table_->createTranslator(kind, &translator_) != 0) {
            translator_ = nullptr;
            raise("JCCreateTranslator() failed.");
        }
    }
    ~Session() {
        if (translator_)
            table_->releaseTranslator(translator_);
    }
    // A copy would release the same translator a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Throws on failure, unlike the two translate calls below, which hand the library's result to
    // the caller.
    void setInfo(DWORD id, const void* info, DWORD size) {
        if (table_->setTranslationInfo(translator_, id, info, size) != 0)
            raise("JCSetTranslationInfo() failed.");
    }
    // The size of the translation in *size (0 when the library reports none).
    INT querySize(const void* input, DWORD length, DWORD* size) {
        *size = 0;
        return table_->translateData(translator_, input, length, nullptr, 0, size);
    }
    // Zero means that *written is within the capacity. A library that answers 0 but reports 20
    // bytes for a capacity of 16 yields -1, so callers need to test for nonzero only.
    INT translateInto(const void* input, DWORD length, BYTE* output, DWORD capacity,
                      DWORD* written) {
        *written = 0;
        INT rc = table_->translateData(translator_, input, length, output, capacity, written);
        // A library that claims more than it was given room for is not believed.
        return rc == 0 && *written > capacity ? -1 : rc;
    }

  private:
    JCFunctionTable* table_;
    JCTranslator translator_ = nullptr;
};

Encrypt* Encrypt::create(HMODULE module) {
    return new (std::nothrow) Encrypt(module);
}

// The order matters: unload() calls a function that lives in the library, so the library may be
// let go only afterwards.
Encrypt::~Encrypt() {
    unload();
    library_.reset();
}

// Repeated calls are cheap once loaded_ is set. Until then each call goes through the steps again,
// except that a library already held is not loaded a second time.
bool Encrypt::load() {
    if (loaded_)
        return true;
    try {
        using namespace ModuleIniKeys;
        if (ModuleIni::getString(module_, JobCode_DllName, common_scope).empty())
            raise("Can't get JobCodeDLL file name.");
        if (!library_) {
            std::shared_ptr<DllFile> library =
                DllFile::load(ModuleIni::getPath(module_, JobCode_DllName, common_scope));
            if (!library)
                raise("Can't load JobCodeDLL.");
            library_ = library;
        }
        bindLibrary();
        JCFunctionTable* table = nullptr;
        if (getInterface_(JC_INTERFACE_VERSION, &table) != 0 || !table)
            raise("JCGetInterface() failed.");
        // Stored only after the library has answered with a usable table, so that unload() never
        // hands back one from a failed attempt.
        table_ = table;
        loaded_ = true;
        return true;
    } catch (...) {
        return false;  // the library stays loaded for a later attempt
    }
}

// Both exports are required before a table is fetched, because a table got through the first must
// be given back through the second. Throws when either is absent, so it belongs inside the try
// block of load().
void Encrypt::bindLibrary() {
    HMODULE handle = library_->getHandle();
    getInterface_ = procCast<JCGetInterfaceProc>(GetProcAddress(handle, "JCGetInterface"));
    disposeInterface_ =
        procCast<JCDisposeInterfaceProc>(GetProcAddress(handle, "JCDisposeInterface"));
    if (!getInterface_ || !disposeInterface_)
        raise("Can't get FunctionAddress.");
}

// Gives the table back while the function for it is still known, then clears all that load() set
// except library_. A second call does nothing more, and a later load() binds the kept library
// anew.
void Encrypt::unload() {
    if (table_ && disposeInterface_)
        disposeInterface_(table_);
    table_ = nullptr;
    getInterface_ = nullptr;
    disposeInterface_ = nullptr;
    loaded_ = false;
}

// Works on the caller's buffer, which is resized before the second library call; its content
// counts only when the answer is true. A reported size of 32 gives an output of 33 bytes with the
// closing NUL.
bool Encrypt::translate(const DataBuffer& input, DataBuffer& output) {
    if (input.length() == 0)
        return true;
    try {
        if (!load())
            return false;
        Session session(table_, JC_KIND_DATA);
        DWORD size = 0;
        if (session.querySize(input.data(), input.length(), &size) != 0)
            raise("JCTranslateData() failed(1st).");
        if (size == 0)
            return false;
        output.reserve(size);
        output.setLength(size);
        DWORD written = 0;
        if (session.translateInto(input.data(), input.length(), output.data(), size, &written) !=
            0) {
            // Drops the partly filled output before the failure is reported.
            output.freeStorage();
            raise("JCTranslateData() failed(2nd).");
        }
        const BYTE nul = 0;
        output.append(&nul, 1);
        return true;
    } catch (...) {
        return false;
    }
}

bool Encrypt::translateText(const char* text, DataBuffer& output) {
    return translateTextWith(JC_KIND_TEXT, text, output, nullptr);
}

bool Encrypt::translateWithAccount(const wchar_t* first, const char* text, const wchar_t* second,
                                   DataBuffer& output) {
    if (!first || !text || !second)
        return false;
    const size_t firstLength = std::wcslen(first);
    const size_t secondLength = std::wcslen(second);
    // The limit counts characters without the NUL: 128 pass, 129 are refused before the library is
    // loaded.
    if (firstLength > kMaxAccountLength || secondLength > kMaxAccountLength)
        return false;
    try {
        // The copies include the NUL. The account structure only points at them, so they must live
        // until translateTextWith has returned.
        std::vector<wchar_t> firstCopy(first, first + firstLength + 1);
        std::vector<wchar_t> secondCopy(second, second + secondLength + 1);
        const JCAccountInfo account{firstCopy.data(), secondCopy.data()};
        return translateTextWith(JC_KIND_ACCOUNT, text, output, &account);
    } catch (...) {
        return false;
    }
}

// Common path of the two text operations; account is null for the kind that takes no information.
// An empty text is still put to the library with length 0, whereas translate() answers an empty
// input by itself.
bool Encrypt::translateTextWith(DWORD kind, const char* text, DataBuffer& output,
                                const JCAccountInfo* account) {
    if (!text)
        return false;
    try {
        if (!load())
            return false;
        Session session(table_, kind);
        // Set before the size is asked, so that both the query and the translation run with the
        // account.
        if (account)
            session.setInfo(JC_INFO_ACCOUNT, account, sizeof(JCAccountInfo));
        const DWORD length = static_cast<DWORD>(std::strlen(text));
        DWORD size = 0;
        session.querySize(text, length, &size);  // a failed query leaves size 0
        if (size == 0)
            return false;
        output.reserve(size);
        output.setLength(size);
        DWORD written = 0;
        if (session.translateInto(text, length, output.data(), size, &written) != 0)
            return false;
        // The first call's size is only the room provided; the second call's count is what stays.
        // With 40 reported and 37 written the output holds 37 bytes.
        output.setLength(written);
        return true;
    } catch (...) {
        return false;
    }
}

DataBuffer Encrypt::encode(const DataBuffer& input) {
    return translateToNew(JC_KIND_ENCODE, input, false);
}

DataBuffer Encrypt::decode(const DataBuffer& input) {
    return translateToNew(JC_KIND_DECODE, input, true);
}

// Common path of encode and decode, which differ in the kind and the closing NUL. The empty buffer
// stands for every failure, including a malformed parameter setting, which translationParameter
// reports by throwing.
DataBuffer Encrypt::translateToNew(DWORD kind, const DataBuffer& input, bool appendNul) {
    try {
        if (input.length() == 0 || !load())
            return DataBuffer();
        Session session(table_, kind);
        // Read from the settings for every call and kept in a local that outlasts both library
        // calls.
        const std::vector<BYTE> parameter = translationParameter(module_);
        session.setInfo(JC_INFO_PARAMETER, parameter.data(), JC_PARAMETER_SIZE);
        DWORD size = 0;
        session.querySize(input.data(), input.length(), &size);
        if (size == 0)
            return DataBuffer();
        DataBuffer result;
        result.reserve(size);  // room for size + 1 bytes
        DWORD written = 0;
        // The whole capacity is offered rather than the reported size, and the length is set only
        // afterwards from what was written.
        if (session.translateInto(input.data(), input.length(), result.data(), result.capacity(),
                                  &written) != 0)
            return DataBuffer();
        result.setLength(written);
        // Appended after the length is set, so it lands directly behind the last written byte: 10
        // decoded bytes become a length of 11.
        if (appendNul) {
            const BYTE nul = 0;
            result.append(&nul, 1);
        }
        return result;
    } catch (...) {
        return DataBuffer();
    }
}
