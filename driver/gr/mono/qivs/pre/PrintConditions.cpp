/*
 * Lays the page-level settings of a new DEVMODE over the job-level rest of an old one and stores
 * the mix in the new one's buffer. carryOverPrintConditions decodes both into records and moves
 * the page's values from the new record into the old one. Public members are assigned directly,
 * while the stream settings travel as name and value strings that pageSettingsOf reads and
 * writeSettings sets.
 */
#include "driver/gr/mono/qivs/pre/PrintConditions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

namespace {

// The settings a page may change.
const wchar_t* const kPageSettings[] = {
    L"orientation",
    L"documentsize",
    L"printablearea",
    L"applicationzoom",
    L"applicationzoomvalue",
    L"custompapersize_width_mm",
    L"custompapersize_length_mm",
    L"custompapersize_width_inch",
    L"custompapersize_length_inch",
    L"graphicsmode",
    L"colorbw",
    L"duplex",
    L"resolution",
};

// A member not assigned here keeps the old DEVMODE's value, so a further page-level public member
// has to be added to this list.
void keepPagePublicFields(DEVMODEW& to, const DEVMODEW& from) {
    to.dmColor = from.dmColor;
    to.dmOrientation = from.dmOrientation;
    to.dmPaperSize = from.dmPaperSize;
    to.dmPaperLength = from.dmPaperLength;
    to.dmPaperWidth = from.dmPaperWidth;
    to.dmPrintQuality = from.dmPrintQuality;
    to.dmYResolution = from.dmYResolution;
    to.dmDuplex = from.dmDuplex;
    to.dmScale = from.dmScale;
    to.dmCopies = from.dmCopies;
    to.dmBitsPerPel = from.dmBitsPerPel;
    to.dmPelsWidth = from.dmPelsWidth;
    to.dmPelsHeight = from.dmPelsHeight;
}

std::vector<std::pair<std::wstring, std::wstring>> pageSettingsOf(const DrvDevmode_S& record) {
    std::unique_ptr<DevmodeAccess> access(DevmodeAccess::create(&record));
    if (!access)
        throw GrException("Bad Allocation : DevmodeAccess.\n");
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const wchar_t* name : kPageSettings)
        values.emplace_back(name, access->getValue(name));
    return values;
}

// Edits a copy of the stream block, because the view may change its size; the size check comes
// before record.stream0 is touched, so an oversized block throws with the record unchanged.
void writeSettings(DrvDevmode_S& record,
                   const std::vector<std::pair<std::wstring, std::wstring>>& values) {
    std::vector<BYTE> area(record.stream0, record.stream0 + kDrvDevmodeStream0Size);
    {
        std::unique_ptr<StreamAccess> stream(StreamAccess::create(area));
        if (!stream)
            throw GrException("Bad Allocation : coreItemNew.\n");
        for (const auto& [name, value] : values)
            stream->setValue(name, value);
    }  // the view writes the changed block back into area
    if (area.size() > kDrvDevmodeStream0Size)
        throw GrException("Bad Allocation : coreItemNew.\n");
    // The new block may be shorter than the field; clearing first keeps old bytes from staying
    // behind its end.
    std::memset(record.stream0, 0, kDrvDevmodeStream0Size);
    std::copy(area.begin(), area.end(), record.stream0);
}

}  // namespace

void carryOverPrintConditions(const BYTE* oldDevmode, BYTE* newDevmode, bool keep) {
    if (!keep)
        return;
    DrvDevmode_S fresh;
    DrvDevmode::decode(newDevmode, fresh);
    const DEVMODEW page = fresh.dmPublic;
    const auto values = pageSettingsOf(fresh);
    DrvDevmode_S result;
    DrvDevmode::decode(oldDevmode, result);
    keepPagePublicFields(result.dmPublic, page);
    writeSettings(result, values);
    // Comes after both overlays so that the stored checksum belongs to the mixed record, not to
    // the old DEVMODE; the settings cache uses the stored value as part of its key.
    result.privateChecksum = DriverDevmode::computePrivateChecksum(&result);
    DrvDevmode::encode(result, newDevmode);
}
