// The wrapper of the maker's job-code translator library: each driver export makes one for its
// call. The library named by JobCode_DllName (common_scope) is loaded on first use; the
// translation parameter that encoding and decoding share is the module setting
// JobCode_TranslationParameter (common_scope, 30 hexadecimal digits), which the library is
// configured with too. No operation throws: failures answer false or an empty buffer.
#pragma once

#include <JobCodeTranslator.h>
#include <windows.h>

#include <memory>

#include "common/foundation/DataBuffer.h"

class DllFile;

class Encrypt {
  public:
    // Null when it cannot be allocated; nothing is loaded yet.
    static Encrypt* create(HMODULE module);

    virtual ~Encrypt();
    // Kind 1. An empty input answers true and leaves the output as it was. On success the
    // output holds the translation followed by one NUL byte that its length counts.
    virtual bool translate(const DataBuffer& input, DataBuffer& output);
    // Kind 4, over the text without its NUL; the output holds exactly the translation.
    virtual bool translateText(const char* text, DataBuffer& output);
    // Kind 2, with the two account texts (at most 128 characters each) as its information.
    virtual bool translateWithAccount(const wchar_t* first, const char* text, const wchar_t* second,
                                      DataBuffer& output);
    // Kind 3: exactly the encoded bytes; empty on failure or for an empty input.
    virtual DataBuffer encode(const DataBuffer& input);
    // Kind 259: the decoded bytes followed by one NUL byte that the length counts; empty on
    // failure or for an empty input.
    virtual DataBuffer decode(const DataBuffer& input);
    virtual bool load();
    virtual void unload();

    Encrypt(const Encrypt&) = delete;
    Encrypt& operator=(const Encrypt&) = delete;

    static constexpr wchar_t kParameterKey[] = L"JobCode_TranslationParameter";
    static constexpr DWORD kMaxAccountLength = 128;

  private:
    explicit Encrypt(HMODULE module) : module_(module) {}

    class Session;
    void bindLibrary();
    DataBuffer translateToNew(DWORD kind, const DataBuffer& input, bool appendNul);
    bool translateTextWith(DWORD kind, const char* text, DataBuffer& output,
                           const JCAccountInfo* account);

    HMODULE module_;
    std::shared_ptr<DllFile> library_;
    JCGetInterfaceProc getInterface_ = nullptr;
    JCDisposeInterfaceProc disposeInterface_ = nullptr;
    JCFunctionTable* table_ = nullptr;
    bool loaded_ = false;
};
