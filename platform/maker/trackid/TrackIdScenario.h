// What the stand-in track-ID library answers, set by a test as machine settings:
//   "qtrkid64.Result"   its result (default 0, success); any other value writes nothing;
//   "qtrkid64.TrackID"  the ID (default: "TI", the machine's local time as yyyymmddhhmmss and
//                       a four-digit running number: 20 characters, so not NUL-terminated);
//   "qtrkid64.Length"   the length it reports (default: the number of characters written).
// Each call is appended to "qtrkid64.Calls": "TIMakeTrackID", or "TIMakeTrackID!" for a call
// with other than the documented arguments, which answers 87.
#pragma once

namespace maker::trackid {

constexpr const wchar_t* kResult = L"qtrkid64.Result";
constexpr const wchar_t* kTrackId = L"qtrkid64.TrackID";
constexpr const wchar_t* kLength = L"qtrkid64.Length";
constexpr const wchar_t* kCalls = L"qtrkid64.Calls";

}  // namespace maker::trackid
