// The graphics states of a sheet and the colour-matching choices of page start: device profile
// numbers and rendering intents.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// A colour record that no SetColor matches: kind 0x30, 8 bytes compared, flags 9.
constexpr BYTE kStartColor[16] = {0x30, 8, 9};

void initGstate(GSTATE* g) {
    *g = GSTATE{};
    g->line_pattern = 0xFFFFFFFF;
    g->line_width = 1;
    g->bk_mode = 2;
    g->rop = 0xCC;
    g->miter_limit = 256;
    std::memcpy(g->color, kStartColor, sizeof kStartColor);
}

struct ProfileEntry {
    BYTE first, last;  // choices
    BYTE profile;      // of the first choice; the range counts on from it
};

const ProfileEntry kProfiles[] = {
    {2, 2, 1},    {3, 3, 2},    {4, 4, 3},   {5, 5, 4},    {27, 27, 4},  {6, 6, 17},   {7, 7, 12},
    {8, 8, 14},   {33, 33, 14}, {9, 9, 20},  {10, 10, 21}, {11, 18, 33}, {19, 19, 11}, {20, 25, 49},
    {26, 26, 55}, {28, 28, 5},  {29, 29, 6}, {30, 30, 7},  {31, 31, 8},  {32, 32, 9},
};

}  // namespace

void drv_page_init_gstate(DEVSTATE* dev) {
    initGstate(&dev->pending);
    initGstate(&dev->sent);
}

void drv_page_set_profile_id(CMMCTRL* control, BYTE choice) {
    control->profile_id = 0;
    for (const ProfileEntry& e : kProfiles) {
        if (choice >= e.first && choice <= e.last) {
            control->profile_id = static_cast<BYTE>(e.profile + (choice - e.first));
            return;
        }
    }
}

int setICMParam(DRIVERCTX*, DEVSTATE*, CMMCTRL* control, BYTE method) {
    switch (method) {
        case 1:  // SATURATION
            control->icm_intent = 1;
            return 1;
        case 2:  // PERCEPTUAL
            control->icm_intent = 4;
            return 1;
        case 3:  // COLORIMETRIC
            control->icm_intent = 2;
            return 1;
        case 4:  // ABSCOLORIM
            control->icm_intent = 8;
            return 1;
        default:
            POSTLOG_EXCEPTION("error icmmethod.");
            return 0;
    }
}
