/*
 * Opens a printer through a DeviceCommSession and answers questions about it for as long as that
 * session is held. Tray papers, options, plug-ins, secure printing and memory size are passed to a
 * DeviceInfoReader made for the one call. The address and the custom media types are converted
 * here, the latter in two passes, because an entry may refer to any other entry of the list.
 */
#include "driver/capsdb/capsdb/DeviceUpdater.h"

#include <new>

#include "driver/capsdb/capsdb/DeviceInfoReader.h"
#include "driver/capsdb/capsdb/DeviceKeyTables.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

using Reader = DeviceInfoReader<DeviceCommSession, PMDevTray_S>;

// One media type of the device's list, before the bases are resolved.
struct MediaTypeRecord {
    ValueEntry entry;
    // Position of the base type in the device's list, counted from 1; 0 marks a type that is
    // itself a base.
    DWORD base = 0;
};

// The character-set index must be set before the name is decoded, since it selects the code page.
MediaTypeRecord mediaTypeRecordOf(const PMDevMediaType_S& type) {
    MediaTypeRecord record;
    record.entry.mediaType = capsdb::StringUtil::toWide(
        resolveMediaType(type.mediaType, type.mediaBitmap, type.customBitmap));
    record.entry.charsetIndex = lookupCharsetIndex(static_cast<int32_t>(type.charset));
    if (type.name)
        record.entry.displayName = decodeDeviceText(type.name, record.entry.charsetIndex);
    record.base = type.base;
    return record;
}

std::vector<MediaTypeRecord> mediaTypeRecordsOf(const PMDevMediaTypeList_S* list) {
    std::vector<MediaTypeRecord> records;
    if (!list || !list->entries)
        return records;
    for (DWORD i = 0; i < list->count; ++i) {
        const auto* type = static_cast<const PMDevMediaType_S*>(list->entries[i]);
        // A missing entry keeps its position, so the later base numbers still count right.
        records.push_back(type ? mediaTypeRecordOf(*type) : MediaTypeRecord{});
    }
    return records;
}

}  // namespace

std::unique_ptr<DeviceUpdater> DeviceUpdater::create(DeviceCommDll* deviceComm, int32_t* code) {
    // The constructor is protected, so std::make_unique could not call it.
    std::unique_ptr<DeviceUpdater> updater(new (std::nothrow) DeviceUpdater);
    if (!updater)
        return nullptr;
    if (deviceComm)
        updater->session_ = DeviceCommSession::create(deviceComm);
    if (!updater->session_) {
        if (code)
            *code = 2;
        return nullptr;
    }
    const DWORD opened = updater->session_->openDevice();
    if (code)
        *code = static_cast<int32_t>(opened);
    if (opened != 0)
        return nullptr;
    return updater;
}

bool DeviceUpdater::getPrinterAddress(std::wstring* address) {
    if (!address || !session_)
        return false;
    std::vector<BYTE> bytes;
    if (session_->getPrinterAddress(&bytes) != 0)
        return false;
    // The conversion reads up to a NUL, so one is added; it also turns an empty answer into an
    // empty text.
    bytes.push_back(0);
    *address = capsdb::StringUtil::toWide(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

bool DeviceUpdater::getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter*) {
    if (!list || !session_)
        return false;
    void* raw = nullptr;
    if (session_->getMediaTypeList(0, 0, &raw) != 0)
        return false;
    // Everything needed is converted into records first, so the library's list can be freed before
    // the bases are resolved.
    const std::vector<MediaTypeRecord> records =
        mediaTypeRecordsOf(static_cast<const PMDevMediaTypeList_S*>(raw));
    if (raw)
        session_->freeMediaTypeList(raw);
    for (const MediaTypeRecord& record : records) {
        // Base types only serve as bases; a base outside the list names none.
        if (record.base == 0 || record.base > records.size())
            continue;
        ValueEntry entry = record.entry;
        // Base numbers start at 1, the vector at 0: base 1 takes the keyword of records[0]. The
        // check above keeps base 0 from wrapping round here.
        entry.baseMediaType = records[record.base - 1].entry.mediaType;
        list->push_back(entry);
    }
    return true;
}

// The reader is a temporary that borrows the session; session_ remains the owner.
bool DeviceUpdater::getTrayPapers(std::vector<SettingsEntry>* list) {
    return session_ && Reader(session_.get()).getTrayPapers(list);
}

std::vector<DWORD> DeviceUpdater::getOptions() {
    return session_ ? Reader(session_.get()).getOptions(false) : std::vector<DWORD>();
}

std::vector<DWORD> DeviceUpdater::getGenericOptions() {
    return session_ ? Reader(session_.get()).getOptions(true) : std::vector<DWORD>();
}

std::vector<std::wstring> DeviceUpdater::getInstalledPlugins() {
    return session_ ? Reader(session_.get()).getInstalledPlugins() : std::vector<std::wstring>();
}

// Without a session the answer is 0, the same as for a device that lacks secure printing.
BYTE DeviceUpdater::getSecurityPrint() {
    return session_ ? Reader(session_.get()).getSecurityPrint() : 0;
}

bool DeviceUpdater::getMemorySize(std::wstring* size) {
    return session_ && Reader(session_.get()).getMemorySize(size);
}
