// The two fixed mappings between the driver's features and the public DEVMODE fields, and the
// feed-direction fix of a custom paper.
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/DriverContext.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeDataValues.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

using namespace DevmodeDataValues;

namespace {

// This option has no fixed size: its dimensions live in the features "custompapersize_width_mm"
// and "custompapersize_length_mm", which is why the paper mappings and the feed-direction fix
// treat it separately.
const wchar_t kCustomPaper[] = L"custompapersize";

// The comparison is exact, including case, and an empty value matches none of the texts used here.
bool isAnyOf(const std::wstring& value, std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* text : texts) {
        if (value == text)
            return true;
    }
    return false;
}

// These layouts swap which binding edge a duplex setting means; duplexOf and openDuplex must both
// use this test, or a setting would change on its way through dmDuplex and back.
bool isTwoOrSixUp(const std::wstring& layout) {
    return isAnyOf(layout, {L"2pagespersheet", L"6pagespersheet"});
}

// A null selector becomes an empty string, because a std::wstring must not be built from a null
// pointer.
std::wstring selectorOf(PaperDB* paper) {
    const wchar_t* selector = paper->getSelector();
    return selector ? selector : L"";
}

// The paper's size from the database, width first; false when it does not answer.
bool paperSize(PaperDB* paper, const std::wstring& table, const std::wstring& name,
               int32_t (&size)[2]) {
    return paper->getPaperSize(size, table.c_str(), name.c_str(), 0, -1, -1);
}

// Turns the duplex option into the DEVMODE's long-edge (DMDUP_VERTICAL) or short-edge
// (DMDUP_HORIZONTAL) binding. A missing duplex, orientation or layout value gives simplex, even
// for the edge options, whose result does not depend on the other two.
SHORT duplexOf(const std::wstring& duplex, const std::wstring& orientation,
               const std::wstring& layout) {
    if (duplex.empty() || orientation.empty() || layout.empty() || duplex == L"off")
        return DMDUP_SIMPLEX;
    // True for portrait with two or six pages per sheet and for landscape with any other layout.
    // Portrait with one page per sheet gives false, so "opentoleft" becomes DMDUP_VERTICAL and
    // "opentotop" DMDUP_HORIZONTAL; two pages per sheet reverse both.
    const bool alike = isTwoOrSixUp(layout) == (orientation == L"portrait");
    if (duplex == L"opentotop")
        return alike ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    if (isAnyOf(duplex, {L"opentoleft", L"opentoright"}))
        return alike ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    if (isAnyOf(duplex, {L"longedgeleftortop", L"longedgerightortop"}))
        return DMDUP_VERTICAL;
    // The short-edge options end here, as does any name not listed above.
    return DMDUP_HORIZONTAL;
}

// Profile and distribution each fall back to their "pcp_" feature only when the first one is
// empty; a value that is present but unknown does not trigger the fallback.
DWORD icmMethodOf(const DevmodeAccess& access) {
    std::wstring profile = access.getValue(L"colorprofile");
    if (profile.empty())
        profile = access.getValue(L"pcp_colorprofile");
    std::wstring distribution = access.getValue(L"colorprofile_distribution");
    if (distribution.empty())
        distribution = access.getValue(L"pcp_distribution");
    // The distribution matters only under "useicm"; with it, an empty or unlisted distribution
    // means that the system does the colour matching.
    if (profile != L"useicm")
        return DMICMMETHOD_NONE;
    if (isAnyOf(distribution, {L"printer", L"printerdriver"}))
        return DMICMMETHOD_DRIVER;
    if (distribution == L"printercalibration")
        return DMICMMETHOD_DEVICE;
    return DMICMMETHOD_SYSTEM;
}

DWORD icmIntentOf(const DevmodeAccess& access) {
    std::wstring intent = access.getValue(L"icmintent");
    if (intent.empty())
        intent = access.getValue(L"pcp_icmintent");
    if (intent == L"saturation")
        return DMICM_SATURATE;
    if (intent == L"relativecolormetric")
        return DMICM_COLORIMETRIC;
    if (intent == L"absolutecolormetric")
        return DMICM_ABS_COLORIMETRIC;
    // Also the answer when neither feature has a value, so the result lies within the range that
    // normalizeFields accepts.
    return DMICM_CONTRAST;
}

// Text that is empty, not a number or beyond 16 bits gives the substitute: a zoom value of "40000"
// becomes a scale of 100.
SHORT numberOr(const std::wstring& text, SHORT missing) {
    int16_t value = 0;
    return readShort(text, value) ? value : missing;
}

// Writes to the capability database's current values, not to the record's streams, so a view
// opened earlier still shows the values from before the mapping.
void set(CapsDBIF* client, const wchar_t* feature, const std::wstring& value) {
    client->setItemCurrentValue(feature, value.c_str(), 1);
}

// The option a field value stands for; other values set nothing.
void setChoice(CapsDBIF* client, const wchar_t* feature, SHORT value,
               std::initializer_list<std::pair<SHORT, const wchar_t*>> choices) {
    // The loop does not stop at a match; the field values in a table must differ, or the last
    // matching entry would win.
    for (const auto& choice : choices) {
        if (choice.first == value)
            set(client, feature, choice.second);
    }
}

// The duplex options' style: the first of the two marker options met in option order.
enum class DuplexStyle { none, edge, open };

// Which names a model's duplex options use decides how dmDuplex is translated back. Without either
// marker the answer is none, and duplexToFeatures leaves the feature alone.
DuplexStyle duplexStyle(CapsDBIF* client) {
    Item item(client, L"duplex");
    for (const std::wstring& name : CapsDBUtil::pickoneOptionNames(item.item, false)) {
        if (name == L"longedgeleftortop")
            return DuplexStyle::edge;
        if (name == L"opentoleft")
            return DuplexStyle::open;
    }
    return DuplexStyle::none;
}

// The side is carried over even when the edge changes: a current "shortedgetoporright" with
// DMDUP_VERTICAL gives "longedgerightortop". A current value that names no right side, "off"
// included, leads to the left variants.
std::wstring edgeDuplex(SHORT duplex, const std::wstring& current) {
    const bool right = isAnyOf(current, {L"longedgerightortop", L"shortedgetoporright"});
    if (duplex == DMDUP_VERTICAL)
        return right ? L"longedgerightortop" : L"longedgeleftortop";
    if (duplex == DMDUP_HORIZONTAL)
        return right ? L"shortedgetoporright" : L"shortedgetoporleft";
    return L"off";
}

// The inverse of duplexOf. Portrait, one page per sheet and DMDUP_VERTICAL give the side opening,
// so a current "opentoright" stays; with two pages per sheet the same field gives "opentotop".
// Simplex and unknown values give "off".
std::wstring openDuplex(SHORT duplex, const std::wstring& current, const std::wstring& layout,
                        bool portrait) {
    // A current "opentotop" or "off" holds no left or right choice, so left is assumed.
    const std::wstring side =
        isAnyOf(current, {L"opentoleft", L"opentoright"}) ? current : L"opentoleft";
    const bool alike = isTwoOrSixUp(layout) == portrait;
    if (duplex == DMDUP_VERTICAL)
        return alike ? L"opentotop" : side;
    if (duplex == DMDUP_HORIZONTAL)
        return alike ? side : L"opentotop";
    return L"off";
}

}  // namespace

// Reads only the streams and writes only the public part; dmFields and the sizes are not touched.
// The fields are set one after another, so an exception in the middle leaves the earlier ones new
// and the later ones old.
void DevmodeFieldRules::featuresToPublic(DrvDevmode_S& record) {
    try {
        // The shared pointer has to live as long as the reference taken from it below, since the
        // kept view may be replaced independently.
        std::shared_ptr<const DevmodeAccess> made = streamView(record);
        if (!made)
            return;
        const DevmodeAccess& access = *made;
        CapsDBIF* client = metadata_->getCapsDB();
        DEVMODEW& fields = record.dmPublic;
        const std::wstring orientation = access.getValue(L"orientation");
        // A missing orientation counts as portrait here, but the text itself is passed on to
        // duplexOf, where a missing one means simplex.
        fields.dmOrientation = orientation.empty() || orientation == L"portrait"
                                   ? DMORIENT_PORTRAIT
                                   : DMORIENT_LANDSCAPE;
        paperToPublic(fields, access, client);
        // The stored zoom value counts only while "applicationzoom" is on; a leftover 50 with the
        // zoom off still gives 100.
        fields.dmScale = access.getValue(L"applicationzoom") == L"on"
                             ? numberOr(access.getValue(L"applicationzoomvalue"), 100)
                             : 100;
        fields.dmCopies = numberOr(access.getValue(L"copies"), 1);
        trayToPublic(fields, access, client);
        fields.dmColor =
            access.getValue(L"colorbw") == L"color" ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        fields.dmDuplex =
            duplexOf(access.getValue(L"duplex"), orientation, access.getValue(L"layout"));
        resolutionToPublic(fields, access, client);
        fields.dmICMMethod = icmMethodOf(access);
        fields.dmICMIntent = icmIntentOf(access);
    } catch (...) {
    }
}

// A property-sheet call takes a custom paper's size from the paper database. Any other call
// (a conversion, the PrintTicket provider) takes the size its streams hold: the old paper
// left in the fields would win over the custom one when the record is read again.
void DevmodeFieldRules::paperToPublic(DEVMODEW& fields, const DevmodeAccess& access,
                                      CapsDBIF* client) {
    // The option name leads to the paper code, and the name together with the selected table leads
    // to the size. Without a name, a paper database or an item description the old paper stays
    // complete.
    const std::wstring name = access.getValue(L"documentsize");
    if (name.empty())
        return;
    PaperDB* paper = metadata_->getPaperDB();
    StaticInfo info(client, L"documentsize");
    if (!paper || !info.info)
        return;
    const SHORT code =
        static_cast<SHORT>(CapsDBUtil::getDataValueOfOption(info.info, name.c_str()));
    if (name == kCustomPaper && !isPropertySheetCall()) {
        customPaperToPublic(fields, access, code);
        return;
    }
    fields.dmPaperSize = code;
    // A code of 0 means that the option has no usable data value: it is stored, but the old width
    // and length stay because no size is looked up.
    if (fields.dmPaperSize == 0)
        return;
    int32_t size[2] = {0, 0};
    if (paperSize(paper, access.getValue(selectorOf(paper)), name, size)) {
        fields.dmPaperWidth = static_cast<SHORT>(size[0]);
        fields.dmPaperLength = static_cast<SHORT>(size[1]);
    }
}

void DevmodeFieldRules::customPaperToPublic(DEVMODEW& fields, const DevmodeAccess& access,
                                            SHORT code) {
    // Unlike the property-sheet path, a zero code here leaves the old paper code as well as the
    // dimensions unchanged.
    if (code == 0)
        return;
    fields.dmPaperSize = code;
    int16_t width = 0, length = 0;
    // Each dimension is taken on its own and only if it is a positive 16-bit number; "0" or
    // "40000" leaves that field as it was.
    if (readShort(access.getValue(L"custompapersize_width_mm"), width) && width > 0)
        fields.dmPaperWidth = width;
    if (readShort(access.getValue(L"custompapersize_length_mm"), length) && length > 0)
        fields.dmPaperLength = length;
}

// The "slipsheet" value comes from the record's streams rather than from the database as in
// trayFeature, so the result describes the record even when the database currently holds other
// settings.
void DevmodeFieldRules::trayToPublic(DEVMODEW& fields, const DevmodeAccess& access,
                                     CapsDBIF* client) {
    const wchar_t* tray = access.getValue(L"slipsheet") == L"on" ? L"transparency_inputtray"
                                                                 : L"standardpages_inputtray";
    const std::wstring name = access.getValue(tray);
    if (name.empty())
        return;
    StaticInfo info(client, tray);
    if (info.info)
        fields.dmDefaultSource =
            static_cast<SHORT>(CapsDBUtil::getDataValueOfOption(info.info, name.c_str()));
}

// Looks for the option named in the streams and takes its first two data values. If no option has
// that name, both resolution fields keep their values.
void DevmodeFieldRules::resolutionToPublic(DEVMODEW& fields, const DevmodeAccess& access,
                                           CapsDBIF* client) {
    Item item(client, L"resolution");
    if (!item.is(L"resolution", L"pickone"))
        return;
    const std::wstring wanted = access.getValue(L"resolution");
    for (auto* option = static_cast<const CDB_PickOne_S*>(item.item->kindRecord); option;
         option = option->next) {
        if (!option->name || wanted != option->name)
            continue;
        const CDB_DataValue_S* first = option->dataValues;
        const CDB_DataValue_S* second = first ? first->next : nullptr;
        // An option with "600" alone gives quality 600 and a y resolution of 0. Both texts are
        // parsed before either field is assigned, so a malformed one throws without leaving a
        // mixed pair; it also ends featuresToPublic before the ICM fields are set.
        const SHORT quality =
            first ? static_cast<SHORT>(parseDecimal(first->value, INT16_MIN, INT16_MAX)) : 0;
        const SHORT y =
            second ? static_cast<SHORT>(parseDecimal(second->value, INT16_MIN, INT16_MAX)) : 0;
        fields.dmPrintQuality = quality;
        fields.dmYResolution = y;
        return;
    }
}

// The public fields supply the new values, while the streams supply current choices that the
// fields cannot express, such as the duplex side. If the streams do not open, no feature is set,
// not even those that would not need them.
void DevmodeFieldRules::publicToFeatures(DrvDevmode_S& record, DWORD declared) {
    try {
        std::shared_ptr<const DevmodeAccess> access = streamView(record);
        CapsDBIF* client = metadata_->getCapsDB();
        if (!access || !client)
            return;
        const DEVMODEW& fields = record.dmPublic;
        if (declared & DM_ORIENTATION)
            setChoice(client, L"orientation", fields.dmOrientation,
                      {{DMORIENT_PORTRAIT, L"portrait"}, {DMORIENT_LANDSCAPE, L"landscape"}});
        // Any one of the three bits maps the paper as a whole, because a size alone says nothing
        // without the code that selects the option.
        if (declared & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH))
            paperToFeatures(fields, client);
        if (declared & DM_SCALE)
            set(client, L"applicationzoomvalue", std::to_wstring(fields.dmScale));
        // Copies are checked against the database before they are written, so a rejected count
        // leaves the feature at its current value; the scale above is written without such a
        // check.
        if ((declared & DM_COPIES) && isValidFieldValue(L"copies", fields.dmCopies, 0))
            set(client, L"copies", std::to_wstring(fields.dmCopies));
        if (declared & DM_DEFAULTSOURCE)
            trayToFeatures(fields, client);
        if (declared & DM_COLOR)
            setChoice(client, L"colorbw", fields.dmColor,
                      {{DMCOLOR_COLOR, L"color"}, {DMCOLOR_MONOCHROME, L"blackandwhite"}});
        if (declared & DM_DUPLEX)
            duplexToFeatures(fields, *access, client);
        if (declared & (DM_PRINTQUALITY | DM_YRESOLUTION))
            resolutionToFeatures(fields, *access, client);
    } catch (...) {
    }
}

void DevmodeFieldRules::paperToFeatures(const DEVMODEW& fields, CapsDBIF* client) {
    StaticInfo info(client, L"documentsize");
    // The code is looked up among the option data values; one that belongs to no option leaves
    // paper and custom size as they are.
    const std::wstring name = CapsDBUtil::getOptionNameByDataValue(info.info, fields.dmPaperSize);
    if (name.empty())
        return;
    set(client, L"documentsize", name);
    // Only the custom option takes its dimensions from the fields; for the others dmPaperLength
    // and dmPaperWidth are ignored.
    if (name == kCustomPaper) {
        set(client, L"custompapersize_length_mm", std::to_wstring(fields.dmPaperLength));
        set(client, L"custompapersize_width_mm", std::to_wstring(fields.dmPaperWidth));
    }
}

// The tray feature depends on the database's current "slipsheet", and the same feature must serve
// both the lookup and the write because the source code is searched among that feature's options.
void DevmodeFieldRules::trayToFeatures(const DEVMODEW& fields, CapsDBIF* client) {
    const wchar_t* tray = trayFeature(client);
    StaticInfo info(client, tray);
    const std::wstring name =
        CapsDBUtil::getOptionNameByDataValue(info.info, fields.dmDefaultSource);
    if (!name.empty())
        set(client, tray, name);
}

// dmDuplex cannot tell left from right; the stream's current value keeps that choice.
void DevmodeFieldRules::duplexToFeatures(const DEVMODEW& fields, const DevmodeAccess& access,
                                         CapsDBIF* client) {
    // No current value means that the streams carry no duplex setting to build on, so dmDuplex is
    // ignored.
    const std::wstring current = access.getValue(L"duplex");
    if (current.empty())
        return;
    const DuplexStyle style = duplexStyle(client);
    // The edge names already say which edge is bound, so this style needs neither layout nor
    // orientation and is settled before the layout is read.
    if (style == DuplexStyle::edge) {
        set(client, L"duplex", edgeDuplex(fields.dmDuplex, current));
        return;
    }
    const std::wstring layout = access.getValue(L"layout");
    // The open names depend on how the pages lie on the sheet; without a layout the edge cannot be
    // translated, and the feature stays unchanged.
    if (style == DuplexStyle::open && !layout.empty()) {
        set(client, L"duplex",
            openDuplex(fields.dmDuplex, current, layout,
                       fields.dmOrientation == DMORIENT_PORTRAIT));
    }
}

// Several options can share one pair of resolutions. If the current option is among them it is
// kept, so a round trip through the public fields does not switch to another option with the same
// numbers; otherwise the first match is taken.
void DevmodeFieldRules::resolutionToFeatures(const DEVMODEW& fields, const DevmodeAccess& access,
                                             CapsDBIF* client) {
    StaticInfo info(client, L"resolution");
    const std::vector<std::wstring> names = CapsDBUtil::getResolutionOptionNames(
        info.info, fields.dmPrintQuality, fields.dmYResolution);
    if (names.empty())
        return;
    const std::wstring current = access.getValue(L"resolution");
    for (const std::wstring& name : names) {
        if (name == current) {
            set(client, L"resolution", current);
            return;
        }
    }
    set(client, L"resolution", names.front());
}

void fixCustomPaperFeedDirection(std::vector<BYTE>& block, PaperDB* paper) {
    // Copied outside the try block so that the handler can still reach it. By the time it is
    // restored, the view has been destroyed with the block's scope and cannot write to the bytes
    // again.
    const std::vector<BYTE> original = block;
    try {
        std::unique_ptr<StreamAccess> view(StreamAccess::create(block));
        if (!view)
            return;
        // Written before the paper is examined, so "sef" is also the result for standard papers
        // and for custom ones whose size the database does not know.
        view->setValue(L"custompapersize_feeddirection", L"sef");
        const std::wstring name = view->getValue(L"documentsize");
        if (!PaperUtil::isCustomPaperSize(name.c_str()))
            return;
        int32_t size[2] = {0, 0};
        // A custom paper under another name has its size in the paper database. If the lookup
        // fails, the size is set to 0 by 0, which is not wider than long and keeps "sef".
        if (name != kCustomPaper) {
            if (!paper || !paperSize(paper, view->getValue(selectorOf(paper)), name, size))
                size[0] = size[1] = 0;
        } else {
            // Text that is no number throws here, and the handler then takes back the "sef"
            // already written.
            size[0] = parseDecimal(view->getValue(L"custompapersize_width_mm").c_str(), INT32_MIN,
                                   INT32_MAX);
            size[1] = parseDecimal(view->getValue(L"custompapersize_length_mm").c_str(), INT32_MIN,
                                   INT32_MAX);
        }
        // Strictly wider only: 297 wide by 210 long turns to "lef", while a square of 210 by 210
        // stays "sef".
        if (size[1] < size[0])
            view->setValue(L"custompapersize_feeddirection", L"lef");
    } catch (...) {
        // The view wrote its changes back as it went; the block keeps what it held.
        block = original;
    }
}
