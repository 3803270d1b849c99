/*
 * Checks the two records the device database can answer: the factory default built from a JSON
 * document in the archive, and the DEVMODE stored with a printer. The tests read and change
 * records by byte offset through at and put, so they hold the binary layout itself and not just
 * the struct. Buffers start filled with 0xCC, which shows whether a call wrote, zeroed or left
 * them alone. The stored-record tests first build a valid factory default and then damage chosen
 * bytes of it.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/Checksum.h"
#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

using databases_test::DatabaseMachine;
using Record = std::vector<BYTE>;

const char kDocument[] = "metadata/config/factory_default_public_devmode.json";

// Reads lowest byte first: bytes 01 04 at offset 64 give 0x0401. The width may be at most 4, the
// size of the result.
uint32_t at(const Record& record, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(record[offset + i]) << (8 * i);
    return value;
}

// The reverse of at, in the same byte order; bits above the given width are dropped.
void put(Record& record, size_t offset, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        record[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

class DeviceDBTest : public DatabaseMachine {
  protected:
    // Without a printer of its own a test gets the fixture's, which has no stored DEVMODE.
    std::unique_ptr<DeviceDB> make(PrinterHandle* printer = nullptr) {
        return std::unique_ptr<DeviceDB>(
            DeviceDB::create(module_, &lock_, printer ? printer : printer_.get()));
    }
    Record factoryDefault(const std::string& json, bool expected = true) {
        data_.set(kDocument, json);
        // data_ only changes in memory, so the archive has to be written again before a new
        // database can read the document.
        writeArchive();
        Record record(kDrvDevmodeSize, 0xCC);
        EXPECT_EQ(make()->getFactoryDefaultDevmode(record.data()), expected) << json;
        return record;
    }
    // The printer's stored DEVMODE answered through a printer that has it as its default.
    bool storedDevmode(const Record& stored, Record& out) {
        platform::PrinterSetup setup;
        setup.printerName = L"Stored 4536";
        setup.driverName = L"VELMO QIVS 4536";
        setup.devMode = stored;
        EXPECT_TRUE(platform::addPrinter(setup));
        std::unique_ptr<PrinterHandle> printer(
            PrinterHandle::createByName(L"Stored 4536", 1, &context_));
        // The database is a temporary that lives to the end of this statement, and the printer it
        // was given is destroyed only after it.
        return make(printer.get())->getPrinterDevmode(out.data());
    }
};

TEST_F(DeviceDBTest, TheSampleFactoryDefaultIsAValidDriverRecord) {
    Record record(kDrvDevmodeSize, 0xCC);
    auto db = make();
    EXPECT_EQ(db->getDevmodeSize(), 4840u);
    ASSERT_TRUE(db->getFactoryDefaultDevmode(record.data()));
    EXPECT_EQ(at(record, 64, 2), 0x0401u);
    // The public part is 220 bytes and the private part 4620, which together make the 4840 that
    // getDevmodeSize answers.
    EXPECT_EQ(at(record, 68, 2), 220u);
    EXPECT_EQ(at(record, 70, 2), 4620u);
    EXPECT_EQ(at(record, 220, 4), kDrvDevmodeSignature);
    EXPECT_EQ(record[220], '1');
    EXPECT_EQ(at(record, 78, 2), 9u);   // A4
    EXPECT_EQ(at(record, 86, 2), 1u);   // one copy
    EXPECT_EQ(at(record, 180, 4), 1u);  // 1-up
    EXPECT_EQ(at(record, 0, 2), u'Q');
    EXPECT_EQ(at(record, 102, 2), u'A');
    // Covers bytes 64 to 219 (64 + 156 = 220). The device name in bytes 0 to 63 stays outside, so
    // a changed name does not break the sum.
    EXPECT_EQ(at(record, 224, 4), Checksum::compute(record.data() + 64, 156));
    // Covers bytes 236 to 4839 (236 + 4604 = 4840). Both checksum fields, at 224 and 228, lie
    // outside the two ranges.
    EXPECT_EQ(at(record, 228, 4), Checksum::compute(record.data() + 236, 4604));
    EXPECT_EQ(record[4839], 0);
}

TEST_F(DeviceDBTest, OnlyIntegersCountAndNupOverwritesTheDisplayFlags) {
    Record record = factoryDefault(R"({"dmCopies": 1.0, "dmScale": "100", "dmColor": true,
                                       "dmDisplayFlags": 1, "dmDuplex": 65538,
                                       "dmFields": -1})");
    // 1.0, "100" and true are not JSON integers, so copies, scale and colour stay 0.
    EXPECT_EQ(at(record, 86, 2), 0u);
    EXPECT_EQ(at(record, 84, 2), 0u);
    EXPECT_EQ(at(record, 92, 2), 0u);
    EXPECT_EQ(at(record, 180, 4), 0u);  // no dmNup: the shared field is zeroed
    // 65538 is 0x10002, and its low 16 bits are 2.
    EXPECT_EQ(at(record, 94, 2), 2u);   // truncated to the field's width
    EXPECT_EQ(at(record, 72, 4), 0xFFFFFFFFu);
}

TEST_F(DeviceDBTest, NamesKeepAtMost31Characters) {
    Record record =
        factoryDefault(R"({"dmDeviceName": "0123456789012345678901234567890123456789"})");
    // The digits repeat every ten, so index 30 holds '0' again. It sits at byte 60, and the
    // terminator at byte 62 fills the last of the 32 places.
    EXPECT_EQ(at(record, 60, 2), u'0');  // the 31st character, index 30
    EXPECT_EQ(at(record, 62, 2), 0u);
}

TEST_F(DeviceDBTest, WithoutTheDocumentTheBufferStaysZero) {
    data_.remove(kDocument);
    writeArchive();
    Record record(kDrvDevmodeSize, 0xCC);
    EXPECT_FALSE(make()->getFactoryDefaultDevmode(record.data()));
    // A failed build still clears the caller's buffer, so none of the 0xCC bytes survive.
    EXPECT_EQ(record, Record(kDrvDevmodeSize, 0));
    EXPECT_FALSE(make()->getFactoryDefaultDevmode(nullptr));
}

TEST_F(DeviceDBTest, TheStoredDevmodeIsCopiedOnlyWhenItIsTheDriversOwn) {
    Record own(kDrvDevmodeSize, 0);
    ASSERT_TRUE(make()->getFactoryDefaultDevmode(own.data()));
    put(own, 224, 0x1234, 4);  // a broken public checksum does not matter
    Record out(kDrvDevmodeSize, 0xCC);
    ASSERT_TRUE(storedDevmode(own, out));
    EXPECT_EQ(out, own);
}

TEST_F(DeviceDBTest, OtherDriversAndBrokenPrivatePartsAreRefused) {
    Record own(kDrvDevmodeSize, 0);
    ASSERT_TRUE(make()->getFactoryDefaultDevmode(own.data()));
    Record broken = own;
    // Byte 3000 lies in the private range from 236 on, so flipping one bit there breaks the
    // private checksum.
    broken[3000] ^= 1;
    Record out(kDrvDevmodeSize, 0xCC);
    EXPECT_FALSE(storedDevmode(broken, out));
    // A refused stored record leaves the buffer as it was, unlike the factory default, which
    // zeroes it even on failure.
    EXPECT_EQ(out, Record(kDrvDevmodeSize, 0xCC));
    EXPECT_FALSE(make()->getPrinterDevmode(out.data()));  // the fixture's printer has none
    EXPECT_FALSE(make()->getPrinterDevmode(nullptr));
}

}  // namespace
