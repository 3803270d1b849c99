/*
 * Keeps a table from printer handle to recording object, because the write function gets only a
 * handle and must find the object to fill. An object enters under its own handle, may be attached
 * under more, and leaves on destruction. Each write then fails, falls short or is stored whole, as
 * the object's counters say.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"

#include <map>

namespace PostDoubles {

namespace {

std::map<HANDLE, RecordingPrinter*>& printers() {
    static std::map<HANDLE, RecordingPrinter*> p;
    return p;
}

}  // namespace

RecordingPrinter::RecordingPrinter() {
    printers()[handle()] = this;
}

// Drops each handle that leads here, since attach may have added some.
RecordingPrinter::~RecordingPrinter() {
    for (auto it = printers().begin(); it != printers().end();)
        it = it->second == this ? printers().erase(it) : std::next(it);
}

void RecordingPrinter::attach(HANDLE printer) {
    printers()[printer] = this;
}

std::vector<uint8_t> RecordingPrinter::bytes() const {
    std::vector<uint8_t> all;
    for (const auto& write : writes)
        all.insert(all.end(), write.begin(), write.end());
    return all;
}

BOOL recordingWrite(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
    auto found = printers().find(printer);
    if (found == printers().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RecordingPrinter* p = found->second;
    ++p->calls;
    *written = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A refused write can still take bytes: refusedPart 3 of length 10 stores and reports 3, yet
    // answers FALSE.
    if (p->refuse) {
        --p->refuse;
        const DWORD part = p->refusedPart < length ? p->refusedPart : length;
        if (part) {
            p->writes.emplace_back(bytes, bytes + part);
            *written = part;
        }
        SetLastError(p->lastError);
        return FALSE;
    }
    DWORD accepted = length;
    // Succeeds with fewer bytes; only a write longer than shortLength uses up a count.
    if (p->shortWrites && length > p->shortLength) {
        --p->shortWrites;
        accepted = p->shortLength;
    }
    p->writes.emplace_back(bytes, bytes + accepted);
    *written = accepted;
    return TRUE;
}

}  // namespace PostDoubles
