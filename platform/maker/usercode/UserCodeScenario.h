// What the stand-in user-code provider answers, set by a test as machine settings:
//   "ucprovider.QUCOpenUCDataA"   its result (default 0, success);
//   "ucprovider.SizeQuery"        the result of QUCGetClientUserCodeA asked for the size;
//   "ucprovider.Fetch"            the result of QUCGetClientUserCodeA given the buffer;
//   "ucprovider.Size"             the size it reports (default: the code's length + 1);
//   "ucprovider.UserCode"         the user code.
// Each call is appended to "ucprovider.Calls": "QUCOpenUCDataA", "QUCGetClientUserCodeA(size)",
// "QUCGetClientUserCodeA(buffer)", "QUCCloseUCDataA"; a call with arguments other than the
// documented ones answers 87 and records "<call>!".
#pragma once

namespace maker::usercode {

constexpr const wchar_t* kOpen = L"ucprovider.QUCOpenUCDataA";
constexpr const wchar_t* kSizeQuery = L"ucprovider.SizeQuery";
constexpr const wchar_t* kFetch = L"ucprovider.Fetch";
constexpr const wchar_t* kSize = L"ucprovider.Size";
constexpr const wchar_t* kUserCode = L"ucprovider.UserCode";
constexpr const wchar_t* kCalls = L"ucprovider.Calls";

}  // namespace maker::usercode
