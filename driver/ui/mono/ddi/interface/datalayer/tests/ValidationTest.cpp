// DEVMODEs carried into the capability database and back, over a stand-in printer of the
// sample driver with the real capability database module.
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureStores.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace datalayertest {
namespace {

using Bytes = std::vector<BYTE>;

// Decodes a copy, so the checks read the raw output bytes through the record layout without
// depending on how the test's byte buffer is aligned or how long it lives.
DrvDevmode_S recordOf(const Bytes& bytes) {
    DrvDevmode_S record;
    DrvDevmode::decode(bytes.data(), record);
    return record;
}

// A call's metadata, translator and validation object over one printer.
struct Call {
    // The validation object is handed plain pointers to the metadata and the translator, so both
    // have to exist before it is created. The initialisers run in the order in which the members
    // are declared below, not in the order written here.
    Call(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, DriverContext* context)
        : metadata(MetaData::create(module, lock, printer, context, nullptr)),
          translator(Encrypt::create(module)),
          validation(Validation::create(module, lock, translator.get(), printer,
                                        printer->getPrinterName(), printer->getDriverName(),
                                        metadata.get(), context)) {}

    // Reads an item from the capability database of the same metadata object the validation object
    // was given, so a test sees what convert() or load() put there and not what went into the
    // output record.
    std::wstring value(const wchar_t* item) {
        return CapsDBUtil::getCurrentValue(metadata->getCapsDB(), item);
    }

    // Keep validation as the last member: members are destroyed in reverse order, so it goes away
    // before the translator and the metadata it was created with.
    std::unique_ptr<MetaDataIF> metadata;
    std::unique_ptr<Encrypt> translator;
    std::unique_ptr<ValidationIF> validation;
};

// Tests build a fresh Call for each independent step. What a second Call knows has to come from
// the bytes passed in, the printer or its registry, which is how the tests prove that a setting
// was really carried over.
class ValidationTest : public MetaDataMachine {
  protected:
    // A null argument means the fixture's own printer. The check is an EXPECT because the fatal
    // ASSERT macros of googletest can only be used in functions returning void.
    std::unique_ptr<Call> call(PrinterHandle* on = nullptr) {
        auto made = std::make_unique<Call>(module, &lock, on ? on : printer.get(), &context);
        EXPECT_NE(made->validation, nullptr);
        return made;
    }
    // Looks at the registry directly, past the validation object, so a test can tell whether the
    // device settings were written whatever store() or convert() returned.
    bool hasDeviceSettings() {
        std::vector<BYTE> stored;
        return RegistryAccess(printer.get(), &lock, L"PrinterDriverData")
            .getBinary(FeatureStores::kRegistryValue, stored, FeatureStores::kRegistryScope);
    }
    // Checks the form of the record but not its settings: signature, sizes, and separate checksums
    // over the public and the private part. Each test compares the fields it cares about
    // afterwards.
    static void expectDriverRecord(const Bytes& output) {
        const DrvDevmode_S record = recordOf(output);
        EXPECT_EQ(record.signature, kDrvDevmodeSignature);
        EXPECT_TRUE(DriverDevmode::hasValidSizes(&record));
        EXPECT_TRUE(DriverDevmode::verifyPublicChecksum(&record));
        EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&record));
    }
    // An application's DEVMODE: the public part alone, A3 landscape, long-edge duplex, three
    // copies.
    static DEVMODEW applicationDevmode() {
        DEVMODEW devmode;
        // Zeroing leaves dmDriverExtra at 0, which declares that no private part follows, and
        // leaves the form name and resolution empty. Only the four fields named in dmFields count
        // as set by the application.
        std::memset(&devmode, 0, sizeof devmode);
        devmode.dmSpecVersion = DM_SPECVERSION;
        devmode.dmSize = sizeof devmode;
        devmode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DUPLEX | DM_COPIES;
        devmode.dmOrientation = DMORIENT_LANDSCAPE;
        // 8 is DMPAPER_A3.
        devmode.dmPaperSize = 8;
        devmode.dmDuplex = DMDUP_VERTICAL;
        devmode.dmCopies = 3;
        return devmode;
    }
};

TEST_F(ValidationTest, ResetToDefaultsWritesACompleteRecordOfTheModelsDefaults) {
    auto c = call();
    // The 0xCC fill makes leftovers visible: a record that relied on the buffer being zero
    // beforehand would show up in the checks below.
    Bytes output(kDrvDevmodeSize, 0xCC);
    ASSERT_TRUE(c->validation->resetToDefaults(output.data(), kDrvDevmodeSize));
    expectDriverRecord(output);
    // Binding the reference to a member of the returned temporary keeps the whole decoded record
    // alive until the end of the test.
    const DEVMODEW& fields = recordOf(output).dmPublic;
    EXPECT_EQ(fields.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(fields.dmCopies, 1);
    EXPECT_EQ(fields.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(fields.dmPrintQuality, 600);
    EXPECT_EQ(fields.dmYResolution, 600);
    // This name comes with the factory default: the next test removes that file and finds "Office
    // 4536" here instead.
    EXPECT_EQ(std::u16string(fields.dmDeviceName), u"QIVS 4536");
}

TEST_F(ValidationTest, WithoutAFactoryDefaultTheResetStillWritesACompleteRecord) {
    // The entry is removed and the archive written again before call(), so the metadata is created
    // over an archive that no longer has the factory default.
    data.remove("metadata/config/factory_default_public_devmode.json");
    writeArchive();
    auto c = call();
    Bytes output(kDrvDevmodeSize, 0xCC);
    ASSERT_TRUE(c->validation->resetToDefaults(output.data(), kDrvDevmodeSize));
    expectDriverRecord(output);
    const DEVMODEW& fields = recordOf(output).dmPublic;
    EXPECT_EQ(fields.dmOrientation, DMORIENT_PORTRAIT) << "from the features";
    // With no factory record to take dmFields from, the expected set is the base fields plus the
    // duplex and collate bits.
    EXPECT_EQ(fields.dmFields, CapsDBUtil::kBaseDevmodeFields | DM_DUPLEX | DM_COLLATE);
    EXPECT_EQ(std::u16string(fields.dmDeviceName), u"Office 4536");
}

TEST_F(ValidationTest, AStoreWithoutALoadWritesOnlyTheOutsideStoresAsked) {
    auto c = call();
    // Without a load there is no output buffer, and no outside store is enabled yet, so store()
    // reports false. Enabling the registry gives it one target, which is enough for it to succeed
    // without any DEVMODE.
    EXPECT_FALSE(c->validation->store()) << "nothing to store";
    c->validation->enableRegistry();
    EXPECT_TRUE(c->validation->store());
    EXPECT_TRUE(hasDeviceSettings());
}

TEST_F(ValidationTest, AnApplicationsDevmodeReachesTheDatabaseOverAStoredDefaultAndComesBack) {
    Bytes stored(kDrvDevmodeSize);
    ASSERT_TRUE(call()->validation->resetToDefaults(stored.data(), kDrvDevmodeSize));
    // The default record becomes the stored DEVMODE of a second printer. The conversion below
    // therefore starts from a stored default, while the test after this one uses a printer without
    // one.
    std::unique_ptr<PrinterHandle> office = addPrinterWithDevmode(L"Office A3", stored);
    ASSERT_NE(office, nullptr);

    const DEVMODEW application = applicationDevmode();
    Bytes output(kDrvDevmodeSize, 0);
    {
        auto c = call(office.get());
        // convert() is checked on both sides: the database values while the call is alive, then
        // the record it wrote to output, which belongs to the test and outlives the call.
        ASSERT_TRUE(c->validation->convert(&application, output.data(), kDrvDevmodeSize));
        EXPECT_EQ(c->value(L"orientation"), L"landscape");
        EXPECT_EQ(c->value(L"documentsize"), L"a3");
        EXPECT_EQ(c->value(L"duplex"), L"longedgeleftortop");
        EXPECT_EQ(c->value(L"copies"), L"3");
    }
    expectDriverRecord(output);
    const DEVMODEW& fields = recordOf(output).dmPublic;
    EXPECT_EQ(fields.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(fields.dmPaperSize, 8);
    // The application declared only the paper size, so width and length were derived from it.
    // DEVMODE counts them in tenths of a millimetre: A3 is 297 by 420 mm, hence 2970 and 4200.
    EXPECT_EQ(fields.dmPaperWidth, 2970);
    EXPECT_EQ(fields.dmPaperLength, 4200);
    EXPECT_EQ(fields.dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(fields.dmCopies, 3);

    auto again = call(office.get());
    Bytes copy(kDrvDevmodeSize, 0);
    // The second pass feeds the driver's own record back in. A new Call is used so that the values
    // can only come from that record and the printer, not from the first call's database.
    ASSERT_TRUE(again->validation->convert(reinterpret_cast<const DEVMODEW*>(output.data()),
                                           copy.data(), kDrvDevmodeSize));
    EXPECT_EQ(again->value(L"orientation"), L"landscape");
    EXPECT_EQ(again->value(L"documentsize"), L"a3");
    EXPECT_EQ(again->value(L"duplex"), L"longedgeleftortop");
    EXPECT_EQ(again->value(L"copies"), L"3");
    expectDriverRecord(copy);
    // The device name takes the first 64 bytes, 32 characters of two bytes, and is left out. The
    // other 156 bytes reach the end of the 220-byte public DEVMODEW, so every later public field
    // has to survive the round trip unchanged.
    EXPECT_EQ(std::memcmp(copy.data() + 64, output.data() + 64, 156), 0) << "public fields";
}

// Without a stored default the application's fields are laid over the factory default: the
// fields it declares reach the database and come back; the others keep the model's defaults.
TEST_F(ValidationTest, WithoutAStoredDefaultAnApplicationsDeclaredFieldsReachTheDatabase) {
    const DEVMODEW application = applicationDevmode();
    auto c = call();
    Bytes output(kDrvDevmodeSize, 0);
    EXPECT_TRUE(c->validation->convert(&application, output.data(), kDrvDevmodeSize));
    EXPECT_EQ(c->value(L"orientation"), L"landscape");
    EXPECT_EQ(c->value(L"documentsize"), L"a3");
    EXPECT_EQ(c->value(L"copies"), L"3");
    EXPECT_EQ(c->value(L"resolution"), L"600x600dpi") << "not declared: the model's default";
    expectDriverRecord(output);
    const DEVMODEW& fields = recordOf(output).dmPublic;
    EXPECT_EQ(fields.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(fields.dmPaperSize, 8);
    EXPECT_EQ(fields.dmCopies, 3);
    // The application left the form name empty and did not declare it, so "A3" was filled in to
    // match the paper size.
    EXPECT_EQ(std::u16string(fields.dmFormName), u"A3");
}

// A custom paper chosen outside a property sheet (as the PrintTicket provider sets features)
// goes into the public fields, so that it is still the paper when the record is read again.
TEST_F(ValidationTest, ACustomPaperSetOutsideAPropertySheetSurvivesTheNextLoad) {
    Bytes first(kDrvDevmodeSize, 0);
    ASSERT_TRUE(call()->validation->resetToDefaults(first.data(), kDrvDevmodeSize));
    Bytes custom(kDrvDevmodeSize, 0);
    {
        auto c = call();
        // load() remembers the output buffer and the later store() writes into it. The custom
        // buffer is declared outside this block because it must outlive that store and is read
        // after the call is gone.
        ASSERT_TRUE(c->validation->load(reinterpret_cast<const DEVMODEW*>(first.data()),
                                        custom.data(), kDrvDevmodeSize));
        CapsDBIF* client = c->metadata->getCapsDB();
        ASSERT_TRUE(client->setItemCurrentValue(L"documentsize", L"custompapersize", 1));
        // The number passes through unscaled: 1500 here is expected as dmPaperWidth 1500 below.
        // DEVMODE counts that field in tenths of a millimetre, so the paper is 150 mm wide,
        // whatever unit the item's name suggests.
        ASSERT_TRUE(client->setItemCurrentValue(L"custompapersize_width_mm", L"1500", 1));
        ASSERT_TRUE(client->setItemCurrentValue(L"custompapersize_length_mm", L"2500", 1));
        ASSERT_TRUE(c->validation->store());
    }
    expectDriverRecord(custom);
    const DEVMODEW& fields = recordOf(custom).dmPublic;
    // DMPAPER_USER names no standard size, so the width and length fields have to carry the paper.
    EXPECT_EQ(fields.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(fields.dmPaperWidth, 1500);
    EXPECT_EQ(fields.dmPaperLength, 2500);
    // A new Call has no memory of the items set above, so the custom paper can only come back out
    // of the record's bytes.
    auto again = call();
    Bytes copy(kDrvDevmodeSize, 0);
    ASSERT_TRUE(again->validation->convert(reinterpret_cast<const DEVMODEW*>(custom.data()),
                                           copy.data(), kDrvDevmodeSize));
    EXPECT_EQ(again->value(L"documentsize"), L"custompapersize");
    EXPECT_EQ(again->value(L"custompapersize_width_mm"), L"1500");
}

TEST_F(ValidationTest, ConvertReadsTheDeviceSettingsButDoesNotWriteThem) {
    {
        auto c = call();
        Bytes output(kDrvDevmodeSize, 0);
        // A null input DEVMODE is accepted: the call succeeds and still fills the output buffer.
        // The registry stays empty, as convert() never enabled that store.
        ASSERT_TRUE(c->validation->convert(nullptr, output.data(), kDrvDevmodeSize));
        EXPECT_FALSE(hasDeviceSettings());
    }
    std::unique_ptr<Encrypt> translator(Encrypt::create(module));
    // Puts a device setting into the registry the way the driver stores it, a compressed JSON
    // block. The length leaves out the literal's closing NUL, which is not part of the JSON.
    ASSERT_TRUE(FeatureStores::writeRegistryStream(printer.get(), &lock, *translator, [] {
        Bytes block;
        const char text[] = "{\"memory\":\"1024mb\"}";
        EXPECT_TRUE(compressBlock(text, sizeof text - 1, &block));
        return block;
    }()));
    // Created only after the registry was written, so the setting is there when this call
    // converts. Nothing else in the test sets the memory item.
    auto c = call();
    Bytes output(kDrvDevmodeSize, 0);
    ASSERT_TRUE(c->validation->convert(nullptr, output.data(), kDrvDevmodeSize));
    EXPECT_EQ(c->value(L"memory"), L"1024mb");
}

TEST_F(ValidationTest, ResetToDefaultsReadsTheOutsideStoresAndLeavesEveryFlagOff) {
    auto c = call();
    // Both stores are switched on first so that the test can show resetToDefaults() switching them
    // off again.
    c->validation->enableRegistry();
    c->validation->enablePlugin();
    Bytes output(kDrvDevmodeSize, 0);
    ASSERT_TRUE(c->validation->resetToDefaults(output.data(), kDrvDevmodeSize));
    EXPECT_EQ(recordOf(output).stream1Flag, 0u) << "the plug-in stream was written";
    // The output buffer from the reset is still set, so store() succeeds. It leaves the registry
    // alone, because the flag enabled above did not survive the reset.
    EXPECT_TRUE(c->validation->store());
    EXPECT_FALSE(hasDeviceSettings()) << "the device settings were written";
}

TEST_F(ValidationTest, AnOutputBufferTooSmallForTheRecordIsRefusedUntouched) {
    auto c = call();
    // One byte short is the tightest case. The three entry points have to check the size before
    // they write, or the 0xCC fill compared below would be disturbed.
    Bytes output(kDrvDevmodeSize - 1, 0xCC);
    const DEVMODEW application = applicationDevmode();
    EXPECT_FALSE(c->validation->convert(&application, output.data(), kDrvDevmodeSize - 1));
    EXPECT_FALSE(c->validation->load(&application, output.data(), kDrvDevmodeSize - 1));
    EXPECT_FALSE(c->validation->resetToDefaults(output.data(), kDrvDevmodeSize - 1));
    // This is the error of the last call, resetToDefaults(); the two calls before it are checked
    // by their return value only.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(output, Bytes(kDrvDevmodeSize - 1, 0xCC));
    // The refused calls must not have kept the short buffer, otherwise this store would have a
    // target to write to.
    EXPECT_FALSE(c->validation->store()) << "no output buffer, no outside store";
}

TEST_F(ValidationTest, RefusesMissingArguments) {
    std::unique_ptr<MetaDataIF> metadata(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    const wchar_t* name = L"Office 4536";
    // The module, the printer name and the metadata are left out one at a time. These calls also
    // pass a null translator, which is not the reason for the refusal, as the last case shows.
    EXPECT_EQ(Validation::create(nullptr, &lock, nullptr, printer.get(), name, name, metadata.get(),
                                 &context),
              nullptr);
    EXPECT_EQ(Validation::create(module, &lock, nullptr, printer.get(), nullptr, name,
                                 metadata.get(), &context),
              nullptr);
    EXPECT_EQ(
        Validation::create(module, &lock, nullptr, printer.get(), name, name, nullptr, &context),
        nullptr);
    // Neither the lock nor the translator is required: with both null the object is still created.
    std::unique_ptr<ValidationIF> lockless(Validation::create(
        module, nullptr, nullptr, printer.get(), name, name, metadata.get(), &context));
    EXPECT_NE(lockless, nullptr);
}

}  // namespace
}  // namespace datalayertest
