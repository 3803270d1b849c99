// MSCMS.DLL: profiles and colour transforms over LittleCMS. A transform keeps its profiles and
// makes one LittleCMS transform for each pair of bitmap formats it is asked to translate,
// since a LittleCMS transform is bound to its formats.
#include <lcms2.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <icm.h>
#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/module/module.h"

namespace platform {

namespace {

// LittleCMS reports through a global handler; a bad profile is answered by a null result here.
void quietLcms(cmsContext, cmsUInt32Number, const char*) {}

struct LcmsSetup {
    LcmsSetup() { cmsSetLogErrorHandler(quietLcms); }
};

// The function-local static installs the handler once, on the first call, even when threads race.
// Both entry points that open profiles call this before any other LittleCMS work.
void setupLcms() {
    static LcmsSetup setup;
}

// Owns one open LittleCMS profile and closes it when the last share is dropped. Copying is deleted
// because two holders of one profile would close it twice.
struct ProfileHolder {
    explicit ProfileHolder(cmsHPROFILE p) : profile(p) {}
    ~ProfileHolder() { cmsCloseProfile(profile); }
    ProfileHolder(const ProfileHolder&) = delete;
    ProfileHolder& operator=(const ProfileHolder&) = delete;
    cmsHPROFILE profile;
};

// Holds a share of the profile rather than sole ownership, so a transform built from this handle
// can go on using the profile after the handle is closed.
class ColorProfileObject : public KernelObject {
  public:
    explicit ColorProfileObject(std::shared_ptr<ProfileHolder> p) : profile(std::move(p)) {}
    std::shared_ptr<ProfileHolder> profile;
};

// LittleCMS transforms are built from these profiles only when a translation asks for them, so the
// object must keep its own shares. Everything but the map is filled in by CreateColorTransformW
// before the handle exists and only read afterwards, which is why the lock covers the map alone.
class ColorTransformObject : public KernelObject {
  public:
    // The body runs before the members are destroyed, so the transforms go first and the profile
    // shares after them.
    ~ColorTransformObject() override {
        for (auto& t : transforms)
            cmsDeleteTransform(t.second);
    }

    std::shared_ptr<ProfileHolder> source;
    std::shared_ptr<ProfileHolder> destination;
    std::shared_ptr<ProfileHolder> target;  // may be null
    cmsUInt32Number intent = INTENT_PERCEPTUAL;
    cmsUInt32Number flags = 0;
    std::mutex lock;  // guards transforms
    std::map<std::pair<BMFORMAT, BMFORMAT>, cmsHTRANSFORM> transforms;
};

// The name must end in a null, as cbDataSize is not consulted. Path and open failures set
// ERROR_FILE_NOT_FOUND; contents that LittleCMS rejects give null with no error set here.
cmsHPROFILE openProfileFile(const PROFILE& p) {
    const auto* name = static_cast<const WCHAR*>(p.pProfileData);
    std::string host;
    if (!toHostPath(std::wstring(name), host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // LittleCMS copies a block opened for reading, so the vector may go away on return.
    return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

cmsHPROFILE openProfile(const PROFILE& p) {
    if (p.dwType == PROFILE_MEMBUFFER)
        return cmsOpenProfileFromMem(p.pProfileData, p.cbDataSize);
    return openProfileFile(p);
}

// Rejects any type but the two known ones, which lets openProfile treat whatever is not a memory
// buffer as a file name. Only a buffer needs a size, since a name carries its own end.
bool validProfileDescription(const PPROFILE p, DWORD access) {
    if (!p || !p->pProfileData || (access != PROFILE_READ && access != PROFILE_READWRITE))
        return false;
    if (p->dwType == PROFILE_MEMBUFFER)
        return p->cbDataSize > 0;
    return p->dwType == PROFILE_FILENAME;
}

cmsUInt32Number intentOf(LONG gamutMatch) {
    switch (gamutMatch) {
        case LCS_GM_BUSINESS:
            return INTENT_SATURATION;
        case LCS_GM_GRAPHICS:
            return INTENT_RELATIVE_COLORIMETRIC;
        case LCS_GM_ABS_COLORIMETRIC:
            return INTENT_ABSOLUTE_COLORIMETRIC;
        // LCS_GM_IMAGES and unknown values both end here.
        default:
            return INTENT_PERCEPTUAL;
    }
}

cmsUInt32Number lcmsFlagsOf(DWORD flags) {
    // The mode sits in the low word; masking keeps higher option bits from spoiling the match.
    switch (flags & 0xFFFF) {
        case BEST_MODE:
            return cmsFLAGS_HIGHRESPRECALC;
        case PROOF_MODE:
            return cmsFLAGS_LOWRESPRECALC;
        default:
            return 0;
    }
}

double fromFixed2Dot30(LONG v) {
    // 2.30 fixed point: 0x40000000 gives 1.0 and 0x20000000 gives 0.5.
    return static_cast<double>(v) / static_cast<double>(1 << 30);
}

cmsCIExyY xyYOf(const CIEXYZ& c) {
    const double x = fromFixed2Dot30(c.ciexyzX), y = fromFixed2Dot30(c.ciexyzY),
                 z = fromFixed2Dot30(c.ciexyzZ);
    const double sum = x + y + z;
    // X 0.5, Y 1.0, Z 0.5 sum to 2.0 and give x 0.25, y 0.5, Y 1.0. A sum of zero or less gives
    // all zeros, which avoids the division and is then refused by calibratedProfile's test on y.
    return sum > 0 ? cmsCIExyY{x / sum, y / sum, y} : cmsCIExyY{0, 0, 0};
}

// Gammas are 16.16 fixed point; 0 counts as linear.
cmsToneCurve* gammaCurve(DWORD gamma) {
    // 0x00023333 gives about 2.2.
    const double g = gamma ? static_cast<double>(gamma) / 65536.0 : 1.0;
    return cmsBuildGamma(nullptr, g);
}

// A calibrated colour space from its primaries and gammas; the white is their sum.
cmsHPROFILE calibratedProfile(const LOGCOLORSPACEW& cs) {
    const CIEXYZTRIPLE& e = cs.lcsEndpoints;
    CIEXYZ white{e.ciexyzRed.ciexyzX + e.ciexyzGreen.ciexyzX + e.ciexyzBlue.ciexyzX,
                 e.ciexyzRed.ciexyzY + e.ciexyzGreen.ciexyzY + e.ciexyzBlue.ciexyzY,
                 e.ciexyzRed.ciexyzZ + e.ciexyzGreen.ciexyzZ + e.ciexyzBlue.ciexyzZ};
    cmsCIExyY wp = xyYOf(white);
    cmsCIExyYTRIPLE primaries{xyYOf(e.ciexyzRed), xyYOf(e.ciexyzGreen), xyYOf(e.ciexyzBlue)};
    // Tested before the curves are built, so this return has nothing to free.
    if (wp.y <= 0 || primaries.Red.y <= 0 || primaries.Green.y <= 0 || primaries.Blue.y <= 0)
        return nullptr;
    cmsToneCurve* curves[3] = {gammaCurve(cs.lcsGammaRed), gammaCurve(cs.lcsGammaGreen),
                               gammaCurve(cs.lcsGammaBlue)};
    cmsHPROFILE p = cmsCreateRGBProfile(&wp, &primaries, curves);
    // The profile keeps its own copies of the curves, so these are freed whether or not it was
    // created.
    for (auto* c : curves)
        cmsFreeToneCurve(c);
    return p;
}

cmsHPROFILE fileNamedProfile(const LOGCOLORSPACEW& cs) {
    std::wstring name;
    // The array may be full with no terminating null, so the copy also stops at MAX_PATH. The
    // string then supplies the terminator openProfileFile relies on.
    for (size_t i = 0; i < MAX_PATH && cs.lcsFilename[i]; ++i)
        name.push_back(static_cast<wchar_t>(cs.lcsFilename[i]));
    PROFILE p{PROFILE_FILENAME, const_cast<wchar_t*>(name.c_str()), 0};
    return name.empty() ? nullptr : openProfileFile(p);
}

// The caller owns the returned profile. Null covers an unknown type, bad endpoints and an
// unreadable file alike, and CreateColorTransformW reports them all as ERROR_INVALID_COLORSPACE,
// replacing any file error set on the way.
cmsHPROFILE sourceProfileOf(const LOGCOLORSPACEW& cs) {
    switch (cs.lcsCSType) {
        case LCS_sRGB:
        case LCS_WINDOWS_COLOR_SPACE:
            return cmsCreate_sRGBProfile();
        case LCS_CALIBRATED_RGB:
            return calibratedProfile(cs);
        case PROFILE_LINKED:
        case PROFILE_EMBEDDED:
            return fileNamedProfile(cs);
        default:
            return nullptr;
    }
}

// The size is checked before later fields such as lcsFilename are read; a larger structure is
// accepted.
bool validColorSpace(const LOGCOLORSPACEW* cs) {
    return cs && cs->lcsSignature == LCS_SIGNATURE && cs->lcsSize >= sizeof(LOGCOLORSPACEW);
}

// Pairs the LittleCMS pixel layout with the pixel size that strideOf needs for default strides.
struct FormatInfo {
    cmsUInt32Number lcms;
    DWORD bytesPerPixel;
};

// Windows' triplet and quad names follow its RGBTRIPLE and RGBQUAD records, whose first byte
// is blue: BM_RGBTRIPLETS is blue, green, red in memory.
bool formatInfo(BMFORMAT f, FormatInfo& info) {
    switch (f) {
        case BM_RGBTRIPLETS:
            info = {TYPE_BGR_8, 3};
            return true;
        case BM_BGRTRIPLETS:
            info = {TYPE_RGB_8, 3};
            return true;
        // The fourth byte is an extra channel outside the colour conversion; transformFor decides
        // whether it is copied.
        case BM_xRGBQUADS:
            info = {TYPE_BGRA_8, 4};
            return true;
        case BM_xBGRQUADS:
            info = {TYPE_RGBA_8, 4};
            return true;
        case BM_CMYKQUADS:
            info = {TYPE_CMYK_8, 4};
            return true;
        case BM_GRAY:
            info = {TYPE_GRAY_8, 1};
            return true;
        default:
            return false;
    }
}

// Finds or builds the transform for a format pair. The lock is held throughout, so two threads
// wanting the same new pair build it once. The result belongs to t: callers must not delete it or
// use it after t is gone. A failure is not stored, so the next call tries again.
cmsHTRANSFORM transformFor(ColorTransformObject& t, BMFORMAT src, BMFORMAT dst,
                           const FormatInfo& in, const FormatInfo& out) {
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.transforms.find({src, dst});
    if (found != t.transforms.end())
        return found->second;
    cmsUInt32Number flags = t.flags;
    // LittleCMS leaves the extra byte of the destination unwritten unless told to copy it. Both
    // sides must have one: three-byte formats have none, and in CMYK the fourth byte is an ink.
    if (in.bytesPerPixel == 4 && out.bytesPerPixel == 4 && src != BM_CMYKQUADS &&
        dst != BM_CMYKQUADS)
        flags |= cmsFLAGS_COPY_ALPHA;
    // With a target, the colours are proofed through that device's profile. Without
    // cmsFLAGS_SOFTPROOFING LittleCMS would ignore the target and make a plain transform.
    cmsHTRANSFORM x =
        t.target
            ? cmsCreateProofingTransform(
                  t.source->profile, in.lcms, t.destination->profile, out.lcms, t.target->profile,
                  t.intent, INTENT_RELATIVE_COLORIMETRIC, flags | cmsFLAGS_SOFTPROOFING)
            : cmsCreateTransform(t.source->profile, in.lcms, t.destination->profile, out.lcms,
                                 t.intent, flags);
    if (x)
        t.transforms[{src, dst}] = x;
    return x;
}

DWORD strideOf(DWORD stride, DWORD width, DWORD bytesPerPixel) {
    // Zero asks for rows padded to four bytes: 5 pixels of 3 bytes take 15, and (15 + 3) / 4 * 4
    // gives 16. Any other stride is used as given.
    return stride ? stride : (width * bytesPerPixel + 3) / 4 * 4;
}

// Works a row at a time, so the two strides may differ and the callback can stop the work between
// rows. A height of zero succeeds without calling it.
bool translateRows(cmsHTRANSFORM x, const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride,
                   DWORD width, DWORD height, PBMCALLBACKFN callback, LPARAM data) {
    for (DWORD row = 0; row < height; ++row) {
        // Widening before the multiplication keeps offsets beyond 4 GB from wrapping in 32 bits on
        // a 64-bit build.
        cmsDoTransform(x, src + static_cast<size_t>(row) * srcStride,
                       dst + static_cast<size_t>(row) * dstStride, width);
        // The callback gets the count of finished rows, from 1 up to height. Cancelling leaves the
        // rows already converted in the destination, and counts as a failure even after the last
        // row.
        if (callback && !callback(row + 1, height, data)) {
            SetLastError(ERROR_CANCELLED);
            return false;
        }
    }
    return true;
}

std::shared_ptr<ProfileHolder> profileOf(HPROFILE h) {
    auto p = lookupHandleAs<ColorProfileObject>(h);
    return p ? p->profile : nullptr;
}

}  // namespace

extern "C" QIVS_PLATFORM_API HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess,
                                                        DWORD, DWORD) {
    setupLcms();
    if (!validProfileDescription(profile, desiredAccess)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Clears the thread's error so that the test below can tell a failure that set its own code
    // from one that set none: a missing file stays ERROR_FILE_NOT_FOUND, while unparsable data
    // becomes ERROR_INVALID_PROFILE.
    SetLastError(ERROR_SUCCESS);
    cmsHPROFILE p = openProfile(*profile);
    if (!p) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    return makeHandle(std::make_shared<ColorProfileObject>(std::make_shared<ProfileHolder>(p)));
}

extern "C" QIVS_PLATFORM_API BOOL CloseColorProfile(HPROFILE profile) {
    // The type check keeps a handle of another kind from being closed through this call.
    if (!lookupHandleAs<ColorProfileObject>(profile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(profile);
}

extern "C" QIVS_PLATFORM_API HTRANSFORM CreateColorTransformW(LPLOGCOLORSPACEW colorSpace,
                                                              HPROFILE destProfile,
                                                              HPROFILE targetProfile, DWORD flags) {
    setupLcms();
    if (!validColorSpace(colorSpace)) {
        SetLastError(ERROR_INVALID_COLORSPACE);
        return nullptr;
    }
    auto t = std::make_shared<ColorTransformObject>();
    t->destination = profileOf(destProfile);
    t->target = targetProfile ? profileOf(targetProfile) : nullptr;
    // No target is fine, but a target handle that does not resolve is an error rather than a
    // silent loss of proofing. Checking handles before the source is opened leaves nothing to
    // close here.
    if (!t->destination || (targetProfile && !t->target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    cmsHPROFILE source = sourceProfileOf(*colorSpace);
    if (!source) {
        SetLastError(ERROR_INVALID_COLORSPACE);
        return nullptr;
    }
    t->source = std::make_shared<ProfileHolder>(source);
    t->intent = intentOf(colorSpace->lcsIntent);
    t->flags = lcmsFlagsOf(flags);
    // No LittleCMS transform exists yet, so profiles that do not suit the bitmap formats show up
    // only in TranslateBitmapBits.
    return makeHandle(t);
}

extern "C" QIVS_PLATFORM_API BOOL DeleteColorTransform(HTRANSFORM transform) {
    if (!lookupHandleAs<ColorTransformObject>(transform)) {
        SetLastError(ERROR_INVALID_TRANSFORM);
        return FALSE;
    }
    return CloseHandle(transform);
}

extern "C" QIVS_PLATFORM_API BOOL TranslateBitmapBits(HTRANSFORM transform, PVOID srcBits,
                                                      BMFORMAT srcFormat, DWORD width, DWORD height,
                                                      DWORD srcStride, PVOID destBits,
                                                      BMFORMAT destFormat, DWORD destStride,
                                                      PBMCALLBACKFN callback, LPARAM callbackData) {
    auto t = lookupHandleAs<ColorTransformObject>(transform);
    if (!t) {
        SetLastError(ERROR_INVALID_TRANSFORM);
        return FALSE;
    }
    FormatInfo in{}, out{};
    // The format checks also fill in and out, so both are complete once this test is passed.
    if (!srcBits || !destBits || !formatInfo(srcFormat, in) || !formatInfo(destFormat, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cmsHTRANSFORM x = transformFor(*t, srcFormat, destFormat, in, out);
    if (!x) {
        SetLastError(ERROR_INVALID_PARAMETER);  // the profiles do not fit the formats
        return FALSE;
    }
    // Each default stride comes from its own format's pixel size, so a 3-byte source and a 4-byte
    // destination get different row lengths.
    return translateRows(x, static_cast<const BYTE*>(srcBits),
                         strideOf(srcStride, width, in.bytesPerPixel), static_cast<BYTE*>(destBits),
                         strideOf(destStride, width, out.bytesPerPixel), width, height, callback,
                         callbackData)
               ? TRUE
               : FALSE;
}

namespace {

// Ties each export name to its function; a new export needs an entry here besides its definition.
SystemModuleRegistrar g_mscms(
    L"MSCMS.DLL", {{"OpenColorProfileW", reinterpret_cast<void*>(&OpenColorProfileW)},
                   {"CloseColorProfile", reinterpret_cast<void*>(&CloseColorProfile)},
                   {"CreateColorTransformW", reinterpret_cast<void*>(&CreateColorTransformW)},
                   {"DeleteColorTransform", reinterpret_cast<void*>(&DeleteColorTransform)},
                   {"TranslateBitmapBits", reinterpret_cast<void*>(&TranslateBitmapBits)}});

}  // namespace

}  // namespace platform
