/*
 * Answers job commands, PDL commands and log id pairs for media type names. The first lookup loads
 * the table, from the cache file if its time equals the archive's, else from the archive's JSON
 * document, which also writes a new cache file. Both ways end in the same checked buffer, and
 * parse turns it into entries_. Once loaded, the entries stay unchanged for the object's life. A
 * failed load is not remembered, so the next lookup tries again.
 */
#include "driver/ui/mono/ddi/interface/datalayer/MediaTypeDB.h"

#include <json/value.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/services/CfzAccess.h"

namespace {

constexpr size_t kInitialCapacity = 8192;
// Lookups index the arrays with 16 bits.
constexpr uint64_t kMaxEntries = 65535;
const wchar_t kFolder[] = L"metadata/config/";
const wchar_t kDocument[] = L"mediatype_information.json";

}  // namespace

MediaTypeDB* MediaTypeDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                                 int platformFlag) {
    return new (std::nothrow) MediaTypeDB(module, lock, printer, platformFlag);
}

MediaTypeDB::MediaTypeDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                         int flag)
    : module_(module), lock_(lock), printer_(printer), platformFlag_(flag) {}

MediaTypeDB::~MediaTypeDB() = default;

void MediaTypeDB::setPlatformFlag(int flag) {
    platformFlag_ = flag;
}

// The returned pointer leads into entries_ and stays good as long as the object, because a loaded
// table is not parsed again.
const wchar_t* MediaTypeDB::getJobCommand(const wchar_t* name) {
    try {
        const Entry* entry = find(name);
        return entry ? entry->jobCommand.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const wchar_t* MediaTypeDB::getPdlCommand(const wchar_t* name) {
    try {
        const Entry* entry = find(name);
        return entry ? entry->pdlCommand.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The two outputs are written only when the entry is found; on false they keep their old values.
bool MediaTypeDB::getLogIds(const wchar_t* name, int32_t* first, int32_t* second) {
    try {
        if (!first || !second)
            return false;
        const Entry* entry = find(name);
        if (!entry)
            return false;
        *first = entry->firstLogId;
        *second = entry->secondLogId;
        return true;
    } catch (...) {
        return false;
    }
}

const MediaTypeDB::Entry* MediaTypeDB::find(const wchar_t* name) {
    if (!name || !load())
        return nullptr;
    // Exact, case-sensitive comparison; with equal names the first entry answers.
    for (const Entry& entry : entries_)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool MediaTypeDB::load() {
    if (loaded_)
        return true;
    // The result of readCache is not needed: a rejected cache shows as an empty buffer or fails in
    // parse.
    if (buffer_.size() == 0)
        readCache();
    if (buffer_.size() != 0 && parse())
        return loaded_ = true;
    // A cache that does not parse is rebuilt like a missing one.
    if (!buildFromDocument())
        return false;
    return loaded_ = parse();
}

bool MediaTypeDB::readCache() {
    std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
    if (!archive)
        return false;
    const std::wstring path = DriverStorage::commonCachePath(printer_, kCacheFile);
    // A cache written for another archive carries another time and is passed over, even if its
    // content is intact.
    if (StorageFileAccess::getFileTimeOf(path) != archive->getArchiveTime())
        return false;
    std::vector<unsigned char> bytes;
    return StorageFileAccess::readFile(path, bytes) && buffer_.loadChecked(bytes);
}

// Reads the layout buildFromDocument writes: the count, all names, all job commands, all PDL
// commands, then one id pair per entry. The buffer has a read position, so the loops must keep
// this order.
bool MediaTypeDB::parse() {
    entries_.clear();
    uint64_t count = 0;
    // Checked before the vector is created: each entry takes at least the 8 bytes of its ids, so a
    // count above the buffer's size cannot be real and must not drive the allocation.
    if (!buffer_.readU64(count) || count > kMaxEntries || count > buffer_.size())
        return false;
    std::vector<Entry> entries(count);
    bool complete = true;
    // After the first failed read the "and" skips all further reads, while the loops run on
    // harmlessly to the check below.
    for (Entry& entry : entries)
        complete = complete && buffer_.readString(entry.name);
    for (Entry& entry : entries)
        complete = complete && buffer_.readString(entry.jobCommand);
    for (Entry& entry : entries)
        complete = complete && buffer_.readString(entry.pdlCommand);
    for (Entry& entry : entries) {
        uint32_t first = 0, second = 0;
        complete = complete && buffer_.readU32(first) && buffer_.readU32(second);
        // The ids travel as unsigned bits: -1 is stored as 0xFFFFFFFF and comes back as -1.
        entry.firstLogId = static_cast<int32_t>(first);
        entry.secondLogId = static_cast<int32_t>(second);
    }
    if (!complete) {
        // An emptied buffer makes the next load look at the cache file again.
        buffer_.clear();
        return false;
    }
    entries_ = std::move(entries);
    return true;
}

bool MediaTypeDB::buildFromDocument() {
    try {
        std::unique_ptr<CfzAccess> archiveHold(CfzAccess::create(module_, lock_));
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        const Json::Value* document = archive ? archive->getDocument(kFolder, kDocument) : nullptr;
        if (!document)
            return false;
        if (!buffer_.allocate(kInitialCapacity))
            return false;
        // The document must have exactly one member at the top; the exception ends in the handler
        // below, which clears the buffer and reports failure.
        if (JsonPath::getMemberNames(*document, L".").size() != 1)
            throw std::runtime_error("mediatype_information 's format is illegal.");
        static constexpr char kCommon[] = "common";
        // find takes the begin and end of the name; the "- 1" leaves out the terminating zero, so
        // 6 characters are compared.
        const Json::Value* common =
            document->isObject() ? document->find(kCommon, kCommon + sizeof kCommon - 1) : nullptr;
        if (!common || !common->isObject())
            return false;
        const std::vector<std::wstring> names = JsonPath::getMemberNames(*common, L".");
        if (names.size() > kMaxEntries)
            return false;
        const uint64_t count = names.size();
        buffer_.putU64(&count);
        for (const std::wstring& name : names)
            buffer_.writeString(name);
        // One full pass over the names per member, which gives the column order parse expects.
        for (const char* member : {".%.jobcmd", ".%.pdlcmd"}) {
            const std::wstring path = StringUtil::utf8ToWide(member);
            for (const std::wstring& name : names)
                buffer_.writeString(JsonPath::getString(*common, path, JsonPath::keyArgs(name)));
        }
        // Every entry gets a pair, (0, 0) when its "logid" is no pair, so the parser, which
        // reads one pair per entry, always finds them.
        for (const std::wstring& name : names) {
            std::vector<int32_t> ids =
                JsonPath::getIntArray(*common, L".%.logid", JsonPath::keyArgs(name));
            uint32_t first = ids.size() == 2 ? static_cast<uint32_t>(ids[0]) : 0;
            uint32_t second = ids.size() == 2 ? static_cast<uint32_t>(ids[1]) : 0;
            buffer_.putU32(&first);
            buffer_.putU32(&second);
        }
        buffer_.finish();
        const std::wstring path = DriverStorage::commonCachePath(printer_, kCacheFile);
        // The time is stamped only after a complete write. If either step fails, this object still
        // works from the buffer in memory.
        if (StorageFileAccess::writeFile(path, buffer_.bytes()))
            StorageFileAccess::setFileTime(path, archive->getArchiveTime());
        // Parsing starts from the loaded form: checksum stripped, cursor at the start.
        return buffer_.loadChecked(buffer_.bytes());
    } catch (...) {
        buffer_.clear();
        return false;
    }
}
