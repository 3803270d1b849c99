/*
 * Fills the PDEV's page geometry from the paper database. The document size, the selector's value
 * and the resolution form one query, which is run for paper, printable area and margins; a
 * landscape page is then turned. The result is built in a local and assigned at the end, so a
 * failure halfway leaves no mixture of old and new values.
 */
#include "driver/gr/mono/qivs/pre/PaperGeometry.h"

#include <memory>
#include <string>
#include <utility>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"

namespace {

constexpr int kUnitMm10 = 0;
constexpr int kUnitPixel = 3;
constexpr int16_t kSameResolution = static_cast<int16_t>(0xFFFF);

// Borrows its strings: the table and paper names must outlive the query and stay unchanged while
// it runs.
struct PaperQuery {
    PaperDB& db;
    const wchar_t* table;
    const wchar_t* paper;
    int16_t resolution;

    // The three database getters share one signature, so the one to call comes in as a member
    // pointer. A getter that answers false raises failure, and its output is not used.
    std::pair<LONG, LONG> size(bool (PaperDB::*get)(int32_t*, const wchar_t*, const wchar_t*, int,
                                                    int16_t, int16_t),
                               int unit, const char* failure) const {
        int32_t out[2] = {0, 0};
        if (!(db.*get)(out, table, paper, unit, resolution, kSameResolution))
            throw GrException(failure);
        return {out[0], out[1]};
    }
};

PaperGeometry queryGeometry(const PaperQuery& q, LONG paperSize) {
    PaperGeometry g{};
    std::tie(g.paperWidthMm10, g.paperHeightMm10) =
        q.size(&PaperDB::getPaperSize, kUnitMm10, "getPapseSize fail \n");
    std::tie(g.paperWidthPx, g.paperHeightPx) =
        q.size(&PaperDB::getPaperSize, kUnitPixel, "getPapseSize fail \n");
    std::tie(g.printableWidthMm10, g.printableHeightMm10) =
        q.size(&PaperDB::getPrintableSize, kUnitMm10, "getPrintableArea fail \n");
    std::tie(g.printableWidthPx, g.printableHeightPx) =
        q.size(&PaperDB::getPrintableSize, kUnitPixel, "getPrintableArea fail \n");
    std::tie(g.offsetX, g.offsetY) =
        q.size(&PaperDB::getMargins, kUnitPixel, "getPrintOffset fail \n");
    g.paperSize = paperSize;
    return g;
}

}  // namespace

// The database answers are taken as portrait: 2100 x 2970 becomes 2970 x 2100. A second call would
// turn the page back.
void turnToLandscape(PaperGeometry& g) {
    std::swap(g.paperWidthMm10, g.paperHeightMm10);
    std::swap(g.paperWidthPx, g.paperHeightPx);
    std::swap(g.printableWidthPx, g.printableHeightPx);
    std::swap(g.printableWidthMm10, g.printableHeightMm10);
    std::swap(g.offsetX, g.offsetY);
}

void lookUpPaperGeometry(PDEV* pdev) {
    try {
        if (!pdevIfValid(reinterpret_cast<DHPDEV>(pdev)) || !pdev->bdevmode)
            throw GrException("bad pdev Access.\n");
        PaperDB* db = pdev->metaData ? pdev->metaData->getPaperDB() : nullptr;
        if (!db)
            throw GrException("createPaperDB fail \n");
        DevmodeRecord& kept = devmodeRecordOf(*pdev);
        const DevmodeAccess* access = &kept.access(pdev->bdevmode);
        std::wstring documentSize = access->getValue(L"documentsize");
        // Only a custom size on a DEVMODE not yet validated needs this step; other sizes are
        // looked up as they stand.
        if (!pdev->devmodeValid && documentSize == L"custompapersize") {
            if (!validateDevmode(pdev, pdev->printer, pdev->bdevmode, TRUE))
                throw GrException("Validation Fail.\n");
            // The validation may have corrected the DEVMODE: its reader is made again.
            access = &kept.access(pdev->bdevmode);
            // The string is a copy from before the validation, so it is read again as well.
            documentSize = access->getValue(L"documentsize");
        }
        // Fetched after the possible validation, so that paper size and orientation come from the
        // corrected DEVMODE.
        const DrvDevmode_S& record = kept.record(pdev->bdevmode);
        std::wstring table;
        if (const wchar_t* selector = db->getSelector(); selector && *selector)
            table = access->getValue(selector);
        const PaperQuery query{*db, table.c_str(), documentSize.c_str(),
                               static_cast<int16_t>(pdev->settings.resolution)};
        PaperGeometry g = queryGeometry(query, record.dmPublic.dmPaperSize);
        if (record.dmPublic.dmOrientation == DMORIENT_LANDSCAPE)
            turnToLandscape(g);
        // Reached only when all five queries have succeeded.
        pdev->paper = g;
    } catch (const std::exception&) {
        // The geometry keeps its previous values.
    }
}
