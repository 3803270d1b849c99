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

// The capability database calls these across the module boundary, so the class is a pure
// interface: its type information is emitted wherever it is used, not only in this module.
class LangDB {
  public:
    // Flag bits of the lookups.
    static constexpr int kExactKeysOnly = 1;
    static constexpr int kKeepAccelerators = 2;

    // Null when the client is null or memory runs out; otherwise a database that ran its
    // loading, whether or not that found anything.
    static LangDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                          CapsDBIF* client);
    virtual ~LangDB() = default;

    // The empty text when not found (or for a null key); null after an exception. A text in
    // which "$min" or "$max" was replaced lives until the next lookup of the same key.
    virtual const wchar_t* getText(const wchar_t* key, int flags) = 0;
    // The text of "<feature>_<option>", else that of the option alone.
    virtual const wchar_t* getOptionText(const wchar_t* feature, const wchar_t* option,
                                         int flags) = 0;
    virtual const wchar_t* getLanguage() = 0;
    virtual const wchar_t* getDefaultLanguage() = 0;

  protected:
    LangDB() = default;
    LangDB(const LangDB&) = delete;
    LangDB& operator=(const LangDB&) = delete;
};
