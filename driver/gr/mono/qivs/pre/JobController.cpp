/*
 * Collects a job's or a page's settings into one text and fires a render event that carries it to
 * the hooks. run() first obtains the dispatcher and names, then gathers the settings, then fires;
 * the hooks answer through a writer record whose callback leads back to the PDEV's drawing. The
 * DEVMODE areas are required, while the geometry, registry, logging and file steps may fail
 * without stopping the run. The controller keeps the inflated areas and the last page text between
 * calls, each stored with the bytes it was made from so that a change is noticed.
 */
#include "driver/gr/mono/qivs/pre/JobController.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/WinSpool.h"
#include "common/include/HookDispatcherIF.h"
#include "common/include/RenderHookRecords.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/SettingsCollection.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBValueSource.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/Serialize.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationGRInterface.h"
#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

namespace {

constexpr wchar_t kDriverDataKey[] = L"PrinterDriverData";
constexpr wchar_t kDefaultLogFile[] = L"CoreDrvLog.log";

// The text of a compressed block (a settings area of the DEVMODE, a settings stream); false
// when it does not inflate.
bool inflateArea(const BYTE* area, size_t size, std::string& text) {
    // Inflated into a buffer of its own first, so a failure leaves the caller's text untouched.
    std::vector<BYTE> bytes;
    if (!uncompressBlock(area, size, &bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// "on" for 1, "off" for 0, empty otherwise or when the value cannot be read.
std::wstring switchValue(PrinterHandle* printer, CriticalSectionLock* lock, const wchar_t* name) {
    std::unique_ptr<WinSpool> spool(WinSpool::create(printer, lock));
    DWORD type = 0, value = 0, needed = 0;
    if (!spool || !spool->getPrinterDataExDword(kDriverDataKey, name, &type, &value, &needed))
        return {};
    return value == 1 ? L"on" : value == 0 ? L"off" : L"";
}

// A missing model or capability database gives an empty value, not an error.
std::wstring capsValue(MetaDataIF* model, const wchar_t* item) {
    CapsDBIF* client = model ? model->getCapsDB() : nullptr;
    return client ? CapsDBUtil::getCurrentValue(client, item) : std::wstring();
}

bool inflateBlock(const std::vector<BYTE>& block, std::string& text) {
    return !block.empty() && inflateArea(block.data(), block.size(), text);
}

// The pop-up switch as the printer's installation writes it.
std::wstring popupSwitch(PrinterHandle* printer, CriticalSectionLock* lock) {
    // Only "on" matters to addPrivateInformation: an unreadable value, a 0 and an unexpected 2 all
    // have the same effect there.
    RegistryAccess registry(printer, lock, kDriverDataKey);
    DWORD value = 0;
    if (!registry.getDword(L"EnablePopup", value, ModuleIniKeys::gr_scope))
        return {};
    return value == 1 ? L"on" : value == 0 ? L"off" : L"";
}

// Whether the job's user id or login name is the Windows login name.
bool signsInWithWindowsName(PDEV& pdev) {
    const DevmodeAccess& access = devmodeRecordOf(pdev).access(pdev.bdevmode);
    const wchar_t* kWindowsName = L"windowsloginname";
    return access.getValue(L"userid_type") == kWindowsName ||
           access.getValue(L"loginusername_type") == kWindowsName;
}

// The stored job-code document's members become the capability database's current values.
void applyJobCodeDocument(CapsDBIF* client, const std::vector<BYTE>& document) {
    std::string text;
    // Without a client, or with an empty or unreadable block, the current values stay as they are.
    if (client && inflateBlock(document, text))
        client->setMultiItemCurrentValue(StringUtil::utf8ToWide(text).c_str());
}

bool isFile(const std::wstring& path) {
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring moduleFileName(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when the path was cut and 0 when it failed. Both
    // give an empty name here, never a truncated one.
    const std::wstring full(path, n < MAX_PATH ? n : 0);
    const size_t slash = full.rfind(L'\\');
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

struct DataFile {
    const wchar_t* key;
    const wchar_t* folder;  // in the plug-in repository, followed by the model
    const wchar_t* name;    // a file name, or the module setting (gr_scope) naming it
};

constexpr DataFile kRepositoryFiles[] = {
    {L"pdcc_pattern_filepath", L"jimondata\\", L"jimondata.json"},
    {L"dither_filepath", L"dither\\", L"dither.dat"},
    {L"limitcolor_blackandred_filepath", L"colorprofile\\", L"blackandred.qcm"},
    {L"limitcolor_blackandgreen_filepath", L"colorprofile\\", L"blackandgreen.qcm"},
    {L"limitcolor_blackandblue_filepath", L"colorprofile\\", L"blackandblue.qcm"},
    {L"limitcolor_blackandcyan_filepath", L"colorprofile\\", L"blackandcyan.qcm"},
    {L"limitcolor_blackandmagenta_filepath", L"colorprofile\\", L"blackandmagenta.qcm"},
    {L"limitcolor_blackandyellow_filepath", L"colorprofile\\", L"blackandyellow.qcm"},
    {L"limitcolor_redandblack_filepath", L"colorprofile\\", L"redandblack.qcm"},
};

// The folder is null in these entries, so they must stay out of the repository loop, which appends
// the model to the folder. Their names are settings to look up, not file names.
constexpr DataFile kModuleFiles[] = {
    {L"pcp_vivid_filepath", nullptr, ModuleIniKeys::CLPVivid_FileName},
    {L"pcp_tone_filepath", nullptr, ModuleIniKeys::CLPTone_FileName},
    {L"pcp_charvivid_filepath", nullptr, ModuleIniKeys::CLPCharVivid_FileName},
    {L"pcp_simulationc_filepath", nullptr, ModuleIniKeys::CLPSimulationC_FileName},
    {L"pcp_simulationfx_filepath", nullptr, ModuleIniKeys::CLPSimulationFX_FileName},
};

// The plug-in repository's data files of a job. Most models' archives hold none of them, and
// the locator answers each missing one only after locked checks of the archive's time and of
// the copy; the archive's own index answers that in memory. The locator is asked for an entry
// the archive holds, or whose copy lies where the locator keeps it; without an index of the
// archive every entry goes to the locator.
class RepositoryFiles {
  public:
    RepositoryFiles(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
                    const std::wstring& archivePath)
        : locator_(lock, module, printer, archivePath, kKind) {
        // openIndex() dereferences the printer, so it runs only with both pointers present.
        // Otherwise archive_ stays null and find() asks the locator every time.
        if (lock && printer)
            openIndex(lock, module, printer, archivePath);
    }

    std::wstring find(const std::wstring& folder, const std::wstring& name) {
        // The locator is skipped only if the index is open, lacks the entry and no copy is on
        // disk. An empty answer is dropped later by isFile().
        if (archive_ && !archive_->findEntry(folder, name, L"") && !copyPresent(folder, name))
            return std::wstring();
        return locator_.findFile(folder, name);
    }

  private:
    // Passed to the locator and to the storage, and also part of copyFolder_; the three must agree
    // or copies are looked for in the wrong place.
    static constexpr const wchar_t* kKind = L"dlz";

    // Most machines hold no copies at all, and several entries share a folder: each folder is
    // looked at once, and a file only in a folder that exists.
    bool copyPresent(const std::wstring& folder, const std::wstring& name) {
        const std::wstring copies = copyFolder_ + LocalStorage::nativeFolder(folder);
        return folderExists(copyFolder_) && folderExists(copies) &&
               FileMark::of(copies + name).present;
    }

    bool folderExists(const std::wstring& folder) {
        const auto known = folders_.find(folder);
        if (known != folders_.end())
            return known->second;
        // Only the path given to the system loses its trailing backslash; the map keeps the folder
        // as the caller wrote it.
        const std::wstring path = !folder.empty() && folder.back() == L'\\'
                                      ? folder.substr(0, folder.size() - 1)
                                      : folder;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool exists =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        // Missing folders are remembered too, so one created later goes unnoticed by this object.
        // That is bounded by its life, a single addDataFilePaths() call.
        folders_.emplace(folder, exists);
        return exists;
    }

    void openIndex(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
                   const std::wstring& archivePath) {
        try {
            const wchar_t* driver = printer->getDriverName();
            // A std::wstring must not be built from a null pointer, hence the empty name.
            const std::wstring driverName = driver ? driver : L"";
            ExtensionInfo extensions(module, printer);
            std::unique_ptr<LocalStorage> storage(
                LocalStorage::create(driverName, getPrinterDirectoryName(printer, lock),
                                     archivePath, extensions.getNames(), kKind));
            // Set before archive_, because copyPresent() is reached only with an open index and
            // needs this folder.
            copyFolder_ = storage->getCommonFolder() + kKind + L"\\";
            archive_ = storage->getReadOnly();
        } catch (...) {
            // The index only saves time: if opening it fails, every lookup goes to the locator.
            archive_.reset();
        }
    }

    DataFileLocator locator_;
    std::shared_ptr<LocalStorage::ReadOnly> archive_;
    std::wstring copyFolder_;  // where the locator keeps its copies: "..._common\dlz\"
    std::map<std::wstring, bool> folders_;
};

std::wstring modelFolderName(MetaDataIF* model) {
    CapsDBIF* client = model ? model->getCapsDB() : nullptr;
    const wchar_t* name = client ? client->getModelName() : nullptr;
    // The model name becomes part of a folder path, so it is escaped for use as a file name;
    // without a model the result comes from an empty string.
    return StringUtil::escapeFileName(name ? name : L"");
}

// The hook hands back the PDEV it was given; anything else is refused.
BOOL writeText(bool pageText, void* pdev, const char* text, ULONG length) {
    // The pointer has been through a hook module, so it is checked before use, and the drawing
    // must exist because its writer receives the text.
    PDEV* p = pdevIfValid(static_cast<DHPDEV>(pdev));
    if (!p || !p->drawing)
        return FALSE;
    return p->drawing->writer().items().writeText(pageText, text, length) ? TRUE : FALSE;
}

// The writer record holds a plain function pointer with no room for the job or page choice, so
// each kind of text has its own function.
BOOL writeJobText(void* pdev, const char* text, ULONG length) {
    return writeText(false, pdev, text, length);
}

BOOL writePageText(void* pdev, const char* text, ULONG length) {
    return writeText(true, pdev, text, length);
}

// These records have static storage, so the reference textWriter() returns stays valid after the
// call.
constexpr RenderTextWriter_S kJobTextWriter{&writeJobText};
constexpr RenderTextWriter_S kPageTextWriter{&writePageText};

}  // namespace

const RenderTextWriter_S& JobController::textWriter(int phase) {
    // Any phase other than kJobPhase gets the page writer.
    return phase == kJobPhase ? kJobTextWriter : kPageTextWriter;
}

BOOL JobController::writeTextItem(bool pageText, PDEV* pdev, const char* text, ULONG length) {
    try {
        return writeText(pageText, pdev, text, length);
    } catch (...) {
        return FALSE;
    }
}

// actInitialize() must come first: fire() uses the dispatcher and the PDEV's metadata without
// checking them. The exceptions thrown here only lead to the catch, and their messages go no
// further. TRUE means the event was fired, not that a hook wrote anything, since the dispatcher's
// result is not looked at.
BOOL JobController::run(PDEV* pdev, int phase, const RenderTextWriter_S* writer) {
    try {
        if (!actInitialize(pdev))
            throw GrException("actInitialize() is failed.\n");
        std::ostringstream stream;
        if (!actSetSettingData(pdev, phase, stream))
            throw GrException("actSetSettingData() is failed.\n");
        fire(pdev, phase, stream.str(), writer);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void JobController::fire(PDEV* pdev, int phase, const std::string& text,
                         const RenderTextWriter_S* writer) {
    // The event only borrows the text's characters, which run() releases after this call, so a
    // hook that needs them later must copy them.
    RenderEvent_S event{pdev->metaData->getPaperDB(), pdev->metaData->getMediaTypeDB(), nullptr,
                        nullptr, text.c_str()};
    // The PDEV travels along as the handle that the hook passes back to the writer. The const_cast
    // only fits the dispatcher's signature: the records from textWriter() are constants and must
    // not be written to.
    dispatcher_->event202(phase == kJobPhase ? kRenderEventStartJob : kRenderEventStartPage, &event,
                          pdev, const_cast<RenderTextWriter_S*>(writer), nullptr);
}

bool JobController::actInitialize(PDEV* pdev) {
    try {
        if (!pdev || !pdev->metaData)
            return false;
        if (!dispatcher_)
            dispatcher_ = pdev->metaData->getBroadcastHook();
        PrinterHandle* printer = pdev->printerHandle;
        // The names are fetched only while they are empty. A missing printer or name does not fail
        // the call; only a missing dispatcher does.
        if (printer && driverName_.empty() && printer->getDriverName())
            driverName_ = printer->getDriverName();
        if (printer && printerName_.empty() && printer->getPrinterName())
            printerName_ = printer->getPrinterName();
        return dispatcher_ != nullptr;
    } catch (...) {
        return false;
    }
}

bool JobController::actSetSettingData(PDEV* pdev, int phase, std::ostringstream& stream) {
    try {
        if (!pdev || stream.fail())
            throw GrException("bad Access.\n");
        // A page with unchanged inputs ends here, before anything is inflated or collected.
        if (phase == kPagePhase && writeKeptPageText(*pdev, stream))
            return true;
        SettingsCollection collection;
        if (!actGetDevmodeData(pdev, collection))
            throw GrException("actGetDevmodeData() is failed.\n");
        // The result is ignored on purpose: without a geometry the text simply lacks those pairs.
        // The same goes for the job-only steps below.
        addPageGeometry(pdev, collection);
        if (phase == kJobPhase) {
            // This step can change current values in the capability database, and addDriverInfo()
            // reads from the same database, so their order can affect the text.
            addRegistrySettings(pdev, collection);
            addJobName(pdev, collection);
            addDriverInfo(pdev, collection);
            addLoggingSettings(pdev, collection);
            addDataFilePaths(pdev, collection);
        }
        if (!collection.writeTo(stream))
            return false;
        // Kept only after a complete write, and only for pages; the job text is gathered anew each
        // time.
        if (phase == kPagePhase)
            keepPageText(*pdev, stream.str());
        return true;
    } catch (...) {
        return false;
    }
}

bool JobController::writeKeptPageText(const PDEV& pdev, std::ostringstream& stream) const {
    const PageText& kept = pageText_;
    // The size test refuses an empty cache and also makes the comparison below cover equal
    // lengths. The geometry is compared byte by byte, so a difference in padding would cost a
    // rebuild but never give a stale text.
    if (!pdev.bdevmode || kept.devmode.size() != kDrvDevmodeSize ||
        !std::equal(kept.devmode.begin(), kept.devmode.end(), pdev.bdevmode) ||
        std::memcmp(&kept.paper, &pdev.paper, sizeof(PaperGeometry)) != 0 ||
        kept.resolution != pdev.settings.resolution)
        return false;
    // This replaces the stream's contents instead of adding to them; run() hands in a fresh
    // stream.
    stream.str(kept.text);
    return true;
}

void JobController::keepPageText(const PDEV& pdev, std::string text) {
    // Emptied first, so if a later copy throws, the stored DEVMODE is still empty and
    // writeKeptPageText() finds no match.
    pageText_ = PageText{};
    if (!pdev.bdevmode)
        return;
    pageText_.paper = pdev.paper;
    pageText_.resolution = pdev.settings.resolution;
    pageText_.text = std::move(text);
    pageText_.devmode.assign(pdev.bdevmode, pdev.bdevmode + kDrvDevmodeSize);  // last: the key
}

// The key runs from the first settings area to the DEVMODE's end, leaving out the public part
// before it. If only dmCollate changes, the inflated texts are reused, though the kept page text
// no longer matches. The returned reference is to a member that the next call may overwrite.
const JobController::DevmodeTexts& JobController::devmodeTexts(const BYTE* devmode) {
    const BYTE* begin = devmode + offsetof(DrvDevmode_S, stream0);
    const BYTE* end = devmode + kDrvDevmodeSize;
    DevmodeTexts& texts = devmodeTexts_;
    if (texts.areas.size() == static_cast<size_t>(end - begin) &&
        std::equal(begin, end, texts.areas.begin()))
        return texts;
    texts = DevmodeTexts{};
    // A failure is kept as well: the same bytes are refused next time without another attempt to
    // inflate them.
    texts.firstInflated = inflateArea(begin, kDrvDevmodeStream0Size, texts.first);
    DWORD secondLength = 0;
    // Copied out because a byte pointer need not be aligned for a DWORD. The value only tells
    // whether the second area is used; the inflate below gets the full area size.
    std::memcpy(&secondLength, devmode + offsetof(DrvDevmode_S, stream1Flag), sizeof(secondLength));
    if (secondLength != 0 && !inflateArea(devmode + offsetof(DrvDevmode_S, stream1),
                                          kDrvDevmodeStream1Size, texts.second))
        texts.second.clear();
    texts.areas.assign(begin, end);  // last: a throw before leaves nothing to match
    return texts;
}

bool JobController::actGetDevmodeData(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->bdevmode)
            return false;
        const BYTE* dm = pdev->bdevmode;
        const DevmodeTexts& texts = devmodeTexts(dm);
        // The first area is indispensable. The second is optional, and neither its absence nor a
        // failure to add it changes the result.
        if (!texts.firstInflated || !collection.addJsonText(texts.first))
            return false;
        DEVMODEW publicPart;
        // The bytes are copied into a real DEVMODEW so that its fields can be read without relying
        // on the buffer's alignment.
        std::memcpy(&publicPart, dm, sizeof(publicPart));
        collection.addPair(L"dmCollate", std::to_wstring(publicPart.dmCollate));
        if (!texts.second.empty())
            collection.addJsonText(texts.second);
        return true;
    } catch (...) {
        return false;
    }
}

// The job id and the pass-through switch do not depend on the registry stream: they are
// added whether or not it could be read.
bool JobController::addRegistrySettings(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->metaData)
            throw GrException("bad Access.\n");
        CapsDBIF* client = pdev->metaData->getCapsDB();
        // Declared before the serializer, which receives it as a raw pointer, so that it is
        // destroyed after the serializer.
        std::unique_ptr<CapsDBValueSource> source(client ? new CapsDBValueSource(client) : nullptr);
        std::unique_ptr<Serialize> serializer(
            source ? Serialize::create(module_, lock_, pdev->printerHandle, source.get())
                   : nullptr);
        std::vector<BYTE> block;
        std::string text;
        // Evaluated from left to right: the items are collected into the block, inflated into the
        // text and then added, and the first failure ends the chain. The result covers this stream
        // alone; the job-code document below does not affect it.
        const bool registry = serializer && serializer->collectRegistryItems(block) &&
                              inflateBlock(block, text) && collection.addJsonText(text);
        collection.addPair(L"printjobid", std::to_wstring(pdev->jobId));
        if (pdev->settings.passThrough)
            collection.addPair(L"previewpassthrough", L"on");
        // The block still holds the registry stream, which must not be taken for the job-code
        // document.
        block.clear();
        if (serializer && addPrivateInformation(pdev, client, *serializer, block) &&
            inflateBlock(block, text))
            collection.addJsonText(text);
        return registry;
    } catch (...) {
        return false;
    }
}

bool JobController::addPrivateInformation(PDEV* pdev, CapsDBIF* client, Serialize& serializer,
                                          std::vector<BYTE>& buffer) {
    try {
        if (!pdev || !pdev->personalData)
            throw GrException("Bad Allocation : pDevice->pPrivateInformationGRInterface.\n");
        // Read before the switches are examined, because both branches need to know whether a
        // document was stored.
        const bool stored = pdev->personalData->readJobCode(buffer, std::to_wstring(pdev->jobId));
        const std::wstring popup = popupSwitch(pdev->printerHandle, lock_);
        const std::wstring qad = client ? CapsDBUtil::getCurrentValue(client, L"qad") : L"";
        // With either switch on, the stored document is the answer, and if none was stored the
        // step fails. With qad "off" and an empty popup value, the code below collects the
        // settings instead.
        if (qad == L"on" || popup == L"on")
            return stored;
        // Applied before collecting, because the serializer was created over a value source on
        // this same client. The buffer is then handed on to receive the collected document.
        if (stored && signsInWithWindowsName(*pdev))
            applyJobCodeDocument(client, buffer);
        return serializer.collectJobcodeItems(buffer);
    } catch (...) {
        return false;
    }
}

bool JobController::addJobName(PDEV* pdev, SettingsCollection& collection) {
    try {
        // A job without a name loses only this pair, since the caller does not look at the result.
        if (!pdev || !pdev->jobName)
            throw GrException("bad Access.\n");
        return collection.addPair(L"jobname", StringUtil::ansiToWide(pdev->jobName));
    } catch (...) {
        return false;
    }
}

bool JobController::addPageGeometry(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || pdev->paper.paperWidthPx <= 0 || pdev->paper.paperHeightPx <= 0 ||
            pdev->settings.resolution == 0)
            return false;  // no geometry yet: the job text goes without a selection
        const PaperGeometry& g = pdev->paper;
        // Sizes go in both as device dots and as tenths of a millimetre, so a width of 210 mm is
        // written as "2100" under paperwidthmm10.
        const std::pair<const wchar_t*, LONG> pairs[] = {
            {L"paperwidthdot", g.paperWidthPx},
            {L"paperlengthdot", g.paperHeightPx},
            {L"paperwidthmm10", g.paperWidthMm10},
            {L"paperlengthmm10", g.paperHeightMm10},
            {L"printablewidthdot", g.printableWidthPx},
            {L"printablelengthdot", g.printableHeightPx},
            {L"printoffsetxdot", g.offsetX},
            {L"printoffsetydot", g.offsetY},
            {L"deviceresolution", static_cast<LONG>(pdev->settings.resolution)},
        };
        bool added = true;
        for (const auto& [key, value] : pairs)
            added = collection.addPair(key, std::to_wstring(value)) && added;
        return added;
    } catch (...) {
        return false;
    }
}

// The two names come from actInitialize() and are empty if it has not run or had no printer to
// ask.
bool JobController::addDriverInfo(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->metaData)
            throw GrException("bad Access.\n");
        return collection.addMap({
            {L"drivername", driverName_},
            {L"printericonname", printerName_},
            {L"driverfilename", moduleFileName(module_)},
            {L"colorspec", capsValue(pdev->metaData, L"colorspec")},
            {L"controllerplatformtype", capsValue(pdev->metaData, L"controllerplatformtype")},
        });
    } catch (...) {
        return false;
    }
}

bool JobController::addLoggingSettings(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev)
            throw GrException("bad Access.\n");
        // Both pairs are added whatever the mode: a value that cannot be read gives an empty mode
        // and an empty file name.
        const std::wstring mode = switchValue(pdev->printerHandle, lock_, L"Logging");
        std::wstring file;
        if (mode == L"on") {
            std::unique_ptr<WinSpool> spool(WinSpool::create(pdev->printerHandle, lock_));
            std::vector<BYTE> bytes;
            DWORD type = 0;
            // Only a plain string is accepted, and its length comes from the byte count, so the
            // data need not end in a terminator.
            if (spool && spool->getPrinterDataEx(kDriverDataKey, L"LogFileName", &type, bytes) &&
                type == REG_SZ)
                file = Utf16::fromLeZ(bytes.data(), bytes.size());
            // Covers a missing value, one of another type and an empty string alike.
            if (file.empty())
                file = kDefaultLogFile;
        }
        return collection.addPair(L"loggingmode", mode) &&
               collection.addPair(L"loggingfilename", file);
    } catch (...) {
        return false;
    }
}

bool JobController::addDataFilePaths(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev)
            throw GrException("bad Access.\n");
        const std::wstring model = modelFolderName(pdev->metaData);
        // One object serves the whole loop, so the archive's index is opened once and folder
        // checks are shared between entries.
        RepositoryFiles repository(
            lock_, module_, pdev->printerHandle,
            ModuleIni::getDataFilePath(module_, DataFileKind::pluginRepository));
        SettingsCollection::ValueMap paths;
        // Paths are gathered unchecked, with an empty string for an entry that was not found.
        for (const DataFile& f : kRepositoryFiles)
            paths[f.key] = repository.find(f.folder + model, f.name);
        // A name left out would be the module's folder, which is no data file.
        for (const DataFile& f : kModuleFiles) {
            if (!ModuleIni::getString(module_, f.name, ModuleIniKeys::gr_scope).empty())
                paths[f.key] = ModuleIni::getPath(module_, f.name, ModuleIniKeys::gr_scope);
        }
        bool added = false;
        for (const auto& [key, path] : paths) {
            // Empty paths, directories and files that do not exist are dropped here, so a key
            // appears in the text only with a file behind it.
            if (isFile(path) && collection.addPair(key, path))
                added = true;
        }
        return added;
    } catch (...) {
        return false;
    }
}
