/*
 * Turns each typed request into raw-byte calls of the host's read or write callback, passing the
 * stored context along. An answer of exactly 1 counts as success, whatever the type. Nothing is
 * cached here, so each read goes back to the host.
 */
#include "driver/capsdb/capsdb/DataAccessAdapter.h"

#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {
constexpr DWORD kStringBufferBytes = 1024;
}  // namespace

bool DataAccessAdapter::readBinary(const std::string& name, std::vector<BYTE>& out) {
    if (read_ == nullptr) {
        return false;
    }
    const std::wstring key = capsdb::StringUtil::toWide(name);
    DWORD needed = 0;
    // A null buffer of size 0 makes this a size query. Its own answer matters only when no size
    // comes back; otherwise the second read decides.
    const BOOL first = read_(context_, key.c_str(), nullptr, 0, &needed);
    if (needed == 0) {
        return first == 1;
    }
    // Sized before the second read, so the former content is gone even if that read fails.
    out.assign(needed, 0);
    DWORD again = 0;
    return read_(context_, key.c_str(), out.data(), needed, &again) == 1;
}

DWORD DataAccessAdapter::readBuffer(const std::string& name, void* buffer, DWORD size) {
    if (read_ == nullptr) {
        return 0;
    }
    const std::wstring key = capsdb::StringUtil::toWide(name);
    DWORD needed = 0;
    if (read_(context_, key.c_str(), buffer, size, &needed) != 1) {
        return 0;
    }
    return needed;
}

bool DataAccessAdapter::readDword(const std::string& name, DWORD* out) {
    if (read_ == nullptr || out == nullptr) {
        return false;
    }
    const std::wstring key = capsdb::StringUtil::toWide(name);
    // Zeroed first, so bytes the host does not fill count as 0. The shifts below make the result
    // independent of the machine's byte order: 78 56 34 12 gives 0x12345678.
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD needed = 0;
    if (read_(context_, key.c_str(), bytes, sizeof(bytes), &needed) != 1) {
        return false;
    }
    *out = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
           (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

bool DataAccessAdapter::readString(const std::wstring& name, std::wstring* out) {
    if (read_ == nullptr || out == nullptr) {
        return false;
    }
    // Zeroed because texts are stored without a terminator: the zeros after a shorter text end it.
    BYTE buffer[kStringBufferBytes] = {};
    DWORD needed = 0;
    if (read_(context_, name.c_str(), buffer, kStringBufferBytes, &needed) != 1) {
        return false;
    }
    *out = Utf16::fromLeZ(buffer, kStringBufferBytes);
    return true;
}

bool DataAccessAdapter::writeBinary(const std::string& name, const void* data, DWORD size) {
    if (write_ == nullptr || data == nullptr) {
        return false;
    }
    const std::wstring key = capsdb::StringUtil::toWide(name);
    return write_(context_, key.c_str(), data, size) == 1;
}

bool DataAccessAdapter::writeDword(const std::string& name, DWORD value) {
    if (write_ == nullptr) {
        return false;
    }
    const std::wstring key = capsdb::StringUtil::toWide(name);
    // Mirrors readDword: 0x12345678 is stored as 78 56 34 12.
    const BYTE bytes[4] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF),
                           static_cast<BYTE>((value >> 16) & 0xFF),
                           static_cast<BYTE>((value >> 24) & 0xFF)};
    return write_(context_, key.c_str(), bytes, sizeof(bytes)) == 1;
}

bool DataAccessAdapter::writeString(const std::wstring& name, const std::wstring& value) {
    if (write_ == nullptr) {
        return false;
    }
    std::vector<BYTE> bytes;
    Utf16::appendLe(bytes, value);
    // An empty vector's data() may be null, so an empty text is written as this byte's address
    // with size 0.
    static const BYTE kNone = 0;
    return write_(context_, name.c_str(), bytes.empty() ? &kNone : bytes.data(),
                  static_cast<DWORD>(bytes.size())) == 1;
}
