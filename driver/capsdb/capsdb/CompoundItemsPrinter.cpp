// The printer pass: items whose values depend on the host printer and the machine, made anew
// for every load of a model and never serialised.
#include <memory>
#include <new>
#include <vector>

#include <windows.h>

#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ChapterPagesCombination.h"
#include "driver/capsdb/capsdb/ChapterPagesSetting.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/CustomPaperSizeSetting.h"
#include "driver/capsdb/capsdb/PaperSettingsList.h"
#include "driver/capsdb/capsdb/PrinterAddressItem.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/WebPageButtonItem.h"

namespace CompoundItems {

namespace {

// A generator whose allocation fails adds nothing; the others still run.
template <typename Make>
void add(CapsModel& model, Make make) {
    // Make may return null to say that its item does not apply to this model; that is skipped just
    // like a failed allocation.
    try {
        if (auto item = make())
            model.addItem(item.release());
    } catch (const std::bad_alloc&) {
    }
}

void addStorage(CapsModel& model, const wchar_t* name, const wchar_t* category,
                const std::wstring& value) {
    add(model, [&] { return std::make_unique<StorageItem>(name, category, value); });
}

const wchar_t* onOff(bool on) {
    return on ? L"on" : L"off";
}

}  // namespace

// True only for a REG_SZ value under HKEY_LOCAL_MACHINE with non-empty text. A missing key, a
// missing value, another type or a failed read all give false.
bool isRegisteredString(const wchar_t* key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring text;
    // The first query passes no buffer and only learns type and size. The size counts bytes,
    // terminator included: a one-letter text stored with its end reports 4, so the buffer gets 6.
    if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size != 0) {
        // Two bytes more than reported, zero-filled, so the UTF-16 text always ends.
        std::vector<BYTE> buffer(size + 2, 0);
        // Size still holds the reported count, so the call cannot write into the two extra zero
        // bytes. If the value has grown since the first query, this call fails and the text stays
        // empty.
        if (RegQueryValueExW(opened, name, nullptr, &type, buffer.data(), &size) == ERROR_SUCCESS)
            text = Utf16::fromLeZ(buffer.data(), buffer.size());
    }
    RegCloseKey(opened);
    // A value that holds nothing but its terminator has a size of 2 yet an empty text, and so
    // counts as not registered.
    return !text.empty();
}

// Each storage item gets its value worked out here, once per call: later changes to the registry
// or to the printer's port do not reach an item already made.
bool generatePrinterItems(CapsModel& model, const PrinterInfoAdapter& printerInfo,
                          DataAccessAdapter&, const std::wstring& modelName) {
    // Generators that take the model may return null, in which case add leaves the item out and
    // goes on with the next.
    add(model, [&] { return PaperSettingsList::create(&model); });
    addStorage(model, L"custommediatype_info", L"attribute", L"");
    addStorage(model, L"colorspec", L"attribute", L"color");
    add(model, [&] { return std::make_unique<PrinterAddressItem>(&printerInfo); });
    add(model, [&] { return WebPageButtonItem::create(&model); });
    addStorage(model, L"os_spoolformat", L"feature", printerInfo.spoolFormat());
    // The flag is the reverse of the queue state: "on" when the printer is not queued.
    addStorage(model, L"os_directprinting", L"feature", onOff(!printerInfo.isQueued()));
    // This flag and the next two report whether a component has left a non-empty string in the
    // registry; the string itself is not kept.
    addStorage(model, L"prvprint", L"feature",
               onOff(isRegisteredString(L"SOFTWARE\\VELMO\\PreviewQXT", L"EXE")));
    addStorage(model, L"qad", L"feature",
               onOff(isRegisteredString(L"SOFTWARE\\VELMO\\QADLib", L"InstallPath")));
    addStorage(model, L"usercodemaintenance", L"feature",
               onOff(isRegisteredString(L"SOFTWARE\\VELMO\\tonucode\\Providers", L"ProviderDLL")));
    // The comparison is exact and case-sensitive: "FILE:" gives "fileport", while "file:" or an
    // empty name gives "other".
    addStorage(model, L"port", L"feature",
               printerInfo.portName() == L"FILE:" ? L"fileport" : L"other");
    add(model, [&] { return ChapterPagesSetting::create(&model); });
    add(model, [&] { return ChapterPagesCombination::create(&model); });
    add(model, [&] { return CustomPaperSizeSetting::create(modelName, &printerInfo, &model); });
    // True whichever items were left out.
    return true;
}

}  // namespace CompoundItems
