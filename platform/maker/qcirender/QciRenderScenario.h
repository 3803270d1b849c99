// What the stand-in renderer plug-in answers, set by a test as machine settings:
//   "qcirender.Answer"  the result of QCI_PaintImage (default 1, painted).
// Each call is appended to "qcirender.Calls" ("QCI_CreateObject;QCI_PaintImage;..."), and the
// items of the last paint are kept in "qcirender.Items" ("name=value;name=value") and the size
// of the bitmap it painted into in "qcirender.Size" ("96x96").
// The module built as qcirender_nopaint.dll lacks QCI_PaintImage.
#pragma once

namespace maker::qcirender {

constexpr const wchar_t* kAnswer = L"qcirender.Answer";
constexpr const wchar_t* kCalls = L"qcirender.Calls";
constexpr const wchar_t* kItems = L"qcirender.Items";
constexpr const wchar_t* kSize = L"qcirender.Size";

}  // namespace maker::qcirender
