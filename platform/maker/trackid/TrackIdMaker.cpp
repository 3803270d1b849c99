// Stand-in of the maker's track-ID library: it hands out the track ID of the scenario a test
// set (TrackIdScenario.h), or one of its own made from the machine's clock, and checks that
// the driver calls it with the documented arguments.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include <TrackIdLibrary.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/maker/trackid/TrackIdScenario.h"

namespace {

using namespace maker::trackid;

constexpr LONG kBadArgument = 87;

constexpr wchar_t kUnset[] = L"\x1";  // what a missing setting reads as

std::atomic<unsigned> g_sequence{0};

void record(const std::wstring& call) {
    const std::wstring log = platform::machineSetting(kCalls);
    platform::setMachineSetting(kCalls, log.empty() ? call : log + L";" + call);
}

std::string ownTrackId() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char id[64];
    std::snprintf(id, sizeof id, "TI%04u%02u%02u%02u%02u%02u%04u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, ++g_sequence % 10000);
    return id;
}

std::string trackId() {
    const std::wstring given = platform::machineSetting(kTrackId, kUnset);
    if (given == kUnset)
        return ownTrackId();
    std::string narrow(given.size() * 2 + 1, '\0');
    const int n =
        WideCharToMultiByte(CP_ACP, 0, given.c_str(), static_cast<int>(given.size()), &narrow[0],
                            static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return narrow;
}

}  // namespace

QIVS_EXPORT LONG TIMakeTrackID(DWORD reserved, char* buffer, DWORD* length) {
    if (reserved != 0 || !buffer || !length || *length != TI_TRACKID_SIZE) {
        record(L"TIMakeTrackID!");
        return kBadArgument;
    }
    record(L"TIMakeTrackID");
    const LONG result = static_cast<LONG>(platform::machineSettingNumber(kResult, 0));
    if (result != 0)
        return result;
    const std::string id = trackId();
    const size_t n = std::min<size_t>(id.size(), *length);
    std::copy(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    *length =
        static_cast<DWORD>(platform::machineSettingNumber(kLength, static_cast<unsigned long>(n)));
    return 0;
}
