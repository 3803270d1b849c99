/*
 * Builds an option tree for the common property-sheet UI and routes its events back. create makes
 * the object and fill prepares the sheet description; addPages then picks the option or feature
 * names, has one OPTITEM built for each and hands the description to the sheet. While the sheet is
 * open, onSheetCallback finds the builders and the delegate through the user data. The description
 * points into this object's strings, items and callback data, so the object must outlive the
 * sheet.
 */
#include "driver/ui/mono/ddi/interface/CpsuiGui.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/Gui.h"
#include "driver/ui/mono/ddi/interface/OptionFactory.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace {

constexpr WORD kSheetUiSize = 128;
constexpr WORD kCallerVersion = 0x0310;
constexpr WORD kOptItemVersion = 0x0400;

// The non-null names of a database list, in its order.
std::vector<std::wstring> namesOf(const CDB_Name_S* list) {
    std::vector<std::wstring> names;
    for (; list; list = list->next) {
        if (list->name)
            names.emplace_back(list->name);
    }
    return names;
}

}  // namespace

CpsuiGui::CpsuiGui(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                   MetaDataIF* metadata, LiteDelegateIF* delegate)
    : module_(module), lock_(lock), printer_(printer), metadata_(metadata), delegate_(delegate) {}

CpsuiGui::~CpsuiGui() {
    // Builders are made over entries of the item array, so they go first; the default member order
    // would free the array before them.
    builders_ = OptItemBuilderSet();
    items_.reset();
}

CpsuiGui* CpsuiGui::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                           MetaDataIF* metadata, LiteDelegateIF* delegate) {
    if (!module || !printer || !metadata)
        return nullptr;
    try {
        std::unique_ptr<CpsuiGui> gui(required(
            new (std::nothrow) CpsuiGui(module, lock, printer, metadata, delegate), "Gui"));
        // The holder gives up the object only when fill succeeds; otherwise it deletes it on the
        // way out.
        return gui->fill() ? gui.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool CpsuiGui::fill() {
    printerName_ = printer_->getPrinterName();
    driverName_ = printer_->getDriverName();
    // This holds the address of builders_, so builders added later by buildItems are visible to
    // the callback without another update.
    callbackData_ = CpsuiCallbackData{&builders_, delegate_, &forwardToDelegate};
    sheetUi_ = COMPROPSHEETUI{};
    sheetUi_.cbSize = kSheetUiSize;
    sheetUi_.Flags = CPSUIF_UPDATE_PERMISSION;
    sheetUi_.hInstCaller = module_;
    // The sheet receives the string's own buffer, so driverName_ must not change after this; the
    // same goes for printerName_.
    sheetUi_.pCallerName = &driverName_[0];
    sheetUi_.UserData = reinterpret_cast<ULONG_PTR>(&callbackData_);
    sheetUi_.pfnCallBack = &CpsuiGui::onSheetCallback;
    sheetUi_.pOptItemName = &printerName_[0];
    sheetUi_.CallerVersion = kCallerVersion;
    sheetUi_.OptItemVersion = kOptItemVersion;
    database_ = metadata_->getCapsDB();
    wording_ = metadata_->getLangDB();
    return database_ && wording_;
}

bool CpsuiGui::addPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) {
    try {
        const CDB_Name_S* list =
            device ? database_->getOptionNameList() : database_->getFeatureNameList();
        const std::vector<std::wstring> names = namesOf(list);
        sheetUi_.pDlgPage = device ? CPSUI_PDLGPAGE_PRINTERPROP : CPSUI_PDLGPAGE_ADVDOCPROP;
        sheetUi_.cDlgPage = device ? 1 : 0;
        if (!list)
            return false;
        // A null list has already failed above. A list whose entries all lack names passes, and
        // the sheet is then added without new items.
        if (!names.empty() && !buildItems(names))
            return false;
        return callback && callback(sheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                    reinterpret_cast<LPARAM>(&sheetUi_), 0) != 0;
    } catch (...) {
        return false;
    }
}

// An OPTITEM whose builder is not kept is zeroed: its user data would point into the builder.
bool CpsuiGui::buildItems(const std::vector<std::wstring>& names) {
    // The names are set before the loop adds a builder under each of them.
    builders_.setNames(names);
    std::unique_ptr<OptionFactory> factory(required(
        OptionFactory::create(module_, lock_, printer_, database_, wording_), "OptionFactory"));
    // The array is released so that required can test the raw pointer, and is owned again at once
    // by the new holder.
    std::unique_ptr<OPTITEM[]> items(
        required(OptionFactory::createItems(names).release(), "OPTITEM[]"));
    // The sheet counts items in a WORD: with 70000 names only the first 65535 are built and
    // announced, where a plain cast would have left 4464.
    const size_t count = std::min<size_t>(names.size(), 0xFFFF);
    for (size_t i = 0; i < count; ++i) {
        if (!builders_.add(names[i], factory->buildItem(names[i], &items[i])))
            std::memset(static_cast<void*>(&items[i]), 0, sizeof items[i]);
    }
    // Moving the holder leaves the array at its address, so the item pointers given to the
    // builders stay valid.
    items_ = std::move(items);
    itemCount_ = count;
    sheetUi_.pOptItem = items_.get();
    sheetUi_.cOptItem = static_cast<WORD>(count);
    return true;
}

LONG CALLBACK CpsuiGui::onSheetCallback(PCPSUICBPARAM param) {
    if (!param || !param->UserData)
        return CPSUICB_ACTION_NONE;
    auto* data = reinterpret_cast<CpsuiCallbackData*>(param->UserData);
    switch (param->Reason) {
        case CPSUICB_REASON_SEL_CHANGED:
            // The changed item is passed on to its builder, and the answer tells the sheet that an
            // item changed.
            data->builders->dispatch(param->pCurItem);
            return CPSUICB_ACTION_OPTIF_CHANGED;
        case CPSUICB_REASON_APPLYNOW:
            // The 1 is the applied argument; both values are unused here.
            data->notify(data->delegate, 1, 0, 0);
            return CPSUICB_ACTION_NONE;
        default:
            return CPSUICB_ACTION_NONE;
    }
}
