// Accounts and tokens of the stand-in machine, shared by the services.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/handle.h"
#include "platform/testing/Users.h"

namespace platform {

std::wstring processUserName();
std::wstring interactiveUserName();
std::wstring explorerOwnerName();
// The user the calling thread acts as: its impersonated user, or the process's.
std::wstring threadUserName();

// Finds an account of the machine without case ("name" or "domain\name").
struct Account {
    std::wstring name;
    std::wstring domain;
    std::vector<BYTE> sid;
    SID_NAME_USE use = SidTypeUser;
};
bool lookupAccount(const std::wstring& name, Account& account);

// A process of the machine as the token calls see it (made by OpenProcess).
class ProcessObject : public KernelObject {
  public:
    DWORD id = 0;
    std::wstring imageName;
    std::wstring owner;
};

}  // namespace platform
