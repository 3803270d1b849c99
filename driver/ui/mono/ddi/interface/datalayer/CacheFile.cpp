#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"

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

// One text of the file, up to its first NUL: widened through the reader's scratch units, which
// spares the zero fill of a text made at its full length; a text with surrogates is decoded
// whole.
bool readText(ByteBuffer& buffer, std::vector<wchar_t>& scratch, std::wstring& text) {
    uint16_t units = 0;
    const uint8_t* p = buffer.readString(&units);
    if (!p)
        return false;
    const size_t size = 2 * static_cast<size_t>(units);
    if (scratch.size() < units)
        scratch.resize(units);
    const size_t plain = Utf16::plainLeZ(p, size, scratch.data());
    if (plain == Utf16::kNotPlain)
        text = Utf16::fromLeZ(p, size);
    else
        text.assign(scratch.data(), scratch.data() + plain);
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
        std::vector<wchar_t> scratch;
        for (uint64_t i = 0; i < count; ++i) {
            std::wstring key, value;
            if (!readText(buffer, scratch, key) || !readText(buffer, scratch, value))
                break;
            table.add(std::move(key), std::move(value));
        }
        return true;
    } catch (...) {
        return false;
    }
}
