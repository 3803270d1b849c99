#include "driver/gr/mono/qivs/pre/JobController.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/HookDispatcherIF.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RenderHookRecords.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/WinSpool.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/SettingsCollection.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace {

constexpr wchar_t kDriverDataKey[] = L"PrinterDriverData";
constexpr wchar_t kDefaultLogFile[] = L"CoreDrvLog.log";

// The text of a settings area of the DEVMODE; false when it does not inflate.
bool inflateArea(const BYTE* area, size_t size, std::string& text) {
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

std::wstring capsValue(MetaDataIF* model, const wchar_t* item) {
    CapsDBIF* client = model ? model->getCapsDB() : nullptr;
    return client ? CapsDBUtil::getCurrentValue(client, item) : std::wstring();
}

std::wstring moduleFileName(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring full(path, n < MAX_PATH ? n : 0);
    const size_t slash = full.rfind(L'\\');
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

// The hook hands back the PDEV it was given; anything else is refused.
BOOL writeText(bool pageText, void* pdev, const char* text, ULONG length) {
    PDEV* p = pdevIfValid(static_cast<DHPDEV>(pdev));
    if (!p || !p->drawing)
        return FALSE;
    return p->drawing->writer().items().writeText(pageText, text, length) ? TRUE : FALSE;
}

BOOL writeJobText(void* pdev, const char* text, ULONG length) {
    return writeText(false, pdev, text, length);
}

BOOL writePageText(void* pdev, const char* text, ULONG length) {
    return writeText(true, pdev, text, length);
}

constexpr RenderTextWriter_S kJobTextWriter{&writeJobText};
constexpr RenderTextWriter_S kPageTextWriter{&writePageText};

}  // namespace

const RenderTextWriter_S& JobController::textWriter(int phase) {
    return phase == kJobPhase ? kJobTextWriter : kPageTextWriter;
}

BOOL JobController::writeTextItem(bool pageText, PDEV* pdev, const char* text, ULONG length) {
    try {
        return writeText(pageText, pdev, text, length);
    } catch (...) {
        return FALSE;
    }
}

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
    RenderEvent_S event{pdev->metaData->getPaperDB(), pdev->metaData->getMediaTypeDB(), nullptr,
                        nullptr, text.c_str()};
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
        SettingsCollection collection;
        if (!actGetDevmodeData(pdev, collection))
            throw GrException("actGetDevmodeData() is failed.\n");
        if (phase == kJobPhase) {
            addRegistrySettings(pdev, collection);
            addJobName(pdev, collection);
            addDriverInfo(pdev, collection);
            addLoggingSettings(pdev, collection);
        }
        return collection.writeTo(stream);
    } catch (...) {
        return false;
    }
}

bool JobController::actGetDevmodeData(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->bdevmode)
            return false;
        const BYTE* dm = pdev->bdevmode;
        std::string text;
        if (!inflateArea(dm + offsetof(DrvDevmode_S, stream0), kDrvDevmodeStream0Size, text) ||
            !collection.addJsonText(text))
            return false;
        DEVMODEW publicPart;
        std::memcpy(&publicPart, dm, sizeof(publicPart));
        collection.addPair(L"dmCollate", std::to_wstring(publicPart.dmCollate));
        DWORD secondLength = 0;
        std::memcpy(&secondLength, dm + offsetof(DrvDevmode_S, stream1Flag), sizeof(secondLength));
        if (secondLength != 0 &&
            inflateArea(dm + offsetof(DrvDevmode_S, stream1), kDrvDevmodeStream1Size, text))
            collection.addJsonText(text);
        return true;
    } catch (...) {
        return false;
    }
}

bool JobController::addRegistrySettings(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->metaData)
            throw GrException("bad Access.\n");
        collection.addPair(L"printjobid", std::to_wstring(pdev->jobId));
        if (pdev->settings.passThrough)
            collection.addPair(L"previewpassthrough", L"on");
        return true;
    } catch (...) {
        return false;
    }
}

bool JobController::addJobName(PDEV* pdev, SettingsCollection& collection) {
    try {
        if (!pdev || !pdev->jobName)
            throw GrException("bad Access.\n");
        return collection.addPair(L"jobname", StringUtil::ansiToWide(pdev->jobName));
    } catch (...) {
        return false;
    }
}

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
        const std::wstring mode = switchValue(pdev->printerHandle, lock_, L"Logging");
        std::wstring file;
        if (mode == L"on") {
            std::unique_ptr<WinSpool> spool(WinSpool::create(pdev->printerHandle, lock_));
            std::vector<BYTE> bytes;
            DWORD type = 0;
            if (spool && spool->getPrinterDataEx(kDriverDataKey, L"LogFileName", &type, bytes) &&
                type == REG_SZ)
                file = Utf16::fromLeZ(bytes.data(), bytes.size());
            if (file.empty())
                file = kDefaultLogFile;
        }
        return collection.addPair(L"loggingmode", mode) &&
               collection.addPair(L"loggingfilename", file);
    } catch (...) {
        return false;
    }
}
