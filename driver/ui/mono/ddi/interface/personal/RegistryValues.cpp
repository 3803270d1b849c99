/*
 * Reads, writes and deletes one registry value per call. The readers go through query, which
 * checks type and size and hands back raw bytes for each reader to convert; the writers turn their
 * value into bytes and go through set. The key is opened for that one call and closed when it
 * ends, so no handle or state is kept between calls. An output argument is changed only when the
 * read succeeds.
 */
#include "driver/ui/mono/ddi/interface/personal/RegistryValues.h"

#include "common/foundation/Utf16.h"

namespace {

// An open key, closed at the end of the call.
class OpenKey {
  public:
    OpenKey(HKEY root, const std::wstring& key, REGSAM access, bool create) {
        LSTATUS rc = create
                         ? RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           access, nullptr, &key_, nullptr)
                         : RegOpenKeyExW(root, key.c_str(), 0, access, &key_);
        // A null key_ is how get() reports failure, and it keeps the destructor from closing a key
        // that was never opened.
        if (rc != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey() {
        if (key_)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// The registry takes an empty value name as the key's default value and an empty key text as the
// root itself, so both are refused before anything is opened.
bool named(const std::wstring& key, const std::wstring& name) {
    return !key.empty() && !name.empty();
}

// The value's bytes when it has the type and a size above 0.
bool query(HKEY root, const std::wstring& key, const std::wstring& name, DWORD wantedType,
           std::vector<BYTE>& bytes, DWORD padding) {
    if (!named(key, name))
        return false;
    OpenKey k(root, key, KEY_READ, false);
    if (!k.get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // Called without a buffer, the function gives only the type and the size needed for the
    // allocation.
    if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != wantedType || size == 0)
        return false;
    std::vector<BYTE> buffer(size + padding, 0);
    // The size passed in leaves out the padding, so the padding bytes stay zero. A value that grew
    // since the first call fails here instead of being cut short.
    if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, buffer.data(), &size) !=
            ERROR_SUCCESS ||
        type != wantedType)
        return false;
    // size now holds what was really read, so a value that shrank between the calls loses its
    // surplus.
    buffer.resize(size + padding);
    bytes.swap(buffer);
    return true;
}

bool set(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const BYTE* data,
         DWORD size) {
    if (!named(key, name))
        return false;
    OpenKey k(root, key, KEY_ALL_ACCESS, true);
    return k.get() && RegSetValueExW(k.get(), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

}  // namespace

bool readDwordValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& value) {
    std::vector<BYTE> bytes;
    // The type alone does not fix the length, so the size is checked before four bytes are
    // indexed.
    if (!query(root, key, name, REG_DWORD, bytes, 0) || bytes.size() != 4)
        return false;
    // Lowest byte first: 01 02 00 00 gives 0x0201, which is 513.
    value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
            static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return true;
}

bool readStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                     std::wstring& text) {
    // Two zero bytes more than the value, so a text stored without its NUL still ends.
    std::vector<BYTE> bytes;
    if (!query(root, key, name, REG_SZ, bytes, 2))
        return false;
    text = Utf16::fromLeZ(bytes.data(), bytes.size());
    return true;
}

bool readBinaryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                     std::vector<BYTE>& bytes) {
    return query(root, key, name, REG_BINARY, bytes, 0);
}

bool writeDwordValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) {
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                          static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return set(root, key, name, REG_DWORD, data, 4);
}

bool writeStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                      const std::wstring& text) {
    std::vector<uint8_t> data;
    Utf16::appendLe(data, text);
    return set(root, key, name, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
}

bool writeBinaryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                      const std::vector<BYTE>& bytes) {
    return set(root, key, name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool deleteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    if (!named(key, name))
        return false;
    // The key is not created here: deleting from a missing key answers false and leaves no empty
    // key behind.
    OpenKey k(root, key, KEY_WRITE, false);
    return k.get() && RegDeleteValueW(k.get(), name.c_str()) == ERROR_SUCCESS;
}
