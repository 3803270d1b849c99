// The user-interface module's own activation context, made from the manifest (resource 2) of
// its file, which the property pages run in.
#pragma once

#include <string>

#include <windows.h>

namespace ActivationContext {

// The context of the module file at that path; INVALID_HANDLE_VALUE on any failure.
HANDLE create(const std::wstring& modulePath);
// Releases a context other than INVALID_HANDLE_VALUE.
void release(HANDLE context);

}  // namespace ActivationContext
