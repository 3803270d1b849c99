// The display texts of keys (features, options, messages) in the user's language: the wording
// documents of the driver archive (the model's own, then "common"), the capability database's
// display strings, "$min"/"$max" replaced by a feature's limits and accelerator marks
// stripped. Texts and patterns are kept in cache files per model and language; the index of
// which pattern matched which key is shared by every LangDB of a model in the module.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

class CapsDBIF;
class CriticalSectionLock;
class LocalStorage;
class PrinterHandle;
class StringHash;

class LangDB {
  public:
    // Flag bits of the lookups.
    static constexpr int kExactKeysOnly = 1;
    static constexpr int kKeepAccelerators = 2;

    // Null when the client is null or memory runs out; otherwise a database that ran its
    // loading, whether or not that found anything.
    static LangDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                          CapsDBIF* client);
    virtual ~LangDB();
    LangDB(const LangDB&) = delete;
    LangDB& operator=(const LangDB&) = delete;

    // The empty text when not found (or for a null key); null after an exception. A text in
    // which "$min" or "$max" was replaced lives until the next lookup of the same key.
    virtual const wchar_t* getText(const wchar_t* key, int flags);
    // The text of "<feature>_<option>", else that of the option alone.
    virtual const wchar_t* getOptionText(const wchar_t* feature, const wchar_t* option, int flags);
    virtual const wchar_t* getLanguage();
    virtual const wchar_t* getDefaultLanguage();

  private:
    LangDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, CapsDBIF* client);

    void load();
    void chooseLanguages(LocalStorage& storage);
    bool loadDocument(LocalStorage& storage, const std::wstring& language,
                      const std::wstring& subFolder);
    void attachIndex(const std::wstring& model);
    void releaseIndex();
    const wchar_t* lookup(const std::wstring& key, int flags);
    const std::wstring* matchedPattern(const std::wstring& key);
    const wchar_t* process(const std::wstring& key, const std::wstring& cacheKey,
                           const wchar_t* text, int flags);
    std::wstring cachePath(const std::wstring& model, const std::wstring& file) const;

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    CapsDBIF* client_;
    std::unique_ptr<StringHash> texts_, patterns_, processed_, substituted_;
    StringHash* index_ = nullptr;
    std::unique_ptr<std::wstring> language_, defaultLanguage_;
    bool reentered_ = false;
    bool indexChanged_ = false;
};
