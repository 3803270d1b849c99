/*
 * Records, per hook name, where this module's imported function pointers lie, and overwrites a
 * chosen one on request; registerHook must therefore come before installHook. A second part walks
 * a module's resource tree from type to name to language, checking offsets against the directory
 * size. The third part opens a message box under a thread hook, which subclasses the new window so
 * that it is centred when its dialog initialises. The hook table relies on the lock passed in by
 * the caller, while the message-box maps have their own mutex.
 */
#include "driver/ui/mono/gui/dll/ImageHack.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <imagehlp.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/gui/dll/BoundLibrary.h"

namespace {

using DirectoryEntryToDataProc = PVOID (*)(PVOID, BOOLEAN, USHORT, PULONG);
using MessageBoxProc = int (*)(HWND, LPCWSTR, LPCWSTR, UINT);

// user32's own MessageBoxW, taken when the module is loaded, before any hook can replace this
// module's slot. Asked of user32 itself: the address of the function as this module names it
// may be a stub of its own that calls through that very slot.
MessageBoxProc systemMessageBox() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    auto box = procCast<MessageBoxProc>(GetProcAddress(user32, "MessageBoxW"));
    // Gives back only the reference taken above; user32 stays loaded because this module imports
    // from it, so the pointer remains valid.
    if (user32)
        FreeLibrary(user32);
    return box;
}
const MessageBoxProc g_systemMessageBox = systemMessageBox();

std::map<std::wstring, ImageHack::HookRecord>& hookTable() {
    // Allocated once and never deleted, so the table stays usable while other static objects are
    // being destroyed.
    static auto* table = new std::map<std::wstring, ImageHack::HookRecord>;
    return *table;
}

// The module this code is linked into.
HMODULE thisModule() {
    HMODULE module = nullptr;
    // The address of a function in this module identifies the module. The reference count is left
    // alone, so the handle needs no FreeLibrary.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&hookTable), &module);
    return module;
}

std::wstring functionKey(const BYTE* base, const IMAGE_THUNK_DATA64& lookup) {
    // With the top bit set the entry holds an ordinal instead of a name offset: 0x8000000000000010
    // gives the key "16".
    if (lookup.u1.Ordinal & IMAGE_ORDINAL_FLAG64)
        return std::to_wstring(lookup.u1.Ordinal & 0xFFFF);
    const auto* byName =
        reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup.u1.AddressOfData);
    return StringUtil::ansiToWide(reinterpret_cast<const char*>(byName->Name));
}

ImageHack::FunctionSlots slotsOf(BYTE* base, const IMAGE_IMPORT_DESCRIPTOR& descriptor) {
    ImageHack::FunctionSlots slots;
    // Two parallel arrays describe the imports. The loader has overwritten the address table with
    // function pointers, so the names must be read from the lookup table, and both pointers have
    // to advance together.
    const auto* lookup =
        reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor.OriginalFirstThunk);
    auto* address = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor.FirstThunk);
    for (; address->u1.Function != 0; ++lookup, ++address) {
        auto* slot = reinterpret_cast<ULONGLONG*>(&address->u1.Function);
        // The value is whatever the slot holds now, so a replacement installed earlier is recorded
        // as it stands.
        slots[functionKey(base, *lookup)] = ImageHack::ImportSlot{slot, *slot};
    }
    return slots;
}

// The import table of this module as a record with no registration yet.
ImageHack::HookRecord readImports() {
    HMODULE module = thisModule();
    ULONG size = 0;
    auto* descriptors = static_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        ImageHack::DirectoryEntryToData(module, IMAGE_DIRECTORY_ENTRY_IMPORT, &size));
    if (!descriptors)
        throw std::runtime_error("Failed : ImageDirectoryEntryToData()");
    auto* base = reinterpret_cast<BYTE*>(module);
    ImageHack::HookRecord record;
    const size_t count = size / sizeof(IMAGE_IMPORT_DESCRIPTOR);
    // The size bounds the walk, and a descriptor without a lookup table ends it early, since
    // slotsOf could not name its functions.
    for (size_t i = 0; i < count && descriptors[i].OriginalFirstThunk != 0; ++i) {
        // Upper-casing here matches installHook, which upper-cases the module name it looks for;
        // function names keep their case.
        const std::wstring name = StringUtil::toUpperAscii(
            StringUtil::ansiToWide(reinterpret_cast<const char*>(base + descriptors[i].Name)));
        record.imports[name] = slotsOf(base, descriptors[i]);
    }
    return record;
}

// Reads a record at an offset of the resource directory; false past its end.
template <typename Record>
bool recordAt(const ImageHack::ImageResource& r, uint64_t offset, Record& out) {
    // The offset is tested first so that the subtraction cannot wrap. With a size of 100 and an
    // offset of 96, 4 bytes are left and an 8-byte record is refused.
    if (offset > r.directorySize || sizeof(Record) > r.directorySize - offset)
        return false;
    std::memcpy(&out, r.directory + offset, sizeof(Record));
    return true;
}

// The entries of the directory at offset, named ones first; empty when it runs past the end.
std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> entriesAt(const ImageHack::ImageResource& r,
                                                      DWORD offset, WORD& named) {
    IMAGE_RESOURCE_DIRECTORY directory;
    named = 0;
    if (!recordAt(r, offset, directory))
        return {};
    std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> entries(size_t(directory.NumberOfNamedEntries) +
                                                        directory.NumberOfIdEntries);
    const uint64_t first = uint64_t(offset) + sizeof(directory);
    for (size_t i = 0; i < entries.size(); ++i) {
        // One entry past the end discards the whole directory. The named count is still 0 at this
        // point, so callers never see a count without its entries.
        if (!recordAt(r, first + i * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY), entries[i]))
            return {};
    }
    named = directory.NumberOfNamedEntries;
    return entries;
}

bool leadsToDirectory(const IMAGE_RESOURCE_DIRECTORY_ENTRY& entry, DWORD& offset) {
    // The top bit tells a subdirectory from a data entry, and the remaining bits are an offset
    // from the start of the resource directory. The offset is set in both cases; firstLanguageData
    // uses it for the data entry.
    offset = entry.OffsetToData & ~IMAGE_RESOURCE_DATA_IS_DIRECTORY;
    return (entry.OffsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY) != 0;
}

bool nameIs(const ImageHack::ImageResource& r, DWORD offset, const std::u16string& name) {
    WORD length = 0;
    // A stored name is a 16-bit length followed by that many UTF-16 units without a NUL, so "ABC"
    // takes 2 + 6 = 8 bytes. The range is checked before the comparison reads it.
    if (!recordAt(r, offset, length) || length != name.size() ||
        uint64_t(offset) + 2 + 2ull * length > r.directorySize)
        return false;
    return std::memcmp(r.directory + offset + 2, name.data(), 2ull * length) == 0;
}

// The subdirectory of the type id in the root.
bool typeDirectory(const ImageHack::ImageResource& r, WORD typeId, DWORD& offset) {
    WORD named = 0;
    const auto entries = entriesAt(r, 0, named);
    // Id entries follow the named ones, so the search starts behind them.
    for (size_t i = named; i < entries.size(); ++i) {
        if (entries[i].Name == typeId)
            return leadsToDirectory(entries[i], offset);
    }
    return false;
}

// The language subdirectory of the named entry (its name upper-cased, compared exactly).
bool nameDirectory(const ImageHack::ImageResource& r, DWORD types, const std::wstring& name,
                   DWORD& offset) {
    // Resource names are normally stored in upper case. The conversion to 16-bit units lets nameIs
    // compare the bytes directly.
    const std::u16string wanted = Utf16::fromWide(StringUtil::toUpperAscii(name));
    WORD named = 0;
    const auto entries = entriesAt(r, types, named);
    for (size_t i = 0; i < named; ++i) {
        const DWORD nameOffset = entries[i].Name & ~IMAGE_RESOURCE_NAME_IS_STRING;
        if ((entries[i].Name & IMAGE_RESOURCE_NAME_IS_STRING) && nameIs(r, nameOffset, wanted))
            return leadsToDirectory(entries[i], offset);
    }
    return false;
}

// The first language's data, which must lie inside the directory's section.
std::pair<const void*, DWORD> firstLanguageData(const ImageHack::ImageResource& r,
                                                DWORD languages) {
    WORD named = 0;
    const auto entries = entriesAt(r, languages, named);
    DWORD offset = 0;
    IMAGE_RESOURCE_DATA_ENTRY data;
    // The third level must lead to data; an entry pointing to yet another directory counts as not
    // found.
    if (entries.empty() || leadsToDirectory(entries[0], offset) || !recordAt(r, offset, data))
        return {nullptr, 0};
    const auto* base = reinterpret_cast<const BYTE*>(r.base);
    // Unlike the tree's other offsets, the data offset counts from the image base. With the
    // directory at 0x5000 and a size of 0x1000, data at 0x5F00 of 0x200 bytes would end at 0x1100
    // and is refused.
    const uint64_t start = uint64_t(r.directory - base);
    if (data.OffsetToData < start ||
        data.OffsetToData - start + uint64_t(data.Size) > r.directorySize)
        return {nullptr, 0};
    // The pointer leads into the loaded image itself, so it is valid only while that module stays
    // loaded.
    return {base + data.OffsetToData, data.Size};
}

// The message-box state of every thread, under one lock: the hook waiting for a thread's box
// and the procedures the subclasses of boxes replaced.
struct BoxState {
    // Not recursive: a function holding it must not call another helper that locks it.
    std::mutex mutex;
    std::map<DWORD, HHOOK> threadHooks;
    std::map<HWND, WNDPROC> savedProcedures;
};

BoxState& boxState() {
    static auto* state = new BoxState;
    return *state;
}

// The thread's waiting hook, taken off and forgotten; null when none waits.
HHOOK removeThreadHook() {
    BoxState& s = boxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.threadHooks.find(GetCurrentThreadId());
    if (it == s.threadHooks.end())
        return nullptr;
    HHOOK hook = it->second;
    s.threadHooks.erase(it);
    // The map entry and the system hook go together under the lock, so a second call finds nothing
    // and does no harm.
    UnhookWindowsHookEx(hook);
    return hook;
}

HHOOK threadHook() {
    BoxState& s = boxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.threadHooks.find(GetCurrentThreadId());
    return it == s.threadHooks.end() ? nullptr : it->second;
}

// Returns a copy of the pointer, so the lock is free again before the caller runs the procedure,
// which may receive nested messages that come back here.
WNDPROC savedProcedure(HWND window) {
    BoxState& s = boxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.savedProcedures.find(window);
    return it == s.savedProcedures.end() ? nullptr : it->second;
}

void removeSubclass(HWND window) {
    BoxState& s = boxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.savedProcedures.find(window);
    if (it == s.savedProcedures.end())
        return;
    // The original procedure goes back in before its record is erased; in the other order, a
    // message in between would find no procedure to forward to.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
    s.savedProcedures.erase(it);
}

void centreOnParent(HWND window) {
    HWND parent = GetParent(window);
    if (!parent)
        return;
    RECT w{}, p{};
    GetWindowRect(window, &w);
    GetWindowRect(parent, &p);
    // Half the sum of the parent's edges less the window's width: a parent from 100 to 500 and a
    // window from 0 to 200 give (0 + 100 + 500 - 200) / 2 = 200, so the window spans 200 to 400.
    const int32_t x = (w.left + p.left + p.right - w.right) / 2;
    const int32_t y = (w.top + p.top + p.bottom - w.bottom) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

LRESULT CALLBACK messageBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC saved = savedProcedure(window);
    // The original procedure runs first, so the box has done its own initialisation before it is
    // measured and moved. Its result is returned unchanged.
    const LRESULT result = saved ? CallWindowProcW(saved, window, message, wParam, lParam) : 0;
    if (message == WM_INITDIALOG) {
        centreOnParent(window);
        // Centring happens once, so the subclass ends here and later messages go straight to the
        // original procedure.
        removeSubclass(window);
    }
    return result;
}

LRESULT CALLBACK messageBoxHookProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // This kind of hook runs after the window procedure has handled the message, so the window
    // already exists and can be subclassed.
    if (ret && ret->message == WM_NCCREATE) {
        // The first window made on the thread after the hook: the message box.
        removeThreadHook();
        const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(ret->hwnd, GWLP_WNDPROC));
        {
            BoxState& s = boxState();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.savedProcedures[ret->hwnd] = previous;
        }
        // The old procedure is stored first, because messageBoxWindowProc looks it up from its
        // very first message and would answer 0 without it.
        SetWindowLongPtrW(ret->hwnd, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(&messageBoxWindowProc));
    }
    // After the box is caught the thread has no entry left, so this call ends with 0 instead of
    // being passed on.
    HHOOK hook = threadHook();
    return hook ? CallNextHookEx(hook, code, wParam, lParam) : 0;
}

}  // namespace

bool ImageHack::registerHook(const std::wstring& name, CriticalSectionLock* lock) {
    CriticalSectionLock::Scope scope(lock);
    try {
        auto& table = hookTable();
        auto it = table.find(name);
        if (it != table.end()) {
            // A repeated registration keeps the first snapshot of the imports and only raises the
            // count, so each successful call needs its own unregisterHook.
            ++it->second.useCount;
            return true;
        }
        // The imports are read before anything is inserted, so a failure leaves no half-made
        // record under the name.
        HookRecord record = readImports();
        record.useCount = 1;
        table.emplace(name, std::move(record));
        return true;
    } catch (...) {
        return false;
    }
}

bool ImageHack::installHook(const std::wstring& name, const std::wstring& module,
                            const std::wstring& function, const void* replacement,
                            CriticalSectionLock* lock) {
    CriticalSectionLock::Scope scope(lock);
    try {
        auto& table = hookTable();
        auto record = table.find(name);
        if (record == table.end())
            return false;
        auto imports = record->second.imports.find(StringUtil::toUpperAscii(module));
        if (imports == record->second.imports.end())
            return false;
        auto slot = imports->second.find(function);
        if (slot == imports->second.end())
            return false;
        const auto value = static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(replacement));
        // The slot is one 8-byte pointer. Its recorded value in the table isn't updated, so it
        // still shows what was there at registration.
        return writeMemory(slot->second.slotAddress, &value, sizeof(value));
    } catch (...) {
        return false;
    }
}

void ImageHack::unregisterHook(const std::wstring& name, CriticalSectionLock* lock) {
    CriticalSectionLock::Scope scope(lock);
    auto& table = hookTable();
    auto it = table.find(name);
    if (it == table.end())
        return;
    if (it->second.useCount <= 1)
        table.erase(it);
    else
        --it->second.useCount;
}

// Answers a copy, which stays usable after the record is unregistered. No lock is taken here,
// unlike in the functions that change the table.
std::optional<ImageHack::HookRecord> ImageHack::findHook(const std::wstring& name) {
    auto& table = hookTable();
    auto it = table.find(name);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

void* ImageHack::DirectoryEntryToData(HMODULE base, USHORT index, ULONG* size) {
    try {
        // Failures below are thrown only to reach the common null answer; they don't leave this
        // function, and the caller's size is then left untouched.
        BoundLibrary imagehlp(L"imagehlp.dll");
        if (!imagehlp.isLoaded())
            throw std::runtime_error("Failed : imagehlp.dll is not found");
        auto entryToData = imagehlp.bind<DirectoryEntryToDataProc>("ImageDirectoryEntryToData");
        if (!entryToData)
            throw std::runtime_error("Failed : ImageDirectoryEntryToData is not loaded");
        ULONG bytes = 0;
        // TRUE says the module is mapped as an image by the loader, not read as a flat file, so
        // addresses are resolved by their place in memory.
        void* data = entryToData(base, TRUE, index, &bytes);
        if (size)
            *size = bytes;
        return data;
    } catch (...) {
        return nullptr;
    }
}

bool ImageHack::writeMemory(void* address, const void* data, size_t size) {
    DWORD previous = 0;
    // Protection applies to whole pages, so neighbouring data becomes writable too until the old
    // protection is restored below.
    if (!VirtualProtect(address, size, PAGE_READWRITE, &previous))
        return false;
    SIZE_T written = 0;
    const BOOL ok = WriteProcessMemory(GetCurrentProcess(), address, data, size, &written);
    DWORD ignored = 0;
    VirtualProtect(address, size, previous, &ignored);
    // Only the write decides the answer; a failure to restore the protection isn't reported.
    return ok != FALSE;
}

std::pair<const void*, DWORD> ImageHack::findResource(ImageResource& resource, WORD typeId,
                                                      const std::wstring& name) {
    try {
        // The directory found is kept in the caller's structure, so later lookups with the same
        // structure skip this step. A structure must not be reused for another module without
        // clearing it.
        if (!resource.directory) {
            resource.directory = static_cast<const BYTE*>(DirectoryEntryToData(
                resource.base, IMAGE_DIRECTORY_ENTRY_RESOURCE, &resource.directorySize));
            if (!resource.directory)
                throw std::runtime_error("ImageHack::DirectoryEntryToData() is Failed.");
        }
        DWORD types = 0, languages = 0;
        if (!typeDirectory(resource, typeId, types) ||
            !nameDirectory(resource, types, name, languages))
            return {nullptr, 0};
        return firstLanguageData(resource, languages);
    } catch (...) {
        return {nullptr, 0};
    }
}

int centredMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const auto instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : nullptr;
    // Bound to the calling thread, so windows created by other threads aren't caught.
    HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROCRET, messageBoxHookProc, instance, GetCurrentThreadId());
    if (hook) {
        BoxState& s = boxState();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Noted before the box opens, because the hook procedure finds its handle through this
        // map. If no hook could be set, the box still appears, just not centred.
        s.threadHooks[GetCurrentThreadId()] = hook;
    }
    // Called through the saved pointer, because this module's MessageBoxW slot may have been
    // replaced by this very function, which would then call itself without end. Without the
    // pointer the answer is 0, as for a failed box.
    const int result = g_systemMessageBox ? g_systemMessageBox(owner, text, caption, type) : 0;
    // A box that made no window leaves no hook behind to catch the thread's next window.
    removeThreadHook();
    return result;
}
