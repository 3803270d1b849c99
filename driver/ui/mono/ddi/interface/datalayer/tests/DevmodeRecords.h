// DEVMODE records for the data layer's tests, built field by field and kept as the bytes a
// caller hands the driver, and the double of the services a DriverDevmode reaches.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmodeHost.h"

namespace datalayer_test {

using Bytes = std::vector<BYTE>;

// Zeroing the whole struct, padding included, gives a definite value to the fields a test does not
// set.
inline DrvDevmode_S zeroRecord() {
    DrvDevmode_S record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// A record of this driver with both checksums right.
inline DrvDevmode_S driverRecord(SHORT paperSize, const Bytes& stream0 = {}) {
    // The block in stream0 must fit the record's first area, as its length is not checked here. An
    // empty one leaves the area all zero.
    DrvDevmode_S record = zeroRecord();
    record.dmPublic.dmSpecVersion = DM_SPECVERSION;
    record.dmPublic.dmSize = kDrvDevmodePublicSize;
    record.dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
    record.dmPublic.dmFields = DM_PAPERSIZE;
    record.dmPublic.dmPaperSize = paperSize;
    record.signature = kDrvDevmodeSignature;
    if (!stream0.empty())
        std::memcpy(record.stream0, stream0.data(), stream0.size());
    // Both sums come last because they cover fields set above. A test that later changes a covered
    // field has to compute the sum again, unless it wants the mismatch.
    record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
    record.privateChecksum = DriverDevmode::computePrivateChecksum(&record);
    return record;
}

// Encodes the record field by field into its stored form, so comparing two results compares stored
// bytes and not struct padding.
inline Bytes bytesOf(const DrvDevmode_S& record) {
    Bytes bytes(kDrvDevmodeSize);
    DrvDevmode::encode(record, bytes.data());
    return bytes;
}

// A view into the vector, not a copy: the bytes must stay alive and unresized while the pointer is
// in use.
inline const DEVMODEW* asDevmode(const Bytes& bytes) {
    return reinterpret_cast<const DEVMODEW*>(bytes.data());
}

// The device database and field rules of a DriverDevmode, recorded.
class DevmodeHostDouble : public DriverDevmodeHost {
  public:
    bool hasDatabase = true;
    bool hasDefault = false;
    DrvDevmode_S printerDefault = zeroRecord();
    bool hasFactory = false;
    DrvDevmode_S factoryDefault = zeroRecord();
    int defaultReads = 0;
    int publicFieldsApplied = 0;
    int declaredFieldsApplied = 0;
    int fieldsFromStreams = 0;
    std::wstring normalisedFor;

    bool hasDeviceDatabase() override { return hasDatabase; }
    bool getPrinterDevmode(DrvDevmode_S& record) override {
        // Counted before the check, so a read that finds no default counts too.
        ++defaultReads;
        if (!hasDatabase || !hasDefault)
            return false;
        record = printerDefault;
        return true;
    }
    bool getFactoryDevmode(DrvDevmode_S& record) override {
        if (!hasDatabase || !hasFactory)
            return false;
        record = factoryDefault;
        return true;
    }
    // These three only count their calls and leave the record as it is, so the tests can predict
    // the work copy byte for byte.
    void applyPublicFields(DrvDevmode_S&) override { ++publicFieldsApplied; }
    void applyDeclaredPublicFields(DrvDevmode_S&) override { ++declaredFieldsApplied; }
    void setPublicFieldsFromStreams(DrvDevmode_S&) override { ++fieldsFromStreams; }
    bool normalisePublicFields(DrvDevmode_S&, const std::wstring& printerName) override {
        normalisedFor = printerName;
        return hasDatabase;
    }
};

}  // namespace datalayer_test
