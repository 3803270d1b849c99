// Users of the stand-in machine as tests reach them.
#pragma once

#include <cstddef>
#include <string>

#include <windows.h>

namespace platform {

// A token for a user, as a logon would give (tests use it to impersonate a client).
HANDLE createUserToken(const std::wstring& user, TOKEN_TYPE type = TokenPrimary);

// Identifiers handed out by AllocateAndInitializeSid and not freed yet.
size_t outstandingSids();

}  // namespace platform
