// The access lists kept for files and folders: CreateFileW and CreateDirectoryW keep the DACL
// of the descriptor they were given with the new object, so tests can read back what the code
// asked for. The stand-in does not enforce them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct KeptAce {
    uint8_t type = 0;   // ACCESS_ALLOWED_ACE_TYPE (0) or ACCESS_DENIED_ACE_TYPE (1)
    uint8_t flags = 0;  // inheritance flags
    uint32_t mask = 0;
    std::wstring sid;  // "S-1-1-0" and the like
};

struct KeptAccessList {
    bool isProtected = false;  // SE_DACL_PROTECTED: no entries inherited from the parent
    std::vector<KeptAce> aces;
};

// False when the object does not exist or was made without a list.
bool keptAccessList(const std::wstring& windowsPath, KeptAccessList& list);

}  // namespace platform
