/*
 * Follows a device context through its print job and tells hook modules about it. Before the DC
 * exists, the caller's DEVMODE is copied and stamped; once it exists, that copy is taken back and
 * decoded into a MetaComponent stored under the HDC. The document events then look the component
 * up, notify the modules and, at the end of the job, clear the job's stored values. Deleting the
 * DC drops the component. The stamped copies, components and job ids live in one
 * DocumentEventState, which dispatch() locks for the whole event.
 */
#include "driver/ui/mono/ddi/interface/DocumentEvent.h"

#include <cstring>
#include <cwctype>

#include <winddiui.h>
#include <windows.h>

#include "common/foundation/DriverEscapes.h"
#include "common/include/HookDispatcherIF.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"
#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationUIInterface.h"

namespace {

// The stamp lies in the DEVMODE's reserved word, which neither checksum covers.
constexpr size_t kStampOffset = offsetof(DrvDevmode_S, reserved);

// Both sizes must match exactly, because stamp() copies a fixed kDrvDevmodeSize bytes whatever the
// DEVMODE itself claims.
bool isDriverDevmode(const DEVMODEW* devmode) {
    return devmode && devmode->dmSize == kDrvDevmodePublicSize &&
           devmode->dmDriverExtra == kDrvDevmodePrivateSize;
}

// The pointer is borrowed from the map and is valid only until forget() erases the entry, so it
// must not be kept beyond the event.
MetaComponent* componentOf(HDC hdc, DocumentEventState& state) {
    auto found = state.documents.find(hdc);
    return found == state.documents.end() ? nullptr : found->second.get();
}

// The model's user-interface event dispatcher, when the DC keeps a model and a DEVMODE.
UiEventHookIF* announcerOf(MetaComponent* component) {
    // A non-null answer therefore also tells the caller that component, model and devmode can be
    // dereferenced without further tests.
    if (!component || !component->model || !component->devmode)
        return nullptr;
    return component->model->getUiEventHook();
}

// What an event's handler reads from its input and writes to its output; 0 where it uses
// none. A buffer given with a size below these is refused.
struct EventSizes {
    ULONG in;
    ULONG out;
};

EventSizes sizesOf(int escape) {
    switch (escape) {
        case DOCUMENTEVENT_CREATEDCPRE:
            return {sizeof(DOCEVENT_CREATEDCPRE), sizeof(PDEVMODEW)};
        case DOCUMENTEVENT_CREATEDCPOST:
            return {sizeof(PDEVMODEW), 0};
        case DOCUMENTEVENT_STARTDOCPOST:
            return {sizeof(int32_t), 0};
        default:
            return {0, 0};
    }
}

// A null buffer or a zero size does not count as short; the handlers treat those as nothing given
// and return. With 8-byte pointers, a 4-byte input to CREATEDCPOST is refused.
bool isShort(ULONG size, PVOID buffer, ULONG needed) {
    return buffer && size != 0 && size < needed;
}

}  // namespace

DocumentEventState& DocumentEvent::processState() {
    // One state serves the whole process, since the events of one DC arrive as separate calls.
    static DocumentEventState state;
    return state;
}

DWORD DocumentEvent::contextFlagsFor(const std::wstring& executablePath) {
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // taken whole.
    std::wstring name = executablePath.substr(executablePath.find_last_of(L'\\') + 1);
    for (wchar_t& c : name) {
        // Only characters below 256 are lowered, which is enough for the comparison with an ASCII
        // name: "SPLWOW64.EXE" matches.
        if (c < 256)
            c = static_cast<wchar_t>(std::towlower(c));
    }
    return name == L"splwow64.exe" ? kProxyContextFlags : kContextFlags;
}

int DocumentEvent::dispatch(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in,
                            ULONG outSize, PVOID out, DocumentEventState& state) {
    const EventSizes needed = sizesOf(escape);
    // Sizes are checked before the lock is taken and before a handler reads its buffers. This is
    // the only path that reports failure.
    if (isShort(inSize, in, needed.in) || isShort(outSize, out, needed.out))
        return DOCUMENTEVENT_FAILURE;
    // The mutex is recursive, so a module that causes another event on the same thread while being
    // notified does not deadlock.
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // Exceptions must not leave through the driver's entry point, and a failed handler does not
    // fail the caller's print job: the event still reports success.
    try {
        switch (escape) {
            case DOCUMENTEVENT_CREATEDCPRE:
                stamp(inSize, in, outSize, out, state);
                break;
            case DOCUMENTEVENT_CREATEDCPOST:
                keep(printer, hdc, inSize, in, state);
                break;
            case DOCUMENTEVENT_STARTDOC:
                announceStamp(hdc, escape, inSize, in, outSize, out, state);
                break;
            case DOCUMENTEVENT_STARTDOCPOST:
                announceJobStart(hdc, escape, inSize, in, outSize, out, state);
                break;
            case DOCUMENTEVENT_ENDDOCPOST:
                announceJobEnd(printer, hdc, escape, inSize, in, outSize, out, state);
                break;
            case DOCUMENTEVENT_DELETEDC:
                forget(hdc, state);
                break;
            default:
                break;
        }
    } catch (...) {
        // What the handler stored before the failure stays stored.
    }
    return DOCUMENTEVENT_SUCCESS;
}

void DocumentEvent::stamp(ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                          DocumentEventState& state) {
    if (inSize == 0 || !in || outSize == 0 || !out)
        return;
    const auto* request = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
    // Information contexts and DEVMODEs of another layout get no copy, and the output pointer
    // stays as the caller set it.
    if (request->bIC || !isDriverDevmode(request->pdm))
        return;
    auto* copy = new BYTE[kDrvDevmodeSize];
    std::memcpy(copy, request->pdm, kDrvDevmodeSize);
    // The tick count goes into the copy only; the caller's own DEVMODE is left unchanged.
    const DWORD ticks = GetTickCount();
    std::memcpy(copy + kStampOffset, &ticks, sizeof ticks);
    // The set records which pointers were allocated here. keep() frees a pointer only if it finds
    // it in this set.
    state.stamped.insert(copy);
    *static_cast<PDEVMODEW*>(out) = reinterpret_cast<PDEVMODEW>(copy);
}

void DocumentEvent::keep(HANDLE printer, HDC hdc, ULONG inSize, PVOID in,
                         DocumentEventState& state) {
    if (!hdc || !in || inSize == 0)
        return;
    // The input is the address of the caller's DEVMODE pointer, not the DEVMODE itself, which is
    // why it can be cleared below.
    auto* handedOut = static_cast<PDEVMODEW*>(in);
    // Only a copy this module made is taken back (and freed).
    BYTE* copy = state.stamped.erase(*handedOut) ? reinterpret_cast<BYTE*>(*handedOut) : nullptr;
    // The copy is freed when keep() ends, so the caller must not be left holding its address.
    if (copy)
        *handedOut = nullptr;
    // From here the copy is freed on each way out, including the early return and an exception
    // from the calls below.
    std::unique_ptr<BYTE[]> stamped(copy);
    auto context = std::make_unique<DriverContext>(contextFlagsFor(executablePath()));
    std::unique_ptr<PrinterHandle> handle(
        required(PrinterHandle::createFromHandle(printer), "PrinterHandle"));
    std::unique_ptr<MetaDataIF> model(
        required(createMetaData(context.get(), handle.get()), "MetaData"));
    // Without a stamped copy, or with a component already stored for this DC, the objects just
    // built are discarded and the stored component stays as it is.
    if (!stamped || state.documents.count(hdc))
        return;
    auto component = std::make_unique<MetaComponent>();
    component->devmode = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(stamped.get(), *component->devmode);
    component->printer = std::move(handle);
    component->context = std::move(context);
    component->model = std::move(model);
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object
    // where it is, so the reference stays valid.
    MetaComponent& kept = *component;
    state.documents.emplace(hdc, std::move(component));
    // The component is stored before its settings load, so it remains available to later events
    // even if convert() throws.
    if (hookModulesSee(*kept.model))
        convert(*kept.model, kept.context.get(), kept.printer.get(), &kept.devmode->dmPublic);
}

// Only hook modules read a DC's model: the "uievent" modules it is announced to, and the
// "capsdb" modules whose feature events run while the settings load into it. With neither
// listed, loading it (a capability database object of its own) would change nothing seen.
bool DocumentEvent::hookModulesSee(MetaDataIF& model) {
    UiEventHookIF* announcer = model.getUiEventHook();
    if (announcer && announcer->reachesModules())
        return true;
    FeatureHookIF* features = model.getFeatureHook();
    if (!features)
        return false;
    HookModuleName_S* modules = features->listModules();
    // Only the presence of a module matters. The test is made before the list is given back,
    // because the pointer must not be relied on afterwards.
    const bool listed = modules != nullptr;
    features->freeModuleList(modules);
    return listed;
}

void DocumentEvent::announceStamp(HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                                  PVOID out, DocumentEventState& state) {
    MetaComponent* component = componentOf(hdc, state);
    UiEventHookIF* announcer = announcerOf(component);
    if (!announcer)
        return;
    // The modules receive the reserved word of the kept DEVMODE as decimal text, the field that
    // stamp() fills in the copy.
    const std::wstring text = std::to_wstring(component->devmode->reserved);
    announcer->notify(hdc, static_cast<ULONG>(escape), inSize, in, static_cast<LONG>(outSize), out,
                      component->context.get(), translator_, component->model.get(), text.c_str());
}

void DocumentEvent::announceJobStart(HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                                     PVOID out, DocumentEventState& state) {
    MetaComponent* component = componentOf(hdc, state);
    UiEventHookIF* announcer = announcerOf(component);
    if (!announcer || inSize == 0 || !in)
        return;
    int32_t jobId = 0;
    // dispatch() has already refused a non-zero size below four bytes, so the copy stays inside
    // the input; memcpy also avoids any alignment demand on the buffer.
    std::memcpy(&jobId, in, sizeof jobId);
    const std::wstring text = std::to_wstring(jobId);
    announcer->notify(hdc, static_cast<ULONG>(escape), inSize, in, static_cast<LONG>(outSize), out,
                      component->context.get(), translator_, component->model.get(), text.c_str());
    // Recorded after the notification, for announceJobEnd to find. emplace does not replace an id
    // already stored for the DC.
    state.jobs.emplace(hdc, jobId);
}

void DocumentEvent::announceJobEnd(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in,
                                   ULONG outSize, PVOID out, DocumentEventState& state) {
    if (!state.documents.count(hdc))
        return;
    int32_t jobId = 0;
    // Only when no DC has a recorded job is the id asked for through the DC. Once any is recorded,
    // a DC without its own entry gets 0.
    if (state.jobs.empty()) {
        jobId = graphicsJobId(hdc);
    } else {
        auto found = state.jobs.find(hdc);
        jobId = found == state.jobs.end() ? 0 : found->second;
    }
    const std::wstring text = std::to_wstring(jobId);
    MetaComponent* component = componentOf(hdc, state);
    if (UiEventHookIF* announcer = announcerOf(component)) {
        announcer->notify(hdc, static_cast<ULONG>(escape), inSize, in, static_cast<LONG>(outSize),
                          out, component->context.get(), nullptr, component->model.get(),
                          text.c_str());
    }
    // Runs even when there is no announcer, so clearing the job's values does not depend on hook
    // modules.
    endOfJob(printer, jobId);
    state.jobs.erase(hdc);
}

void DocumentEvent::endOfJob(HANDLE printer, int32_t jobId) {
    DriverContext context(kContextFlags);
    // Built from the printer handle of this event, not taken from the kept component.
    std::unique_ptr<PrinterHandle> handle(
        required(PrinterHandle::createFromHandle(printer), "PrinterHandle"));
    clearJobValues(&context, handle.get(), std::to_wstring(jobId));
}

void DocumentEvent::forget(HDC hdc, DocumentEventState& state) {
    // Destroys the component with its model, DEVMODE, context and printer handle. An HDC that was
    // never kept is ignored.
    state.documents.erase(hdc);
}

std::unique_ptr<ComponentFactoryIF> DocumentEvent::factory(DriverContext* context,
                                                           PrinterHandle* printer) {
    return std::unique_ptr<ComponentFactoryIF>(
        required(ComponentFactory::create(module_, lock_, translator_, capsDB_, printer, context),
                 "ComponentFactoryIF"));
}

MetaDataIF* DocumentEvent::createMetaData(DriverContext* context, PrinterHandle* printer) {
    // The factory is a temporary that is gone when this returns, so the model must not depend on
    // it. The caller owns the returned pointer, which keep() puts into a unique_ptr.
    return factory(context, printer)->createMetaData();
}

void DocumentEvent::convert(MetaDataIF& model, DriverContext* context, PrinterHandle* printer,
                            const DEVMODEW* devmode) {
    // The validation object works on the given model and is destroyed here; what convert loads
    // remains in the model.
    std::unique_ptr<ValidationIF> validation(
        required(factory(context, printer)->createValidation(&model), "Validation"));
    validation->convert(devmode, nullptr, 0);
}

void DocumentEvent::clearJobValues(DriverContext* context, PrinterHandle* printer,
                                   const std::wstring& jobName) {
    std::unique_ptr<PrivateInformationUIInterface> personal(required(
        factory(context, printer)->createPrivateInformationUI(), "PrivateInformationUIInterface"));
    personal->clearJobValues(jobName);
}

int32_t DocumentEvent::graphicsJobId(HDC hdc) {
    int32_t jobId = 0;
    // ExtEscape answers zero when the escape is not supported and a negative number on error; both
    // give job id 0.
    if (ExtEscape(hdc, static_cast<int>(kEscapeJobId), 0, nullptr, sizeof jobId,
                  reinterpret_cast<LPSTR>(&jobId)) <= 0)
        return 0;
    return jobId;
}

std::wstring DocumentEvent::executablePath() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit makes the call return MAX_PATH, and a failure returns 0. Both give
    // an empty path, for which contextFlagsFor picks kContextFlags.
    return std::wstring(path, length < MAX_PATH ? length : 0);
}
