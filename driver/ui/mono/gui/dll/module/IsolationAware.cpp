/*
 * Makes an activation context from the module's manifest resource current for as long as the scope
 * object lives, and undoes on destruction the steps that succeeded.
 */
#include "driver/ui/mono/gui/dll/module/IsolationAware.h"

namespace {

constexpr WORD kLibraryManifestId = 2;

}  // namespace

IsolationScope::IsolationScope(HMODULE module) {
    if (!module)
        return;
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.hModule = module;
    request.lpResourceName = MAKEINTRESOURCEW(kLibraryManifestId);
    context_ = CreateActCtxW(&request);
    // Creation and activation are recorded apart, because a context that was created but not
    // activated must still be released, yet not deactivated.
    if (context_ != INVALID_HANDLE_VALUE)
        active_ = ActivateActCtx(context_, &cookie_) != FALSE;
}

IsolationScope::~IsolationScope() {
    if (active_)
        DeactivateActCtx(0, cookie_);
    if (context_ != INVALID_HANDLE_VALUE)
        ReleaseActCtx(context_);
}
