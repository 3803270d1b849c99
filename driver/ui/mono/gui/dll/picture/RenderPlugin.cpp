/*
 * Finds a renderer DLL, creates its drawing object and has it paint name and value pairs into a
 * device context. Creation runs in a fixed order: the fields are stored, the module is located,
 * loaded and bound, the object is made, and then two name lists are read from a configuration
 * document. Each paint turns the value map into a temporary linked list that the plug-in walks.
 * The object belongs to the plug-in's code, so the module has to stay loaded as long as the object
 * exists.
 */
#include "driver/ui/mono/gui/dll/picture/RenderPlugin.h"

#include <algorithm>
#include <new>

#include "common/foundation/DllFile.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/StringUtil.h"
#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

// The plug-in receives these nodes by pointer, so their layout is part of the call contract: 24
// bytes with 8-byte pointers, 12 with 4-byte ones.
static_assert(sizeof(RenderPlugin::RenderItem) == 3 * sizeof(void*), "three pointers a node");

namespace {

// A missing export comes back as a null function pointer, so callers test the result before
// calling it.
template <class Fn>
Fn bindExport(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The nodes of one paint; every node and string is freed with the list.
class ItemList {
  public:
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() {
        while (first_) {
            RenderPlugin::RenderItem* next = first_->next;
            delete[] first_->name;
            delete[] first_->value;
            delete first_;
            first_ = next;
        }
    }
    void append(const std::wstring& name, const std::wstring& value) {
        // The node is linked in with null strings before the texts are allocated. If one of those
        // allocations throws, the destructor still reaches the node, and delete[] on a null
        // pointer does nothing.
        auto* node = new RenderPlugin::RenderItem{nullptr, nullptr, nullptr};
        (last_ ? last_->next : first_) = node;
        last_ = node;
        node->name = RenderPlugin::toWideCharArray(name);
        node->value = RenderPlugin::toWideCharArray(value);
    }
    RenderPlugin::RenderItem* first() const { return first_; }

  private:
    RenderPlugin::RenderItem* first_ = nullptr;
    RenderPlugin::RenderItem* last_ = nullptr;
};

}  // namespace

std::shared_ptr<RenderPlugin> RenderPlugin::create(CriticalSectionLock* lock, HMODULE module,
                                                   PrinterHandle* printer,
                                                   const std::shared_ptr<LocalStorage>& storage,
                                                   const std::wstring& configFileUri,
                                                   const std::wstring& dllName) {
    // The unique_ptr owns the half-built plug-in, so each early return or exception runs the
    // destructor, which releases whatever load had obtained.
    std::unique_ptr<RenderPlugin> plugin(new (std::nothrow) RenderPlugin);
    if (!plugin)
        return nullptr;
    try {
        plugin->lock_ = lock;
        plugin->module_ = module;
        plugin->printer_ = printer;
        plugin->storage_ = storage;
        plugin->configFileUri_ = configFileUri;
        plugin->dllName_ = dllName;
        if (!plugin->load())
            return nullptr;
        // An exception while the document is being resolved fails the whole creation, whereas a
        // list that cannot be read is just left empty.
        plugin->readNameLists();
        return std::shared_ptr<RenderPlugin>(plugin.release());
    } catch (...) {
        return nullptr;
    }
}

RenderPlugin::~RenderPlugin() {
    try {
        // The release function is code inside the module, so it must run before dll_ is dropped.
        // The catch keeps an exception from leaving the destructor, which would end the process.
        if (releaseObject_)
            releaseObject_(object_);
    } catch (...) {
    }
    itemList_.clear();
    eraseTriggerList_.clear();
    storage_.reset();
    dll_.reset();
}

bool RenderPlugin::load() {
    // Plug-in modules are code: only a plain file name is looked for, and only the locator's
    // copy in the driver's local data folder is loaded.
    if (!StringUtil::isPlainPathPart(dllName_))
        return false;
    const std::wstring archive =
        ModuleIni::getDataFilePath(module_, DataFileKind::pluginRepository);
    DataFileLocator locator(lock_, module_, printer_, archive, L"dlz");
    const std::wstring path = locator.findFile(std::wstring(), dllName_);
    if (path.empty())
        return false;
    dll_ = DllFile::load(path);
    if (!dll_)
        return false;
    bind();
    // The create function is the one export required here. Without the paint export, or with a
    // null object, loading still succeeds and paint answers false.
    if (!createObject_)
        return false;
    object_ = createObject_();
    return true;
}

void RenderPlugin::bind() {
    const HMODULE handle = dll_->getHandle();
    createObject_ = bindExport<CreateObjectFn>(handle, "QCI_CreateObject");
    releaseObject_ = bindExport<ReleaseObjectFn>(handle, "QCI_ReleaseObject");
    paintImage_ = bindExport<PaintImageFn>(handle, "QCI_PaintImage");
}

void RenderPlugin::readNameLists() {
    if (!storage_)
        return;
    const ResourceResolver::Document document = ResourceResolver(storage_).resolve(configFileUri_);
    if (document.name.empty())
        return;
    // Each key has its own try block, so a failure on one list does not cost the other.
    const auto read = [&](const wchar_t* key, std::vector<std::wstring>& list) {
        try {
            list = storage_->getStringList(document.folder, document.name, L".%",
                                           JsonPath::keyArgs(key));
        } catch (...) {
            list.clear();
        }
    };
    read(L"itemlist", itemList_);
    // The key is looked up in exactly this spelling; altering it here would ask for a different
    // entry.
    read(L"eracetriggerlist", eraseTriggerList_);
}

std::vector<std::wstring> RenderPlugin::getItemList() {
    return itemList_;
}

std::vector<std::wstring> RenderPlugin::getEraseTriggerList() {
    return eraseTriggerList_;
}

bool RenderPlugin::paint(const Values& values, HDC dc) {
    if (!object_ || !dc || !paintImage_)
        return false;
    ItemList items;
    // The map is walked in key order, so the plug-in gets the items sorted by name, not in the
    // order they were added.
    for (const auto& entry : values)
        if (!entry.first.empty() && !entry.second.empty())
            items.append(entry.first, entry.second);
    if (!items.first())
        return false;
    // A result of 1 counts as painted and anything else as failure. The nodes live until this
    // function returns, so the plug-in must not keep pointers to them.
    return paintImage_(object_, items.first(), dc) == 1;
}

wchar_t* RenderPlugin::toWideCharArray(const std::wstring& text) {
    // The trailing parentheses zero the array, which supplies the terminator that the copy leaves
    // out: "A4" takes three elements, the last of them 0.
    auto* array = new wchar_t[text.size() + 1]();
    std::copy(text.begin(), text.end(), array);
    return array;
}

void RenderPlugin::eraseBackground(HDC dc, const RECT& rect) {
    const COLORREF background = RGB(0xFE, 0xFE, 0xFE);
    // The pen has the brush's colour because Rectangle draws its outline with the pen. Right and
    // bottom edges are excluded, so 0, 0, 100, 50 fills x 0 to 99 and y 0 to 49.
    HPEN pen = CreatePen(PS_SOLID, 1, background);
    HBRUSH brush = CreateSolidBrush(background);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    // The old objects go back first, since a pen or brush must not be deleted while it is selected
    // into a context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
