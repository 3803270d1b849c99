/*
 * Answers printer capability queries, either with constants or from a capability model prepared
 * for that one query through the CapabilityCall. The preparation chosen (Plain, Device, or
 * DeviceAndDevmode) decides whether installed options and the DEVMODE shape the answer. Handlers
 * that list things share one path: item record, enabled options, one fixed-width entry per option,
 * then the count. Nothing is kept between queries, so a count query and the fill query after it
 * build the same list twice and agree only while the underlying settings stay the same. A null
 * output means count only.
 */
#include "driver/ui/mono/ddi/interface/DeviceCapabilityHandlers.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include <windows.h>

#include "common/foundation/TableText.h"
#include "common/include/CdbRecords.h"
#include "driver/ui/mono/ddi/interface/CapabilityCall.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"

namespace {

using Preparation = CapabilityCall::Preparation;

const wchar_t kPaperItem[] = L"documentsize";
const wchar_t kTrayItem[] = L"standardpages_inputtray";
const wchar_t kResolutionItem[] = L"resolution";
const wchar_t kMediaItem[] = L"papersettings_list";
// What a bin or paper number is where its option carries no data value.
constexpr WORD kNoNumber = 0;

// An item record of the client, given back to it when done.
class ItemRecord {
  public:
    // A null client gives an empty record, so a handler can pass getCapsDB() unchecked and test
    // get(), range() or options() instead.
    ItemRecord(CapsDBIF* client, const wchar_t* name)
        : client_(client), item_(client ? client->getItem(name) : nullptr) {}
    // The record goes back through the client that supplied it, so the model owning that client
    // must still exist. Handlers declare the model before the ItemRecord, and reverse destruction
    // order then releases the record first.
    ~ItemRecord() {
        if (item_)
            client_->releaseList(item_);
    }
    // A copy would release the same record twice.
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;

    const CDB_Item_S* get() const { return item_; }
    bool is(const wchar_t* kind) const {
        return item_ && item_->kind && std::wcscmp(item_->kind, kind) == 0;
    }
    // kindRecord is untyped, and the kind text alone tells which structure it points to. The cast
    // is made only after the text matches; an item of another kind reads as null here and in
    // options().
    const CDB_Range_S* range() const {
        return is(L"range") ? static_cast<const CDB_Range_S*>(item_->kindRecord) : nullptr;
    }
    const CDB_PickOne_S* options() const {
        return is(L"pickone") ? static_cast<const CDB_PickOne_S*>(item_->kindRecord) : nullptr;
    }

  private:
    CapsDBIF* client_;
    CDB_Item_S* item_;
};

// The pointers lead into the item's own option list, so the result must not be used after the
// ItemRecord is gone. An item that is not a "pickone" gives an empty list, which callers answer as
// a count of 0 rather than as a failure.
std::vector<const CDB_PickOne_S*> enabledOptions(const ItemRecord& item) {
    std::vector<const CDB_PickOne_S*> options;
    for (const CDB_PickOne_S* option = item.options(); option; option = option->next) {
        if (option->disabled == 0)
            options.push_back(option);
    }
    return options;
}

// The whole text must be a decimal integer.
int32_t strictDecimal(const CDB_DataValue_S* value) {
    // A missing value fails the same way as malformed text, so callers have one exception type to
    // expect.
    if (!value || !value->value)
        throw boost::bad_lexical_cast();
    // Trailing characters are refused: "12" gives 12, while "12mm" and "12 " throw.
    return boost::lexical_cast<int32_t>(value->value);
}

// An option without data values gets kNoNumber and still occupies its place in the list. A value
// outside the WORD range throws instead of being truncated: 65536 would otherwise become 0 and
// look like an option with no number.
WORD numberOf(const CDB_PickOne_S& option) {
    if (!option.dataValues)
        return kNoNumber;
    const int32_t number = strictDecimal(option.dataValues);
    if (number < 0 || number > 0xFFFF)
        throw boost::bad_lexical_cast();
    return static_cast<WORD>(number);
}

// Zero-filled entry of width characters holding at most width - 1 of the text.
void writeEntry(WCHAR* entry, size_t width, const std::wstring& text) {
    // Clearing the whole entry first supplies the terminating NUL and leaves no old caller data
    // behind the text.
    std::fill(entry, entry + width, L'\0');
    // Width must be at least 1, since width - 1 is unsigned. With a width of 24, a 30-character
    // name keeps its first 23 characters.
    const size_t count = std::min(text.size(), width - 1);
    std::copy(text.begin(), text.begin() + count, entry);
}

// Missing wording, a null option name and an unknown option give empty text, so a list entry
// becomes blank instead of ending the whole query.
std::wstring optionText(MetaDataIF& model, const wchar_t* feature, const wchar_t* option) {
    LangDB* wording = model.getLangDB();
    const wchar_t* text = wording && option ? wording->getOptionText(feature, option, 0) : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

std::wstring currentValue(MetaDataIF& model, const wchar_t* item) {
    return CapsDBUtil::getCurrentValue(model.getCapsDB(), item);
}

bool answer(int32_t* result, int32_t value) {
    *result = value;
    // Returning true here lets a handler set its result and report success in one return
    // statement.
    return true;
}

// A count of enabled options of the item in a model prepared with the DEVMODE, each written
// by write(model, option, index) when there is an output.
template <typename Write>
bool listOptions(CapabilityCall& call, const wchar_t* itemName, void* output, int32_t* result,
                 Write&& write) {
    // The model is prepared for a count query too, because the DEVMODE and installed options can
    // change which options are enabled.
    auto model = call.prepareModel(Preparation::DeviceAndDevmode);
    if (!model)
        return false;
    ItemRecord item(model->getCapsDB(), itemName);
    if (!item.get())
        return false;
    // Taken once, so the entries written and the count answered come from the same list.
    const auto options = enabledOptions(item);
    // Without an output, write never runs. A bad data value therefore shows up only in the fill
    // query, where its exception ends the loop and leaves the earlier entries written.
    for (size_t i = 0; output && i < options.size(); ++i)
        write(*model, *options[i], i);
    return answer(result, static_cast<int32_t>(options.size()));
}

bool optionNumbers(CapabilityCall& call, const wchar_t* itemName, void* output, int32_t* result) {
    // This may be a null pointer; it is used only inside the callback, which listOptions skips
    // when there is no output.
    auto* numbers = static_cast<WORD*>(output);
    return listOptions(
        call, itemName, output, result,
        [&](MetaDataIF&, const CDB_PickOne_S& option, size_t i) { numbers[i] = numberOf(option); });
}

bool optionNames(CapabilityCall& call, const wchar_t* itemName, size_t width, void* output,
                 int32_t* result) {
    auto* entries = static_cast<WCHAR*>(output);
    return listOptions(call, itemName, output, result,
                       [&](MetaDataIF& model, const CDB_PickOne_S& option, size_t i) {
                           // Entries are packed without gaps: at a width of 64, option 2 starts at
                           // character 128. The option's name is the key for the wording, not the
                           // text shown.
                           writeEntry(entries + i * width, width,
                                      optionText(model, itemName, option.name));
                       });
}

// The two custom-size limits packed as POINTS: width low, length high.
bool extent(CapabilityCall& call, bool maximum, int32_t* result) {
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    ItemRecord width(model->getCapsDB(), L"custompapersize_width_mm");
    ItemRecord length(model->getCapsDB(), L"custompapersize_length_mm");
    // Both items must be ranges; one limit alone gives no answer.
    if (!width.range() || !length.range())
        return false;
    const int32_t x = maximum ? width.range()->max : width.range()->min;
    const int32_t y = maximum ? length.range()->max : length.range()->min;
    // Each value is cut to 16 bits before packing, so the sign bits of a negative width cannot
    // spill into the length half. Width 100 and length 148 give 0x00940064.
    const uint32_t packed =
        (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
    return answer(result, static_cast<int32_t>(packed));
}

// 1 when the item's current value in the model with the installed options is "on"; 0 also
// when the model or its device settings cannot be had.
bool deviceSwitch(CapabilityCall& call, const wchar_t* itemName, int32_t* result) {
    *result = 0;
    // An exception here becomes the answer 0 instead of reaching the export, unlike in the list
    // handlers. The handler itself then still succeeds.
    try {
        auto model = call.prepareModel(Preparation::Device);
        if (model && currentValue(*model, itemName) == L"on")
            *result = 1;
    } catch (...) {
        *result = 0;
    }
    return true;
}

// Leading white space and a sign, then digits up to the first other character; 0 without any.
int32_t leadingNumber(const std::wstring& text) {
    // Parsing is lenient, in contrast to strictDecimal: " 45 ppm" gives 45, "-3x" gives -3 and
    // "fast" gives 0.
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    // The 64-bit accumulator leaves room for one more digit before each clamp to INT32_MAX, so
    // long digit strings saturate instead of overflowing. The clamped value can also be negated
    // within 32 bits.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - L'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

// Serves both rate queries, so they cannot disagree. An empty value means no answer, but text
// without a leading number is answered as a rate of 0.
bool printRateOf(CapabilityCall& call, int32_t* result) {
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    const std::wstring rate = currentValue(*model, L"ppm");
    if (rate.empty())
        return false;
    return answer(result, leadingNumber(rate));
}

// The first three data values of a resolution option; a missing one is 0.
void resolutionPair(const CDB_PickOne_S& option, LONG* pair) {
    // Values are collected locally, so the caller's pair stays untouched if a conversion throws.
    // The third value is converted but not written; malformed text there still throws.
    LONG values[3] = {0, 0, 0};
    size_t count = 0;
    for (const CDB_DataValue_S* value = option.dataValues; value && count < 3;
         value = value->next) {
        values[count++] = strictDecimal(value);
    }
    pair[0] = values[0];
    pair[1] = values[1];
}

// The distinct paper sizes of the paper-settings table, in row order.
std::vector<std::wstring> readyPapers(const std::wstring& table) {
    std::vector<std::wstring> papers;
    std::set<std::wstring> seen;
    for (const TableRow& row : splitTableText(table)) {
        // The tests run in order, so a short row is never indexed and "unspecified" never enters
        // the set. Second cells of letter, a4, letter, unspecified give letter, a4.
        if (row.size() < 2 || row[1] == L"unspecified" || !seen.insert(row[1]).second)
            continue;
        papers.push_back(row[1]);
    }
    return papers;
}

}  // namespace

// The mask is computed under the caller's DEVMODE and the installed options; the three names
// passed are the items it is worked out from.
bool DeviceCapabilityHandlers::fields(CapabilityCall& call, void*, int32_t* result) {
    auto model = call.prepareModel(Preparation::DeviceAndDevmode);
    if (!model)
        return false;
    const DWORD mask =
        CapsDBUtil::getDevmodeFields(model->getCapsDB(), model->getDeviceDB(), L"supportduplex",
                                     L"supportcollate", L"applicationzoom");
    return answer(result, static_cast<int32_t>(mask));
}

// papers, paperSize and paperNames walk the enabled options of the same item under the same
// preparation, so entry i describes the same paper in all three. A change to the filter or
// preparation of one must be made in the others.
bool DeviceCapabilityHandlers::papers(CapabilityCall& call, void* output, int32_t* result) {
    return optionNumbers(call, kPaperItem, output, result);
}

bool DeviceCapabilityHandlers::paperSize(CapabilityCall& call, void* output, int32_t* result) {
    auto model = call.prepareModel(Preparation::DeviceAndDevmode);
    if (!model || !model->getPaperDB())
        return false;
    PaperDB* paperDB = model->getPaperDB();
    ItemRecord item(model->getCapsDB(), kPaperItem);
    if (!item.get())
        return false;
    const auto options = enabledOptions(item);
    const wchar_t* selector = paperDB->getSelector();
    // The paper database names the item whose current value is the table to search. Without a
    // selector the lookup runs with empty text.
    const std::wstring table = selector ? currentValue(*model, selector) : std::wstring();
    auto* sizes = static_cast<POINT*>(output);
    for (size_t i = 0; output && i < options.size(); ++i) {
        int32_t size[2] = {0, 0};
        // A paper that is unnamed or not found is written as 0 by 0 and still counted. Leaving it
        // out would shift later sizes against the numbers and names. The reset also discards
        // anything a failed lookup left in size.
        if (!options[i]->name ||
            !paperDB->getPaperSize(size, table.c_str(), options[i]->name, 0, -1, -1)) {
            size[0] = size[1] = 0;
        }
        sizes[i] = POINT{size[0], size[1]};
    }
    return answer(result, static_cast<int32_t>(options.size()));
}

bool DeviceCapabilityHandlers::minExtent(CapabilityCall& call, void*, int32_t* result) {
    return extent(call, false, result);
}

bool DeviceCapabilityHandlers::maxExtent(CapabilityCall& call, void*, int32_t* result) {
    return extent(call, true, result);
}

// Pairs with binNames by index: both list the enabled options of the tray item under the same
// preparation.
bool DeviceCapabilityHandlers::bins(CapabilityCall& call, void* output, int32_t* result) {
    return optionNumbers(call, kTrayItem, output, result);
}

bool DeviceCapabilityHandlers::duplex(CapabilityCall& call, void*, int32_t* result) {
    return deviceSwitch(call, L"supportduplex", result);
}

// This and extra answer the constants that DocumentEvent compares a DEVMODE's dmSize and
// dmDriverExtra with, so the figures reported and the figures accepted stay together.
bool DeviceCapabilityHandlers::size(CapabilityCall&, void*, int32_t* result) {
    return answer(result, kDrvDevmodePublicSize);
}

bool DeviceCapabilityHandlers::extra(CapabilityCall&, void*, int32_t* result) {
    return answer(result, kDrvDevmodePrivateSize);
}

bool DeviceCapabilityHandlers::version(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0x0401);
}

bool DeviceCapabilityHandlers::driver(CapabilityCall& call, void*, int32_t* result) {
    // The caller's DEVMODE decides when there is one, and no model is built for it. Otherwise the
    // version comes from the printer's default DEVMODE, which needs a model.
    if (const DEVMODEW* caller = call.callerDevmode())
        return answer(result, caller->dmDriverVersion);
    auto model = call.prepareModel(Preparation::Plain);
    const DEVMODEW* fallback = model ? call.defaultDevmode(*model) : nullptr;
    if (!fallback)
        return false;
    return answer(result, fallback->dmDriverVersion);
}

bool DeviceCapabilityHandlers::binNames(CapabilityCall& call, void* output, int32_t* result) {
    return optionNames(call, kTrayItem, kBinNameLength, output, result);
}

bool DeviceCapabilityHandlers::enumResolutions(CapabilityCall& call, void* output,
                                               int32_t* result) {
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    ItemRecord item(model->getCapsDB(), kResolutionItem);
    if (!item.get())
        return false;
    // Every option counts, constrained ones too; an item of another kind has none to give.
    int32_t count = 0;
    // Each resolution takes two LONGs, so option 3 is written at elements 6 and 7.
    auto* pairs = static_cast<LONG*>(output);
    for (const CDB_PickOne_S* option = item.options(); option; option = option->next) {
        if (output)
            resolutionPair(*option, pairs + 2 * count);
        ++count;
    }
    return answer(result, count);
}

bool DeviceCapabilityHandlers::fileDependencies(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::trueType(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 2);  // DCTT_DOWNLOAD
}

bool DeviceCapabilityHandlers::paperNames(CapabilityCall& call, void* output, int32_t* result) {
    return optionNames(call, kPaperItem, kPaperNameLength, output, result);
}

bool DeviceCapabilityHandlers::orientation(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 90);
}

// The upper limit of the "copies" range is the answer; an item of another kind has no limit to
// give and fails.
bool DeviceCapabilityHandlers::copies(CapabilityCall& call, void*, int32_t* result) {
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    ItemRecord item(model->getCapsDB(), L"copies");
    if (!item.range())
        return false;
    return answer(result, item.range()->max);
}

bool DeviceCapabilityHandlers::binAdjust(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::emfCompliant(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::datatypeProduced(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::collate(CapabilityCall& call, void*, int32_t* result) {
    return deviceSwitch(call, L"supportcollate", result);
}

bool DeviceCapabilityHandlers::manufacturer(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::model(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::personality(CapabilityCall& call, void* output, int32_t* result) {
    // The language text comes from the call, not from the model, but a printer whose model cannot
    // be prepared gets no answer at all.
    if (!call.prepareModel(Preparation::Plain))
        return false;
    const std::wstring language = call.printerString(L"PDL");
    if (language.empty())
        return false;
    if (output)
        writeEntry(static_cast<WCHAR*>(output), kPersonalityLength, language);
    return answer(result, 1);
}

bool DeviceCapabilityHandlers::printRate(CapabilityCall& call, void*, int32_t* result) {
    return printRateOf(call, result);
}

bool DeviceCapabilityHandlers::printRateUnit(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 1);  // PRINTRATEUNIT_PPM
}

bool DeviceCapabilityHandlers::printerMem(CapabilityCall&, void*, int32_t* result) {
    // Converted to DWORD this equals GDI_ERROR, so the caller sees the same value as when a
    // handler has no answer, although this one succeeds.
    return answer(result, -1);
}

bool DeviceCapabilityHandlers::mediaReady(CapabilityCall& call, void* output, int32_t* result) {
    // The caller's DEVMODE is left out: what is loaded depends on the device settings alone.
    auto model = call.prepareModel(Preparation::Device);
    if (!model || !model->getCapsDB())
        return false;
    CapsDBIF* client = model->getCapsDB();
    wchar_t* table = client->getItemCurrentValue(kMediaItem);
    if (!table)
        return false;
    // The names are copied out of the table text, which is why the text can be released before the
    // entries are written.
    const std::vector<std::wstring> papers = readyPapers(table);
    client->releaseStream(table);
    auto* entries = static_cast<WCHAR*>(output);
    // The wording is looked up under the paper item although the names come from the media table.
    // A paper without wording leaves a blank entry, so the count still matches.
    for (size_t i = 0; output && i < papers.size(); ++i) {
        writeEntry(entries + i * kPaperNameLength, kPaperNameLength,
                   optionText(*model, kPaperItem, papers[i].c_str()));
    }
    return answer(result, static_cast<int32_t>(papers.size()));
}

bool DeviceCapabilityHandlers::staple(CapabilityCall& call, void*, int32_t* result) {
    return deviceSwitch(call, L"supportstaple", result);
}

bool DeviceCapabilityHandlers::printRatePpm(CapabilityCall& call, void*, int32_t* result) {
    return printRateOf(call, result);
}

bool DeviceCapabilityHandlers::colorDevice(CapabilityCall& call, void*, int32_t* result) {
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    // Only the exact text "monochrome" gives 0; a missing or unknown value is answered as 1.
    return answer(result, currentValue(*model, L"colorspec") == L"monochrome" ? 0 : 1);
}

bool DeviceCapabilityHandlers::nup(CapabilityCall&, void*, int32_t* result) {
    *result = -1;
    // Returning false makes the export answer GDI_ERROR.
    return false;
}

bool DeviceCapabilityHandlers::mediaTypeNames(CapabilityCall&, void*, int32_t* result) {
    return answer(result, -1);
}

bool DeviceCapabilityHandlers::mediaTypes(CapabilityCall&, void*, int32_t* result) {
    return answer(result, 0);
}

bool DeviceCapabilityHandlers::controllerPlatform(CapabilityCall& call, void* output,
                                                  int32_t* result) {
    // The count is fixed, so a count query needs no model and succeeds even where the fill query
    // would fail.
    if (!output)
        return answer(result, 1);
    auto model = call.prepareModel(Preparation::Plain);
    if (!model)
        return false;
    std::wstring platform = currentValue(*model, L"controllerplatformtype");
    // An unset platform is reported as "1", so a successful fill never leaves the entry blank.
    if (platform.empty())
        platform = L"1";
    writeEntry(static_cast<WCHAR*>(output), kPlatformLength, platform);
    return answer(result, 1);
}
