/*
 * Holds one size table: for each paper, a row of records with one slot per unit, and one more per
 * pixel resolution the table lists. A lookup first runs load(), which reads the table's cache file
 * or compiles its JSON document, and then turns unit and paper name into one index. Standard
 * records hold finished numbers; custom records hold the names of the items that give width and
 * height, plus numeric offsets. The slot order of unitKeys(), unitIndex() and the written image
 * must stay the same.
 */
#include "driver/ui/mono/ddi/interface/datalayer/PaperSize.h"

#include <json/value.h>

#include <memory>
#include <stdexcept>

#include "common/foundation/DateTime.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"

namespace {

constexpr size_t kInitialCapacity = 8192;
const wchar_t kFolder[] = L"metadata/paper/";
// Six characters long; build() compares and cuts keys with that number.
const wchar_t kPixelPrefix[] = L"pixel:";
// The order in which build() writes the fields of a standard record and parse() reads them back.
const wchar_t* const kValueNames[] = {L"width",   L"height",     L"offsetx",
                                      L"offsety", L"page_width", L"page_height"};

// Whole decimal text only ("600", "-1"); anything else is refused.
bool parseInt(const std::wstring& text, int32_t& value) {
    // A refused text leaves value untouched. "600dpi" is refused because only 3 of its 6
    // characters are used; stoll's own exceptions for non-numbers and huge values end as false
    // too.
    if (text.empty())
        return false;
    size_t used = 0;
    try {
        const long long parsed = std::stoll(text, &used, 10);
        if (used != text.size() || parsed < INT32_MIN || parsed > INT32_MAX)
            return false;
        value = static_cast<int32_t>(parsed);
        return true;
    } catch (...) {
        return false;
    }
}

// The unit keys of a table in index order: "mm", "inch", "point", then the pixel keys.
std::vector<std::wstring> unitKeys(const std::vector<std::wstring>& pixelKeys) {
    // The position in this list is the slot that unitIndex() computes: 0 to 2 for the fixed units,
    // 3 + k for pixel key k.
    std::vector<std::wstring> keys{L"mm", L"inch", L"point"};
    keys.insert(keys.end(), pixelKeys.begin(), pixelKeys.end());
    return keys;
}

}  // namespace

PaperSize* PaperSize::create(const wchar_t* tableName, CriticalSectionLock* lock,
                             PrinterHandle* printer, HMODULE module) {
    // A bad argument throws instead of giving null, so callers need a handler. The module is not
    // checked.
    if (!tableName || !lock || !printer)
        throw std::invalid_argument("Bad argument");
    return new PaperSize(tableName, lock, printer, module);
}

PaperSize::PaperSize(const wchar_t* tableName, CriticalSectionLock* lock, PrinterHandle* printer,
                     HMODULE module)
    : name_(tableName), lock_(lock), printer_(printer), module_(module) {}

PaperSize::~PaperSize() = default;

// Gives the slot of a unit within a paper's row. With the resolutions 600x600 and 1200x600, pixel
// at 1200 by 600 is slot 4. A pixel resolution the table does not list has no slot and is not
// scaled from another one.
std::optional<size_t> PaperSize::unitIndex(int unit, int16_t horizontal, int16_t vertical) const {
    if (unit >= 0 && unit <= 2)
        return static_cast<size_t>(unit);
    if (unit != 3)
        return std::nullopt;
    const int16_t wantedVertical = vertical == -1 ? horizontal : vertical;
    for (size_t k = 0; k < resolutions_.size(); ++k)
        if (resolutions_[k].horizontal == horizontal && resolutions_[k].vertical == wantedVertical)
            return 3 + k;
    return std::nullopt;
}

std::optional<size_t> PaperSize::paperIndex(const std::vector<std::wstring>& names,
                                            const wchar_t* paper) const {
    if (!paper)
        return std::nullopt;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == paper)
            return i;
    return std::nullopt;
}

const PaperSize::StandardData* PaperSize::findStandard(const wchar_t* paper, int unit,
                                                       int16_t horizontal, int16_t vertical) {
    // Must come first: the resolutions and names searched below are empty until the table is
    // loaded.
    if (!load())
        return nullptr;
    const std::optional<size_t> slot = unitIndex(unit, horizontal, vertical);
    const std::optional<size_t> index = paperIndex(standardNames_, paper);
    if (!slot || !index)
        return nullptr;
    // Rows lie one after another, paper by paper. With two resolutions a row has five slots, so
    // slot 4 of paper 2 is record 2 * 5 + 4 = 14. The pointer stays valid as long as the table,
    // which is filled only once.
    return &standard_[*index * slots() + *slot];
}

const PaperSize::CustomData* PaperSize::findCustom(const wchar_t* paper, int unit,
                                                   int16_t horizontal, int16_t vertical) {
    if (!load())
        return nullptr;
    const std::optional<size_t> slot = unitIndex(unit, horizontal, vertical);
    const std::optional<size_t> index = paperIndex(customNames_, paper);
    if (!slot || !index)
        return nullptr;
    return &custom_[*index * slots() + *slot];
}

// Failure is not remembered: the next lookup starts again, and after an exception it does so with
// an empty buffer.
bool PaperSize::load() {
    if (loaded_)
        return true;
    try {
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        if (!archive)
            return false;
        const DateTime archiveTime = archive->getArchiveTime();
        // The table name comes from a feature value: it must stay one file in the cache folder.
        const std::wstring path = DriverStorage::commonCachePath(
            printer_, L"paper\\" + DriverStorage::safeComponent(name_) + L".dat");
        // The result is not needed, because the size of the buffer tells whether there is
        // something to parse.
        if (buffer_.size() == 0)
            readCache(path, archiveTime);
        if (buffer_.size() != 0 && parse())
            return loaded_ = true;
        // Reached without a usable cache, including one that was read but did not parse and was
        // cleared.
        return loaded_ = build(*storage, path, archiveTime) && parse();
    } catch (...) {
        buffer_.clear();
        return false;
    }
}

bool PaperSize::readCache(const std::wstring& path, const DateTime& archiveTime) {
    if (StorageFileAccess::getFileTimeOf(path) != archiveTime)
        return false;
    std::vector<unsigned char> bytes;
    return StorageFileAccess::readFile(path, bytes) && buffer_.loadChecked(bytes);
}

bool PaperSize::build(LocalStorage& storage, const std::wstring& path,
                      const DateTime& archiveTime) {
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage.getReadOnly();
    const Json::Value* document = archive->getDocument(kFolder, name_ + L".json");
    if (!document)
        return false;
    const std::vector<std::wstring> standardNames =
        JsonPath::getMemberNames(*document, L".standard_papers");
    // The resolutions are taken from the first standard paper, so a table without one cannot be
    // built; parse() refuses such an image as well.
    if (standardNames.empty())
        return false;
    // The resolutions are the pixel keys of the first paper, in key order.
    std::vector<std::wstring> pixelKeys;
    std::vector<Resolution> resolutions;
    for (const std::wstring& key : JsonPath::getMemberNames(
             *document, L".standard_papers.%", JsonPath::keyArgs(standardNames.front()))) {
        // Skips the fixed units, which unitKeys() puts in front by itself.
        if (key.compare(0, 6, kPixelPrefix) != 0)
            continue;
        // "pixel:600" gives 600 by 600 and "pixel:1200x600" gives 1200 by 600. A part that is not
        // a number fails the whole table, since leaving out one key would hide the mistake.
        const std::vector<std::wstring> parts = StringUtil::split(key.substr(6), L"x", true);
        int32_t horizontal = 0, vertical = 0;
        if (!parseInt(parts[0], horizontal) || (parts.size() > 1 && !parseInt(parts[1], vertical)))
            return false;
        if (parts.size() == 1)
            vertical = horizontal;
        // Both lists grow together, so resolution k belongs to pixel key k.
        pixelKeys.push_back(key);
        resolutions.push_back({static_cast<int16_t>(horizontal), static_cast<int16_t>(vertical)});
    }
    const std::vector<std::wstring> keys = unitKeys(pixelKeys);
    const std::vector<std::wstring> customNames =
        JsonPath::getMemberNames(*document, L".custom_papers");
    // The three counts are stored in 16 bits and would wrap above 65535.
    if (standardNames.size() > 0xFFFF || customNames.size() > 0xFFFF || resolutions.size() > 0xFFFF)
        return false;

    if (!buffer_.allocate(kInitialCapacity))
        return false;
    // The image starts with the resolutions, because their count tells parse() how many records
    // each paper has. Standard names and records follow, then custom names and records.
    const uint16_t resolutionCount = static_cast<uint16_t>(resolutions.size());
    buffer_.putU16(&resolutionCount);
    for (const Resolution& resolution : resolutions) {
        const uint16_t pair[2] = {static_cast<uint16_t>(resolution.horizontal),
                                  static_cast<uint16_t>(resolution.vertical)};
        buffer_.putU16(&pair[0]);
        buffer_.putU16(&pair[1]);
    }
    const uint16_t standardCount = static_cast<uint16_t>(standardNames.size());
    buffer_.putU16(&standardCount);
    for (const std::wstring& paper : standardNames)
        buffer_.writeString(paper);
    // Paper outside, unit key inside: this nesting produces the row order the lookups index by.
    for (const std::wstring& paper : standardNames)
        for (const std::wstring& key : keys)
            for (const wchar_t* value : kValueNames) {
                const uint32_t number = static_cast<uint32_t>(
                    JsonPath::getInt(*document, L".standard_papers.%.%.%",
                                     {JsonPath::Arg(paper), JsonPath::Arg(key),
                                      JsonPath::Arg(std::wstring(value))}));
                buffer_.putU32(&number);
            }
    const uint16_t customCount = static_cast<uint16_t>(customNames.size());
    buffer_.putU16(&customCount);
    for (const std::wstring& paper : customNames)
        buffer_.writeString(paper);
    // Width and height are written as text because they name capability items, whose current
    // values PaperDB reads at query time. Only the offsets are numbers.
    for (const std::wstring& paper : customNames)
        for (const std::wstring& key : keys) {
            const JsonPath::Args at = {JsonPath::Arg(paper), JsonPath::Arg(key)};
            buffer_.writeString(JsonPath::getString(*document, L".custom_papers.%.%.width", at));
            buffer_.writeString(JsonPath::getString(*document, L".custom_papers.%.%.height", at));
            // Within this loop path is the JSON path and hides the parameter; the cache file's
            // path is meant again further down.
            for (const wchar_t* path :
                 {L".custom_papers.%.%.offsetx", L".custom_papers.%.%.offsety"}) {
                const uint32_t number =
                    static_cast<uint32_t>(JsonPath::getInt(*document, path, at));
                buffer_.putU32(&number);
            }
        }
    buffer_.finish();
    // The archive's time marks the file as current for readCache() and has to follow the write,
    // which sets a time of its own. A failed write costs only a later rebuild.
    if (StorageFileAccess::writeFile(path, buffer_.bytes()))
        StorageFileAccess::setFileTime(path, archiveTime);
    return buffer_.loadChecked(buffer_.bytes());
}

// Reads the sequence build() wrote into locals and replaces the members at the end, so the lookups
// never see part of a table.
bool PaperSize::parse() {
    std::vector<Resolution> resolutions;
    std::vector<std::wstring> standardNames, customNames;
    std::vector<StandardData> standard;
    std::vector<CustomData> custom;
    // Signed values travel as unsigned 32-bit words, so -1 is stored as 0xFFFFFFFF and comes back
    // as -1.
    auto readInt = [this](int32_t& value) {
        uint32_t raw = 0;
        const bool ok = buffer_.readU32(raw);
        value = static_cast<int32_t>(raw);
        return ok;
    };
    auto readNames = [this](std::vector<std::wstring>& names) {
        uint16_t count = 0;
        if (!buffer_.readU16(count))
            return false;
        names.resize(count);
        for (std::wstring& name : names)
            if (!buffer_.readString(name))
                return false;
        return true;
    };
    bool ok = true;
    uint16_t resolutionCount = 0;
    ok = buffer_.readU16(resolutionCount);
    for (uint16_t k = 0; ok && k < resolutionCount; ++k) {
        uint16_t horizontal = 0, vertical = 0;
        ok = buffer_.readU16(horizontal) && buffer_.readU16(vertical);
        resolutions.push_back({static_cast<int16_t>(horizontal), static_cast<int16_t>(vertical)});
    }
    // Three fixed units plus the resolutions; two resolutions make five records per paper.
    const size_t slotCount = size_t(resolutionCount) + 3;
    ok = ok && readNames(standardNames);
    // Counts come from the file: each record must be there before room is made for it.
    ok = ok && standardNames.size() * slotCount * 24 <= buffer_.size();
    // A standard record is six values of 4 bytes, hence the 24: 40 papers with five slots need
    // 4800 bytes in the buffer.
    if (ok)
        standard.resize(standardNames.size() * slotCount);
    // After the first failed read the rest of the loop reads nothing more, as ok stops each chain.
    for (StandardData& record : standard)
        ok = ok && readInt(record.width) && readInt(record.height) && readInt(record.offsetX) &&
             readInt(record.offsetY) && readInt(record.pageWidth) && readInt(record.pageHeight);
    ok = ok && readNames(customNames);
    ok = ok && customNames.size() * slotCount * 12 <= buffer_.size();
    // The 12 bytes counted per custom record include 8 for its offsets; its real length depends on
    // the two texts, so the reads below are still checked one by one.
    if (ok)
        custom.resize(customNames.size() * slotCount);
    for (CustomData& record : custom)
        ok = ok && buffer_.readString(record.widthItem) && buffer_.readString(record.heightItem) &&
             readInt(record.offsetX) && readInt(record.offsetY);
    // Clearing the buffer is what makes load() go on to build() after a bad cache file.
    if (!ok || standardNames.empty()) {
        buffer_.clear();
        return false;
    }
    resolutions_ = std::move(resolutions);
    standardNames_ = std::move(standardNames);
    standard_ = std::move(standard);
    customNames_ = std::move(customNames);
    custom_ = std::move(custom);
    return true;
}
