/*
 * Carries one DEVMODE record from a caller's bytes through feature changes to the caller's output,
 * with a single heap record, the work copy, shared by all steps. attach fills it,
 * applyPublicFields has the host bring the features in step, readStream and writeStream move
 * stream areas, and finish completes and emits it. applyPublicFields and readStream test the
 * private checksum, which writeStream does not renew, so they belong before the writes; finish
 * recomputes both checksums. Checksums, the overlay and the output work on byte images in the
 * layout of DrvDevmode::encode, not on the struct.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "common/foundation/Checksum.h"
#include "common/foundation/CompressedBlock.h"
#include "common/foundation/LittleEndian.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmodeHost.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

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

// Answers a pointer into the record itself, so writes through it change the record; an area other
// than 0 or 1 gives null and size 0.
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

bool isAllZero(const BYTE* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// An area of zeros counts as never written and passes; other content is tried by building a
// StreamAccess over the whole area, padding included, which is dropped at once.
bool areaLoads(const BYTE* bytes, size_t size) {
    if (isAllZero(bytes, size))
        return true;
    std::vector<BYTE> copy(bytes, bytes + size);
    return std::unique_ptr<StreamAccess>(StreamAccess::create(copy)) != nullptr;
}

}  // namespace

// lock and printer may be null. The caller owns the result; the host is kept as a bare pointer and
// must outlive it.
DriverDevmode* DriverDevmode::create(HMODULE module, CriticalSectionLock* lock,
                                     PrinterHandle* printer, const wchar_t* printerName,
                                     DriverDevmodeHost* host, DriverContext* context) {
    if (!module || !printerName || !host || !context)
        return nullptr;
    // The constructor copies the printer name into a std::wstring, which can throw even though
    // both allocations here are nothrow.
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

// Gives 0, which the verify functions refuse, when dmSize is not the driver's; dmDriverExtra is
// not looked at here, unlike in computePrivateChecksum.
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
        overFactory_ = false;
        // Without input the zeroed copy has no private checksum, so applyPublicFields does nothing
        // and the first readStream tries to bring in a default.
        if (!input_) {
            zero(*work_);
            return;
        }
        attachRecord(input_);
    } catch (...) {
    }
}

// The second area counts only while stream1Flag is set, which writeStream does when it fills that
// area.
bool DriverDevmode::hasLoadableStreams(const DrvDevmode_S& record) {
    return areaLoads(record.stream0, sizeof record.stream0) &&
           (record.stream1Flag == 0 || areaLoads(record.stream1, sizeof record.stream1));
}

// A record of the driver's sizes whose private checksum holds; one whose streams do not load
// would fail every later step and is taken as foreign instead.
bool DriverDevmode::isOwnRecord(const BYTE* input) {
    const WORD size = LittleEndian::readU16(input + kSizeOffset);
    const WORD extra = LittleEndian::readU16(input + kDriverExtraOffset);
    // The operands are promoted to int, so the sum cannot wrap: 65535 + 2 gives 65537, not 1.
    // Passing this test also means the caller states enough bytes for the checksum and the decode
    // below.
    if (size != kDrvDevmodePublicSize || size + extra != kDrvDevmodeSize)
        return false;
    const DWORD stored = LittleEndian::readU32(input + offsetof(DrvDevmode_S, privateChecksum));
    if (stored == 0 || privateChecksumOf(input) != stored)
        return false;
    std::unique_ptr<DrvDevmode_S> record(new DrvDevmode_S);
    DrvDevmode::decode(input, *record);
    return hasLoadableStreams(*record);
}

// The input is read only as far as its own dmSize (and, for the driver's record,
// dmSize + dmDriverExtra) reaches. A foreign input's public part is laid over the default,
// so that its fields are kept where they are valid.
void DriverDevmode::attachRecord(const BYTE* input) {
    overFactory_ = false;
    if (isOwnRecord(input)) {
        DrvDevmode::decode(input, *work_);
        return;
    }
    zero(*work_);
    // A load that fails may have left part of a record behind, and the size read below must then
    // be 0.
    if (!loadDefault(*work_, &overFactory_))
        zero(*work_);
    giveEmptyStream(*work_);
    const size_t laid = work_->dmPublic.dmSize;
    // The input must state at least the default's public size, or the copy would read past its
    // end: against a default of 220, an input of 188 is ignored and the default stands. With size
    // 0 there is nothing to lay it over.
    if (LittleEndian::readU16(input + kSizeOffset) < laid || laid == 0)
        return;
    Image image;
    DrvDevmode::encode(*work_, image);
    // The cap keeps a default with an oversized dmSize from overrunning the image.
    std::memcpy(image, input, laid < kDrvDevmodeSize ? laid : kDrvDevmodeSize);
    DrvDevmode::decode(image, *work_);
}

// A default whose first area was never written (the factory default) has no current values
// to read, and the mapping of the caller's public fields needs some: it gets an empty stream,
// and its private checksum is made to cover it.
void DriverDevmode::giveEmptyStream(DrvDevmode_S& record) {
    if (!hasValidSizes(&record) || !isAllZero(record.stream0, sizeof record.stream0))
        return;
    std::vector<BYTE> block;
    const char nothing[] = "{}";
    // Compresses the two characters without their terminator; a failure, or a block that leaves no
    // spare byte, leaves the record as it was.
    if (!compressBlock(nothing, sizeof nothing - 1, &block) ||
        block.size() >= sizeof record.stream0)
        return;
    std::memcpy(record.stream0, block.data(), block.size());
    // With a stale checksum applyPublicFields would return early and readStream would replace the
    // work copy.
    record.privateChecksum = computePrivateChecksum(&record);
}

bool DriverDevmode::loadDefault(DrvDevmode_S& record, bool* factory) {
    if (factory)
        *factory = false;
    if (!host_->hasDeviceDatabase())
        return false;
    if (host_->getPrinterDevmode(record) && hasLoadableStreams(record))
        return true;
    // The stored default may have been filled in before its streams failed to load.
    zero(record);
    if (!host_->getFactoryDevmode(record))
        return false;
    if (factory)
        *factory = true;
    return true;
}

std::vector<BYTE> DriverDevmode::readStream(int area) {
    try {
        size_t size = 0;
        if (!areaOf(*work_, area, size) || !host_->hasDeviceDatabase())
            return std::vector<BYTE>();
        // A work copy whose checksum does not hold is replaced as a whole by a default, loaded
        // aside so that a failed load leaves the copy untouched.
        if (!verifyPrivateChecksum(work_.get())) {
            std::unique_ptr<DrvDevmode_S> fallback(new DrvDevmode_S);
            zero(*fallback);
            if (!loadDefault(*fallback))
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
        // At least one zero byte must remain after the block: an area of 10 bytes takes at most 9.
        if (!bytes || block.empty() || block.size() >= size)
            return false;
        // Clearing first keeps the tail of a longer earlier block from following the new one.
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
        if (!verifyPrivateChecksum(work_.get()))
            return;
        if (overFactory_)
            host_->applyDeclaredPublicFields(*work_);
        else
            host_->applyPublicFields(*work_);
    } catch (...) {
    }
}

bool DriverDevmode::finish() {
    try {
        if (!output_)
            return false;
        // A work copy that started empty (no input, no default) is still a record of this
        // driver once its streams are in: without the sizes its features could not reach its
        // public fields, and without the signature it would not say whose it is.
        if (work_->dmPublic.dmSize == 0 && work_->dmPublic.dmDriverExtra == 0) {
            work_->dmPublic.dmSpecVersion = DM_SPECVERSION;
            work_->dmPublic.dmSize = kDrvDevmodePublicSize;
            work_->dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
        }
        if (work_->signature == 0)
            work_->signature = kDrvDevmodeSignature;
        // The streams set the public fields before they are normalised, and both checksums come
        // last because either call may change what they cover.
        host_->setPublicFieldsFromStreams(*work_);
        if (!host_->normalisePublicFields(*work_, printerName_))
            return false;
        work_->publicChecksum = computePublicChecksum(work_.get());
        work_->privateChecksum = computePrivateChecksum(work_.get());
        // Encoded aside first, so that a failure up to here leaves the caller's buffer untouched.
        Image image;
        DrvDevmode::encode(*work_, image);
        std::memcpy(output_, image, sizeof image);
        return true;
    } catch (...) {
        return false;
    }
}
