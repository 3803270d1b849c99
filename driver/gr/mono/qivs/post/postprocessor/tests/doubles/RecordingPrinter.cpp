#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"

namespace PostDoubles {

std::vector<uint8_t> RecordingPrinter::bytes() const {
    std::vector<uint8_t> all;
    for (const auto& write : writes)
        all.insert(all.end(), write.begin(), write.end());
    return all;
}

BOOL recordingWrite(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
    auto* p = reinterpret_cast<RecordingPrinter*>(printer);
    ++p->calls;
    *written = 0;
    if (p->refuse) {
        --p->refuse;
        SetLastError(p->lastError);
        return FALSE;
    }
    DWORD accepted = length;
    if (p->shortWrites && length > p->shortLength) {
        --p->shortWrites;
        accepted = p->shortLength;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    p->writes.emplace_back(bytes, bytes + accepted);
    *written = accepted;
    return TRUE;
}

}  // namespace PostDoubles
