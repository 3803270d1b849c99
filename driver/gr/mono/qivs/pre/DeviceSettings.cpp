/*
 * Turns a job's DEVMODE into the JobSettings that the drawing code consults. fillDevData gets the
 * decoded record and its value reader from the PDEV's kept DevmodeRecord, and deriveJobSettings
 * combines the public fields with settings looked up by name. Zoom is decided first because it
 * forces layout processing on, and one page per sheet is the opposite of layout processing.
 */
#include "driver/gr/mono/qivs/pre/DeviceSettings.h"

#include <memory>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"

namespace {

std::wstring valueOr(const SettingReader& setting, const wchar_t* name, const wchar_t* fallback) {
    std::wstring value = setting(name);
    return value.empty() ? fallback : value;
}

bool is(const SettingReader& setting, const wchar_t* name, const wchar_t* value) {
    return setting(name) == value;
}

// Intents 2, 3 and 4 have their own results; anything else, 0 and 1 included, gives 1.
DWORD renderingIntentOf(DWORD icmIntent) {
    switch (icmIntent) {
        case 2:
            return 4;
        case 3:
            return 2;
        case 4:
            return 8;
        default:
            return 1;
    }
}

}  // namespace

bool zoomProcessingOn(const SettingReader& setting) {
    const std::wstring mode = valueOr(setting, L"reduceenlarge", L"off");
    if (mode == L"off")
        return false;
    // Fitting to a print size equal to the document size changes nothing and counts as off. Both
    // names are read without a default here, so two unset sizes also compare as equal.
    if (mode == L"fittoprintsize") {
        const std::wstring size = setting(L"printsize");
        return size != L"sameasoriginalsize" && size != setting(L"documentsize");
    }
    if (mode == L"zoom")
        return valueOr(setting, L"zoomvalue", L"100") != L"100";
    // Reached for every remaining mode. One direction away from 100 is enough: 100 vertical with
    // 120 horizontal turns zoom on. The comparison is of text, not of numbers.
    return valueOr(setting, L"directionalzoom_verticalvalue", L"100") != L"100" ||
           valueOr(setting, L"directionalzoom_horizontalvalue", L"100") != L"100";
}

bool layoutProcessingOn(bool zoomProcessing, const SettingReader& setting) {
    if (zoomProcessing)
        return true;
    if (valueOr(setting, L"layout", L"1pagepersheet") != L"1pagepersheet")
        return true;
    for (const wchar_t* name : {L"speed", L"double", L"poster", L"booklet"})
        if (valueOr(setting, name, L"off") != L"off")
            return true;
    return false;
}

JobSettings deriveJobSettings(const DEVMODEW& devmode, const SettingReader& setting) {
    JobSettings s{};
    s.dataProcessingMode = 2;
    s.renderingIntent = 4;
    s.copies = devmode.dmCopies;
    s.colorMode = static_cast<DWORD>(devmode.dmColor);
    s.resolution = static_cast<WORD>(devmode.dmPrintQuality);
    s.rasterMode = is(setting, L"graphicsmode", L"raster");
    s.useIcmProfile = is(setting, L"pcp_colorprofile", L"useicm");
    // Can be true only together with useIcmProfile. When it is false the rendering intent stays at
    // the 4 set above, whatever dmICMIntent says.
    s.icmByDriver = s.useIcmProfile && is(setting, L"pcp_distribution", L"printerdriver");
    if (s.icmByDriver)
        s.renderingIntent = renderingIntentOf(devmode.dmICMIntent);
    s.dataProcessingMode = is(setting, L"changedataprocessing", L"on") ? 1 : 2;
    s.maxPrintableArea = is(setting, L"printablearea", L"maximum");
    s.zoomProcessing = zoomProcessingOn(setting);
    s.layoutProcessing = layoutProcessingOn(s.zoomProcessing != FALSE, setting);
    s.onePagePerSheet = !s.layoutProcessing;
    s.emfSpooling = is(setting, L"emfspool", L"on");
    s.preview = is(setting, L"preview", L"on");
    s.dmScale = devmode.dmScale;
    // A dmScale of 0 or less raises here, which fillDevData turns into FALSE.
    if (s.dmScale < 1)
        throw GrException(" dmScaleの値が不正です.\n");
    s.applicationZoom = is(setting, L"applicationzoom", L"on");
    return s;
}

BOOL fillDevData(PDEV* pdev) {
    try {
        // The PDEV is checked before its first field is written.
        if (!pdevIfValid(reinterpret_cast<DHPDEV>(pdev)))
            throw GrException("bad Access.\n");
        pdev->colorDevice = TRUE;
        // Clears every state flag of the PDEV, so a call in the middle of a document would lose
        // its open-page and failure state.
        pdev->flags = 0;
        pdev->pageCount = 0;
        if (!pdev->bdevmode)
            throw GrException("bdevmode is NULL.\n");
        DevmodeRecord& kept = devmodeRecordOf(*pdev);
        const DevmodeAccess& access = kept.access(pdev->bdevmode);
        const DrvDevmode_S& record = kept.record(pdev->bdevmode);
        // The settings are assigned after the derivation has succeeded. On a failure the old ones
        // stay, though the flags and page count are already reset.
        pdev->settings = deriveJobSettings(
            record.dmPublic, [&](const wchar_t* name) { return access.getValue(name); });
        pdev->settingsRead = TRUE;
        return TRUE;
    } catch (const std::exception&) {
        return FALSE;
    }
}
