/*
 * Builds the driver's property pages from a layout and keeps what they need behind one opaque
 * handle. createProperty allocates the object and buildInstance fills it in stages, where later
 * stages read what earlier ones stored. autoConfig runs a device query on the same object;
 * destroyProperty writes the usage counts, gives back system resources and deletes it. Exceptions
 * from the helpers end in these three functions, which answer with null, false or nothing.
 * setGuiModuleInstance must have run first, because library loads and window creation use that
 * instance.
 */
#include "driver/ui/mono/gui/dll/module/PropertySheetEntry.h"

#include <commctrl.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverInfo.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/RegistryAccess.h"
#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "common/script/LuaDefinitionLoader.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/ActivationContext.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/ImageHack.h"
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"
#include "driver/ui/mono/gui/dll/PropertyPage.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/coordinators/BidiCommunicator.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/module/ComUse.h"
#include "driver/ui/mono/gui/dll/module/FeatureUsageLog.h"
#include "driver/ui/mono/gui/dll/module/GuiRegistration.h"
#include "driver/ui/mono/gui/dll/module/IsolationAware.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

namespace {

constexpr const wchar_t* kHookName = L"msgbox_hook";
constexpr const wchar_t* kDocumentScope = L"documentproperties";
constexpr const wchar_t* kDeviceScope = L"deviceproperties";
constexpr const wchar_t* kSheetType = L"Screen::PropertySheet";
constexpr WORD kDialogResource = 5;  // RT_DIALOG
constexpr size_t kTemplateCx = 22;   // of an extended dialog template
constexpr size_t kTemplateCy = 24;

HMODULE g_instance = nullptr;

// The call runs in the context of this module's manifest, so a common controls version named there
// is the one that gets initialised.
void initCommonControls() {
    INITCOMMONCONTROLSEX classes{8, 0x21B};
    runIsolated(guiModuleInstance(), [&] { return InitCommonControlsEx(&classes); });
}

// Redirects MessageBoxW of user32.dll to centredMessageBox. The hook is optional: a failure, an
// exception included, is dropped here and createProperty goes on to build the sheet.
void registerMessageBoxHook(CriticalSectionLock* lock) {
    try {
        if (ImageHack::registerHook(kHookName, lock))
            ImageHack::installHook(kHookName, L"user32.dll", L"MessageBoxW",
                                   reinterpret_cast<const void*>(&centredMessageBox), lock);
    } catch (...) {
    }
}

// Hands the pointer back, so that a caller can check and store it in one expression.
template <class T>
T* required(T* object, const char* what) {
    if (!object)
        throw std::invalid_argument(what);
    return object;
}

// The order matters: metaData has to pass its own check before the database getters are called
// through it. A failure throws std::invalid_argument, which createProperty turns into a null
// result.
void checkArguments(GuiObjects_S& gui, MetaDataIF* metaData, PrinterHandle* printer,
                    CriticalSectionLock* lock) {
    gui.printerHandle = required(printer, "PritnerHandle iss NULL.");
    gui.metaData = required(metaData, "MetaDataIF is NULL.");
    required(metaData->getCapsDB(), "Member of MetaDataIF is NULL.");
    required(metaData->getLangDB(), "Member of MetaDataIF is NULL.");
    required(metaData->getPaperDB(), "Member of MetaDataIF is NULL.");
    required(metaData->getHelpDB(), "Member of MetaDataIF is NULL.");
    required(lock, "Critical Section NULL.");
}

HMODULE loadIsolated(const std::wstring& path) {
    return runIsolated(guiModuleInstance(), [&] { return LoadLibraryW(path.c_str()); });
}

void loadResourceModule(GuiObjects_S& gui) {
    // The fallback library covers both an empty path in the module's settings and a configured
    // library that fails to load. destroyProperty frees whichever one was loaded.
    const std::wstring path =
        gui.driverInfo->getModuleIniPath(ModuleIniKeys::Resource_DllName, ModuleIniKeys::ui_scope);
    gui.resourceModule = path.empty() ? nullptr : loadIsolated(path);
    if (!gui.resourceModule)
        gui.resourceModule = loadIsolated(L"vlmres.dll");
    if (!gui.resourceModule)
        throw std::runtime_error("Cannot load resource.");
}

void makeLocalStorage(GuiObjects_S& gui, CriticalSectionLock* lock) {
    HMODULE module = guiModuleInstance();
    const std::vector<std::wstring> extensions =
        ExtensionInfo(module, gui.printerHandle).getNames();
    const std::wstring archive = ModuleIni::getDataFilePath(module, DataFileKind::archive);
    const std::wstring directory = getPrinterDirectoryName(gui.printerHandle, lock);
    gui.localStorage.reset(LocalStorage::create(gui.driverInfo->getDriverName(), directory, archive,
                                                extensions, L"cfz"));
    if (!gui.localStorage)
        throw std::bad_alloc();
    // For a document sheet this names "documentproperties_defaults" under "gui/main". makePages
    // reads the initial page from that document and the usage log reads the initial settings set,
    // so it must be set before either runs.
    gui.localStorage->setDefaultDocument(L"gui/main", gui.scopeName + L"_defaults");
}

// Needs the local storage in place. The loader and the component types go in before buildSheet
// asks the repository for a layout.
void makeLayouts(GuiObjects_S& gui, CriticalSectionLock* lock) {
    gui.layouts =
        makeSharedChecked(new (std::nothrow) LayoutRepository(gui.localStorage, L"gui/layout"));
    gui.layouts->addLoader(makeSharedChecked(new (std::nothrow) LuaDefinitionLoader(
        gui.localStorage, guiModuleInstance(), gui.printerHandle, lock, gui.metaData)));
    registerGuiComponents(gui.layouts);
}

// Copies what buildInstance has stored so far, so it must be called after the members are filled;
// a member set later does not reach an environment already made.
ScreenEnvironment environmentOf(const GuiObjects_S& gui) {
    ScreenEnvironment environment;
    environment.printerHandle = gui.printerHandle;
    environment.metaData = gui.metaData;
    environment.lock = gui.lock;
    environment.driverInfo = gui.driverInfo;
    environment.layouts = gui.layouts;
    environment.metaDataAdapter = gui.metaDataAdapter;
    environment.applications = gui.applications;
    environment.localStorage = gui.localStorage;
    environment.shortcutModel = gui.shortcutModel;
    return environment;
}

// Writes the low 16 bits of value at that offset of the template, when the template holds it.
void writeTemplateWord(const BYTE* bytes, DWORD size, size_t offset, int32_t value) {
    // A size of zero or less means "keep the template's own". The height at offset 24 needs a
    // template of at least 26 bytes.
    if (value <= 0 || size < offset + 2)
        return;
    // The low byte comes first: 300 is 0x012C and is stored as 0x2C, 0x01. Bits above the lowest
    // 16 are dropped.
    const BYTE word[2] = {BYTE(value & 0xFF), BYTE((value >> 8) & 0xFF)};
    // Resources of a loaded module are normally mapped read-only, so a plain store would fault;
    // the write goes through ImageHack instead.
    ImageHack::writeMemory(const_cast<BYTE*>(bytes) + offset, word, sizeof(word));
}

// The page size of the description replaces that of the resource module's extended template.
void resizePageTemplate(const GuiObjects_S& gui, const PropertySheetSpec& sheet) {
    if (sheet.pageWidth <= 0 && sheet.pageHeight <= 0)
        return;
    // The template is changed in the loaded module's memory, not in its file. This has to come
    // before createPage, so that the pages are made from the new size.
    ImageHack::ImageResource resource{gui.resourceModule};
    const auto found = ImageHack::findResource(resource, kDialogResource, gui.scopeName);
    const BYTE* bytes = static_cast<const BYTE*>(found.first);
    if (!bytes || found.second < 4)
        return;
    // An extended template starts with version 1 and the signature 0xFFFF, both little-endian. A
    // plain template keeps its size at other offsets, so writing to these would damage it.
    const bool extended = bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (!extended)
        return;
    writeTemplateWord(bytes, found.second, kTemplateCx, sheet.pageWidth);
    writeTemplateWord(bytes, found.second, kTemplateCy, sheet.pageHeight);
}

// The layout's item named like the scope, when it is the sheet's page list.
std::shared_ptr<PropertySheetSpec> sheetSpecOf(const Layout& layout, const std::wstring& scope) {
    const std::shared_ptr<DIContainer>& container = layout.getContainer();
    if (!container)
        return nullptr;
    // The type name is what justifies the unchecked cast. An item with the right name but another
    // type is passed over, and the sheet then gets no pages.
    for (const auto& item : container->namedItems())
        if (item && item->getName() == scope && item->getTypeName() == kSheetType)
            return std::static_pointer_cast<PropertySheetSpec>(layout.getComponent(scope));
    return nullptr;
}

// Every page of the list is made; a document sheet starts on the page its default document
// names, counted over every name.
void makePages(GuiObjects_S& gui, const PropertySheetSpec& sheet, bool isDevice,
               int32_t& startPage) {
    resizePageTemplate(gui, sheet);
    const auto defaults = gui.localStorage->getDefaultDocument();
    const std::wstring initial =
        gui.localStorage->getString(defaults.first, defaults.second, L".initial_page");
    int32_t index = 0;
    // With the names A, B, C and the initial page B, startPage becomes 1. Without a match it keeps
    // the 0 that buildInstance set, and if a name occurs twice the later one wins.
    for (const std::wstring& name : sheet.pageNames) {
        gui.pages.push_back(makeSharedChecked(new (std::nothrow) PropertyPage(
            name, environmentOf(gui), gui.resourceModule, gui.sheetHost)));
        if (!isDevice && name == initial)
            startPage = index;
        ++index;
    }
}

HPROPSHEETPAGE* makePageHandles(GuiObjects_S& gui, int32_t& pageCount) {
    std::vector<HPROPSHEETPAGE> handles;
    // A page whose handle cannot be made is left out of the array and the count but stays in
    // gui.pages: three pages with one failure give a count of 2.
    for (const auto& page : gui.pages)
        if (HPROPSHEETPAGE handle = page->createPage(gui.activationContext))
            handles.push_back(handle);
    // The extra element keeps the array non-empty for a sheet without pages. The result is then
    // non-null with a count of 0, whereas a failed build returns null. The array belongs to gui
    // and is gone after destroyProperty, so the caller must not free it.
    gui.pageHandles.reset(new (std::nothrow) HPROPSHEETPAGE[handles.size() + 1]);
    if (!gui.pageHandles)
        throw std::bad_alloc();
    for (size_t i = 0; i < handles.size(); ++i)
        gui.pageHandles[i] = handles[i];
    pageCount = int32_t(handles.size());
    return gui.pageHandles.get();
}

void buildSheet(GuiObjects_S& gui, bool isDevice, int32_t& startPage) {
    const std::shared_ptr<Layout> layout = gui.layouts->load(gui.scopeName);
    if (!layout)
        throw std::runtime_error("Cannot find screen definition file.");
    const std::shared_ptr<DIContainer>& container = layout->getContainer();
    // The pages are made between startBuild and finishBuild, so the container is in its building
    // state while sheetSpecOf fetches the component.
    if (container)
        container->startBuild();
    if (const auto sheet = sheetSpecOf(*layout, gui.scopeName))
        makePages(gui, *sheet, isDevice, startPage);
    if (container)
        container->finishBuild();
}

HPROPSHEETPAGE* buildInstance(GuiObjects_S& gui, MetaDataIF* metaData, int32_t isDevice,
                              PrinterHandle* printer, CriticalSectionLock* lock,
                              PropertySheetCallback function, void* context, int32_t& pageCount,
                              int32_t& startPage) {
    // The arguments are checked first, because the steps below use them without further tests. The
    // stages then follow their needs: the resource module and activation context need the driver
    // information, the shortcut model and layouts need the storage, and the pages need the layouts
    // and the sheet host.
    checkArguments(gui, metaData, printer, lock);
    gui.driverInfo.reset(DriverInfo::create(lock, guiModuleInstance(), printer));
    if (!gui.driverInfo)
        throw std::bad_alloc();
    gui.metaDataAdapter = makeSharedChecked(new (std::nothrow) MetaDataAdapter(metaData));
    gui.applications = makeSharedChecked(new (std::nothrow) ApplicationRegistry());
    // Zero selects the document sheet and any other value the device sheet. The name chosen here
    // also picks the layout, the dialog template and the default document.
    gui.scopeName = isDevice == 0 ? kDocumentScope : kDeviceScope;
    loadResourceModule(gui);
    gui.activationContext = ActivationContext::create(
        gui.driverInfo->getModuleIniPath(ModuleIniKeys::GUI_DllName, ModuleIniKeys::ui_scope));
    // The lock is stored just before the COM use is taken, because destroyProperty gives the use
    // back through this member.
    gui.lock = lock;
    acquireComUse(lock);
    makeLocalStorage(gui, lock);
    gui.shortcutModel = ShortcutModel::create(
        Application::create(metaData, gui.driverInfo, gui.metaDataAdapter, gui.applications),
        gui.localStorage, metaData);
    makeLayouts(gui, lock);
    gui.sheetHost = makeSharedChecked(new (std::nothrow) PropertySheetHost(
        metaData, gui.localStorage, gui.scopeName, lock, function, context));
    startPage = 0;
    buildSheet(gui, isDevice != 0, startPage);
    return makePageHandles(gui, pageCount);
}

void writeUsageLog(GuiObjects_S& gui) {
    // Device sheets and document sheets that were never applied leave no counts. The host may be
    // missing when the build failed early.
    if (gui.scopeName != kDocumentScope || !gui.sheetHost || !gui.sheetHost->isApplied())
        return;
    // The pattern leaves out names that start with btn_ and go on for at least one more character,
    // and the exact name npvportname.
    FeatureUsageLog log(gui.metaData, gui.localStorage, L"gui/log", L"feature_count",
                        L"btn_.+|npvportname");
    log.write();
}

// The members go in the reverse of their declaration.
void releaseMembers(GuiObjects_S& gui) {
    gui.scopeName.clear();
    gui.pageHandles.reset();
    // destroyProperty has already emptied the pages when it comes here, so this line then finds
    // nothing to do.
    gui.pages.clear();
    gui.sheetHost.reset();
    gui.shortcutModel.reset();
    gui.localStorage.reset();
    gui.metaDataAdapter.reset();
    gui.applications.reset();
    gui.layouts.reset();
    gui.driverInfo.reset();
}

// The device query's closing command: the caller learns that the query finished.
struct CallbackRecord {
    PropertySheetCallback function;
    void* context;
    void callCallback() {
        // The callback is optional; without one the end of the query goes unreported.
        if (function)
            function(context, 1, 0, 0);
    }
};

bool runDeviceQuery(GuiObjects_S& gui, MetaDataIF* metaData, PropertySheetCallback function,
                    void* context) {
    // A value that cannot be read counts as not disabled, so the query is refused only when the
    // value was read and is not zero.
    DWORD disabled = 0;
    if (gui.driverInfo->getPrinterDataDword(L"Disable_Auto_Config", disabled,
                                            ModuleIniKeys::ui_scope) &&
        disabled != 0)
        return false;
    if (!gui.driverInfo->isRegistryWritable())
        return false;
    // The helper window takes the foreground window's place and size, so that a dialog placed by
    // it appears there: a window from (100, 50) to (900, 650) gives 800 by 600. It has no visible
    // style and is never shown here. If there is no foreground window, the rectangle stays all
    // zero.
    RECT area{};
    GetWindowRect(GetForegroundWindow(), &area);
    HWND hidden = runIsolated(guiModuleInstance(), [&] {
        return CreateWindowExW(0, L"Static", L"", 0, area.left, area.top, area.right - area.left,
                               area.bottom - area.top, nullptr, nullptr, guiModuleInstance(),
                               nullptr);
    });
    bool ran = false;
    try {
        ScreenEnvironment environment = environmentOf(gui);
        // Only this copy drops the printer handle and takes the caller's metadata; the members the
        // sheet's pages were built with stay as they are.
        environment.printerHandle = nullptr;
        environment.metaData = metaData;
        auto dialog =
            makeSharedChecked(new (std::nothrow) SubDialog(L"dialog_bidi", environment, hidden));
        auto model =
            Application::create(metaData, gui.driverInfo, gui.metaDataAdapter, gui.applications);
        auto query = BidiCommunicator::create(L"bidi", model, hidden, dialog);
        auto record = makeSharedChecked(new (std::nothrow) CallbackRecord{function, context});
        if (query) {
            // The command shares ownership of the record, so function and context stay reachable
            // for as long as the command is kept.
            query->setCommand(1, makeMemberCommand(record, &CallbackRecord::callCallback));
            query->execute();
            // True says that execute returned without throwing, not that the device answered.
            ran = true;
        }
    } catch (...) {
        // Leaving the try block has already dropped the local dialog, model and query, so the
        // window goes after them on this path as on the normal one. The exception travels on to
        // autoConfig, which answers false.
        DestroyWindow(hidden);
        throw;
    }
    DestroyWindow(hidden);
    return ran;
}

bool validHandle(void* handle) {
    // Besides null this rejects the value with all bits set, the pattern of INVALID_HANDLE_VALUE.
    // Any other pointer is taken as a GuiObjects_S, so the caller must pass only a handle from
    // createProperty that has not been destroyed.
    return handle && handle != reinterpret_cast<void*>(~uintptr_t(0));
}

}  // namespace

void setGuiModuleInstance(HMODULE module) {
    g_instance = module;
}

HMODULE guiModuleInstance() {
    return g_instance;
}

HPROPSHEETPAGE* createProperty(MetaDataIF* metaData, int32_t isDevice, PrinterHandle* printer,
                               CriticalSectionLock* lock, PropertySheetCallback function,
                               void* context, int32_t* pageCount, int32_t* startPage,
                               void** handle) {
    int32_t count = 0, start = 0;
    GuiObjects_S* gui = nullptr;
    HPROPSHEETPAGE* pages = nullptr;
    try {
        initCommonControls();
        registerMessageBoxHook(lock);
        gui = new (std::nothrow) GuiObjects_S();
        if (!gui)
            throw std::bad_alloc();
        // The handle is handed out before the build starts and taken back to null if the build
        // fails, so a caller never keeps one to a failed sheet.
        if (handle)
            *handle = gui;
        pages =
            buildInstance(*gui, metaData, isDevice, printer, lock, function, context, count, start);
    } catch (...) {
        pages = nullptr;
        count = 0;
        // The same teardown serves a half-built object, which is why it tests members before using
        // them. A null gui, after a failed allocation, is ignored there.
        destroyProperty(gui);
        if (handle)
            *handle = nullptr;
    }
    // The three output pointers are optional, and the counts are written on failure too, with
    // pageCount then 0.
    if (pageCount)
        *pageCount = count;
    if (startPage)
        *startPage = start;
    return pages;
}

void destroyProperty(void* handle) {
    if (!handle)
        return;
    auto* gui = static_cast<GuiObjects_S*>(handle);
    try {
        // Answers the registerHook call that createProperty makes for each sheet.
        ImageHack::unregisterHook(kHookName, gui->lock);
        // Has to run before releaseMembers, because it asks the sheet host whether the sheet was
        // applied and writes through the local storage.
        writeUsageLog(*gui);
        if (gui->activationContext != INVALID_HANDLE_VALUE) {
            ActivationContext::release(gui->activationContext);
            gui->activationContext = INVALID_HANDLE_VALUE;
        }
        if (gui->resourceModule) {
            FreeLibrary(gui->resourceModule);
            gui->resourceModule = nullptr;
        }
        // The pages are let go while this sheet's COM use is still counted; releaseComUse may shut
        // COM down when it was the last one.
        gui->pages.clear();
        releaseComUse(gui->lock);
        releaseMembers(*gui);
        delete gui;
    } catch (...) {
    }
}

bool autoConfig(MetaDataIF* metaData, void* handle, PropertySheetCallback function, void* context) {
    try {
        if (!validHandle(handle))
            throw std::invalid_argument("lpvHandle is invalid.");
        auto* gui = static_cast<GuiObjects_S*>(handle);
        // Without driver information there is nothing to query with, and runDeviceQuery would use
        // the empty pointer at once.
        if (!gui->driverInfo)
            return false;
        return runDeviceQuery(*gui, metaData, function, context);
    } catch (...) {
        return false;
    }
}
