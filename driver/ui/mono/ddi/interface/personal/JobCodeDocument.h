// Job-code documents: compressed blocks of a JSON object whose members are job-code items.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace JobCodeDocument {

// The members the maker's account libraries supply.
constexpr const wchar_t* kLoginUserName = L"loginusername";
constexpr const wchar_t* kLoginPassword = L"loginpassword";
constexpr const wchar_t* kUserCode = L"usercode";

// The block of "{}", which stands for an absent document.
std::vector<BYTE> empty();
// True when the document opens and has at least one member.
bool hasMembers(std::vector<BYTE>& document);

}  // namespace JobCodeDocument
