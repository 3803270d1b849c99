/*
 * Checks how a DriverDevmode turns a caller's DEVMODE bytes into its work record and writes that
 * record back. Plain tests cover the checksums, the stored layout and the arguments of create. The
 * fixture tests share one path: set up the host double, make the object, attach an input and an
 * optional output buffer, then edit streams or public fields, and in some of them finish. The
 * host's flags decide which defaults can serve as a base. The output is written by finish and not
 * by attach, which buffers filled with 0xEE make visible.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/LittleEndian.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DevmodeRecords.h"

using namespace datalayer_test;

namespace {

// dmPaperSize values.
constexpr SHORT kPaperA3 = 8;
constexpr SHORT kPaperA4 = 9;

// A made-up handle with no library behind it. It only has to be non-null, because create refuses a
// null module.
HMODULE anyModule() {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x1000));
}

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns Bytes. If compression fails, the test is marked as failed but runs on.
Bytes blockOf(const std::string& text) {
    Bytes out;
    EXPECT_TRUE(compressBlock(text.data(), static_cast<DWORD>(text.size()), &out));
    return out;
}

// GoogleTest builds a new fixture for each test, so the host's flags and counters start fresh
// there. Loops inside one test share the same host and must reset what they depend on.
class DriverDevmodeTest : public ::testing::Test {
  protected:
    // The object is handed pointers to host_ and context_. Both are fixture members and so outlive
    // the local pointers the tests keep.
    std::unique_ptr<DriverDevmode> make() {
        return std::unique_ptr<DriverDevmode>(DriverDevmode::create(
            anyModule(), nullptr, nullptr, L"Office 4536", &host_, &context_));
    }

    DevmodeHostDouble host_;
    DriverContext context_{0};
};

}  // namespace

TEST(DrvDevmodeRecord, ChecksumsCoverTheirRangesOnly) {
    DrvDevmode_S record = driverRecord(kPaperA3);
    EXPECT_TRUE(DriverDevmode::verifyPublicChecksum(&record));
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&record));
    // Outside both ranges: the device name, the signature and the reserved word.
    record.dmPublic.dmDeviceName[0] = u'X';
    record.signature = 0;
    record.reserved = 7;
    EXPECT_TRUE(DriverDevmode::verifyPublicChecksum(&record));
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&record));
    // The copy count lies in the public range only, so the public sum fails while the private one
    // still holds.
    record.dmPublic.dmCopies = 2;
    EXPECT_FALSE(DriverDevmode::verifyPublicChecksum(&record));
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&record));
    // The flag of the second stream area belongs to the private range, so changing it without a
    // new sum breaks the private check.
    record.stream1Flag = 1;
    EXPECT_FALSE(DriverDevmode::verifyPrivateChecksum(&record));
}

TEST(DrvDevmodeRecord, ZeroChecksumsNeverVerifyAndWrongSizesComputeNone) {
    DrvDevmode_S record = driverRecord(kPaperA4);
    // The private part all zero still has a checksum other than 0.
    EXPECT_NE(record.privateChecksum, 0u);
    // A computed 0 means that no sum could be made, as the wrong sizes below show. A stored 0 must
    // therefore fail to verify, even in a record whose sizes are right.
    record.privateChecksum = 0;
    record.publicChecksum = 0;
    EXPECT_FALSE(DriverDevmode::verifyPrivateChecksum(&record));
    EXPECT_FALSE(DriverDevmode::verifyPublicChecksum(&record));
    // Each sum depends on its own size field: without the private size the private sum is 0, while
    // the public one is still computed. Once dmSize is 156 instead of 220, the public sum is 0 as
    // well.
    record.dmPublic.dmDriverExtra = 0;
    EXPECT_FALSE(DriverDevmode::hasValidSizes(&record));
    EXPECT_EQ(DriverDevmode::computePrivateChecksum(&record), 0u);
    EXPECT_NE(DriverDevmode::computePublicChecksum(&record), 0u);
    record.dmPublic.dmSize = 156;
    EXPECT_EQ(DriverDevmode::computePublicChecksum(&record), 0u);
    EXPECT_FALSE(DriverDevmode::hasValidSizes(nullptr));
    EXPECT_FALSE(DriverDevmode::verifyPrivateChecksum(nullptr));
    EXPECT_EQ(DriverDevmode::computePublicChecksum(nullptr), 0u);
}

TEST(DrvDevmodeRecord, StoredFormIsLittleEndianAtTheFixedOffsets) {
    const DrvDevmode_S record = driverRecord(kPaperA3);
    const Bytes bytes = bytesOf(record);
    // The private part starts right after the 220 public bytes. The low byte of the signature
    // comes first, so 0x5A513031 is stored as 31 30 51 5A.
    EXPECT_EQ(std::string(bytes.begin() + 220, bytes.begin() + 224), "10QZ");
    // Offsets 68 and 70 hold dmSize and dmDriverExtra: 220 public and 4620 private bytes, 4840
    // together. Offset 78 holds dmPaperSize. The tests below write these offsets directly when
    // they build inputs by hand.
    EXPECT_EQ(LittleEndian::readU16(&bytes[68]), 220);
    EXPECT_EQ(LittleEndian::readU16(&bytes[70]), 4620);
    EXPECT_EQ(LittleEndian::readU16(&bytes[78]), kPaperA3);
    EXPECT_EQ(LittleEndian::readU32(&bytes[224]), record.publicChecksum);
    EXPECT_EQ(LittleEndian::readU32(&bytes[228]), record.privateChecksum);
    // Decoding and encoding again must give the same bytes, so no stored field may be lost on the
    // way.
    DrvDevmode_S back = zeroRecord();
    DrvDevmode::decode(bytes.data(), back);
    EXPECT_EQ(bytesOf(back), bytes);
}

TEST(DriverDevmode, CreationNeedsModuleNameHostAndContext) {
    DevmodeHostDouble host;
    DriverContext context(0);
    // Each call leaves out one required argument. The second and third arguments are null
    // throughout, also in the call that succeeds, so they are optional.
    EXPECT_EQ(DriverDevmode::create(nullptr, nullptr, nullptr, L"p", &host, &context), nullptr);
    EXPECT_EQ(DriverDevmode::create(anyModule(), nullptr, nullptr, nullptr, &host, &context),
              nullptr);
    EXPECT_EQ(DriverDevmode::create(anyModule(), nullptr, nullptr, L"p", nullptr, &context),
              nullptr);
    EXPECT_EQ(DriverDevmode::create(anyModule(), nullptr, nullptr, L"p", &host, nullptr), nullptr);
    std::unique_ptr<DriverDevmode> made(
        DriverDevmode::create(anyModule(), nullptr, nullptr, L"p", &host, &context));
    ASSERT_NE(made, nullptr);
    // Before any attach the work copy is all zero.
    EXPECT_EQ(bytesOf(made->work()), Bytes(kDrvDevmodeSize, 0));
}

// What the work copy holds after attaching each kind of input, with and without a stored
// printer default (paper size 8 = A3 in the default, 9 = A4 in the inputs).
TEST_F(DriverDevmodeTest, AttachTakesOwnRecordsAndLaysForeignOnesOverTheDefault) {
    const Bytes stream = blockOf(R"({"duplex":"on"})");
    const DrvDevmode_S own = driverRecord(kPaperA4, stream);

    // Each variant differs from the good record in one place, so a changed result can be put down
    // to that place alone.
    DrvDevmode_S noPrivateChecksum = own;
    noPrivateChecksum.privateChecksum = 0;
    // The private checksum covers neither the signature nor the public checksum. It still holds in
    // this record and the next, and both are taken whole.
    DrvDevmode_S badSignature = own;
    badSignature.signature = 0x31305A51;
    DrvDevmode_S badPublicChecksum = own;
    badPublicChecksum.publicChecksum ^= 1;
    // The checksum is left as it was, so the flipped byte makes it stale and the private part is
    // refused.
    DrvDevmode_S brokenStream = own;
    brokenStream.stream0[10] ^= 0xFF;

    // A public part alone: dmDriverExtra stays 0, so no private bytes follow and those of the
    // default have to fill in.
    Bytes bare(sizeof(DEVMODEW), 0);
    LittleEndian::writeU16(&bare[68], 220);
    LittleEndian::writeU16(&bare[78], kPaperA4);
    // A dmSize other than 220 means that not even the public part is taken. The result is the
    // plain default, with paper size 8 and not 9.
    Bytes small(sizeof(DEVMODEW), 0);
    LittleEndian::writeU16(&small[68], 156);
    LittleEndian::writeU16(&small[78], kPaperA4);

    const DrvDevmode_S printerDefault = driverRecord(kPaperA3, blockOf(R"({"duplex":"off"})"));

    enum Expect { kInputWhole, kInputOverDefault, kDefault, kZero };
    const struct {
        const char* what;
        Bytes input;
        bool stored;
        Expect expect;
    } cases[] = {
        {"own record", bytesOf(own), true, kInputWhole},
        {"own record, no default", bytesOf(own), false, kInputWhole},
        {"private checksum 0", bytesOf(noPrivateChecksum), true, kInputOverDefault},
        {"private checksum 0, no default", bytesOf(noPrivateChecksum), false, kZero},
        {"bad signature", bytesOf(badSignature), true, kInputWhole},
        {"bad public checksum", bytesOf(badPublicChecksum), true, kInputWhole},
        {"stream changed", bytesOf(brokenStream), true, kInputOverDefault},
        {"bare DEVMODEW", bare, true, kInputOverDefault},
        {"bare DEVMODEW, no default", bare, false, kZero},
        {"dmSize 156", small, true, kDefault},
    };
    for (const auto& c : cases) {
        // The host is set up before make and attach, since attach is what looks for a default.
        // Each case gets a new object, so nothing carries over in the work copy.
        host_.hasDefault = c.stored;
        host_.printerDefault = printerDefault;
        auto devmode = make();
        Bytes output(kDrvDevmodeSize, 0xEE);
        devmode->attach(asDevmode(c.input), output.data());
        const Bytes work = bytesOf(devmode->work());
        Bytes expected;
        switch (c.expect) {
            case kInputWhole:
                expected = c.input;
                break;
            case kInputOverDefault:
                // The first 220 bytes come from the input, so the paper size is 9. The signature,
                // both checksums and the streams stay those of the default, as attach computes no
                // new sums.
                expected = bytesOf(printerDefault);
                std::copy(c.input.begin(), c.input.begin() + 220, expected.begin());
                break;
            case kDefault:
                expected = bytesOf(printerDefault);
                break;
            case kZero:
                // This test offers no factory default either. With no base at all, the input's
                // public part is dropped too, and the work copy stays zero.
                expected = Bytes(kDrvDevmodeSize, 0);
                break;
        }
        EXPECT_EQ(work, expected) << c.what;
        EXPECT_EQ(output, Bytes(kDrvDevmodeSize, 0xEE)) << c.what << ": attach wrote the output";
    }
}

// Without a stored default (or with one whose streams do not load) the factory default is
// the base a foreign record is laid over; a record of the driver's whose streams do not load,
// checksum or not, is foreign. The factory default's empty first area gets an empty stream.
TEST_F(DriverDevmodeTest, AForeignRecordWithoutAUsableStoredDefaultIsLaidOverTheFactoryDefault) {
    const Bytes stream = blockOf(R"({"duplex":"on"})");
    DrvDevmode_S own = driverRecord(kPaperA4, stream);
    DrvDevmode_S damaged0 = own;
    std::fill(std::begin(damaged0.stream0), std::begin(damaged0.stream0) + 40, BYTE(0x5A));
    // With the sum made right again, only an attempt to load the stream can tell that the area is
    // damaged.
    damaged0.privateChecksum = DriverDevmode::computePrivateChecksum(&damaged0);
    DrvDevmode_S damaged1 = own;
    // The flag marks the second area as in use. It is set before the sum is computed, because the
    // private sum covers it.
    damaged1.stream1Flag = 1;
    std::fill(std::begin(damaged1.stream1), std::begin(damaged1.stream1) + 40, BYTE(0x5A));
    damaged1.privateChecksum = DriverDevmode::computePrivateChecksum(&damaged1);
    DrvDevmode_S noPrivateChecksum = own;
    noPrivateChecksum.privateChecksum = 0;
    Bytes bare(sizeof(DEVMODEW), 0);
    LittleEndian::writeU16(&bare[68], 220);
    LittleEndian::writeU16(&bare[78], kPaperA4);

    const DrvDevmode_S printerDefault = driverRecord(kPaperA3, blockOf(R"({"duplex":"off"})"));
    DrvDevmode_S factory = driverRecord(kPaperA3);
    // A stored default whose second area does not load. It has to count as no default, so the
    // search goes on to the factory one.
    const DrvDevmode_S brokenDefault = damaged1;

    // The factory default as the base, its first area holding an empty stream.
    DrvDevmode_S factoryBase = factory;
    const Bytes empty = blockOf("{}");
    std::copy(empty.begin(), empty.end(), factoryBase.stream0);
    // The empty stream changes the private range, so the expected base needs a new private sum.
    // Its public part and public sum stay as they were.
    factoryBase.privateChecksum = DriverDevmode::computePrivateChecksum(&factoryBase);

    enum Base { kStored, kFactory };
    const struct {
        const char* what;
        Bytes input;
        const DrvDevmode_S* stored;  // null: none
        Base base;
    } cases[] = {
        {"area 0 damaged, checksum right", bytesOf(damaged0), &printerDefault, kStored},
        {"area 1 damaged, checksum right", bytesOf(damaged1), &printerDefault, kStored},
        {"area 0 damaged, no stored default", bytesOf(damaged0), nullptr, kFactory},
        {"private checksum 0, no stored default", bytesOf(noPrivateChecksum), nullptr, kFactory},
        {"bare DEVMODEW, no stored default", bare, nullptr, kFactory},
        {"bare DEVMODEW, stored default damaged", bare, &brokenDefault, kFactory},
    };
    for (const auto& c : cases) {
        // When a case has no stored default, the host may still hold the record of an earlier
        // case. The flag alone keeps it from being used.
        host_.hasDefault = c.stored != nullptr;
        if (c.stored)
            host_.printerDefault = *c.stored;
        host_.hasFactory = true;
        host_.factoryDefault = factory;
        // The host outlives the loop's objects, so the counters go back to 0 for each case.
        // Otherwise the checks for exactly one call would see a running total.
        host_.declaredFieldsApplied = host_.publicFieldsApplied = 0;
        auto devmode = make();
        devmode->attach(asDevmode(c.input), nullptr);
        Bytes expected = bytesOf(c.base == kStored ? printerDefault : factoryBase);
        // Whichever base was chosen, the foreign record gives only its 220 public bytes.
        std::copy(c.input.begin(), c.input.begin() + 220, expected.begin());
        EXPECT_EQ(bytesOf(devmode->work()), expected) << c.what;
        EXPECT_TRUE(DriverDevmode::hasLoadableStreams(devmode->work())) << c.what;
        // The object remembers which base attach used and calls just one of the two host methods:
        // the full one over a stored default, the declared one over the factory default.
        devmode->applyPublicFields();
        EXPECT_EQ(host_.publicFieldsApplied, c.base == kStored ? 1 : 0) << c.what;
        EXPECT_EQ(host_.declaredFieldsApplied, c.base == kFactory ? 1 : 0)
            << c.what << ": over the factory default only the declared fields count";
    }
}

TEST_F(DriverDevmodeTest, AttachReadsNoFurtherThanTheInputStates) {
    // A bare public part in a buffer of exactly its size: under AddressSanitizer a read past
    // it would fail the test.
    host_.hasDefault = true;
    host_.printerDefault = driverRecord(kPaperA3);
    // None of these values is the driver's 4620. The last claims 65535 private bytes that the
    // buffer does not have, so the stated size must not be used to read on.
    for (WORD extra : {WORD(0), WORD(1), WORD(0xFFFF)}) {
        std::unique_ptr<BYTE[]> exact(new BYTE[sizeof(DEVMODEW)]());
        LittleEndian::writeU16(&exact[68], 220);
        LittleEndian::writeU16(&exact[70], extra);
        auto devmode = make();
        Bytes output(kDrvDevmodeSize);
        devmode->attach(reinterpret_cast<const DEVMODEW*>(exact.get()), output.data());
        // The public part is taken as it stands, so the work copy shows the size the input stated
        // and not the one from the default.
        EXPECT_EQ(devmode->work().dmPublic.dmDriverExtra, extra);
    }
    auto devmode = make();
    // A null input leaves the work copy zero although the host still offers a default. With no
    // output buffer attached, finish has nowhere to write and reports failure.
    devmode->attach(nullptr, nullptr);
    EXPECT_EQ(bytesOf(devmode->work()), Bytes(kDrvDevmodeSize, 0));
    EXPECT_FALSE(devmode->finish());
}

TEST_F(DriverDevmodeTest, StreamAreasTakeBlocksSmallerThanTheArea) {
    auto devmode = make();
    const Bytes own = bytesOf(driverRecord(kPaperA4));
    devmode->attach(asDevmode(own), nullptr);
    // A block must be smaller than its area, so 2999 of 3000 and 1599 of 1600 bytes are the
    // largest that fit, and at least one zero byte follows. Empty blocks and areas other than 0
    // and 1 are refused.
    const struct {
        int area;
        size_t size;
        bool stored;
    } cases[] = {{0, 3000, false}, {0, 2999, true}, {1, 1600, false}, {1, 1599, true},
                 {0, 0, false},    {2, 10, false},  {-1, 10, false}};
    for (const auto& c : cases) {
        const Bytes block(c.size, 0x5A);
        EXPECT_EQ(devmode->writeStream(c.area, block), c.stored)
            << "area " << c.area << ", " << c.size << " bytes";
    }
    // This refers to the live work copy, so the checks after the next write see its new contents
    // without asking again.
    const DrvDevmode_S& work = devmode->work();
    // The 2999 bytes are followed by one zero. The empty block was refused after this write, so
    // the check also shows that a refused write leaves the area alone.
    EXPECT_EQ(Bytes(work.stream0, work.stream0 + 3000), [] {
        Bytes b(3000, 0);
        std::fill(b.begin(), b.begin() + 2999, 0x5A);
        return b;
    }());
    EXPECT_EQ(work.stream1Flag, 1u);
    // A shorter block clears the rest of the area.
    EXPECT_TRUE(devmode->writeStream(0, Bytes(5, 1)));
    EXPECT_EQ(Bytes(work.stream0, work.stream0 + 6), (Bytes{1, 1, 1, 1, 1, 0}));
}

TEST_F(DriverDevmodeTest, OnlyAreaOneSetsItsFlag) {
    auto devmode = make();
    const Bytes own = bytesOf(driverRecord(kPaperA4));
    devmode->attach(asDevmode(own), nullptr);
    // Any bytes will do here: writeStream stores the block without trying to load it.
    EXPECT_TRUE(devmode->writeStream(0, Bytes{1, 2, 3}));
    EXPECT_EQ(devmode->work().stream1Flag, 0u);
    EXPECT_TRUE(devmode->writeStream(1, Bytes{1, 2, 3}));
    EXPECT_EQ(devmode->work().stream1Flag, 1u);
}

TEST_F(DriverDevmodeTest, ReadStreamFallsBackToTheDefaultWhenThePrivatePartIsBroken) {
    const Bytes mine = blockOf(R"({"duplex":"on"})");
    const Bytes theirs = blockOf(R"({"duplex":"off"})");
    host_.hasDefault = true;
    host_.printerDefault = driverRecord(kPaperA3, theirs);
    auto devmode = make();
    const Bytes own = bytesOf(driverRecord(kPaperA4, mine));
    devmode->attach(asDevmode(own), nullptr);
    Bytes area = devmode->readStream(0);
    // readStream returns the whole area and not just the block, so the comparison covers only the
    // length of the block. The unused second area comes back as 1600 zero bytes.
    ASSERT_EQ(area.size(), 3000u);
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), area.begin()));
    EXPECT_EQ(devmode->readStream(1), Bytes(1600, 0));

    // A written stream breaks the private checksum until finish: the default comes back.
    const Bytes changed = blockOf(R"({"duplex":"long"})");
    EXPECT_TRUE(devmode->writeStream(0, changed));
    area = devmode->readStream(0);
    EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), area.begin()));

    // The host is asked at the time of reading, so taking the default away after attach changes
    // the answer. With a stale private sum and no default, the result is empty rather than the
    // unfinished stream.
    host_.hasDefault = false;
    EXPECT_TRUE(devmode->writeStream(0, changed));
    EXPECT_TRUE(devmode->readStream(0).empty());
    host_.hasDatabase = false;
    EXPECT_TRUE(devmode->readStream(0).empty());
}

TEST_F(DriverDevmodeTest, FinishWritesFreshChecksumsAndTheWholeRecord) {
    auto devmode = make();
    DrvDevmode_S input = driverRecord(kPaperA4);
    input.publicChecksum = 1;  // wrong, but the private part holds
    const Bytes bytes = bytesOf(input);
    Bytes output(kDrvDevmodeSize, 0xEE);
    // attach only notes where the output is, and finish writes there later. The buffer must
    // therefore stay alive and in place until finish returns.
    devmode->attach(asDevmode(bytes), output.data());
    devmode->applyPublicFields();
    EXPECT_EQ(host_.publicFieldsApplied, 1);
    const Bytes stream = blockOf(R"({"copies":"3"})");
    // This write sets the second area's flag and makes the private sum stale. The checks on the
    // written record pass only if finish computes both sums after its last change.
    ASSERT_TRUE(devmode->writeStream(1, stream));
    ASSERT_TRUE(devmode->finish());
    EXPECT_EQ(host_.fieldsFromStreams, 1);
    EXPECT_EQ(host_.normalisedFor, L"Office 4536");

    DrvDevmode_S written = zeroRecord();
    DrvDevmode::decode(output.data(), written);
    EXPECT_TRUE(DriverDevmode::verifyPublicChecksum(&written));
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&written));
    EXPECT_EQ(written.signature, kDrvDevmodeSignature);
    EXPECT_EQ(written.stream1Flag, 1u);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), written.stream1));
    // finish brings the work copy itself up to date, sums included, and the output is its encoded
    // form.
    EXPECT_EQ(output, bytesOf(devmode->work()));
}

// A record built from nothing (no input, or one that gives nothing, and no default) is still
// the driver's own: its sizes and its signature are written.
TEST_F(DriverDevmodeTest, ARecordBuiltFromNothingCarriesTheSignature) {
    Bytes small(sizeof(DEVMODEW), 0);
    LittleEndian::writeU16(&small[68], 156);
    DrvDevmode_S noChecksum = driverRecord(kPaperA4);
    noChecksum.privateChecksum = 0;
    const Bytes damaged = bytesOf(noChecksum);
    // No input, a dmSize of 156 and a private checksum of 0. The host offers no default of either
    // kind here, so each of the three leaves the work copy all zero.
    const Bytes* inputs[] = {nullptr, &small, &damaged};
    for (const Bytes* input : inputs) {
        auto devmode = make();
        Bytes output(kDrvDevmodeSize, 0xEE);
        devmode->attach(input ? asDevmode(*input) : nullptr, output.data());
        ASSERT_TRUE(devmode->writeStream(0, blockOf(R"({"copies":"2"})")));
        // The work copy had zero sizes and no signature after attach, so the values checked below
        // must have been filled in by finish.
        ASSERT_TRUE(devmode->finish());
        DrvDevmode_S written = zeroRecord();
        DrvDevmode::decode(output.data(), written);
        EXPECT_EQ(written.signature, kDrvDevmodeSignature) << (input ? input->size() : 0);
        EXPECT_TRUE(DriverDevmode::hasValidSizes(&written));
        EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&written));
    }
}

TEST_F(DriverDevmodeTest, WithoutADeviceDatabaseFinishLeavesTheOutputAlone) {
    host_.hasDatabase = false;
    auto devmode = make();
    DrvDevmode_S input = driverRecord(kPaperA4);
    // The zero private sum makes the record foreign, so it needs a default, which the host cannot
    // give without its database.
    input.privateChecksum = 0;
    const Bytes bytes = bytesOf(input);
    Bytes output(kDrvDevmodeSize, 0xEE);
    devmode->attach(asDevmode(bytes), output.data());
    devmode->applyPublicFields();
    // Without a database the call does not reach the host's method for public fields.
    EXPECT_EQ(host_.publicFieldsApplied, 0);
    EXPECT_TRUE(devmode->readStream(0).empty());
    EXPECT_FALSE(devmode->finish());
    // The filler is still whole, so the failed finish wrote nothing, not even part of a record.
    EXPECT_EQ(output, Bytes(kDrvDevmodeSize, 0xEE));
}
