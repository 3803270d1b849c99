/*
 * Takes the place of the image colour matching routines and appends each call to a single list, so
 * a test can check the order across all four.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/ImageMatchDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"

namespace ImageMatchDouble {

State& state() {
    static State s;
    return s;
}

void resetImageMatchDouble() {
    state() = State{};
}

}  // namespace ImageMatchDouble

namespace {

void record(const char* name, bool match, DWORD count, const CMMCTRL* control) {
    ImageMatchDouble::state().calls.push_back({name, match, count, control});
}

}  // namespace

void CmmPalette(BYTE* palette, CMMCTRL* control) {
    // Palette matching has no match flag or count of its own, so true and the fixed 256 entries
    // are recorded.
    record("CmmPalette", true, 256, control);
    // Entries are 3 bytes apart, so entry 2 is marked at byte 6; the other two bytes keep their
    // values.
    for (int i = 0; i < 256; ++i)
        palette[3 * i] = 0x4D;
}

void CmmImageColor(bool match, BYTE*, DWORD count, CMMCTRL* control) {
    record("CmmImageColor", match, count, control);
}

void CmmImageColorKeepBlack(bool match, BYTE*, DWORD count, CMMCTRL* control) {
    record("CmmImageColorKeepBlack", match, count, control);
}

int CmmStretchBlt_24BPP(DEVSTATE*, CMMCTRL* control, IDLStretchBltOBJ*, bool match) {
    // No pixel count is passed in, so 0 is recorded.
    record("CmmStretchBlt_24BPP", match, 0, control);
    return ImageMatchDouble::state().stretchResult;
}
