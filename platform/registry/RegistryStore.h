// The registry's store: a tree of keys and values, kept in one file under the platform root.
// Every access runs as a transaction under a file lock (shared for reading, exclusive for
// writing); a write transaction rewrites the file in place while it holds the lock, so other
// processes see either the old tree or the new one. The spooler keeps its printers and drivers
// here too.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::registry {

struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class Key {
  public:
    explicit Key(std::wstring keyName = L"") : name(std::move(keyName)) {}

    std::wstring name;
    uint64_t lastWrite = 0;                                // FILETIME ticks
    std::vector<Value> values;                             // in the order they were first set
    std::map<std::wstring, std::unique_ptr<Key>> subkeys;  // by name folded to lower case

    Key* child(const std::wstring& childName) const;
    // The existing child, or a new one.
    Key* addChild(const std::wstring& childName, bool* created = nullptr);
    bool removeChild(const std::wstring& childName);

    const Value* value(const std::wstring& valueName) const;
    void setValue(const std::wstring& valueName, DWORD type, std::vector<BYTE> data);
    bool removeValue(const std::wstring& valueName);

    // Walks down a path of key names; null when a key is missing.
    Key* find(const std::vector<std::wstring>& path);
    // Walks down, creating what is missing; null, with nothing created, when the path (hive
    // name first) is deeper than a hive holds.
    Key* create(const std::vector<std::wstring>& path, bool* created = nullptr);
    // Removes the key at a (non-empty) path with everything below it; false when it is missing.
    bool remove(const std::vector<std::wstring>& path);

    void touch();
};

using Path = std::vector<std::wstring>;

// How many levels of keys a hive holds, as on Windows; the store reads and writes no deeper.
constexpr size_t kMaxKeyLevels = 512;

// Splits a key path at "\"; empty parts are dropped.
Path splitPath(const std::wstring& path);
Path joinPath(const Path& base, const Path& rest);

// String data as values hold it: UTF-16 units, little-endian. An odd last byte is dropped.
std::vector<BYTE> utf16Bytes(const std::u16string& units);
std::u16string utf16Units(const std::vector<BYTE>& bytes);

// The names of the tree's top keys.
extern const wchar_t* const kMachineHive;  // HKEY_LOCAL_MACHINE
extern const wchar_t* const kUsersHive;    // HKEY_USERS

// Runs f on the machine's registry. A read transaction must not change the tree. A write
// transaction saves the tree when f answers ERROR_SUCCESS and drops f's changes otherwise.
// Answers f's result, ERROR_REGISTRY_CORRUPT when the store cannot be read, or
// ERROR_CANTWRITE when it cannot be saved (a tree the reader would refuse is never saved).
LONG transact(bool write, const std::function<LONG(Key& root)>& f);

}  // namespace platform::registry
