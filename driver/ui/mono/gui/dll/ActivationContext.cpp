/*
 * Makes a Windows activation context from the manifest inside a module file and releases it again.
 * Both functions look up their kernel32 entry at run time through a library object that lives for
 * one call. No exception leaves either: create turns a failure into INVALID_HANDLE_VALUE, and
 * release ignores it.
 */
#include "driver/ui/mono/gui/dll/ActivationContext.h"

#include <stdexcept>

#include "driver/ui/mono/gui/dll/BoundLibrary.h"

namespace {

// The manifest resource of a library that uses isolation-aware components.
constexpr WORD kLibraryManifestId = 2;

using CreateActCtxProc = HANDLE (*)(PCACTCTXW);
using ReleaseActCtxProc = void (*)(HANDLE);

void requireLoaded(const BoundLibrary& kernel32) {
    if (!kernel32.isLoaded())
        throw std::runtime_error("LoadLibrary() is failed.");
}

}  // namespace

namespace ActivationContext {

HANDLE create(const std::wstring& modulePath) {
    try {
        BoundLibrary kernel32(L"KERNEL32.DLL");
        requireLoaded(kernel32);
        auto createActCtx = kernel32.bind<CreateActCtxProc>("CreateActCtxW");
        if (!createActCtx)
            return INVALID_HANDLE_VALUE;
        ACTCTXW request{};
        request.cbSize = sizeof(request);
        // Without this flag Windows ignores lpResourceName.
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = modulePath.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(kLibraryManifestId);
        return createActCtx(&request);
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
}

void release(HANDLE context) {
    try {
        BoundLibrary kernel32(L"KERNEL32.DLL");
        requireLoaded(kernel32);
        auto releaseActCtx = kernel32.bind<ReleaseActCtxProc>("ReleaseActCtx");
        // The handle check lets a caller pass on the result of a failed create.
        if (releaseActCtx && context != INVALID_HANDLE_VALUE)
            releaseActCtx(context);
    } catch (...) {
    }
}

}  // namespace ActivationContext
