/*
 * Saves a string table to a checksummed file and loads it back, with the file's last-write time as
 * the mark of validity. writeTable fills a buffer with the count and the pairs, finishes it,
 * writes it and stamps the file; readTable checks the stamp, then the checksum, and only then adds
 * pairs. Exceptions end as false in both.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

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
        // With the terminators counted, the pair "ab" and "c" takes 2 + 6 and 2 + 4 bytes, 14 in
        // all after the 8 of the count.
        for (const StringHash::Element& element : table) {
            buffer.writeString(element.key);
            buffer.writeString(element.value);
        }
        buffer.finish();
        const std::wstring file = path();
        // Stamped after the content, because writing itself moves the last-write time, and
        // readTable refuses a file whose time is not the archive's.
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
        std::wstring key, value;  // kept from text to text for their buffers
        for (uint64_t i = 0; i < count; ++i) {
            // A stop here still ends in true, with the pairs read so far in the table.
            if (!buffer.readString(key) || !buffer.readString(value))
                break;
            table.add(key.c_str(), value.c_str());
        }
        return true;
    } catch (...) {
        return false;
    }
}
