// The LittleCMS calls of colour management and of the sample package's colour data, bound on
// first use. Linking LittleCMS maps it, and has the dynamic linker resolve its 300 imports, in
// every process at start, though only a job that matches colours or a machine being set up
// calls it.
#include "platform/core/delayedlibrary.h"

#pragma GCC visibility push(hidden)
#include <lcms2.h>
#pragma GCC visibility pop

namespace {

// Resolver shared by all the entries below: QIVS_DELAYED_LCMS passes it to QIVS_DELAYED_CALL,
// which needs a way to turn a function's name into its address. Nothing is opened until the first
// name is asked for.
void* lcmsSymbol(const char* name) {
    // A function-local static is initialised once, by the first call, and C++ makes other threads
    // wait for that to finish. Later calls reuse the same handle for the rest of the process. The
    // number at the end of the library's name is its binary interface version, which has to fit
    // the lcms2.h that the signatures are taken from.
    static void* const library = platform::openDelayedLibrary("liblcms2.so.2");
    return platform::delayedSymbol(library, name);
}

}  // namespace

// Fixes the resolver, so an entry gives only the return type, name, parameters and arguments. The
// last two stay in parentheses so that their commas do not split them: (data, size) is one macro
// argument. For example, the cmsCloseProfile entry becomes QIVS_DELAYED_CALL(lcmsSymbol, cmsBool,
// cmsCloseProfile, (cmsHPROFILE profile), (profile)). Each signature has to agree with the
// header's declaration, and the arguments must repeat the parameters in order. The header is read
// with hidden visibility so that these names, equal to the library's own, are not exported from
// the binary.
#define QIVS_DELAYED_LCMS(ret, name, params, args) \
    QIVS_DELAYED_CALL(lcmsSymbol, ret, name, params, args)

// Profiles.
QIVS_DELAYED_LCMS(cmsHPROFILE, cmsOpenProfileFromMem, (const void* data, cmsUInt32Number size),
                  (data, size))
QIVS_DELAYED_LCMS(cmsBool, cmsCloseProfile, (cmsHPROFILE profile), (profile))
QIVS_DELAYED_LCMS(cmsHPROFILE, cmsCreate_sRGBProfile, (void), ())
QIVS_DELAYED_LCMS(cmsHPROFILE, cmsCreateRGBProfile,
                  (const cmsCIExyY* white, const cmsCIExyYTRIPLE* primaries,
                   cmsToneCurve* const curves[3]),
                  (white, primaries, curves))
QIVS_DELAYED_LCMS(cmsToneCurve*, cmsBuildGamma, (cmsContext context, cmsFloat64Number gamma),
                  (context, gamma))
QIVS_DELAYED_LCMS(void, cmsFreeToneCurve, (cmsToneCurve * curve), (curve))
QIVS_DELAYED_LCMS(void, cmsSetLogErrorHandler, (cmsLogErrorHandlerFunction handler), (handler))

// Transforms.
QIVS_DELAYED_LCMS(cmsHTRANSFORM, cmsCreateTransform,
                  (cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                   cmsUInt32Number outputFormat, cmsUInt32Number intent, cmsUInt32Number flags),
                  (input, inputFormat, output, outputFormat, intent, flags))
QIVS_DELAYED_LCMS(cmsHTRANSFORM, cmsCreateProofingTransform,
                  (cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                   cmsUInt32Number outputFormat, cmsHPROFILE proofing, cmsUInt32Number intent,
                   cmsUInt32Number proofingIntent, cmsUInt32Number flags),
                  (input, inputFormat, output, outputFormat, proofing, intent, proofingIntent,
                   flags))
QIVS_DELAYED_LCMS(void, cmsDeleteTransform, (cmsHTRANSFORM transform), (transform))
QIVS_DELAYED_LCMS(void, cmsDoTransform,
                  (cmsHTRANSFORM transform, const void* input, void* output, cmsUInt32Number size),
                  (transform, input, output, size))

// Profiles made and written (the sample package's colour data).
QIVS_DELAYED_LCMS(cmsHPROFILE, cmsCreateProfilePlaceholder, (cmsContext context), (context))
QIVS_DELAYED_LCMS(void, cmsSetProfileVersion, (cmsHPROFILE profile, cmsFloat64Number version),
                  (profile, version))
QIVS_DELAYED_LCMS(void, cmsSetDeviceClass, (cmsHPROFILE profile, cmsProfileClassSignature sig),
                  (profile, sig))
QIVS_DELAYED_LCMS(void, cmsSetColorSpace, (cmsHPROFILE profile, cmsColorSpaceSignature sig),
                  (profile, sig))
QIVS_DELAYED_LCMS(void, cmsSetPCS, (cmsHPROFILE profile, cmsColorSpaceSignature pcs),
                  (profile, pcs))
QIVS_DELAYED_LCMS(cmsBool, cmsWriteTag,
                  (cmsHPROFILE profile, cmsTagSignature sig, const void* data),
                  (profile, sig, data))
QIVS_DELAYED_LCMS(cmsBool, cmsWriteRawTag,
                  (cmsHPROFILE profile, cmsTagSignature sig, const void* data,
                   cmsUInt32Number size),
                  (profile, sig, data, size))
QIVS_DELAYED_LCMS(cmsBool, cmsSaveProfileToMem,
                  (cmsHPROFILE profile, void* data, cmsUInt32Number* needed),
                  (profile, data, needed))
QIVS_DELAYED_LCMS(cmsBool, cmsWhitePointFromTemp, (cmsCIExyY * white, cmsFloat64Number kelvin),
                  (white, kelvin))
QIVS_DELAYED_LCMS(cmsMLU*, cmsMLUalloc, (cmsContext context, cmsUInt32Number items),
                  (context, items))
QIVS_DELAYED_LCMS(void, cmsMLUfree, (cmsMLU * mlu), (mlu))
QIVS_DELAYED_LCMS(cmsBool, cmsMLUsetASCII,
                  (cmsMLU * mlu, const char language[3], const char country[3], const char* text),
                  (mlu, language, country, text))
