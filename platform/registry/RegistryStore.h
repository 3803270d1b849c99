// The registry's store: a tree of keys and values, kept in one file under the platform root.
// Every access runs as a transaction under a file lock (shared for reading, exclusive for
// writing). The file holds a snapshot of the tree followed by the changes written since, one
// block per write transaction; a writer appends its block and rewrites the snapshot only once
// the changes outgrow it, and other processes catch up by reading the blocks they have not
// seen. The spooler keeps its printers and drivers here too.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

namespace platform::registry {

struct Value {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// One change of one key, as a write transaction makes it and as the store file records it.
enum class ChangeKind : uint8_t {
    SetValue = 1,  // name, type, data
    RemoveValue,   // name
    ClearValues,
    AddChild,     // name; the new child gets the change's time too
    RemoveChild,  // name
    Clear,        // every value and subkey
};

struct Change {
    ChangeKind kind = ChangeKind::SetValue;
    uint64_t time = 0;  // the key's last-write time after the change (FILETIME ticks)
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class Key {
  public:
    explicit Key(std::wstring keyName = L"") : name(std::move(keyName)) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    std::wstring name;  // as first created

    uint64_t lastWrite() const { return lastWrite_; }
    // In the order they were first set.
    const std::vector<Value>& values() const { return values_; }
    // By name folded to lower case.
    const std::map<std::wstring, std::unique_ptr<Key>>& subkeys() const { return subkeys_; }

    Key* child(const std::wstring& childName) const;
    // The existing child, or a new one.
    Key* addChild(const std::wstring& childName, bool* created = nullptr);
    bool removeChild(const std::wstring& childName);

    const Value* value(const std::wstring& valueName) const;
    const Value* value(const wchar_t* valueName) const;
    void setValue(const std::wstring& valueName, DWORD type, std::vector<BYTE> data);
    bool removeValue(const std::wstring& valueName);
    void clearValues();
    // Removes every value and subkey.
    void clear();

    // Walks down a path of key names; null when a key is missing.
    Key* find(const std::vector<std::wstring>& path);
    // Walks down, creating what is missing; null, with nothing created, when the path (hive
    // name first) is deeper than a hive holds.
    Key* create(const std::vector<std::wstring>& path, bool* created = nullptr);
    // Removes the key at a (non-empty) path with everything below it; false when it is missing.
    bool remove(const std::vector<std::wstring>& path);

    // The key names from the tree's root down to this key, and that root.
    std::vector<std::wstring> pathFromRoot() const;
    const Key& top() const;

    // Applies a change as it was made, recording nothing (the store's replay of its file);
    // false when the change does not fit the key (a missing value or child to remove, a child
    // to add that is there).
    bool apply(Change change);

  private:
    friend struct KeyLoader;  // builds a tree from a snapshot

    // Records the change for the running write transaction, then applies it.
    void make(Change change);
    const Value* valueFolded(const std::wstring& foldedName) const;
    // The steps of apply.
    void putValue(std::wstring valueName, DWORD type, std::vector<BYTE> data);
    bool eraseValue(const std::wstring& valueName);
    bool addNewChild(const std::wstring& childName, uint64_t time);
    void reindexFrom(size_t position);

    Key* parent_ = nullptr;
    uint64_t lastWrite_ = 0;
    std::vector<Value> values_;
    std::unordered_map<std::wstring, size_t> valueIndex_;  // folded name -> position in values_
    std::map<std::wstring, std::unique_ptr<Key>> subkeys_;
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
// transaction saves f's changes when f answers ERROR_SUCCESS and drops them otherwise.
// Answers f's result, ERROR_REGISTRY_CORRUPT when the store cannot be read, or
// ERROR_CANTWRITE when it cannot be saved (a tree the reader would refuse is never saved).
LONG transact(bool write, const std::function<LONG(Key& root)>& f);

// A mark of the store as it stands: it changes with every write any process saves, so that
// what was made from the machine's settings can tell that it may be stale. Empty when the
// store cannot be opened.
std::string storeMark();

}  // namespace platform::registry
