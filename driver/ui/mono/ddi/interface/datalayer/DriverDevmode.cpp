#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "common/foundation/Checksum.h"
#include "common/foundation/LittleEndian.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmodeHost.h"

namespace {

using Image = BYTE[kDrvDevmodeSize];

constexpr size_t kSizeOffset = offsetof(DEVMODEW, dmSize);
constexpr size_t kDriverExtraOffset = offsetof(DEVMODEW, dmDriverExtra);

DWORD checksumOf(const BYTE* image, size_t begin, size_t end) {
    return Checksum::compute(image + begin, end - begin);
}

DWORD publicChecksumOf(const BYTE* image) {
    return checksumOf(image, DrvDevmode::kPublicChecksumBegin, DrvDevmode::kPublicChecksumEnd);
}

DWORD privateChecksumOf(const BYTE* image) {
    return checksumOf(image, DrvDevmode::kPrivateChecksumBegin, DrvDevmode::kPrivateChecksumEnd);
}

void zero(DrvDevmode_S& record) {
    std::memset(&record, 0, sizeof record);
}

BYTE* areaOf(DrvDevmode_S& record, int area, size_t& size) {
    if (area == 0) {
        size = sizeof record.stream0;
        return record.stream0;
    }
    if (area == 1) {
        size = sizeof record.stream1;
        return record.stream1;
    }
    size = 0;
    return nullptr;
}

}  // namespace

DriverDevmode* DriverDevmode::create(HMODULE module, CriticalSectionLock* lock,
                                     PrinterHandle* printer, const wchar_t* printerName,
                                     DriverDevmodeHost* host, DriverContext* context) {
    if (!module || !printerName || !host || !context)
        return nullptr;
    try {
        std::unique_ptr<DrvDevmode_S> work(new (std::nothrow) DrvDevmode_S);
        if (!work)
            return nullptr;  // "Bad Allocation : DrvDevmode_S."
        zero(*work);
        return new (std::nothrow)
            DriverDevmode(module, lock, printer, printerName, host, context, std::move(work));
    } catch (...) {
        return nullptr;  // "Bad Allocation : DriverDevmode."
    }
}

DriverDevmode::DriverDevmode(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                             const wchar_t* printerName, DriverDevmodeHost* host,
                             DriverContext* context, std::unique_ptr<DrvDevmode_S> work)
    : module_(module),
      lock_(lock),
      printer_(printer),
      printerName_(printerName),
      host_(host),
      work_(std::move(work)),
      context_(context) {}

DriverDevmode::~DriverDevmode() = default;

bool DriverDevmode::hasValidSizes(const DrvDevmode_S* record) {
    return record && record->dmPublic.dmSize == kDrvDevmodePublicSize &&
           record->dmPublic.dmDriverExtra == kDrvDevmodePrivateSize;
}

bool DriverDevmode::verifyPublicChecksum(const DrvDevmode_S* record) {
    if (!record || record->publicChecksum == 0)
        return false;
    Image image;
    DrvDevmode::encode(*record, image);
    return publicChecksumOf(image) == record->publicChecksum;
}

bool DriverDevmode::verifyPrivateChecksum(const DrvDevmode_S* record) {
    if (!record || record->privateChecksum == 0)
        return false;
    Image image;
    DrvDevmode::encode(*record, image);
    return privateChecksumOf(image) == record->privateChecksum;
}

DWORD DriverDevmode::computePublicChecksum(const DrvDevmode_S* record) {
    if (!record || record->dmPublic.dmSize != kDrvDevmodePublicSize)
        return 0;
    Image image;
    DrvDevmode::encode(*record, image);
    return publicChecksumOf(image);
}

DWORD DriverDevmode::computePrivateChecksum(const DrvDevmode_S* record) {
    if (!hasValidSizes(record))
        return 0;
    Image image;
    DrvDevmode::encode(*record, image);
    return privateChecksumOf(image);
}

void DriverDevmode::attach(const DEVMODEW* input, BYTE* output) {
    try {
        output_ = output;
        input_ = reinterpret_cast<const BYTE*>(input);
        if (!input_) {
            zero(*work_);
            return;
        }
        attachRecord(input_);
    } catch (...) {
    }
}

// The input is read only as far as its own dmSize (and, for the driver's record,
// dmSize + dmDriverExtra) reaches.
void DriverDevmode::attachRecord(const BYTE* input) {
    const WORD size = LittleEndian::readU16(input + kSizeOffset);
    const WORD extra = LittleEndian::readU16(input + kDriverExtraOffset);
    if (size == kDrvDevmodePublicSize && size + extra == kDrvDevmodeSize) {
        const DWORD stored = LittleEndian::readU32(input + offsetof(DrvDevmode_S, privateChecksum));
        if (stored != 0 && privateChecksumOf(input) == stored) {
            DrvDevmode::decode(input, *work_);
            return;
        }
    }
    zero(*work_);
    if (!loadPrinterDefault())
        zero(*work_);
    const size_t laid = work_->dmPublic.dmSize;
    if (size < laid || laid == 0)
        return;
    Image image;
    DrvDevmode::encode(*work_, image);
    std::memcpy(image, input, laid < kDrvDevmodeSize ? laid : kDrvDevmodeSize);
    DrvDevmode::decode(image, *work_);
}

bool DriverDevmode::loadPrinterDefault() {
    return host_->hasDeviceDatabase() && host_->getPrinterDevmode(*work_);
}

std::vector<BYTE> DriverDevmode::readStream(int area) {
    try {
        size_t size = 0;
        if (!areaOf(*work_, area, size) || !host_->hasDeviceDatabase())
            return std::vector<BYTE>();
        if (!verifyPrivateChecksum(work_.get())) {
            std::unique_ptr<DrvDevmode_S> fallback(new DrvDevmode_S);
            zero(*fallback);
            if (!host_->getPrinterDevmode(*fallback))
                return std::vector<BYTE>();
            *work_ = *fallback;
        }
        const BYTE* bytes = areaOf(*work_, area, size);
        return std::vector<BYTE>(bytes, bytes + size);
    } catch (...) {
        return std::vector<BYTE>();
    }
}

bool DriverDevmode::writeStream(int area, const std::vector<BYTE>& block) {
    try {
        size_t size = 0;
        BYTE* bytes = areaOf(*work_, area, size);
        if (!bytes || block.empty() || block.size() >= size)
            return false;
        std::memset(bytes, 0, size);
        std::memcpy(bytes, block.data(), block.size());
        if (area == 1)
            work_->stream1Flag = 1;
        return true;
    } catch (...) {
        return false;
    }
}

void DriverDevmode::applyPublicFields() {
    try {
        if (verifyPrivateChecksum(work_.get()))
            host_->applyPublicFields(*work_);
    } catch (...) {
    }
}

bool DriverDevmode::finish() {
    try {
        if (!output_)
            return false;
        // A work copy that started empty (no input, no stored default) is still a record of
        // this driver once its streams are in: without the sizes its features could not
        // reach its public fields.
        if (work_->dmPublic.dmSize == 0 && work_->dmPublic.dmDriverExtra == 0) {
            work_->dmPublic.dmSpecVersion = DM_SPECVERSION;
            work_->dmPublic.dmSize = kDrvDevmodePublicSize;
            work_->dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
        }
        host_->setPublicFieldsFromStreams(*work_);
        if (!host_->normalisePublicFields(*work_, printerName_))
            return false;
        work_->publicChecksum = computePublicChecksum(work_.get());
        work_->privateChecksum = computePrivateChecksum(work_.get());
        Image image;
        DrvDevmode::encode(*work_, image);
        std::memcpy(output_, image, sizeof image);
        return true;
    } catch (...) {
        return false;
    }
}
