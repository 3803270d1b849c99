/*
 * Implements the Win32 registry calls on the store's key tree. A call that works on a key resolves
 * its HKEY to an OpenKey, checks the access it needs where it has such a check, and runs a lambda
 * in transact, with true when it may change the tree and false when it only reads. Handles stand
 * for paths, not Key pointers, so the key is looked up afresh in each transaction. The handle
 * table is shared by all threads under g_keysMutex, which is not held while a transaction runs.
 * The A calls convert names and string data and then use the same helpers as the W calls.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/registry/RegistryStore.h"
#include "platform/security/security.h"
#include "platform/text/codepage.h"

using platform::registry::Key;
using platform::registry::Path;
using platform::registry::transact;

namespace platform {

// The process's user, which HKEY_CURRENT_USER stands for; RegOpenCurrentUser takes the thread's
// user instead.
std::wstring currentUserKeyName() {
    return processUserName();
}

}  // namespace platform

namespace {

// What a handle stands for. Since it is a path from the root, the handle stays in the table when
// its key is deleted, and it works again if a key is made at the same path.
struct OpenKey {
    Path path;
    REGSAM access = 0;
    bool predefined = false;  // a hive's top key: present even before anything is written
};

std::mutex g_keysMutex;
std::map<uintptr_t, OpenKey> g_keys;
uintptr_t g_nextKey = 0x1000;

// Setting up this constant is what registers the hook, once, during static initialisation.
const bool g_hook = [] {
    platform::registerResetHook([] {
        std::lock_guard<std::mutex> lock(g_keysMutex);
        // g_nextKey is not set back, so a handle from before the reset is refused instead of
        // naming a newer key.
        g_keys.clear();
    });
    return true;
}();

// Keeps the registry rights asked for singly and widens the generic ones: GENERIC_READ gives
// KEY_READ, which holds both KEY_QUERY_VALUE and KEY_ENUMERATE_SUB_KEYS. Bits outside the mask are
// dropped. A desired access of 0 stays 0, and readOpenKey then refuses the handle.
REGSAM mapAccess(REGSAM desired) {
    REGSAM a = desired & (KEY_ALL_ACCESS | KEY_NOTIFY | KEY_CREATE_LINK);
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        a |= KEY_ALL_ACCESS;
    if (desired & GENERIC_READ)
        a |= KEY_READ;
    if (desired & GENERIC_WRITE)
        a |= KEY_WRITE;
    if (desired & GENERIC_EXECUTE)
        a |= KEY_EXECUTE;
    return a;
}

// Gives the caller a copy of the entry, so the lock is let go before the transaction and a
// RegCloseKey on another thread cannot take the entry away in the middle of a call. Predefined
// handles are answered before the table is looked at; false means an id that was closed or never
// given out.
bool resolve(HKEY key, OpenKey& out) {
    if (key == HKEY_LOCAL_MACHINE) {
        out = OpenKey{{platform::registry::kMachineHive}, KEY_ALL_ACCESS, true};
        return true;
    }
    if (key == HKEY_USERS) {
        out = OpenKey{{platform::registry::kUsersHive}, KEY_ALL_ACCESS, true};
        return true;
    }
    if (key == HKEY_CURRENT_USER) {
        // The user's key lies in the users hive, so it can be reached through HKEY_USERS and the
        // user's name as well.
        out = OpenKey{
            {platform::registry::kUsersHive, platform::currentUserKeyName()}, KEY_ALL_ACCESS, true};
        return true;
    }
    if (key == HKEY_CLASSES_ROOT) {
        // Just the machine's classes: no classes of the user's own are merged in.
        out = OpenKey{
            {platform::registry::kMachineHive, L"SOFTWARE", L"Classes"}, KEY_ALL_ACCESS, true};
        return true;
    }
    std::lock_guard<std::mutex> lock(g_keysMutex);
    auto it = g_keys.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_keys.end())
        return false;
    out = it->second;
    return true;
}

HKEY addKey(OpenKey k) {
    std::lock_guard<std::mutex> lock(g_keysMutex);
    uintptr_t id = g_nextKey;
    // Ids run 0x1000, 0x1004, 0x1008 and so on. A closed id is not given out again, so an old
    // handle fails in resolve instead of reaching another key.
    g_nextKey += 4;
    g_keys[id] = std::move(k);
    return reinterpret_cast<HKEY>(id);
}

// The key an open handle names: a predefined key reads as empty until it exists.
Key* findKey(Key& root, const OpenKey& k) {
    Key* found = root.find(k.path);
    if (found || !k.predefined)
        return found;
    // The empty key is no part of the tree, and anything written to it would be lost, so the
    // changing calls use root.find instead. Each new one destroys the one before: the pointer must
    // not be kept past the transaction.
    static std::unique_ptr<Key> empty;
    empty = std::make_unique<Key>(k.path.back());
    return empty.get();
}

LONG missingKeyError(const OpenKey& k) {
    return k.predefined ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

std::wstring nameOf(LPCWSTR name) {
    // Null and an empty string both give the empty name, which is the default value for a value
    // call and the key itself for an open.
    return name ? std::wstring(name) : std::wstring();
}

// Narrow names of the A calls are in the machine's ANSI code page.
std::wstring fromNarrow(LPCSTR s) {
    return s ? platform::multiByteToWide(s) : std::wstring();
}

bool isStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies a name into a caller's buffer of *length characters: ERROR_MORE_DATA when the name
// and its NUL do not fit; *length becomes the name's length without the NUL.
LONG copyName(const std::wstring& name, LPWSTR out, LPDWORD length) {
    if (!length)
        return ERROR_INVALID_PARAMETER;
    // On the way in *length counts the NUL, on the way out it does not: "abc" needs 4 and gives
    // back 3. When the buffer is short, neither it nor *length is changed.
    if (*length < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The data half of a value query: the size alone when data is null, ERROR_MORE_DATA with the
// needed size when the buffer is short.
LONG copyData(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // With neither buffer nor size the caller asks only whether the value exists or what type it
    // has, and that is settled by now.
    if (!size)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// The key a subkey path names below an open key, with the access asked for.
bool resolveSubKey(HKEY key, const std::wstring& subKey, REGSAM desired, OpenKey& base,
                   OpenKey& target) {
    if (!resolve(key, base))
        return false;
    // An empty subkey names the open key itself, and only then does the target stay predefined.
    // Its access is what the caller asks for now, not what the base handle was opened with.
    Path rest = platform::registry::splitPath(subKey);
    target = OpenKey{platform::registry::joinPath(base.path, rest), mapAccess(desired),
                     base.predefined && rest.empty()};
    return true;
}

// Keys have no class: an empty one.
void noClass(LPWSTR keyClass, LPDWORD classLength) {
    // The buffer is ended before *classLength is zeroed, since the incoming length tells whether
    // there is room.
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
}

// Splits one 64-bit count into halves: 0x0123456789ABCDEF gives 0x89ABCDEF as the low part and
// 0x01234567 as the high part.
void putFileTime(PFILETIME out, uint64_t ticks) {
    if (out) {
        out->dwLowDateTime = static_cast<DWORD>(ticks);
        out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
}

// *result is nulled before the handle is looked at, so a failed open leaves no old handle there.
// The new handle enters the table only after the transaction has found the key.
LONG openKey(HKEY key, const std::wstring& subKey, REGSAM desired, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base, target;
    if (!resolveSubKey(key, subKey, desired, base, target))
        return ERROR_INVALID_HANDLE;
    LONG rc = transact(false, [&](Key& root) -> LONG {
        // An empty subkey leads back to the handle's own key, so its absence means it was deleted;
        // a named subkey is merely not found. A predefined target does not fail here, because
        // findKey gives an empty key for it.
        if (!findKey(root, target))
            return target.path == base.path ? missingKeyError(base) : ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = addKey(std::move(target));
    return ERROR_SUCCESS;
}

// Opens the key or makes it, with the look-up and the making in one transaction. The base handle
// needs KEY_CREATE_SUB_KEY only when there is something to make. On failure *disposition is left
// as it was.
LONG createKey(HKEY key, const std::wstring& subKey, REGSAM desired, PHKEY result,
               LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base, target;
    if (!resolveSubKey(key, subKey, desired, base, target))
        return ERROR_INVALID_HANDLE;
    bool created = false;
    LONG rc = transact(true, [&](Key& root) -> LONG {
        // A predefined base may not exist yet, and keys can still be made below it. With another
        // handle a missing base was deleted, and without this test the create would go ahead below
        // a key that is gone.
        if (!base.predefined && !root.find(base.path))
            return ERROR_KEY_DELETED;
        Key* existing = root.find(target.path);
        if (existing)
            return ERROR_SUCCESS;
        if (!(base.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        return root.create(target.path, &created) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = addKey(std::move(target));
    return ERROR_SUCCESS;
}

// Checks the open handle's access (and, after it, the caller's arguments), then reads the key
// the handle names with f in a read transaction.
template <typename F>
LONG readOpenKey(HKEY key, REGSAM needed, bool argumentsOk, F&& f) {
    OpenKey k;
    // The order of the checks decides the error when several things are wrong: the handle first,
    // then access, then the arguments, then a deleted key.
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    // Any shared bit passes, so needed has to be a single right.
    if (!(k.access & needed))
        return ERROR_ACCESS_DENIED;
    if (!argumentsOk)
        return ERROR_INVALID_PARAMETER;
    return transact(false, [&](Key& root) -> LONG {
        // findKey lets a predefined key that nobody has written to read as empty. f gets a
        // reference that is good only inside the transaction, so it has to copy what the caller
        // needs.
        const Key* found = findKey(root, k);
        return found ? f(*found) : ERROR_KEY_DELETED;
    });
}

// The data is copied out, so the callers can convert and measure it after the transaction. type
// and bytes are untouched unless the value is found.
LONG queryValue(HKEY key, const std::wstring& name, LPDWORD type, std::vector<BYTE>& bytes) {
    return readOpenKey(key, KEY_QUERY_VALUE, true, [&](const Key& found) -> LONG {
        const platform::registry::Value* v = found.value(name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        bytes = v->data;
        return ERROR_SUCCESS;
    });
}

LONG setValue(HKEY key, const std::wstring& name, DWORD type, const BYTE* data, DWORD size) {
    // A null pointer with size 0 is allowed and stores an empty value.
    if (!data && size)
        return ERROR_NOACCESS;
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::vector<BYTE> bytes(data, data + size);
    return transact(true, [&](Key& root) -> LONG {
        Key* found = root.find(k.path);
        // The first write to a predefined key makes it. With another handle the key was deleted,
        // and a write must not bring it back.
        if (!found) {
            if (!k.predefined)
                return ERROR_KEY_DELETED;
            found = root.create(k.path);
            if (!found)
                return ERROR_INVALID_PARAMETER;
        }
        // bytes is moved away here, so the lambda relies on being run once.
        found->setValue(name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
}

// Copies an ANSI name into a caller's buffer of *length characters: ERROR_MORE_DATA when the
// name and its NUL do not fit, else the length without the NUL.
LONG copyNarrowName(const std::wstring& name, LPSTR out, LPDWORD length) {
    const std::string narrow = platform::wideToMultiByte(name);
    // Lengths count converted bytes, so a character that takes two bytes in the code page counts
    // as two.
    if (narrow.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(out, narrow.c_str(), narrow.size() + 1);
    *length = static_cast<DWORD>(narrow.size());
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    return openKey(key, nameOf(subKey), desired, result);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    return openKey(key, fromNarrow(subKey), desired, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired,
                        _SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    // An empty subkey, unlike a null one, is taken and means the key behind the handle.
    if (!subKey)
        return ERROR_BADKEY;
    return createKey(key, subKey, desired, result, disposition);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired,
                        _SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    // Tested before the conversion, because fromNarrow turns null into an empty name and the two
    // could no longer be told apart.
    if (!subKey)
        return ERROR_BADKEY;
    return createKey(key, fromNarrow(subKey), desired, result, disposition);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    // copyData makes the same test, but only after queryValue has written *type; here the call is
    // refused with nothing written.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> bytes;
    // *type is set even if the copy then ends in ERROR_MORE_DATA, so one call can tell both the
    // type and the size.
    LONG rc = queryValue(key, nameOf(valueName), type, bytes);
    if (rc != ERROR_SUCCESS)
        return rc;
    return copyData(bytes, data, dataSize);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    // The type picks the conversion below, so it is fetched even when the caller passes no pointer
    // for it.
    DWORD t = REG_NONE;
    std::vector<BYTE> bytes;
    LONG rc = queryValue(key, fromNarrow(valueName), &t, bytes);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = t;
    if (isStringType(t)) {
        // UTF-16 to the ANSI code page; the NULs (one per string) stay.
        std::u16string u = platform::registry::utf16Units(bytes);
        std::string narrow;
        size_t pos = 0;
        // Takes one string per round. The units a, b, NUL, c, NUL, NUL give "ab", "c" and an empty
        // string, each with its NUL. A last string stored without a NUL is converted and gets
        // none.
        while (pos < u.size()) {
            size_t nul = u.find(u'\0', pos);
            size_t end = nul == std::u16string::npos ? u.size() : nul;
            narrow += platform::wideToMultiByte(platform::fromUtf16(u.substr(pos, end - pos)));
            if (nul == std::u16string::npos)
                break;
            narrow.push_back('\0');
            pos = nul + 1;
        }
        bytes.assign(narrow.begin(), narrow.end());
    }
    // The size reported is that of the converted text: "abc" with its NUL is stored in 8 bytes and
    // reported as 4 in a single-byte code page.
    return copyData(bytes, data, dataSize);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    return setValue(key, nameOf(valueName), type, data, dataSize);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    // setValue tests this too, but for a string type it is given the converted buffer, and the
    // loop below would already have read data.
    if (!data && dataSize)
        return ERROR_NOACCESS;
    if (!isStringType(type))
        return setValue(key, fromNarrow(valueName), type, data, dataSize);
    // ANSI code page to UTF-16, NUL by NUL.
    std::u16string u;
    std::string part;
    // Bytes are gathered up to each NUL and converted together, so a character of two bytes is not
    // torn apart. The three bytes a, b, NUL become three UTF-16 units, stored as 6 bytes.
    for (DWORD i = 0; i < dataSize; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\0') {
            u += platform::toUtf16(platform::multiByteToWide(part));
            u.push_back(u'\0');
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // Text after the last NUL is kept, and no NUL is added to it.
    if (!part.empty())
        u += platform::toUtf16(platform::multiByteToWide(part));
    std::vector<BYTE> wide = platform::registry::utf16Bytes(u);
    return setValue(key, fromNarrow(valueName), type, wide.data(), static_cast<DWORD>(wide.size()));
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::wstring name = nameOf(valueName);
    return transact(true, [&](Key& root) -> LONG {
        Key* found = root.find(k.path);
        // A predefined key that does not exist simply has no such value; it is not made here just
        // to be searched.
        if (!found)
            return k.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        return found->removeValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Serves both delete calls. tree decides whether a key that has subkeys may go, and whether an
// empty subkey is accepted, which then means the handle's own key.
static LONG deleteKey(HKEY key, LPCWSTR subKey, bool tree) {
    OpenKey k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    Path rest = platform::registry::splitPath(nameOf(subKey));
    if (rest.empty() && !tree)
        return ERROR_INVALID_PARAMETER;
    Path target = platform::registry::joinPath(k.path, rest);
    return transact(true, [&](Key& root) -> LONG {
        Key* found = root.find(target);
        // Emptying a predefined key that does not exist leaves nothing to do and succeeds.
        if (!found)
            return rest.empty() && k.predefined ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        // The key stays in the tree, so handles to it go on working.
        if (rest.empty()) {
            // RegDeleteTree without a subkey empties the key itself.
            found->clear();
            return ERROR_SUCCESS;
        }
        // Only subkeys hold back a plain delete; a key's values go with it.
        if (!tree && !found->subkeys().empty())
            return ERROR_ACCESS_DENIED;
        // Other handles opened on this key stay in the table, and reads through them give
        // ERROR_KEY_DELETED until a key is made at that path again.
        return root.remove(target) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return deleteKey(key, subKey, false);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return deleteKey(key, subKey, true);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD,
                      LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
    return readOpenKey(key, KEY_ENUMERATE_SUB_KEYS, name && nameLength,
                       [&](const Key& found) -> LONG {
                           if (index >= found.subkeys().size())
                               return ERROR_NO_MORE_ITEMS;
                           auto it = found.subkeys().begin();
                           // The index is a position among the subkeys as they are at this call. A
                           // key added or deleted between two calls can shift the others, so a
                           // loop that deletes as it goes can skip some.
                           std::advance(it, index);
                           const Key& child = *it->second;
                           LONG rc = copyName(child.name, name, nameLength);
                           if (rc != ERROR_SUCCESS)
                               return rc;
                           // Class and time are written after the name has fitted, so a short name
                           // buffer leaves them untouched.
                           noClass(keyClass, classLength);
                           putFileTime(lastWriteTime, child.lastWrite());
                           return ERROR_SUCCESS;
                       });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD,
                      LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    bool argumentsOk = valueName && valueNameLength && (!data || dataSize);
    return readOpenKey(key, KEY_QUERY_VALUE, argumentsOk, [&](const Key& found) -> LONG {
        if (index >= found.values().size())
            return ERROR_NO_MORE_ITEMS;
        const platform::registry::Value& v = found.values()[index];
        // If the name does not fit, type and data are left alone. If only the data does not fit,
        // the name is already written and *valueNameLength already lowered to its length, so the
        // caller has to set it again before a retry.
        LONG rc = copyName(v.name, valueName, valueNameLength);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (type)
            *type = v.type;
        return copyData(v.data, data, dataSize);
    });
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    return readOpenKey(key, KEY_QUERY_VALUE, true, [&](const Key& found) -> LONG {
        noClass(keyClass, classLength);
        // The name lengths leave out the NUL: with subkeys "ab" and "abcd" the maximum is 4, and
        // RegEnumKeyExW needs a buffer of 5. Data is measured in bytes, and a key with nothing in
        // it gives zeros.
        DWORD maxKey = 0, maxName = 0, maxData = 0;
        for (const auto& kv : found.subkeys()) {
            maxKey = std::max(maxKey, static_cast<DWORD>(kv.second->name.size()));
        }
        for (const auto& v : found.values()) {
            maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
        }
        if (subKeys)
            *subKeys = static_cast<DWORD>(found.subkeys().size());
        if (maxSubKeyLength)
            *maxSubKeyLength = maxKey;
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = static_cast<DWORD>(found.values().size());
        if (maxValueNameLength)
            *maxValueNameLength = maxName;
        if (maxValueLength)
            *maxValueLength = maxData;
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        putFileTime(lastWriteTime, found.lastWrite());
        return ERROR_SUCCESS;
    });
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    // The call has no access argument, so the handle gets full access.
    return openKey(key, fromNarrow(subKey), KEY_ALL_ACCESS, result);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD,
                      LPSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
    return readOpenKey(key, KEY_ENUMERATE_SUB_KEYS, name && nameLength,
                       [&](const Key& found) -> LONG {
                           if (index >= found.subkeys().size())
                               return ERROR_NO_MORE_ITEMS;
                           auto it = found.subkeys().begin();
                           std::advance(it, index);
                           const Key& child = *it->second;
                           LONG rc = copyNarrowName(child.name, name, nameLength);
                           if (rc != ERROR_SUCCESS)
                               return rc;
                           // noClass writes a wide NUL, so the narrow buffer is ended here, again
                           // before the length is zeroed.
                           if (keyClass && classLength && *classLength > 0)
                               keyClass[0] = 0;
                           if (classLength)
                               *classLength = 0;
                           putFileTime(lastWriteTime, child.lastWrite());
                           return ERROR_SUCCESS;
                       });
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                         LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    // Done before the wide call, which zeroes *classLength. That call gets null for the class, or
    // it would write a wide NUL into a narrow buffer.
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    return RegQueryInfoKeyW(key, nullptr, classLength, reserved, subKeys, maxSubKeyLength,
                            maxClassLength, values, maxValueNameLength, maxValueLength,
                            securityDescriptorSize, lastWriteTime);
}

// Every change is in the store file when its call returns: a flush only checks the handle.
LSTATUS RegFlushKey(HKEY key) {
    OpenKey k;
    // Only the handle table is consulted, so a handle whose key has been deleted still succeeds.
    return resolve(key, k) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegCloseKey(HKEY key) {
    // Predefined handles have no table entry. Closing one changes nothing, and it can still be
    // used afterwards.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_USERS || key == HKEY_CURRENT_USER ||
        key == HKEY_CLASSES_ROOT) {
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(g_keysMutex);
    // erase returns 0 for an id that is not there, so closing a handle twice fails the second
    // time.
    return g_keys.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The path is fixed from the thread's user at the time of the call, so the handle keeps naming
// that user's key if the thread changes user later. Though marked predefined, it is a table entry
// that RegCloseKey has to release.
LSTATUS RegOpenCurrentUser(REGSAM desired, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // Like HKEY_CURRENT_USER, the user's key reads as empty before anything is written to it.
    *result = addKey(OpenKey{
        {platform::registry::kUsersHive, platform::threadUserName()}, mapAccess(desired), true});
    return ERROR_SUCCESS;
}

}  // extern "C"
