/*
 * Rebuilds a record's public DEVMODE part from a default, replaces fields the capability database
 * rejects, and keeps the default records and the stream view that these steps share. A loaded
 * record goes through the merge first and then the feature mapping; an outgoing one goes through
 * normalisation, which settles sizes and mask, then paper, then the remaining fields, then the
 * form name. The device database's bytes reach a record through a zeroed buffer that is decoded
 * only after a successful read. While a call scope is open, those bytes come from the kept copies.
 * The merge and the normalisation catch exceptions themselves, so a caller sees at most a false
 * return.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>
#include <stdexcept>

#include "common/foundation/DriverContext.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeDataValues.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"

using namespace DevmodeDataValues;

namespace {

// The record a read of 4840 bytes gave; false, with the record untouched, when it gave none.
template <typename Read>
bool readRecord(Read read, DrvDevmode_S& record) {
    // The buffer starts zeroed, and decoding waits for the read's answer, so a failed read cannot
    // leave half a record in the caller's hands.
    std::unique_ptr<BYTE[]> bytes(new BYTE[kDrvDevmodeSize]());
    if (!read(bytes.get()))
        return false;
    DrvDevmode::decode(bytes.get(), record);
    return true;
}

DrvDevmode_S zeroRecord() {
    DrvDevmode_S record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// Both ends count as inside. The DWORD fields are passed here too: with the 32-bit long of Windows
// a huge value such as 0xFFFFFFFF arrives as -1 and falls below the range.
bool isOneOf(long value, long first, long last) {
    return value >= first && value <= last;
}

// The form name follows the paper: a default's "A4" must not travel with letter paper. A paper
// without a system form goes out without a form name, and without declaring one.
void matchFormName(DEVMODEW& f) {
    // Runs after the paper size is final, since the name is looked up from it, and after dmFields
    // is set, since it may clear a bit there. The whole array is zeroed first so that no tail of a
    // longer name stays behind a shorter one.
    const wchar_t* form = PaperUtil::standardFormName(f.dmPaperSize);
    std::memset(f.dmFormName, 0, sizeof f.dmFormName);
    if (form)
        Utf16::copyTo(f.dmFormName, CCHFORMNAME, form);
    else
        f.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
}

}  // namespace

DevmodeFieldRules::CallScope::CallScope(DevmodeFieldRules& rules) : rules_(rules) {
    ++rules_.openCalls_;
}

// Only the drop from 1 to 0 forgets the records and the view; an inner scope going from 2 to 1
// leaves them for the steps still to come.
DevmodeFieldRules::CallScope::~CallScope() {
    if (--rules_.openCalls_ != 0)
        return;
    rules_.factory_.reset();
    rules_.stored_.reset();
    rules_.view_.reset();
}

// The key is the two size words plus the bytes from stream0 to the end of the record. Changes to
// other public fields, such as dmCopies during a merge, therefore still find the kept view, while
// one changed stream byte makes a new one. The caller shares ownership, so its view outlives a
// replacement of the kept one.
std::shared_ptr<const DevmodeAccess> DevmodeFieldRules::streamView(const DrvDevmode_S& record) {
    const BYTE* areas = reinterpret_cast<const BYTE*>(&record) + offsetof(DrvDevmode_S, stream0);
    const size_t areasSize = kDrvDevmodeSize - offsetof(DrvDevmode_S, stream0);
    if (view_ && view_->size == record.dmPublic.dmSize &&
        view_->driverExtra == record.dmPublic.dmDriverExtra &&
        std::memcmp(view_->areas.data(), areas, areasSize) == 0)
        return view_->access;
    // A record whose streams do not open is not remembered: the earlier view stays in place, and
    // the next request with the same bytes tries again.
    std::shared_ptr<const DevmodeAccess> access(DevmodeAccess::create(&record));
    if (!access)
        return nullptr;
    // The new entry is filled completely before it replaces the old one; an allocation failure on
    // the way cannot leave sizes that belong to other bytes.
    std::unique_ptr<StreamView> view(new StreamView);
    view->size = record.dmPublic.dmSize;
    view->driverExtra = record.dmPublic.dmDriverExtra;
    view->areas.assign(areas, areas + areasSize);
    view->access = access;
    view_ = std::move(view);
    return access;
}

// The buffer must hold kDrvDevmodeSize bytes. Inside a call a failed read is kept as well: later
// steps get the same bytes and the same false without asking the device database again.
template <typename Read>
bool DevmodeFieldRules::recallRecord(std::unique_ptr<KeptRecord>& kept, const Read& read,
                                     BYTE* buffer) {
    if (openCalls_ == 0)
        return read(buffer);
    // The slot is filled only once the read has returned. If it throws, the slot stays empty and
    // the next step reads anew.
    if (!kept) {
        std::unique_ptr<KeptRecord> record(new KeptRecord);
        record->bytes.assign(kDrvDevmodeSize, 0);
        record->read = read(record->bytes.data());
        kept = std::move(record);
    }
    std::memcpy(buffer, kept->bytes.data(), kDrvDevmodeSize);
    return kept->read;
}

bool DevmodeFieldRules::getFactoryDefaultBytes(BYTE* buffer) {
    DeviceDBIF* device = metadata_->getDeviceDB();
    return device &&
           recallRecord(
               factory_, [device](BYTE* bytes) { return device->getFactoryDefaultDevmode(bytes); },
               buffer);
}

// A missing context counts as a call from outside the property sheet.
bool DevmodeFieldRules::isPropertySheetCall() const {
    return context_ && context_->has(DriverContext::kPropertySheet);
}

bool DevmodeFieldRules::hasDeviceDatabase() {
    return metadata_->getDeviceDB() != nullptr;
}

// The inner lambda captures the device pointer before it is checked, which is harmless because it
// runs only past the null test in the return expression.
bool DevmodeFieldRules::getPrinterDevmode(DrvDevmode_S& record) {
    DeviceDBIF* device = metadata_->getDeviceDB();
    auto stored = [device](BYTE* bytes) { return device->getPrinterDevmode(bytes); };
    return device &&
           readRecord([&](BYTE* bytes) { return recallRecord(stored_, stored, bytes); }, record);
}

bool DevmodeFieldRules::getFactoryDevmode(DrvDevmode_S& record) {
    return readRecord([this](BYTE* bytes) { return getFactoryDefaultBytes(bytes); }, record);
}

// The merge has to come first: it fills the undeclared fields from the default, so that the
// mapping, which gets no mask here, can set features from the full public part.
void DevmodeFieldRules::applyPublicFields(DrvDevmode_S& record) {
    mergePublicFromDefault(record);
    publicToFeatures(record);
}

// The mask is saved before the merge because the merge replaces dmFields by the default's. A
// record declaring only DM_COPIES thus sets only the copies feature, even when the default
// declares duplex and paper too.
void DevmodeFieldRules::applyDeclaredPublicFields(DrvDevmode_S& record) {
    const DWORD declared = record.dmPublic.dmFields;
    mergePublicFromDefault(record);
    publicToFeatures(record, declared);
}

void DevmodeFieldRules::setPublicFieldsFromStreams(DrvDevmode_S& record) {
    featuresToPublic(record);
}

bool DevmodeFieldRules::normalisePublicFields(DrvDevmode_S& record,
                                              const std::wstring& printerName) {
    return normalizePublic(record, printerName);
}

// Reads the database's current "slipsheet" value, not a record's stream; trayToPublic makes the
// same choice from the stream.
const wchar_t* DevmodeFieldRules::trayFeature(CapsDBIF* client) {
    return CapsDBUtil::getCurrentValue(client, L"slipsheet") == L"on" ? L"transparency_inputtray"
                                                                      : L"standardpages_inputtray";
}

// The index picks which data value of each option is compared: for an option with the values 600
// and 1200, index 0 accepts 600 and index 1 accepts 1200. An unknown feature, or a kind other than
// pickone or range, accepts nothing.
bool DevmodeFieldRules::isValidFieldValue(const wchar_t* feature, int32_t value, int index) {
    Item item(metadata_->getCapsDB(), feature);
    if (!item.item || !item.item->kind)
        return false;
    if (std::wcscmp(item.item->kind, L"pickone") == 0) {
        for (auto* option = static_cast<const CDB_PickOne_S*>(item.item->kindRecord); option;
             option = option->next) {
            const CDB_DataValue_S* data = option->dataValues;
            // An option with too few data values ends with a null pointer here and is passed over;
            // the search goes on with the next option.
            for (int i = 0; data && i < index; ++i)
                data = data->next;
            // Only the leading number counts, so a data value without digits reads as 0 and
            // matches a field of 0.
            if (data && leadingNumber(data->value) == value)
                return true;
        }
        return false;
    }
    if (std::wcscmp(item.item->kind, L"range") == 0 && item.item->kindRecord) {
        const auto* range = static_cast<const CDB_Range_S*>(item.item->kindRecord);
        return range->min <= value && value <= range->max;
    }
    return false;
}

// The public part is rebuilt from the stored default, else the factory default; the record
// gives only what its mask declares, and the two reserved words always.
void DevmodeFieldRules::mergePublicFromDefault(DrvDevmode_S& record) {
    // The result is built in a separate copy and assigned in one step, so an exception leaves the
    // record's public part as it came in. What the mask does not declare, including sizes, form
    // name and dmFields itself, ends up as the default's.
    try {
        DrvDevmode_S stored = zeroRecord();
        if (!getPrinterDevmode(stored) && !getFactoryDevmode(stored))
            return;
        const DEVMODEW& from = record.dmPublic;
        const DWORD mask = from.dmFields;
        DEVMODEW merged = stored.dmPublic;
        if (mask & DM_ORIENTATION)
            merged.dmOrientation = from.dmOrientation;
        // DMPAPER_USER says nothing about the size by itself, so length and width come along even
        // when their own mask bits are missing.
        if (mask & DM_PAPERSIZE) {
            merged.dmPaperSize = from.dmPaperSize;
            if (from.dmPaperSize == DMPAPER_USER) {
                merged.dmPaperLength = from.dmPaperLength;
                merged.dmPaperWidth = from.dmPaperWidth;
            }
        }
        if (mask & DM_PAPERLENGTH)
            merged.dmPaperLength = from.dmPaperLength;
        if (mask & DM_PAPERWIDTH)
            merged.dmPaperWidth = from.dmPaperWidth;
        // The default's own scale is never inherited. A declared scale of 50 survives only if the
        // record's streams have "applicationzoom" on; otherwise the result is 100.
        merged.dmScale = 100;
        if (mask & DM_SCALE) {
            // A foreign public part laid over the default brings its own sizes (a bare
            // DEVMODEW has no driver extra), which would hide the default's streams under it
            // and end the merge before the copies, duplex and the rest: read with ours.
            DrvDevmode_S sized = record;
            sized.dmPublic.dmSize = kDrvDevmodePublicSize;
            sized.dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
            std::shared_ptr<const DevmodeAccess> access = streamView(sized);
            if (!access) {
                // With unreadable streams the merge stops here: orientation and paper are already
                // the record's, the scale is 100, and the copies and later fields remain the
                // default's.
                record.dmPublic = merged;
                return;
            }
            if (access->getValue(L"applicationzoom") == L"on")
                merged.dmScale = from.dmScale;
        }
        if (mask & DM_COPIES)
            merged.dmCopies = from.dmCopies;
        if (mask & DM_DEFAULTSOURCE)
            merged.dmDefaultSource = from.dmDefaultSource;
        if (mask & DM_COLOR)
            merged.dmColor = from.dmColor;
        if (mask & DM_DUPLEX)
            merged.dmDuplex = from.dmDuplex;
        if (mask & DM_COLLATE)
            merged.dmCollate = from.dmCollate;
        if (mask & DM_ICMMETHOD)
            merged.dmICMMethod = from.dmICMMethod;
        if (mask & DM_PRINTQUALITY)
            merged.dmPrintQuality = from.dmPrintQuality;
        if (mask & DM_YRESOLUTION)
            merged.dmYResolution = from.dmYResolution;
        merged.dmReserved1 = from.dmReserved1;
        merged.dmReserved2 = from.dmReserved2;
        record.dmPublic = merged;
    } catch (...) {
    }
}

DWORD DevmodeFieldRules::outgoingFields(CapsDBIF* client) {
    std::unique_ptr<BYTE[]> factory(new BYTE[kDrvDevmodeSize]());
    const bool built = getFactoryDefaultBytes(factory.get());
    return CapsDBUtil::getDevmodeFieldsFrom(built ? factory.get() : nullptr, client,
                                            L"supportduplex", L"supportcollate",
                                            L"applicationzoom");
}

// Either read leaves the record untouched on failure, so without any default the caller gets all
// zeros, which normalizePublic recognises by the invalid sizes.
void DevmodeFieldRules::normalisationDefault(DrvDevmode_S& record) {
    record = zeroRecord();
    if (!getPrinterDevmode(record) && !getFactoryDevmode(record))
        record = zeroRecord();
}

// A false from the missing-database test comes before any change. A false from an exception can
// come later, and fields replaced by then stay replaced.
bool DevmodeFieldRules::normalizePublic(DrvDevmode_S& record, const std::wstring& printerName) {
    PaperDB* paper = metadata_->getPaperDB();
    DeviceDBIF* device = metadata_->getDeviceDB();
    CapsDBIF* client = metadata_->getCapsDB();
    if (!paper || !device || !client)
        return false;
    try {
        std::unique_ptr<DrvDevmode_S> fallback(new DrvDevmode_S);
        normalisationDefault(*fallback);
        const DEVMODEW& d = fallback->dmPublic;
        DEVMODEW& f = record.dmPublic;
        if (f.dmDeviceName[0] == 0) {
            std::memset(f.dmDeviceName, 0, sizeof f.dmDeviceName);
            Utf16::copyTo(f.dmDeviceName, 32, printerName);
        }
        // The versions and sizes come from the default whatever the record brought. They have to
        // be in place before normalizePaper opens the record's streams, because the sizes are part
        // of what streamView works with.
        f.dmSpecVersion = d.dmSpecVersion;
        f.dmDriverVersion = d.dmDriverVersion;
        f.dmSize = d.dmSize;
        f.dmDriverExtra = d.dmDriverExtra;
        // Without any default the record still describes what it is: 4840 bytes of this
        // driver.
        if (!DriverDevmode::hasValidSizes(fallback.get())) {
            f.dmSpecVersion = DM_SPECVERSION;
            f.dmSize = kDrvDevmodePublicSize;
            f.dmDriverExtra = kDrvDevmodePrivateSize;
        }
        f.dmFields = outgoingFields(client);
        if (!isOneOf(f.dmOrientation, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE))
            f.dmOrientation = d.dmOrientation;
        // The code is checked before normalizePaper, which derives length and width from it; a
        // rejected code must not leave its own dimensions beside the default's paper.
        if (!isValidFieldValue(L"documentsize", f.dmPaperSize, 0))
            f.dmPaperSize = d.dmPaperSize;
        normalizePaper(record, d, client, paper);
        normalizeFields(f, d, client);
        matchFormName(f);
        return true;
    } catch (...) {
        return false;
    }
}

// A user-defined paper keeps its positive dimensions, and each non-positive one is replaced on its
// own. For other papers the database's size overrides what the record held; if the paper has no
// option name or no size, length and width stay unchanged.
void DevmodeFieldRules::normalizePaper(DrvDevmode_S& record, const DEVMODEW& d, CapsDBIF* client,
                                       PaperDB* paper) {
    DEVMODEW& f = record.dmPublic;
    if (f.dmPaperSize == DMPAPER_USER) {
        if (f.dmPaperLength <= 0)
            f.dmPaperLength = d.dmPaperLength;
        if (f.dmPaperWidth <= 0)
            f.dmPaperWidth = d.dmPaperWidth;
        return;
    }
    StaticInfo info(client, L"documentsize");
    if (!info.info)
        return;
    const std::wstring name = CapsDBUtil::getOptionNameByDataValue(info.info, f.dmPaperSize);
    if (name.empty())
        return;
    std::shared_ptr<const DevmodeAccess> access = streamView(record);
    if (!access)
        throw std::runtime_error("Bad Allocation : DevmodeAccess.");
    // The selector names a feature, and that feature's value in the record's streams names the
    // paper table to search.
    const wchar_t* selector = paper->getSelector();
    const std::wstring table = access->getValue(selector ? selector : L"");
    int32_t size[2] = {0, 0};
    // The size comes width first: {2100, 2970} gives a width of 2100 and a length of 2970.
    if (paper->getPaperSize(size, table.c_str(), name.c_str(), 0, -1, -1)) {
        f.dmPaperLength = static_cast<SHORT>(size[1]);
        f.dmPaperWidth = static_cast<SHORT>(size[0]);
    }
}

// The replacement values are taken from the default as they are; only dmCollate and dmNup check
// the default too and end at 0 when it fails as well.
void DevmodeFieldRules::normalizeFields(DEVMODEW& f, const DEVMODEW& d, CapsDBIF* client) {
    if (f.dmScale <= 0)
        f.dmScale = 100;
    if (!isValidFieldValue(L"copies", f.dmCopies, 0))
        f.dmCopies = d.dmCopies;
    if (!isValidFieldValue(trayFeature(client), f.dmDefaultSource, 0))
        f.dmDefaultSource = d.dmDefaultSource;
    // Quality uses the first data value of the resolution options and dmYResolution the second,
    // each checked separately. A negative quality code passes only if an option lists that number.
    if (!isValidFieldValue(L"resolution", f.dmPrintQuality, 0))
        f.dmPrintQuality = d.dmPrintQuality;
    if (!isOneOf(f.dmColor, DMCOLOR_MONOCHROME, DMCOLOR_COLOR))
        f.dmColor = d.dmColor;
    if (!isOneOf(f.dmDuplex, DMDUP_SIMPLEX, DMDUP_HORIZONTAL))
        f.dmDuplex = d.dmDuplex;
    if (!isValidFieldValue(L"resolution", f.dmYResolution, 1))
        f.dmYResolution = d.dmYResolution;
    // From here on, fields assigned without a test take the default's value even where the
    // record's own was usable.
    f.dmTTOption = d.dmTTOption;
    if (!isOneOf(f.dmCollate, 0, 1))
        f.dmCollate = isOneOf(d.dmCollate, 0, 1) ? d.dmCollate : 0;
    f.dmLogPixels = d.dmLogPixels;
    f.dmBitsPerPel = d.dmBitsPerPel;
    f.dmPelsWidth = d.dmPelsWidth;
    f.dmPelsHeight = d.dmPelsHeight;
    if (!isValidFieldValue(L"dmNup", static_cast<int32_t>(f.dmNup), 0))
        f.dmNup = isValidFieldValue(L"dmNup", static_cast<int32_t>(d.dmNup), 0) ? d.dmNup : 0;
    f.dmDisplayFrequency = 0;
    // The accepted methods run from 1 to 4 and the intents below likewise, so driver-defined
    // values from 256 upwards are replaced by the default's.
    if (!isOneOf(f.dmICMMethod, DMICMMETHOD_NONE, DMICMMETHOD_DEVICE))
        f.dmICMMethod = d.dmICMMethod;
    if (!isOneOf(f.dmICMIntent, DMICM_SATURATE, DMICM_ABS_COLORIMETRIC))
        f.dmICMIntent = d.dmICMIntent;
    f.dmMediaType = d.dmMediaType;
    f.dmDitherType = d.dmDitherType;
    f.dmPanningWidth = d.dmPanningWidth;
    f.dmPanningHeight = d.dmPanningHeight;
}
