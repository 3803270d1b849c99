/*
 * Drives a user-interface DLL through exports that are looked up by name at each use. After create
 * has loaded the DLL, addPages has CreateProperty build the pages and an instance, and hands the
 * pages to the sheet's callback. For a device sheet AutoConfig may then work on that same
 * instance. Printer, metadata, lock and delegate are plain pointers that are not deleted here.
 */
#include "driver/ui/mono/ddi/interface/Gui.h"

#include <cwchar>
#include <new>
#include <string>

#include "common/foundation/ModuleIni.h"
#include "common/foundation/ProcCast.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/LiteDelegate.h"
#include "driver/ui/mono/ddi/interface/UiModuleExports.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

// The context must have been passed as a LiteDelegateIF*, since a cast back from void* adjusts
// nothing; a null one drops the notification.
void forwardToDelegate(void* context, int32_t applied, LPARAM, LPARAM) {
    if (context)
        static_cast<LiteDelegateIF*>(context)->notify(applied ? 1 : 0);
}

Gui* Gui::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                 MetaDataIF* metadata, LiteDelegateIF* delegate) {
    if (!module || !printer || !metadata)
        return nullptr;
    // Whatever is thrown, by required or while loading, ends as null, and the unique_ptr deletes a
    // Gui whose DLL did not load.
    try {
        std::unique_ptr<Gui> gui(
            required(new (std::nothrow) Gui(module, lock, printer, metadata, delegate), "Gui"));
        return gui->load() ? gui.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool Gui::load() {
    dll_ = DllFile::load(
        ModuleIni::getPath(module_, ModuleIniKeys::GUI_DllName, ModuleIniKeys::ui_scope));
    return dll_ != nullptr;
}

Gui::~Gui() {
    // DestroyProperty is code of the DLL, so it has to run before dll_ is reset; the catch keeps
    // an exception from leaving the destructor.
    if (dll_ && instance_) {
        try {
            if (auto destroy = exported<PFN_DestroyProperty>("DestroyProperty"))
                destroy(instance_);
        } catch (...) {
        }
        instance_ = nullptr;
    }
    dll_.reset();
}

template <typename Fn>
Fn Gui::exported(const char* name) const {
    if (!dll_ || !dll_->getHandle())
        return nullptr;
    return procCast<Fn>(GetProcAddress(dll_->getHandle(), name));
}

bool Gui::addPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) {
    bool added = false;
    try {
        added = addCreatedPages(device, sheet, callback);
    } catch (...) {
        added = false;
    }
    // A document sheet, or a device sheet whose database opts out, ends with the pages' own
    // answer; otherwise the answer tells whether AutoConfig could be called.
    if (device != 1 || skipsAutoConfig())
        return added;
    auto autoConfig = exported<PFN_AutoConfig>("AutoConfig");
    if (!instance_ || !autoConfig)
        return false;
    autoConfig(metadata_, instance_, &forwardToDelegate, delegate_);
    return true;
}

// Every page is added; the start page is set on the handle its addition gave. The answer is
// that of the last page.
bool Gui::addCreatedPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) {
    auto createProperty = exported<PFN_CreateProperty>("CreateProperty");
    if (!sheet || !callback || !module_ || !createProperty)
        return false;
    int32_t count = 0, start = 0;
    void** pages = createProperty(metadata_, device ? 1 : 0, printer_, lock_, &forwardToDelegate,
                                  delegate_, &count, &start, &instance_);
    if (!pages || count <= 0)
        return false;
    bool added = false;
    for (int32_t i = 0; i < count; ++i) {
        LONG_PTR result =
            callback(sheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(pages[i]), 0);
        // The callback answers an addition with the page's handle, which the start-page request
        // needs. With count 3 and start 1, the second page is added and then made the start page,
        // and the third decides the answer.
        if (i == start)
            result = callback(sheet, CPSFUNC_SET_HSTARTPAGE, result, 0);
        added = result != 0;
    }
    return added;
}

// The installed options are left alone when the database's "updatewithbidi_devprop" is
// "off"; without the database or the value they are updated.
bool Gui::skipsAutoConfig() const {
    CapsDBIF* database = metadata_->getCapsDB();
    if (!database)
        return false;
    wchar_t* value = database->getItemCurrentValue(L"updatewithbidi_devprop");
    if (!value)
        return false;
    const bool off = std::wcscmp(value, L"off") == 0;
    // The text belongs to the database, so the comparison is done before it is given back.
    database->releaseStream(value);
    return off;
}
