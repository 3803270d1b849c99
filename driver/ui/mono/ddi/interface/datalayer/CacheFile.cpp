#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

// One text of the file, up to its first NUL, widened into text with its terminating NUL (the
// table copies it from there); a text with surrogates is decoded whole.
bool readText(ByteBuffer& buffer, std::vector<wchar_t>& text) {
    uint16_t units = 0;
    const uint8_t* p = buffer.readString(&units);
    if (!p)
        return false;
    const size_t size = 2 * static_cast<size_t>(units);
    if (text.size() < static_cast<size_t>(units) + 1)
        text.resize(static_cast<size_t>(units) + 1);
    size_t length = Utf16::plainLeZ(p, size, text.data());
    if (length == Utf16::kNotPlain) {
        const std::wstring decoded = Utf16::fromLeZ(p, size);
        length = decoded.size();
        std::copy(decoded.begin(), decoded.end(), text.begin());
    }
    text[length] = L'\0';
    return true;
}

}  // namespace

CacheFile::CacheFile(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                     const std::wstring& relativePath)
    : module_(module), lock_(lock), printer_(printer), relativePath_(relativePath) {}

std::wstring CacheFile::path() const {
    const std::wstring driverName = printer_ ? printer_->getDriverName() : L"";
    return LocalStorage::makeFolderPath(driverName, L"_common", true) + relativePath_;
}

bool CacheFile::writeTable(const StringHash& table, size_t initialCapacity,
                           const DateTime& archiveTime) {
    try {
        if (!table.keepsList())
            return false;
        ByteBuffer buffer;
        if (!buffer.allocate(initialCapacity))
            return false;
        const uint64_t count = table.count();
        buffer.putU64(&count);
        for (const StringHash::Element& element : table) {
            buffer.writeString(element.key);
            buffer.writeString(element.value);
        }
        buffer.finish();
        const std::wstring file = path();
        return StorageFileAccess::writeFile(file, buffer.bytes()) &&
               StorageFileAccess::setFileTime(file, archiveTime);
    } catch (...) {
        return false;
    }
}

bool CacheFile::readTable(StringHash& table, const DateTime& archiveTime) {
    try {
        const std::wstring file = path();
        if (StorageFileAccess::getFileTimeOf(file) != archiveTime)
            return false;
        std::vector<unsigned char> bytes;
        if (!StorageFileAccess::readFile(file, bytes))
            return false;
        ByteBuffer buffer;
        if (!buffer.loadChecked(bytes) || buffer.size() == 0)
            return false;
        uint64_t count = 0;
        if (!buffer.readU64(count))
            return false;
        std::vector<wchar_t> key, value;
        for (uint64_t i = 0; i < count; ++i) {
            if (!readText(buffer, key) || !readText(buffer, value))
                break;
            table.add(key.data(), value.data());
        }
        return true;
    } catch (...) {
        return false;
    }
}
