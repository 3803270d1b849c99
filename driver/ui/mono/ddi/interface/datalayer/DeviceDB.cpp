/*
 * Reads and builds whole DEVMODE records as raw bytes at fixed offsets. The stored record comes
 * from the spooler and is accepted by its size and private checksum; the factory default starts as
 * zeros and is filled from a JSON document in the driver's storage, with both checksums computed
 * last. The same little-endian helpers serve both paths. Exceptions end as false.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDB.h"

#include <json/value.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/foundation/Checksum.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

namespace {

// A public field the factory default document may set: member, offset, width in bytes.
struct Field {
    const char* member;
    size_t offset;
    size_t width;
};

// In this order: dmNup shares its field with dmDisplayFlags and is written after it.
const Field kFields[] = {
    {"dmDriverVersion", 66, 2}, {"dmFields", 72, 4},
    {"dmOrientation", 76, 2},   {"dmPaperSize", 78, 2},
    {"dmPaperLength", 80, 2},   {"dmPaperWidth", 82, 2},
    {"dmScale", 84, 2},         {"dmCopies", 86, 2},
    {"dmDefaultSource", 88, 2}, {"dmPrintQuality", 90, 2},
    {"dmColor", 92, 2},         {"dmDuplex", 94, 2},
    {"dmYResolution", 96, 2},   {"dmTTOption", 98, 2},
    {"dmCollate", 100, 2},      {"dmLogPixels", 166, 2},
    {"dmBitsPerPel", 168, 4},   {"dmPelsWidth", 172, 4},
    {"dmPelsHeight", 176, 4},   {"dmDisplayFlags", 180, 4},
    {"dmNup", 180, 4},          {"dmDisplayFrequency", 184, 4},
    {"dmICMMethod", 188, 4},    {"dmICMIntent", 192, 4},
    {"dmMediaType", 196, 4},    {"dmDitherType", 200, 4},
    {"dmReserved1", 204, 4},    {"dmReserved2", 208, 4},
    {"dmPanningWidth", 212, 4}, {"dmPanningHeight", 216, 4},
};

// The checksummed ranges, ends excluded: 64 to 220 is 156 bytes and leaves out the device name at
// 0. The checksums' own places, 224 and 228, lie between the two ranges, so storing them does not
// change either sum.
constexpr size_t kPublicStart = 64, kPublicEnd = 220, kPrivateStart = 236;

// Writes the low bytes first and drops what does not fit the width: 0x0401 at offset 64 becomes 01
// 04, and 70000 in a field of 2 bytes is kept as 4464.
void store(BYTE* buffer, size_t offset, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        buffer[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// The inverse of store for widths up to 4; the bytes are widened without a sign, so FF FF reads as
// 65535.
uint32_t load(const BYTE* buffer, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(buffer[offset + i]) << (8 * i);
    return value;
}

// Only JSON integers count; reals (1.0 too, which JsonCpp calls integral), texts, booleans
// and null give 0.
uint32_t integerMember(const Json::Value& document, const char* member) {
    const Json::Value* value = document.find(member, member + std::strlen(member));
    if (!value)
        return 0;
    // JsonCpp keeps signed and unsigned integers as different types, so both are tested. A
    // negative number wraps: -1 becomes 0xFFFFFFFF and fills a field of either width with FF
    // bytes.
    if (value->type() == Json::uintValue)
        return static_cast<uint32_t>(value->asUInt64());
    if (value->type() == Json::intValue)
        return static_cast<uint32_t>(value->asInt64());
    return 0;
}

// At most 31 characters and a terminating zero, as UTF-16 units.
void storeName(BYTE* buffer, size_t offset, const Json::Value& document, const char* member) {
    const Json::Value* value = document.find(member, member + std::strlen(member));
    if (!value || !value->isString())
        return;
    std::vector<BYTE> units;
    Utf16::appendLe(units, StringUtil::utf8ToWide(value->asString()));
    // At most 62 bytes are copied. The terminating zero is not written here but is left over from
    // the caller's zero fill, which must therefore come first.
    const size_t copied = std::min(units.size(), size_t(31 * 2)) & ~size_t(1);
    std::memcpy(buffer + offset, units.data(), copied);
}

}  // namespace

DeviceDB* DeviceDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer) {
    return new (std::nothrow) DeviceDB(module, lock, printer);
}

DeviceDB::DeviceDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer)
    : module_(module), lock_(lock), printer_(printer) {}

DWORD DeviceDB::getDevmodeSize() {
    return kDrvDevmodeSize;
}

bool DeviceDB::getPrinterDevmode(BYTE* buffer) {
    try {
        if (!buffer)
            return false;
        std::unique_ptr<WinSpoolWrapper> spooler(WinSpoolWrapper::create(printer_, lock_));
        std::vector<BYTE> info;
        if (!spooler || !spooler->getPrinter(2, info) || info.size() < sizeof(PRINTER_INFO_2W))
            return false;
        PRINTER_INFO_2W printerInfo;
        std::memcpy(&printerInfo, info.data(), sizeof printerInfo);
        const BYTE* devmode = reinterpret_cast<const BYTE*>(printerInfo.pDevMode);
        // Offsets 68 and 70 hold the public and the private size; only their sum is compared, and
        // it must be met before the full length is read below.
        if (!devmode || load(devmode, 68, 2) + load(devmode, 70, 2) != kDrvDevmodeSize)
            return false;
        const uint32_t stored = load(devmode, 228, 4);
        // A stored checksum of 0 counts as none and is refused even if the computed sum were 0
        // too.
        if (stored == 0 ||
            stored != Checksum::compute(devmode + kPrivateStart, kDrvDevmodeSize - kPrivateStart))
            return false;
        // The caller's buffer is first touched here, after every test, which is how a failure
        // leaves it unchanged.
        std::memcpy(buffer, devmode, kDrvDevmodeSize);
        return true;
    } catch (...) {
        return false;
    }
}

bool DeviceDB::getFactoryDefaultDevmode(BYTE* buffer) {
    try {
        if (!buffer)
            return false;
        // Clearing comes before the document is looked up, so a failure after this point does not
        // bring back the buffer's old contents.
        std::memset(buffer, 0, kDrvDevmodeSize);
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        const Json::Value* document =
            archive
                ? archive->getDocument(L"metadata/config/", L"factory_default_public_devmode.json")
                : nullptr;
        if (!document || !document->isObject())
            return false;
        store(buffer, 64, 0x0401, 2);
        store(buffer, 68, kDrvDevmodePublicSize, 2);
        store(buffer, 70, kDrvDevmodePrivateSize, 2);
        store(buffer, 220, kDrvDevmodeSignature, 4);
        storeName(buffer, 0, *document, "dmDeviceName");
        storeName(buffer, 102, *document, "dmFormName");
        // A member the document lacks is stored as 0, not skipped.
        for (const Field& field : kFields)
            store(buffer, field.offset, integerMember(*document, field.member), field.width);
        // Taken after the last public field is written; a field stored later would no longer match
        // the sum.
        const uint32_t publicSum =
            Checksum::compute(buffer + kPublicStart, kPublicEnd - kPublicStart);
        store(buffer, 224, publicSum, 4);
        store(buffer, 228,
              Checksum::compute(buffer + kPrivateStart, kDrvDevmodeSize - kPrivateStart), 4);
        // A public sum of 0 is reported as failure, although the buffer is already filled.
        return publicSum != 0;
    } catch (...) {
        return false;
    }
}
