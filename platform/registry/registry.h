// Internals of the registry service shared by its sources.
#pragma once

#include <string>

#include <windows.h>

namespace platform {

// The name of HKEY_CURRENT_USER's key under HKEY_USERS: the process's user. RegOpenCurrentUser
// opens the key of the user the calling thread acts as (its impersonated user).
std::wstring currentUserKeyName();

}  // namespace platform
