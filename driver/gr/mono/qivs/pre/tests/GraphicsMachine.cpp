/*
 * Installs the sample driver with its printers and gives the tests their DEVMODEs, settings and
 * captured output. SetUp writes the data files and the settings in qivscl.ini, adds the driver,
 * and then adds two printers: the first exists so that the module's data layer can make a default
 * DEVMODE, which is stored on the second, the one the tests print to. sampleDevmode starts from
 * that stored copy and passes it through setSettings, which renews the checksums. The capture
 * helpers build on one another, from the raw bytes to the decoded stream to its records.
 */
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "platform/testing/Machine.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/TempRoot.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace graphics_test {

namespace {

using sampleprinter::windowsPath;

// The modules are given by their built paths, but the settings file and the two archives by bare
// name, because SetUp has already written those into the driver folder. It therefore has to run
// after them.
bool addDriver() {
    return sampleprinter::addDriver(
        {windowsPath(QIVS_QIVSGR_MODULE),
         windowsPath(QIVS_QIVSGR_MODULE),
         L"qivscl.ini",
         {windowsPath(QIVS_CAPSDB_MODULE), L"tonvexcd.psz", L"QIVSDRV.cfz"}});
}

// A printer of the sample model, as the printer's initialisation leaves it.
bool addPrinter(const std::wstring& name, std::vector<BYTE>* devmode) {
    // A null devmode adds the printer without one, as for the seed printer. The text is set only
    // once the printer exists.
    return sampleprinter::addPrinter(
               name, devmode ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr, L"g7k2p1") &&
           sampleprinter::setPrinterText(name, L"common_scope::PDL", L"QIVS");  // for the hooks
}

// The driver's default DEVMODE of a printer, as the data layer makes it for the module.
std::vector<BYTE> factoryDefault(HMODULE module, const std::wstring& printerName) {
    // The objects below hold raw pointers to the ones before them. Locals are destroyed in reverse
    // order, so this order of declaration keeps each one alive until its users are gone.
    CriticalSectionLock lock;
    lock.initialize();
    DriverContext context(DriverContext::kPrinterNameFromSpooler);
    std::unique_ptr<PrinterHandle> printer(
        PrinterHandle::createByName(printerName.c_str(), 1, &context));
    std::unique_ptr<MetaDataIF> metadata(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    std::unique_ptr<Encrypt> translator(Encrypt::create(module));
    std::unique_ptr<ValidationIF> validation(Validation::create(
        module, &lock, translator.get(), printer.get(), printer->getPrinterName(),
        printer->getDriverName(), metadata.get(), &context));
    std::vector<BYTE> devmode(kDrvDevmodeSize);
    // A failure is recorded but does not stop the test here; the caller then gets the buffer as it
    // stands.
    EXPECT_TRUE(validation && validation->resetToDefaults(devmode.data(), kDrvDevmodeSize));
    return devmode;
}

// A failed assertion leaves only this helper, and its caller carries on, though the test is marked
// as failed.
void writeSetting(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(
        section, key, value, (GraphicsMachine::driverFolder() + L"qivscl.ini").c_str()));
}

// The package's plug-in repository with the maker's render hook, which hookmodules.json lists.
void addPluginRepository() {
    // The name set here must be the name the archive is written under below.
    writeSetting(L"common_scope", L"Plugin_Repository_Filename", L"plugins.dlz");
    testsupport::ZipBuilder zip;
    zip.file("renderhook.dll", platform::testing::readFile(QIVS_RENDERHOOK_MODULE),
             testsupport::ZipMethod::Stored);
    ASSERT_TRUE(zip.write(platform::hostPath(GraphicsMachine::driverFolder() + L"plugins.dlz")));
}

// The maker's job-code translator, which seals the personal data's job codes.
void addJobCodeTranslator() {
    // The same value goes into the translator's own ini file and into the driver's settings, so
    // that both sides work with one parameter. Change it for both or for neither.
    const wchar_t* parameter = L"5146A20C33D1E7094B8E61F0A2C455";
    const std::wstring folder = GraphicsMachine::driverFolder();
    platform::testing::installJobCodeTranslator(folder);
    ASSERT_TRUE(WritePrivateProfileStringW(L"translator", L"Parameter", parameter,
                                           (folder + L"qjcode64.ini").c_str()));
    writeSetting(L"common_scope", L"JobCode_DllName", L"qjcode64.dll");
    writeSetting(L"common_scope", L"JobCode_TranslationParameter", parameter);
}

}  // namespace

std::wstring GraphicsMachine::driverFolder() {
    return sampleprinter::driverFolder();
}

// The order matters: files and settings come first because addDriver names them, then the driver,
// then the seed printer, which factoryDefault opens by name, and last the printer that takes the
// resulting DEVMODE.
void GraphicsMachine::SetUp() {
    ASSERT_TRUE(testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz"));
    ASSERT_TRUE(testsupport::SampleDriverData().write(driverFolder() + L"QIVSDRV.cfz"));
    writeSetting(L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll");
    writeSetting(L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz");
    addPluginRepository();
    addJobCodeTranslator();
    ASSERT_TRUE(addDriver()) << GetLastError();
    ASSERT_TRUE(addPrinter(kSeedPrinterName, nullptr)) << GetLastError();
    // This load serves only to make the default DEVMODE and is released straight after, so module_
    // stays null until a test calls loadModule.
    HMODULE module = LoadLibraryW((driverFolder() + L"qivsgr.dll").c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    std::vector<BYTE> devmode = factoryDefault(module, kSeedPrinterName);
    FreeLibrary(module);
    ASSERT_TRUE(addPrinter(kPrinterName, &devmode)) << GetLastError();
}

void GraphicsMachine::TearDown() {
    if (module_)
        FreeLibrary(module_);
}

// Call it at most once in a test, because TearDown frees the single handle kept in module_. The
// entry helper looks functions up through that handle, so it needs this call first.
HMODULE GraphicsMachine::loadModule() {
    module_ = LoadLibraryW((driverFolder() + L"qivsgr.dll").c_str());
    return module_;
}

DEVMODEW GraphicsMachine::applicationDevmode(short paperSize, short orientation, short resolution) {
    DEVMODEW devmode;
    // Everything not set below stays zero, and its bit in dmFields stays clear, which marks it as
    // not given.
    std::memset(&devmode, 0, sizeof devmode);
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmSize = sizeof devmode;
    devmode.dmFields =
        DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COPIES | DM_SCALE;
    devmode.dmOrientation = orientation;
    devmode.dmPaperSize = paperSize;
    devmode.dmPrintQuality = resolution;
    devmode.dmYResolution = resolution;
    devmode.dmCopies = 1;
    devmode.dmScale = 100;
    return devmode;
}

std::vector<BYTE> GraphicsMachine::sampleDevmode(short paperSize, short orientation,
                                                 short resolution) {
    HANDLE printer = nullptr;
    std::wstring name = kPrinterName;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    ClosePrinter(printer);
    // The pointer leads into info, so the bytes are copied out before info goes away. Reading
    // kDrvDevmodeSize bytes relies on SetUp having stored a full driver DEVMODE, not just a public
    // one.
    const auto* stored = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(stored),
                            reinterpret_cast<const BYTE*>(stored) + kDrvDevmodeSize);
    DrvDevmode_S record;
    DrvDevmode::decode(bytes.data(), record);
    record.dmPublic.dmPaperSize = paperSize;
    record.dmPublic.dmOrientation = orientation;
    record.dmPublic.dmPrintQuality = record.dmPublic.dmYResolution = resolution;
    DrvDevmode::encode(record, bytes.data());
    // This comes last because it also renews the checksums, which the changes above have made
    // stale. Paper 8 becomes a3 and any other value a4; likewise 1200 gives 1200x1200dpi and any
    // other value 600x600dpi. Pass 8 or 9 and 600 or 1200, or the settings will disagree with the
    // public part.
    setSettings(bytes,
                {{L"documentsize", paperSize == 8 ? L"a3" : L"a4"},
                 {L"orientation", orientation == DMORIENT_LANDSCAPE ? L"landscape" : L"portrait"},
                 {L"resolution", resolution == 1200 ? L"1200x1200dpi" : L"600x600dpi"}});
    return bytes;
}

// Works on a copy of the first settings area: decode, edit the copy, put it back, seal, encode. If
// an assertion fails on the way, the caller's bytes are left unchanged.
void GraphicsMachine::setSettings(
    std::vector<BYTE>& devmode,
    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
    DrvDevmode_S record;
    DrvDevmode::decode(devmode.data(), record);
    std::vector<BYTE> area(record.stream0, record.stream0 + kDrvDevmodeStream0Size);
    {
        // The inner block ends the access to area before its size is checked and its bytes are
        // copied back.
        std::unique_ptr<StreamAccess> settings(StreamAccess::create(area));
        ASSERT_NE(settings, nullptr);
        for (const auto& [name, value] : values)
            settings->setValue(name, value);
    }
    // Setting values can change the length of area, but its place in the record is fixed, so a
    // longer one must not be copied.
    ASSERT_LE(area.size(), kDrvDevmodeStream0Size);
    // Clearing first leaves no remains of the old settings behind a shorter new area.
    std::memset(record.stream0, 0, sizeof(record.stream0));
    std::memcpy(record.stream0, area.data(), area.size());
    // Both checksums are taken over the finished record, so any further change to it would have to
    // come before these lines.
    record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
    record.privateChecksum = DriverDevmode::computePrivateChecksum(&record);
    DrvDevmode::encode(record, devmode.data());
}

std::wstring GraphicsMachine::settingOf(const std::vector<BYTE>& devmode, const wchar_t* name) {
    DrvDevmode_S record;
    DrvDevmode::decode(devmode.data(), record);
    std::unique_ptr<DevmodeAccess> access(DevmodeAccess::create(&record));
    // Empty also when no access to the record could be made, so an empty answer alone does not
    // prove that the setting is absent.
    return access ? access->getValue(name) : std::wstring();
}

void GraphicsMachine::useCapturingPostProcessor(const char* file) {
    // Widens the name byte by byte, which is right for ASCII file names only.
    const std::wstring name(file, file + std::strlen(file));
    const std::wstring from = windowsPath(std::string(QIVS_GR_FIXTURES) + "/" + file);
    // FALSE lets the copy replace a file of that name already in the folder.
    ASSERT_TRUE(CopyFileW(from.c_str(), (driverFolder() + name).c_str(), FALSE)) << file;
    setGraphicsCore(name.c_str());
}

void GraphicsMachine::setGraphicsCore(const wchar_t* name) {
    writeSetting(L"gr_scope", L"GraphicsCore_DllName", name);
}

std::vector<uint8_t> GraphicsMachine::capturedStream() {
    const std::string bytes =
        platform::testing::readFile(platform::hostPath(L"C:\\spoolcapture.bin"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

DisplayList::DecodedStream GraphicsMachine::decodedCapture() {
    // Each call reads and decodes the capture file afresh, so call it after the job has been sent.
    // On a decoding error the test fails, yet the stream is still returned.
    DisplayList::DecodedStream stream =
        DisplayList::DisplayListDecoder::decodeStream(capturedStream());
    EXPECT_TRUE(stream.ok()) << stream.error;
    return stream;
}

std::vector<DisplayList::DecodedRecord> GraphicsMachine::capturedRecords() {
    std::vector<DisplayList::DecodedRecord> out;
    // The loop's range is a member of the temporary stream, which keeps the whole temporary alive
    // until the loop ends.
    for (const DisplayList::DecodedItem& item : decodedCapture().items)
        out.insert(out.end(), item.records.begin(), item.records.end());
    return out;
}

}  // namespace graphics_test
