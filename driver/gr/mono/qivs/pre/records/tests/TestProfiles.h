// ICC profiles made on the spot for the colour-matching tests, and the sRGB colour space the
// engine hands over.
#pragma once

#include <lcms2.h>

#include <vector>

#include <icm.h>
#include <windows.h>

inline std::vector<BYTE> saved(cmsHPROFILE p) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<BYTE> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// A destination with wider primaries than sRGB, so that matching visibly moves colours.
inline std::vector<BYTE> wideRgbProfile() {
    cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}};
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {g, g, g};
    std::vector<BYTE> bytes = saved(cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
    cmsFreeToneCurve(g);
    return bytes;
}

inline std::vector<BYTE> grayProfile() {
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    std::vector<BYTE> bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), g));
    cmsFreeToneCurve(g);
    return bytes;
}

inline LOGCOLORSPACEW srgb() {
    LOGCOLORSPACEW cs{};
    cs.lcsSignature = LCS_SIGNATURE;
    cs.lcsVersion = 0x400;
    cs.lcsSize = sizeof(cs);
    cs.lcsCSType = LCS_sRGB;
    cs.lcsIntent = LCS_GM_IMAGES;
    return cs;
}
