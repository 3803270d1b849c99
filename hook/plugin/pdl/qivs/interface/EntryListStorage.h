// The lists of one entry store in local storage: the factory list of the user's language (or of
// the default language) from the driver archive, and the user's own list, which every save
// rewrites. A list is a folder plugin/<store>/list/<list> holding "settings.json", whose
// "factory_list" names the entry documents in order, and one document per entry, whose
// "settings" object holds the entry's stored values as strings.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class LangDB;
class LocalStorage;

// JSON key to value text, as an entry document's "settings" holds them.
using EntryJson = std::map<std::wstring, std::wstring>;

class EntryListStorage {
  public:
    // Empty without a storage or a wording database.
    static std::shared_ptr<EntryListStorage> create(const std::shared_ptr<LocalStorage>& storage,
                                                    LangDB* langDB, const std::wstring& storeName);
    EntryListStorage(std::shared_ptr<LocalStorage> storage, LangDB* langDB, std::wstring storeName);
    virtual ~EntryListStorage() = default;

    // The factory entries (the current language's, or the default language's when that has
    // none), then the user entries.
    virtual std::vector<EntryJson> load();
    // Replaces the user list by the entries: their documents first, then the list document,
    // then the documents the list no longer names are removed. False when a write failed: the
    // documents written are then put back as they were, so the list on disk stays whole.
    virtual bool save(const std::vector<EntryJson>& entries);
    virtual void initialize() {}
    // The entry's members whose value is a non-empty string.
    virtual EntryJson readEntry(const std::wstring& listName, const std::wstring& entryName);
    // One document name per entry: its "name_id" when that names a document of its own here,
    // otherwise a unique "users..." name.
    virtual std::vector<std::wstring> entryFileNames(const std::vector<EntryJson>& entries);
    // The prefix with the count of names in base 36, those digits repeated while taken.
    virtual std::wstring uniqueName(const std::vector<std::wstring>& names,
                                    const std::wstring& prefix);
    // Names of one folder on a file system that ignores case: compared without case.
    virtual bool containsName(const std::vector<std::wstring>& names, const std::wstring& name);
    // Writes each entry into its document; false when the counts differ or a write fails.
    virtual bool writeEntries(const std::vector<std::wstring>& names,
                              const std::vector<EntryJson>& entries);
    virtual void readList(std::vector<EntryJson>& entries, const std::wstring& listName);
    virtual std::wstring userListFolder() const;

    static const wchar_t kListDocument[];
    static const wchar_t kUserList[];

  private:
    // A user document as it was before a save.
    struct Previous {
        std::wstring name;
        std::vector<unsigned char> bytes;
        bool existed;
    };

    std::vector<Previous> keepPrevious(const std::vector<std::wstring>& names);
    void restore(const std::vector<Previous>& previous);
    std::wstring listFolder(const std::wstring& listName) const;
    bool writeList(const std::vector<std::wstring>& names);
    void removeUnnamed(const std::vector<std::wstring>& names);

    std::shared_ptr<LocalStorage> localStorage_;
    LangDB* langDB_;
    std::wstring storeName_;
};
