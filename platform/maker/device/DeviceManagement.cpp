/*
 * Answers device-management calls from the scenario's printer descriptions. A device is opened by
 * address and its handle is checked against a locked set on each use. A query first looks for an
 * answer the scenario sets for that function, and otherwise builds its records in a new Arena and
 * hands out the address of the arena's block. A second locked map leads from that address back to
 * the arena, so one free call releases the block and everything it points to. Blocks do not depend
 * on the device handle and must be freed separately.
 */
#include "platform/maker/device/DeviceManagement.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "platform/maker/device/DeviceDescription.h"
#include "platform/maker/device/DeviceScenario.h"

namespace maker {

namespace {

constexpr DWORD kNotFound = 2;   // no such device
constexpr DWORD kBadHandle = 6;  // a handle or block we never gave out
constexpr DWORD kBadParameter = 87;

struct Device {
    PrinterScenario printer;
};

// Everything one returned block points into.
union Block {
    // Which member is filled depends on the call: getInfo uses info, getFuncInfo uses func1 or
    // func3 by level, and getMediaTypeList uses mediaList.
    PMDevInfo_S info;
    PMDevFuncInfo1_S func1;
    PMDevFuncInfo3_S func3;
    PMDevMediaTypeList_S mediaList;
};

// Owns one answer as a whole. The records hold plain pointers into these containers, so nothing in
// them may be removed or moved before the arena is deleted.
struct Arena {
    Block block;
    // Pointers that a query does not fill stay null.
    Arena() { std::memset(&block, 0, sizeof(block)); }

    // Stable storage for what the records point at.
    std::deque<std::string> texts;
    // A deque does not move its elements when it grows at the end, so pointers returned earlier
    // stay valid. In a vector, growth would move the bitmaps, and short texts stored inside their
    // string objects.
    std::deque<Bitmap> bitmaps;
    std::deque<PMDevList_S> lists;
    std::deque<std::vector<void*>> pointerArrays;
    std::list<std::vector<BYTE>> records;

    LPSTR text(const std::string& s) {
        texts.push_back(s);
        return texts.back().data();
    }
    BYTE* bitmap(const Json::Value& pairs) {
        bitmaps.push_back(bitmapOf(pairs));
        return bitmaps.back().data();
    }
    template <typename T>
    T* record() {
        // The bytes start at zero, so fields left unset read as 0 or null. No constructor of T
        // runs, so T must be a plain structure.
        records.emplace_back(sizeof(T), 0);
        return reinterpret_cast<T*>(records.back().data());
    }
    PMDevList_S* list(std::vector<void*> entries) {
        // The array is stored before its address is taken, because the list record must point at
        // the arena's copy and not at the parameter. An empty list still gives a record, with a
        // count of 0.
        pointerArrays.push_back(std::move(entries));
        PMDevList_S l{};
        l.count = static_cast<DWORD>(pointerArrays.back().size());
        l.entries = pointerArrays.back().data();
        lists.push_back(l);
        return &lists.back();
    }
};

std::mutex gLock;
std::set<const void*> gDevices;
std::map<const void*, Arena*> gArenas;  // by the block handed out

// Compares the address only, so a stale or foreign handle is turned away without being read.
Device* liveDevice(HANDLE handle) {
    std::lock_guard<std::mutex> guard(gLock);
    return gDevices.count(handle) ? static_cast<Device*>(handle) : nullptr;
}

// From here on the arena belongs to the caller, who ends it through release. A query must call
// this last, once the block is complete.
void* handOut(Arena* arena) {
    std::lock_guard<std::mutex> guard(gLock);
    gArenas[&arena->block] = arena;
    return &arena->block;
}

// Only what we handed out is freed; anything else is refused.
DWORD release(void* block) {
    Arena* arena = nullptr;
    {
        std::lock_guard<std::mutex> guard(gLock);
        auto it = gArenas.find(block);
        if (it == gArenas.end())
            return kBadHandle;
        arena = it->second;
        // Taken out of the map under the lock, so a second release of the same block gets
        // kBadHandle and the arena is deleted once.
        gArenas.erase(it);
    }
    delete arena;
    return PMDEV_OK;
}

// The scenario as it reads now, so a test may change the answers of an open device.
std::optional<uint32_t> answerOf(const Device* device, const char* function,
                                 std::optional<DWORD> detail = std::nullopt) {
    // Only the set answers are read anew; the description the records are built from stays as it
    // was at opening. If the address has left the scenario, the answers copied at opening apply.
    const std::optional<PrinterScenario> now =
        DeviceScenario::load().printerByAddress(device->printer.address);
    return scenarioAnswer(now ? now->answers : device->printer.answers, function,
                          detail ? std::to_string(*detail) : std::string());
}

// Each code gets a record of its own, and the list holds pointers to these records, not the
// numbers themselves.
PMDevList_S* codeList(Arena& arena, const Json::Value& codes) {
    std::vector<void*> entries;
    for (uint32_t code : numbersOf(codes)) {
        auto* option = arena.record<PMDevOption_S>();
        option->code = code;
        entries.push_back(option);
    }
    return arena.list(std::move(entries));
}

// A template because the two tray records are separate types that share these field names.
template <typename Tray>
void fillTray(Arena& arena, Tray* tray, const Json::Value& t) {
    tray->name = arena.text(t.get("name", "").asString());
    const Json::Value& size = t["size"];
    // A size of [297, 210] gives 297 and 210. Without exactly two entries both dimensions become
    // 0xFFFFFFFF.
    tray->firstDimension = size.isArray() && size.size() == 2 ? size[0].asUInt() : 0xFFFFFFFF;
    tray->secondDimension = size.isArray() && size.size() == 2 ? size[1].asUInt() : 0xFFFFFFFF;
    tray->mediaType = t.get("mediaType", 0).asUInt();
    tray->mediaBitmap = arena.bitmap(t["mediaBitmap"]);
    tray->flags = t.get("flags", 0).asUInt();
}

PMDevList_S* trayList(Arena& arena, const Json::Value& trays, TrayLayout layout) {
    std::vector<void*> entries;
    if (trays.isArray()) {
        for (const Json::Value& t : trays) {
            // The two layouts are different structures and the list does not say which it holds,
            // so the caller must know the layout it asked for.
            if (layout == TrayLayout::DeviceComm) {
                auto* tray = arena.record<PMDevTray_S>();
                fillTray(arena, tray, t);
                tray->customBitmap = arena.bitmap(t["customBitmap"]);
                entries.push_back(tray);
            } else {
                auto* tray = arena.record<PMDevManagementTray_S>();
                fillTray(arena, tray, t);
                entries.push_back(tray);
            }
        }
    }
    return arena.list(std::move(entries));
}

PMDevPluginList_S* pluginList(Arena& arena, const Json::Value& plugins) {
    // No plug-in array gives a null pointer, while an empty array gives a header with a count of
    // 0.
    if (!plugins.isArray())
        return nullptr;
    std::vector<void*> entries;
    for (const Json::Value& p : plugins) {
        auto* plugin = arena.record<PMDevPlugin_S>();
        plugin->name = arena.text(p.get("name", "").asString());
        plugin->status = p.get("status", 0).asUInt();
        entries.push_back(plugin);
    }
    PMDevList_S* l = arena.list(std::move(entries));
    auto* header = arena.record<PMDevPluginList_S>();
    // The header is a type of its own, so count and pointer are copied over; the entries still
    // live in the arena.
    header->count = l->count;
    header->entries = l->entries;
    return header;
}

}  // namespace

DWORD getWinPrinterAddress(LPCSTR printerName, DWORD size, LPSTR address) {
    if (!printerName || !address || size == 0)
        return kBadParameter;
    const std::optional<PrinterScenario> printer =
        DeviceScenario::load().printerByName(printerName);
    // An unknown printer and one without an address give the same code. This is checked before the
    // scenario's set answer, which therefore applies only to printers that have an address.
    if (!printer || !printer->hasAddress || printer->address.empty())
        return PMDEV_NO_ADDRESS;
    if (std::optional<uint32_t> code = scenarioAnswer(printer->answers, "PMGetWinPrnAddr"))
        return *code;
    // The size must include the NUL: an address of 11 characters needs 12. Nothing is written when
    // it does not fit.
    if (printer->address.size() + 1 > size)
        return kBadParameter;
    std::memcpy(address, printer->address.c_str(), printer->address.size() + 1);
    return PMDEV_OK;
}

DWORD openDevice(LPCSTR address, LPCSTR community, HANDLE* device) {
    (void)community;  // the description answers whatever the community
    if (!address || !device)
        return kBadParameter;
    std::optional<PrinterScenario> printer = DeviceScenario::load().printerByAddress(address);
    if (!printer)
        return kNotFound;
    if (std::optional<uint32_t> code = scenarioAnswer(printer->answers, "PMDevOpen"))
        return *code;
    // The device keeps its own copy of the scenario, and its address serves as the handle until
    // closeDevice.
    auto* d = new Device{std::move(*printer)};
    std::lock_guard<std::mutex> guard(gLock);
    gDevices.insert(d);
    *device = d;
    return PMDEV_OK;
}

DWORD closeDevice(HANDLE device) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        // The handle leaves the set before the device is deleted, so a repeated close is refused.
        if (!gDevices.erase(device))
            return kBadHandle;
    }
    delete static_cast<Device*>(device);
    return PMDEV_OK;
}

DWORD connectInfo(HANDLE handle, DWORD* state) {
    Device* device = liveDevice(handle);
    if (!device)
        return kBadHandle;
    if (std::optional<uint32_t> code = answerOf(device, "PMDevConnectInfo"))
        return *code;
    // The state is optional; without a set answer the device reports 1.
    if (state)
        *state = 1;
    return PMDEV_OK;
}

// The category is input as well as output, so the caller must set it before the call. It also
// selects the scenario's answer.
DWORD getCategory(HANDLE handle, DWORD* category) {
    Device* device = liveDevice(handle);
    if (!device || !category)
        return device ? kBadParameter : kBadHandle;
    // The preset names the category to ask for; it comes back unchanged.
    if (std::optional<uint32_t> code = answerOf(device, "PMDevGetCategory", *category))
        return *code;
    return PMDEV_OK;
}

DWORD getInfo(HANDLE handle, DWORD category, TrayLayout layout, void** block) {
    Device* device = liveDevice(handle);
    if (!device || !block)
        return device ? kBadParameter : kBadHandle;
    // The category matters only here, as the detail of a set answer; otherwise each category gets
    // the same full block.
    if (std::optional<uint32_t> code = answerOf(device, "PMDevGetInfo", category))
        return *code;
    const Json::Value& d = device->printer.device;
    auto* arena = new Arena;
    auto* general = arena->record<PMDevGeneral_S>();
    general->modelName = arena->text(d.get("modelName", "").asString());
    // The record's byte count has 32 bits: a larger memory reads as the largest count.
    general->memorySize = static_cast<uint32_t>(std::min<uint64_t>(memoryBytesOf(d), 0xFFFFFFFFu));
    arena->block.info.general = general;
    arena->block.info.trays = trayList(*arena, d["trays"], layout);
    arena->block.info.options = codeList(*arena, d["options"]);
    arena->block.info.genericOptions = codeList(*arena, d["genericOptions"]);
    auto* color = arena->record<PMDevColor_S>();
    color->colorants = d.get("colorants", 1).asUInt();
    arena->block.info.color = color;
    arena->block.info.plugins = pluginList(*arena, d["plugins"]);
    *block = handOut(arena);
    return PMDEV_OK;
}

DWORD freeInfo(void* block) {
    return release(block);
}

// Works like getCategory: the caller's value selects a set answer and is otherwise left unchanged.
DWORD getFuncCategory(HANDLE handle, DWORD* category) {
    Device* device = liveDevice(handle);
    if (!device || !category)
        return device ? kBadParameter : kBadHandle;
    if (std::optional<uint32_t> code = answerOf(device, "PMDevGetFuncCategory", *category))
        return *code;
    return PMDEV_OK;
}

DWORD getFuncInfo(HANDLE handle, DWORD category, DWORD level, void** block) {
    Device* device = liveDevice(handle);
    if (!device || !block)
        return device ? kBadParameter : kBadHandle;
    // The set answer is chosen by level, not by category.
    if (std::optional<uint32_t> code = answerOf(device, "PMDevGetFuncInfo", level))
        return *code;
    (void)category;
    const Json::Value& d = device->printer.device;
    auto* arena = new Arena;
    if (level == 1) {
        auto* security = arena->record<PMDevSecurity_S>();
        // 2 when the description turns secure printing on, 1 when it is off or absent.
        security->state = d.get("securePrint", false).asBool() ? 2 : 1;
        arena->block.func1.security = security;
    } else if (level == 3) {
        std::vector<void*> entries;
        if (d["functions"].isArray()) {
            for (const Json::Value& f : d["functions"]) {
                auto* function = arena->record<PMDevFunction_S>();
                function->name = arena->text(f.asString());
                entries.push_back(function);
            }
        }
        arena->block.func3.functions = arena->list(std::move(entries));
    } else {
        // This arena was never handed out, so release would not find it and it is deleted
        // directly.
        delete arena;
        return kBadParameter;
    }
    *block = handOut(arena);
    return PMDEV_OK;
}

DWORD freeFuncInfo(void* block) {
    return release(block);
}

DWORD getMediaTypeList(HANDLE handle, void** list) {
    Device* device = liveDevice(handle);
    if (!device || !list)
        return device ? kBadParameter : kBadHandle;
    if (std::optional<uint32_t> code = answerOf(device, "PMDevGetMediaTypeList"))
        return *code;
    const Json::Value& types = device->printer.device["mediaTypes"];
    auto* arena = new Arena;
    std::vector<void*> entries;
    if (types.isArray()) {
        for (const Json::Value& t : types) {
            auto* entry = arena->record<PMDevMediaType_S>();
            entry->charset = t.get("charset", 3).asUInt();
            // The charset must be read first, because the name is encoded with it. A type without
            // one uses 3, which is ASCII.
            entry->name = arena->text(deviceBytes(t.get("name", "").asString(), entry->charset));
            entry->base = t.get("base", 0).asUInt();
            entry->mediaType = t.get("mediaType", 0).asUInt();
            entry->mediaBitmap = arena->bitmap(t["mediaBitmap"]);
            entry->customBitmap = arena->bitmap(t["customBitmap"]);
            entries.push_back(entry);
        }
    }
    PMDevList_S* l = arena->list(std::move(entries));
    // Here the block is the list itself, not a pointer to it. Copying the count and the pointer is
    // enough, since the array stays in the same arena.
    arena->block.mediaList = *l;
    *list = handOut(arena);
    return PMDEV_OK;
}

DWORD freeMediaTypeList(void* list) {
    return release(list);
}

}  // namespace maker
