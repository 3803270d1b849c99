// DrvConvertDevMode through the loaded module.
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/Machine.h"

namespace interface_test {
namespace {

using Bytes = std::vector<BYTE>;

// Calls the module's DrvConvertDevMode on raw byte buffers and judges the answers by decoding them
// into a driver record. driverDefault() and converted() return empty bytes when the call fails, so
// tests check for emptiness before decoding. Most tests start from a sound default, alter bytes or
// checksums, and see whether the conversion copies the input or rebuilds it. Deleting the driver
// data archive with breakDataLayer() shows which answers come without building the data layer.
PDEVMODEW asDevmode(Bytes& bytes) {
    return reinterpret_cast<PDEVMODEW>(bytes.data());
}

// Decodes into a separate record, so a change to the record reaches the buffer only through
// DrvDevmode::encode. The decoder gets a pointer without a length; the caller makes sure the
// buffer holds a whole record.
std::unique_ptr<DrvDevmode_S> recordOf(const Bytes& bytes) {
    auto record = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(bytes.data(), *record);
    return record;
}

class ConvertDevModeTest : public InterfaceMachine {
  protected:
    // The driver default as DrvConvertDevMode answers it; empty when it fails.
    Bytes driverDefault(const std::wstring& printer = kPrinterName) {
        // The 0xEE fill makes bytes that the call leaves unwritten stand out from real zeros.
        Bytes out(kDrvDevmodeSize, 0xEE);
        LONG needed = static_cast<LONG>(out.size());
        if (!convertDevMode_(const_cast<LPWSTR>(printer.c_str()), nullptr, asDevmode(out), &needed,
                             CDM_DRIVER_DEFAULT))
            return Bytes();
        // The size is an in-out value: the buffer's size goes in, and the full record size must
        // stand there after success.
        EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
        return out;
    }
    // CDM_CONVERT of in; the output, empty when the call fails.
    Bytes converted(Bytes in) {
        // The input was taken by value, which gives the API a writable buffer and leaves the
        // caller's bytes intact for comparison.
        Bytes out(kDrvDevmodeSize, 0xEE);
        LONG needed = static_cast<LONG>(out.size());
        if (!convertDevMode_(const_cast<LPWSTR>(kPrinterName.c_str()), asDevmode(in),
                             asDevmode(out), &needed, CDM_CONVERT))
            return Bytes();
        EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
        return out;
    }
    // Makes the data layer impossible to build: the driver data archive is gone.
    void breakDataLayer() { ASSERT_TRUE(DeleteFileW((driverFolder() + L"QIVSDRV.cfz").c_str())); }
};

void expectSoundDriverDevmode(const Bytes& bytes) {
    // A fatal assertion in a helper ends only the helper. Callers that go on to decode the bytes
    // must therefore check for emptiness themselves.
    ASSERT_EQ(bytes.size(), kDrvDevmodeSize);
    auto record = recordOf(bytes);
    EXPECT_EQ(record->dmPublic.dmSize, 220);
    // 220 public bytes and 4620 driver bytes make up the 4840 of the whole record.
    EXPECT_EQ(record->dmPublic.dmDriverExtra, 4620);
    EXPECT_EQ(record->signature, kDrvDevmodeSignature);
    EXPECT_TRUE(DriverDevmode::verifyPublicChecksum(record.get()));
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(record.get()));
}

TEST_F(ConvertDevModeTest, DriverDefaultIsTheSampleModelsFactoryDefault) {
    Bytes devmode = driverDefault();
    expectSoundDriverDevmode(devmode);
    if (devmode.empty())
        return;
    auto record = recordOf(devmode);
    // The model's paper follows the machine's measurement system: letter on a US system.
    EXPECT_EQ(record->dmPublic.dmPaperSize, 1);
    EXPECT_EQ(record->dmPublic.dmOrientation, 1);
    EXPECT_EQ(record->dmPublic.dmCopies, 1);
    EXPECT_EQ(record->dmPublic.dmPrintQuality, 600);
    EXPECT_EQ(record->dmPublic.dmDriverVersion, 1536);
}

TEST_F(ConvertDevModeTest, ARepeatedDefaultOnTheSameThreadComesFromItsCache) {
    Bytes first = driverDefault();
    ASSERT_FALSE(first.empty());
    breakDataLayer();
    // With the archive gone the data layer cannot be built, so an equal answer has to come from
    // what the first call kept.
    EXPECT_EQ(driverDefault(), first);
    // Another thread has no cache of its own and must build the data layer.
    Bytes elsewhere{1};
    // The result starts non-empty, so an empty one shows that the call on the other thread ran and
    // failed. The join comes before the check, so the two threads never touch it at once.
    std::thread([&] { elsewhere = driverDefault(); }).join();
    EXPECT_TRUE(elsewhere.empty());
}

TEST_F(ConvertDevModeTest, ASoundDriverDevmodeIsCopiedByteForByte) {
    Bytes devmode = driverDefault();
    ASSERT_FALSE(devmode.empty());
    devmode[300] ^= 0x5A;  // inside a settings area: only the checksum vouches for it
    auto record = recordOf(devmode);
    // Byte 300 lies beyond the 220-byte public part, so only the private checksum has to be
    // renewed; with the old one the record would count as damaged and be rebuilt.
    record->privateChecksum = DriverDevmode::computePrivateChecksum(record.get());
    DrvDevmode::encode(*record, devmode.data());
    // Removing the archive before the conversion shows that a sound record is copied without the
    // data layer.
    breakDataLayer();
    EXPECT_EQ(converted(devmode), devmode);
}

TEST_F(ConvertDevModeTest, ADriverDevmodeWithAZeroOrWrongChecksumIsRebuilt) {
    Bytes sound = driverDefault();
    ASSERT_FALSE(sound.empty());
    const struct {
        const char* what;
        // The public checksum is the 4-byte word at offset 224, the private one the word at 228.
        size_t offset;  // of the checksum word
        DWORD value;
    } cases[] = {{"zero private checksum", 228, 0},
                 {"wrong private checksum", 228, 0x1234},
                 {"zero public checksum", 224, 0}};
    for (const auto& c : cases) {
        Bytes damaged = sound;
        std::memcpy(damaged.data() + c.offset, &c.value, sizeof(c.value));
        Bytes out = converted(damaged);
        SCOPED_TRACE(c.what);
        // A plain copy would return the damaged checksum, so a difference together with valid
        // checksums proves a rebuild.
        EXPECT_NE(out, damaged);
        expectSoundDriverDevmode(out);
    }
}

TEST_F(ConvertDevModeTest, AForeignDevmodeYieldsTheDriverDefault) {
    Bytes sound = driverDefault();
    ASSERT_FALSE(sound.empty());
    // A public part of 220 bytes followed by 64 bytes of some other driver's data.
    Bytes foreign(220 + 64, 0);
    DEVMODEW* dm = asDevmode(foreign);
    dm->dmSize = 220;
    dm->dmDriverExtra = 64;
    dm->dmPaperSize = 8;
    // Paper 8 is set, but dmFields is zero and so does not declare it. Nothing is carried over,
    // and the result equals the default byte for byte.
    EXPECT_EQ(converted(foreign), sound);
}

// An application's or an older driver's DEVMODE, and one of the driver's that lost its
// checksums, come back in the driver's form with the public fields they declare, where the
// printer allows them (A4, three copies, landscape), on a printer without a stored default.
TEST_F(ConvertDevModeTest, ConversionKeepsTheInputsValidPublicFields) {
    auto withFields = [](Bytes bytes) {
        DEVMODEW* dm = asDevmode(bytes);
        // Only these three fields are declared; print quality is left out so that the default's
        // value can be checked for it below.
        dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        dm->dmPaperSize = 9;
        dm->dmCopies = 3;
        return bytes;
    };
    Bytes foreign(220 + 64, 0);
    asDevmode(foreign)->dmSize = 220;
    asDevmode(foreign)->dmDriverExtra = 64;
    Bytes bare(220, 0);
    asDevmode(bare)->dmSize = 220;
    Bytes damaged = driverDefault();
    ASSERT_FALSE(damaged.empty());
    damaged = withFields(damaged);
    // The zeroed word stops the record from passing as sound, so it takes the rebuilding path with
    // its public fields already changed.
    std::memset(damaged.data() + 228, 0, 4);  // no private checksum
    const std::pair<const char*, Bytes> cases[] = {
        {"another driver's", withFields(foreign)},
        {"bare public part", withFields(bare)},
        {"the driver's, checksum lost", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Bytes out = converted(c.second);
        expectSoundDriverDevmode(out);
        // The helper's assertion returns only from the helper, so an empty result must be skipped
        // here before it is decoded.
        if (out.empty())
            continue;
        const auto record = recordOf(out);
        const DEVMODEW& fields = record->dmPublic;
        EXPECT_EQ(fields.dmOrientation, DMORIENT_LANDSCAPE);
        EXPECT_EQ(fields.dmPaperSize, 9);
        EXPECT_EQ(fields.dmCopies, 3);
        EXPECT_EQ(fields.dmPrintQuality, 600) << "not declared: the default";
        // The output carries valid checksums, so a second conversion copies it unchanged.
        EXPECT_EQ(converted(out), out) << "the result converts to itself";
    }
}

// A settings area that no longer loads, under a private checksum that still holds, is
// treated as foreign: the conversion succeeds, and so does the next one.
TEST_F(ConvertDevModeTest, ADamagedSettingsAreaUnderAGoodChecksumIsRebuilt) {
    const Bytes sound = driverDefault();
    ASSERT_FALSE(sound.empty());
    // Each round overwrites 40 bytes of one area, 236 to 275 or 3240 to 3279; the second round
    // also sets the flag at 3236 that goes with its area.
    for (size_t area : {size_t(236), size_t(3240)}) {
        SCOPED_TRACE(area);
        Bytes damaged = sound;
        std::memset(damaged.data() + area, 0x5A, 40);
        if (area == 3240)
            damaged[3236] = 1;  // the stream-1 flag
        auto record = recordOf(damaged);
        record->dmPublic.dmCopies = 2;
        record->privateChecksum = DriverDevmode::computePrivateChecksum(record.get());
        // With both checksums good the record would be copied, damage included. A zero public
        // checksum forces a rebuild, while the good private checksum still vouches for the damaged
        // area.
        record->publicChecksum = 0;  // not a sound copy: rebuilt
        DrvDevmode::encode(*record, damaged.data());
        Bytes out = converted(damaged);
        expectSoundDriverDevmode(out);
        if (out.empty())
            continue;
        // The copy count lives in the public part, so it survives although the settings area is
        // given up.
        EXPECT_EQ(recordOf(out)->dmPublic.dmCopies, 2);
        expectSoundDriverDevmode(converted(out));
    }
}

// The sample model's paper follows the measurement system; the form name follows the paper.
TEST_F(ConvertDevModeTest, TheDefaultsFormNameFollowsItsPaper) {
    Bytes us = driverDefault();
    ASSERT_FALSE(us.empty());
    EXPECT_EQ(recordOf(us)->dmPublic.dmPaperSize, 1);
    EXPECT_EQ(std::u16string(recordOf(us)->dmPublic.dmFormName), u"Letter");
    // A DEVMODE member counts only when its dmFields bit is set, so the name alone would not be
    // enough.
    EXPECT_NE(recordOf(us)->dmPublic.dmFields & DM_FORMNAME, 0u);
}

TEST_F(ConvertDevModeTest, InAMetricLocaleTheDefaultIsA4WithItsFormName) {
    // The measurement system is switched before this test asks for a default, since a repeated
    // request on one thread is answered from its cache.
    platform::setMachineSetting(L"Measure", L"0");
    Bytes metric = driverDefault();
    ASSERT_FALSE(metric.empty());
    EXPECT_EQ(recordOf(metric)->dmPublic.dmPaperSize, 9);
    EXPECT_EQ(std::u16string(recordOf(metric)->dmPublic.dmFormName), u"A4");
}

TEST_F(ConvertDevModeTest, ConversionChecksTheSizeAndItsArguments) {
    Bytes in = driverDefault();
    ASSERT_FALSE(in.empty());
    Bytes out(kDrvDevmodeSize, 0xEE);
    LPWSTR name = const_cast<LPWSTR>(kPrinterName.c_str());
    // The first two cases offer a sufficient size but lack a buffer; the last is one byte short of
    // 4840. All three report the same error and the size needed.
    const struct {
        const char* what;
        PDEVMODEW in;
        PDEVMODEW out;
        LONG size;
        DWORD error;
    } cases[] = {
        {"null input", nullptr, asDevmode(out), 4840, ERROR_INSUFFICIENT_BUFFER},
        {"null output", asDevmode(in), nullptr, 4840, ERROR_INSUFFICIENT_BUFFER},
        {"short output", asDevmode(in), asDevmode(out), 4839, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        // The call writes the needed size back, so each case starts from its own copy.
        LONG needed = c.size;
        // Clearing the last error first ensures that the code read afterwards was set by this
        // call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(convertDevMode_(name, c.in, c.out, &needed, CDM_CONVERT)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(needed, 4840) << c.what;
    }
    SetLastError(ERROR_SUCCESS);
    // Without a size pointer there is nowhere to report the needed size, so this is an invalid
    // parameter and not a short buffer.
    EXPECT_FALSE(convertDevMode_(name, asDevmode(in), asDevmode(out), nullptr, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // None of the refused calls has touched the output: it still holds the fill.
    EXPECT_EQ(out, Bytes(kDrvDevmodeSize, 0xEE));
    LONG shortSize = 100;
    // The driver default needs no input, so only the short size is refused here, and 100 is
    // replaced by 4840.
    EXPECT_FALSE(convertDevMode_(name, nullptr, asDevmode(out), &shortSize, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(shortSize, 4840);
}

TEST_F(ConvertDevModeTest, ADefaultThatCannotBeBuiltIsAFailure) {
    // No default is requested before the archive goes, unlike in the cache test, so this call has
    // to build the data layer and fails.
    breakDataLayer();
    Bytes out(kDrvDevmodeSize, 0xEE);
    LONG needed = static_cast<LONG>(out.size());
    EXPECT_FALSE(convertDevMode_(const_cast<LPWSTR>(kPrinterName.c_str()), nullptr, asDevmode(out),
                                 &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
}

TEST_F(ConvertDevModeTest, DefaultSizeQueryAnswersBeforeOpeningThePrinter) {
    // The second printer cannot be opened, yet both names must give the same size and error, which
    // shows that the size check comes first.
    for (const wchar_t* name : {kPrinterName.c_str(), L"No Such Printer"}) {
        LONG needed = 0;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(convertDevMode_(const_cast<LPWSTR>(name), nullptr, nullptr, &needed,
                                     CDM_DRIVER_DEFAULT));
        EXPECT_EQ(needed, 4840);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
}

TEST_F(ConvertDevModeTest, OtherModesSucceedAndWriteNothing) {
    std::vector<BYTE> out(kDrvDevmodeSize, 0xA5);
    LONG needed = static_cast<LONG>(out.size());
    // None of these is the convert or the default mode. The call succeeds even with a null input,
    // and both buffer and size stay as they were.
    for (DWORD mode : {CDM_CONVERT351, 0u, 8u}) {
        EXPECT_TRUE(convertDevMode_(const_cast<LPWSTR>(kPrinterName.c_str()), nullptr,
                                    reinterpret_cast<PDEVMODEW>(out.data()), &needed, mode))
            << "mode " << mode;
        EXPECT_EQ(out, std::vector<BYTE>(kDrvDevmodeSize, 0xA5));
        EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
    }
}

TEST_F(ConvertDevModeTest, APrinterThatCannotBeOpenedFailsLeavingTheLastError) {
    std::vector<BYTE> out(kDrvDevmodeSize);
    // The size is sufficient, so the call gets past the size check and fails on opening the
    // printer.
    LONG needed = static_cast<LONG>(out.size());
    EXPECT_FALSE(convertDevMode_(const_cast<LPWSTR>(L"No Such Printer"), nullptr,
                                 reinterpret_cast<PDEVMODEW>(out.data()), &needed,
                                 CDM_DRIVER_DEFAULT));
    EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
}

TEST_F(ConvertDevModeTest, AnApplicationGetsThePrintersDefaultThroughTheSpooler) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer, nullptr));
    // Mode 0 with no buffers only asks for the size to allocate.
    LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(size, 4840);
    Bytes devmode(static_cast<size_t>(size));
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer, nullptr, asDevmode(devmode), nullptr, DM_OUT_BUFFER),
        IDOK);
    expectSoundDriverDevmode(devmode);
    EXPECT_EQ(recordOf(devmode)->dmPublic.dmPaperSize, 1);
    // With an input of its own, the application gets it back in the driver's form.
    Bytes mine = devmode;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, asDevmode(devmode), asDevmode(mine),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    // The input is the sound default just received, so it must come back byte for byte.
    EXPECT_EQ(devmode, mine);
    ClosePrinter(printer);
}

}  // namespace
}  // namespace interface_test
