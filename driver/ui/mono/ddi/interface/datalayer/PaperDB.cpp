/*
 * Answers questions about paper names from records compiled once out of a JSON document and kept
 * in a binary cache file. The first query runs load(), which takes the cache when its time matches
 * the archive and otherwise builds it anew; parse() then fills the members in either case.
 * Commands and log data come straight from those records. Sizes and margins come from size tables
 * opened by name and kept in tables_, with custom papers completed from the client's current item
 * values. The public queries turn exceptions from these steps into null or false.
 */
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"

#include <json/value.h>

#include <new>
#include <stdexcept>

#include "common/foundation/DateTime.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/TableText.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperSize.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"

namespace {

constexpr size_t kInitialCapacity = 8192;
const wchar_t kFolder[] = L"metadata/paper/";
const wchar_t kDocument[] = L"paper.json";
const wchar_t kCustomPaper[] = L"custompapersize";
const wchar_t kCustomSetting[] = L"custompapersize_setting";

// A decimal integer and nothing else; anything else is the "not a number" failure the size
// operations answer false for.
int32_t decimal(const std::wstring& text) {
    // The count of characters used must cover the whole text: "210" gives 210, while "210mm" stops
    // after 3 of 5 characters and throws. Empty text and values too large for stoll throw inside
    // it.
    size_t used = 0;
    const long long value = std::stoll(text, &used, 10);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("not a decimal integer");
    return static_cast<int32_t>(value);
}

}  // namespace

PaperDB* PaperDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                         CapsDBIF* client) {
    return new (std::nothrow) PaperDB(module, lock, printer, client);
}

PaperDB::PaperDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                 CapsDBIF* client)
    : module_(module), lock_(lock), printer_(printer), client_(client) {}

PaperDB::~PaperDB() = default;

// ---- loading

bool PaperDB::load() {
    // An image that loads but does not parse is cleared by parse(), and the document is compiled
    // instead. After a failure loaded_ stays false, so the next query tries again.
    if (loaded_)
        return true;
    if (buffer_.size() == 0)
        readCache();
    if (buffer_.size() != 0 && parse())
        return loaded_ = true;
    return loaded_ = build() && parse();
}

// The file time must equal the archive's, not merely be newer, so an archive replaced by one with
// an older time also leads to a rebuild.
bool PaperDB::readCache() {
    std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
    if (!archive)
        return false;
    const std::wstring path = DriverStorage::commonCachePath(printer_, kCacheFile);
    if (StorageFileAccess::getFileTimeOf(path) != archive->getArchiveTime())
        return false;
    std::vector<unsigned char> bytes;
    return StorageFileAccess::readFile(path, bytes) && buffer_.loadChecked(bytes);
}

// Writes three texts, then for each of the two groups a 16-bit count, all names, and one record
// per name in the same order. parse() reads exactly this sequence, so a change to one needs the
// same change in the other.
bool PaperDB::build() {
    std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
    const Json::Value* document = archive ? archive->getDocument(kFolder, kDocument) : nullptr;
    if (!document || !buffer_.allocate(kInitialCapacity))
        return false;
    for (const wchar_t* member : {L".feature", L".selector", L".default"})
        buffer_.writeString(JsonPath::getString(*document, member));
    for (const wchar_t* group : {L"standard_papers", L"custom_papers"}) {
        const std::wstring prefix = std::wstring(L".") + group;
        const std::vector<std::wstring> names = JsonPath::getMemberNames(*document, prefix);
        // The count is stored in 16 bits; 65536 names would be written as 0.
        if (names.size() > 0xFFFF)
            return false;
        const uint16_t count = static_cast<uint16_t>(names.size());
        buffer_.putU16(&count);
        for (const std::wstring& name : names)
            buffer_.writeString(name);
        for (const std::wstring& name : names) {
            const JsonPath::Args at = JsonPath::keyArgs(name);
            buffer_.writeString(JsonPath::getString(*document, prefix + L".%.jobcmd", at));
            const uint32_t pdl =
                static_cast<uint32_t>(JsonPath::getInt(*document, prefix + L".%.pdlcmd", at));
            const uint32_t logId =
                static_cast<uint32_t>(JsonPath::getInt(*document, prefix + L".%.logid", at));
            buffer_.putU32(&pdl);
            buffer_.putU32(&logId);
            buffer_.writeString(JsonPath::getString(*document, prefix + L".%.logstr", at));
        }
    }
    buffer_.finish();
    const std::wstring path = DriverStorage::commonCachePath(printer_, kCacheFile);
    // The time is set after the write because writing changes it, and readCache() accepts the file
    // only with the archive's time. A failed write does not fail the build: this object goes on
    // from memory and the cache is compiled again another time.
    if (StorageFileAccess::writeFile(path, buffer_.bytes()))
        StorageFileAccess::setFileTime(path, archive->getArchiveTime());
    // The new image passes through the same check as one read from disk, so parse() has a single
    // kind of input.
    return buffer_.loadChecked(buffer_.bytes());
}

// Everything is read into locals and moved to the members only when the last field has arrived, so
// a damaged image leaves no half-filled tables. Each group gets as many records as names, which
// findData() relies on when it uses one index for both.
bool PaperDB::parse() {
    std::wstring feature, selector, defaultTable;
    std::vector<std::wstring> names[2];
    std::vector<Data> records[2];
    bool ok = buffer_.readString(feature) && buffer_.readString(selector) &&
              buffer_.readString(defaultTable);
    for (int group = 0; ok && group < 2; ++group) {
        uint16_t count = 0;
        ok = buffer_.readU16(count);
        names[group].resize(ok ? count : 0);
        for (std::wstring& name : names[group])
            ok = ok && buffer_.readString(name);
        records[group].resize(ok ? count : 0);
        for (Data& data : records[group])
            ok = ok && buffer_.readString(data.jobCommand) && buffer_.readU32(data.pdlCommand) &&
                 buffer_.readU32(data.logId) && buffer_.readString(data.logText);
    }
    if (!ok) {
        buffer_.clear();
        return false;
    }
    feature_ = std::move(feature);
    selector_ = std::move(selector);
    defaultTable_ = std::move(defaultTable);
    standardNames_ = std::move(names[0]);
    customNames_ = std::move(names[1]);
    standard_ = std::move(records[0]);
    custom_ = std::move(records[1]);
    return true;
}

// ---- names

const PaperDB::Data* PaperDB::findData(const wchar_t* paper) const {
    // Names are compared exactly, including case. Standard papers are searched first, so a name
    // listed in both groups gives the standard record.
    if (!paper)
        return nullptr;
    for (size_t i = 0; i < standardNames_.size(); ++i)
        if (standardNames_[i] == paper)
            return &standard_[i];
    for (size_t i = 0; i < customNames_.size(); ++i)
        if (customNames_[i] == paper)
            return &custom_[i];
    return nullptr;
}

// The pointer leads into a member that is not assigned again after a successful load, so it stays
// valid as long as this object. The other text getters work the same way.
const wchar_t* PaperDB::getFeature() {
    try {
        return load() ? feature_.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const wchar_t* PaperDB::getSelector() {
    try {
        return load() ? selector_.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const wchar_t* PaperDB::getJobCommand(const wchar_t* paper) {
    try {
        if (!load())
            return nullptr;
        const Data* data = findData(recordName(paper));
        return data ? data->jobCommand.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool PaperDB::getPdlCommand(const wchar_t* paper, uint32_t* command) {
    try {
        if (!command || !load())
            return false;
        const Data* data = findData(recordName(paper));
        if (!data)
            return false;
        *command = data->pdlCommand;
        return true;
    } catch (...) {
        return false;
    }
}

// The log id and log text are looked up under the paper's own name, without recordName(), unlike
// the commands. A numbered custom paper therefore has them only if the document lists that very
// name.
bool PaperDB::getLogId(const wchar_t* paper, uint32_t* id) {
    try {
        const Data* data = id && load() ? findData(paper) : nullptr;
        if (!data)
            return false;
        *id = data->logId;
        return true;
    } catch (...) {
        return false;
    }
}

const wchar_t* PaperDB::getLogString(const wchar_t* paper) {
    try {
        const Data* data = load() ? findData(paper) : nullptr;
        return data ? data->logText.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// ---- sizes

PaperSize* PaperDB::table(const wchar_t* name) {
    // Loading comes first because defaultTable_ is empty until then.
    if (!load())
        return nullptr;
    const std::wstring wanted = name && *name ? name : defaultTable_;
    for (auto& entry : tables_)
        if (entry.first == wanted)
            return entry.second.get();
    // create() throws on a null lock or printer, which the size queries answer with false. A table
    // is kept even if its data cannot be read later, since PaperSize does its own loading at each
    // lookup until it succeeds.
    std::unique_ptr<PaperSize> made(PaperSize::create(wanted.c_str(), lock_, printer_, module_));
    tables_.emplace_back(wanted, std::move(made));
    return tables_.back().second.get();
}

// Reads a number from the client's current value of an item; a missing or empty value counts as 0,
// which the size queries treat as no size. The caller must have checked client_.
int32_t PaperDB::itemNumber(const std::wstring& item) {
    wchar_t* value = client_->getItemCurrentValue(item.c_str());
    if (!value)
        return 0;
    // The text is copied and the client's buffer given back before the conversion, because
    // decimal() may throw and would skip the release.
    std::wstring text(value);
    client_->releaseStream(value);
    return text.empty() ? 0 : decimal(text);
}

// The setting is a table whose row position gives the paper its number: the third row belongs to
// "custompapersize3". Rows with fewer than six columns are passed over but still count, so the
// numbers after them do not shift.
std::pair<int32_t, int32_t> PaperDB::numberedCustomSize(const wchar_t* paper, int unit) {
    wchar_t* value = client_->getItemCurrentValue(kCustomSetting);
    if (!value)
        return {0, 0};
    const std::wstring text(value);
    client_->releaseStream(value);
    const TableRows rows = splitTableText(text);
    for (size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].size() < 6 || kCustomPaper + std::to_wstring(n + 1) != paper)
            continue;
        // Columns 2 and 3 serve inch, point and pixel; columns 4 and 5 serve millimetre.
        const size_t first = unit >= 1 && unit <= 3 ? 2 : 4;
        return {decimal(rows[n][first]), decimal(rows[n][first + 1])};
    }
    return {0, 0};
}

const wchar_t* PaperDB::recordName(const wchar_t* paper) {
    return PaperUtil::isNumberedCustomPaperSize(paper) ? kCustomPaper : paper;
}

std::pair<int32_t, int32_t> PaperDB::customSize(PaperSize* sizes, const wchar_t* paper, int unit,
                                                int16_t horizontal, int16_t vertical) {
    if (!client_ || !sizes)
        return {0, 0};
    std::pair<int32_t, int32_t> size{0, 0};
    if (PaperUtil::isNumberedCustomPaperSize(paper)) {
        size = numberedCustomSize(paper, unit);
    } else {
        // Pixel sizes start from the inch record, since the items hold no value per resolution.
        // Slots 0 to 2 do not depend on a resolution, so zeros are passed for it.
        const int slot = unit == 1 || unit == 3 ? 1 : unit == 2 ? 2 : 0;
        const PaperSize::CustomData* record = sizes->findCustom(paper, slot, 0, 0);
        if (!record)
            return {0, 0};
        size = {itemNumber(record->widthItem), itemNumber(record->heightItem)};
    }
    // Inch values are in hundredths: 850 at 600 dpi gives 600 * 850 / 100 = 5100 pixels. Dividing
    // first would cut 8.5 inches to 8 and give 4800. The 64-bit product cannot overflow, and the
    // remaining fraction is dropped.
    if (unit == 3) {
        const int32_t verticalDpi = vertical == -1 ? horizontal : vertical;
        size.first = static_cast<int32_t>(int64_t(horizontal) * size.first / 100);
        size.second = static_cast<int32_t>(int64_t(verticalDpi) * size.second / 100);
    }
    return size;
}

// Fills two values, width then height. A standard paper wins; any other name goes the custom way,
// where zeros may be written to size together with a false answer, so callers must go by the
// result.
bool PaperDB::getPaperSize(int32_t* size, const wchar_t* tableName, const wchar_t* paper, int unit,
                           int16_t horizontal, int16_t vertical) {
    try {
        PaperSize* sizes = size ? table(tableName) : nullptr;
        if (!sizes)
            return false;
        unit = normalUnit(unit);
        if (const PaperSize::StandardData* record =
                sizes->findStandard(paper, unit, horizontal, vertical)) {
            size[0] = record->width;
            size[1] = record->height;
            return true;
        }
        const auto custom = customSize(sizes, paper, unit, horizontal, vertical);
        size[0] = custom.first;
        size[1] = custom.second;
        return custom.first != 0 && custom.second != 0;
    } catch (...) {
        return false;
    }
}

bool PaperDB::getPrintableSize(int32_t* size, const wchar_t* tableName, const wchar_t* paper,
                               int unit, int16_t horizontal, int16_t vertical) {
    try {
        PaperSize* sizes = size ? table(tableName) : nullptr;
        if (!sizes)
            return false;
        unit = normalUnit(unit);
        if (const PaperSize::StandardData* record =
                sizes->findStandard(paper, unit, horizontal, vertical)) {
            size[0] = record->pageWidth;
            size[1] = record->pageHeight;
            return true;
        }
        // The margins need a record for the very resolution asked for, so a custom paper can have
        // a pixel size from getPaperSize() and still no printable size here.
        const PaperSize::CustomData* record =
            sizes->findCustom(recordName(paper), unit, horizontal, vertical);
        if (!record)
            return false;
        const auto custom = customSize(sizes, paper, unit, horizontal, vertical);
        // The offset is taken off on both sides: a width of 5100 with an offset of 100 leaves
        // 4900.
        size[0] = custom.first - 2 * record->offsetX;
        size[1] = custom.second - 2 * record->offsetY;
        return custom.first != 0 && custom.second != 0;
    } catch (...) {
        return false;
    }
}

// Reads only the size table, so custom papers get their margins even without a client.
bool PaperDB::getMargins(int32_t* offsets, const wchar_t* tableName, const wchar_t* paper, int unit,
                         int16_t horizontal, int16_t vertical) {
    try {
        PaperSize* sizes = offsets ? table(tableName) : nullptr;
        if (!sizes)
            return false;
        unit = normalUnit(unit);
        if (const PaperSize::StandardData* record =
                sizes->findStandard(paper, unit, horizontal, vertical)) {
            offsets[0] = record->offsetX;
            offsets[1] = record->offsetY;
            return true;
        }
        const PaperSize::CustomData* record =
            sizes->findCustom(recordName(paper), unit, horizontal, vertical);
        if (!record)
            return false;
        offsets[0] = record->offsetX;
        offsets[1] = record->offsetY;
        return true;
    } catch (...) {
        return false;
    }
}
