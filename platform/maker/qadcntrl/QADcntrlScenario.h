// What the stand-in authentication library answers, set by a test as machine settings (so a
// second process of the machine sees the same scenario):
//   "QADcntrl.<function>"      the function's result (default 0, success), for QADGetLibMode,
//                              QADGetMaxLength, QADOpen and QADGetUserAccount;
//   "QADcntrl.MaxUserName"     the maximum user-name length it reports (default 32);
//   "QADcntrl.MaxPassword"     the maximum password length it reports (default 32);
//   "QADcntrl.UserName"        the account's login name;
//   "QADcntrl.Password"        the account's password.
// Each call is appended to "QADcntrl.Calls" ("QADOpen;QADGetUserAccount;..."). A call with
// arguments other than the documented ones answers 87 and records "<function>!".
#pragma once

namespace maker::qadcntrl {

constexpr const wchar_t* kPrefix = L"QADcntrl.";
constexpr const wchar_t* kMaxUserName = L"QADcntrl.MaxUserName";
constexpr const wchar_t* kMaxPassword = L"QADcntrl.MaxPassword";
constexpr const wchar_t* kUserName = L"QADcntrl.UserName";
constexpr const wchar_t* kPassword = L"QADcntrl.Password";
constexpr const wchar_t* kCalls = L"QADcntrl.Calls";

}  // namespace maker::qadcntrl
