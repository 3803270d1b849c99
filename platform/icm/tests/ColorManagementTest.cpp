/*
 * Exercises the colour management calls from end to end: a profile is opened from memory or a
 * file, a transform is created from a logical colour space to that profile, and pixel buffers are
 * translated and compared. LittleCMS is called directly only to make a gray destination profile;
 * the other transforms go to the engine's own sRGB profile. Colours are compared within
 * tolerances, since conversion rounds and the curves differ a little. Where a refusal's reason
 * matters, the last error is read straight after the call, before another call can change it.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/gdi/ColorProfile.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::TempRoot;

// A complete colour space, so that a test which then changes one field knows what caused the
// outcome.
LOGCOLORSPACEW srgbSpace(LONG intent = LCS_GM_IMAGES) {
    LOGCOLORSPACEW cs{};
    cs.lcsSignature = LCS_SIGNATURE;
    cs.lcsVersion = 0x400;
    cs.lcsSize = sizeof(cs);
    cs.lcsCSType = LCS_sRGB;
    cs.lcsIntent = intent;
    return cs;
}

std::vector<BYTE> grayProfileBytes() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size; the second fills a vector of that
    // size.
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<BYTE> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    cmsFreeToneCurve(gamma);
    return bytes;
}

// The PROFILE points into the caller's bytes, and the cast is needed because its data field is not
// const. The result is null when the profile is refused.
HPROFILE openMemory(const std::vector<BYTE>& bytes) {
    PROFILE p{PROFILE_MEMBUFFER, const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())};
    return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// A transform from sRGB to the engine's sRGB display profile, with its profile handle.
struct SrgbTransform {
    // ASSERT macros cannot be used in a constructor, so a failed creation shows as a null
    // transform, which the tests check before using it.
    SrgbTransform() {
        profile = openMemory(platform::gdi::srgbProfile());
        LOGCOLORSPACEW cs = srgbSpace();
        transform = CreateColorTransformW(&cs, profile, nullptr, BEST_MODE);
    }
    // Runs also when an ASSERT ends the test early, so the handles are released then too.
    ~SrgbTransform() {
        DeleteColorTransform(transform);
        CloseColorProfile(profile);
    }
    HPROFILE profile;
    HTRANSFORM transform;
};

void expectNear(const std::vector<BYTE>& got, const std::vector<BYTE>& want, int tolerance,
                const char* what) {
    // Comparing sizes first keeps the loop from indexing past want. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(int(got[i]) - int(want[i])), tolerance) << what << " byte " << i;
}

TEST(ColorProfile, OpensMemoryAndFileProfilesAndRefusesWhatIsNone) {
    TempRoot root;
    HPROFILE p = openMemory(platform::gdi::srgbProfile());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(CloseColorProfile(p));

    const auto& bytes = platform::gdi::srgbProfile();
    // Written through the host path and opened below as C:\srgb.icc, since the temporary root
    // stands for drive C.
    platform::testing::writeFile(root.hostPath("srgb.icc"),
                                 std::string(bytes.begin(), bytes.end()));
    PROFILE file{PROFILE_FILENAME, const_cast<wchar_t*>(L"C:\\srgb.icc"), 0};
    p = OpenColorProfileW(&file, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(CloseColorProfile(p));

    PROFILE missing{PROFILE_FILENAME, const_cast<wchar_t*>(L"C:\\none.icc"), 0};
    EXPECT_EQ(OpenColorProfileW(&missing, PROFILE_READ, 0, OPEN_EXISTING), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // At 200 bytes this is longer than the 128-byte ICC header but lacks its "acsp" signature, so
    // the error concerns the profile and not the arguments.
    std::vector<BYTE> junk(200, 0x5A);
    EXPECT_EQ(openMemory(junk), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PROFILE);
}

TEST(ColorProfile, RefusesBadDescriptions) {
    BYTE byte = 0;
    // The one-byte buffer is no profile either, yet ERROR_INVALID_PARAMETER is expected: the
    // description and access are judged before the content.
    struct Case {
        const char* what;
        PROFILE profile;
        DWORD access;
    } cases[] = {
        {"no data", {PROFILE_MEMBUFFER, nullptr, 10}, PROFILE_READ},
        {"empty buffer", {PROFILE_MEMBUFFER, &byte, 0}, PROFILE_READ},
        {"unknown type", {7, &byte, 1}, PROFILE_READ},
        {"no access", {PROFILE_MEMBUFFER, &byte, 1}, 0},
    };
    for (auto& c : cases) {
        // Clears the error left by the previous case, which would otherwise satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(OpenColorProfileW(&c.profile, c.access, 0, OPEN_EXISTING), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    EXPECT_EQ(OpenColorProfileW(nullptr, PROFILE_READ, 0, OPEN_EXISTING), nullptr);
    EXPECT_FALSE(CloseColorProfile(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ColorTransform, SrgbToSrgbKeepsColoursAndHonoursChannelOrder) {
    SrgbTransform t;
    ASSERT_NE(t.transform, nullptr);
    // The engine's profile has plain gamma curves, so dark values move a little. Blue, green,
    // red in memory (BM_RGBTRIPLETS) to red, green, blue (BM_BGRTRIPLETS).
    std::vector<BYTE> in{10, 128, 250, 0}, out(4, 0xEE);
    // A stride of 0 means rows padded to 4 bytes, so one 3-byte pixel needs 4 on each side. The
    // fourth output byte starts as 0xEE to show whether padding is touched.
    ASSERT_TRUE(TranslateBitmapBits(t.transform, in.data(), BM_RGBTRIPLETS, 1, 1, 0, out.data(),
                                    BM_BGRTRIPLETS, 0, nullptr, 0));
    expectNear(std::vector<BYTE>(out.begin(), out.begin() + 3), {250, 128, 10}, 10, "swapped");
    EXPECT_EQ(out[3], 0xEE) << "row padding is not written";

    // In place, quads keep their fourth byte.
    std::vector<BYTE> quads{0, 0, 255, 7, 255, 255, 255, 9};
    // Source and destination are the same buffer. The colours are at the ends of the range, where
    // gamma curves agree, hence a tolerance of 2 instead of 10.
    ASSERT_TRUE(TranslateBitmapBits(t.transform, quads.data(), BM_xRGBQUADS, 2, 1, 0, quads.data(),
                                    BM_xRGBQUADS, 0, nullptr, 0));
    expectNear(quads, {0, 0, 255, 7, 255, 255, 255, 9}, 2, "quads");
}

TEST(ColorTransform, RowsFollowTheirStridesAndTheCallbackCanStop) {
    SrgbTransform t;
    ASSERT_NE(t.transform, nullptr);
    // Two rows of one pixel, 8 bytes apart in, packed to 4 out.
    std::vector<BYTE> in{255, 0, 0, 1, 1, 1, 1, 1, 0, 255, 0, 2, 2, 2, 2, 2}, out(8, 0);
    std::vector<ULONG> calls;
    // Captures nothing, so that it converts to a plain function pointer; the vector comes in
    // through the LPARAM.
    auto record = [](ULONG done, ULONG total, LPARAM data) -> BOOL {
        auto* seen = reinterpret_cast<std::vector<ULONG>*>(data);
        // Packs both numbers into one: row 1 of 2 gives 102 and row 2 of 2 gives 202.
        seen->push_back(done * 100 + total);
        return TRUE;
    };
    ASSERT_TRUE(TranslateBitmapBits(t.transform, in.data(), BM_RGBTRIPLETS, 1, 2, 8, out.data(),
                                    BM_RGBTRIPLETS, 0, record, reinterpret_cast<LPARAM>(&calls)));
    // Output rows start at 0 and 4, so bytes 3 and 7 are padding and are left out.
    expectNear({out[0], out[1], out[2], out[4], out[5], out[6]}, {255, 0, 0, 0, 255, 0}, 10,
               "rows");
    EXPECT_EQ(calls, (std::vector<ULONG>{102, 202}));

    auto stop = [](ULONG, ULONG, LPARAM) -> BOOL { return FALSE; };
    EXPECT_FALSE(TranslateBitmapBits(t.transform, in.data(), BM_RGBTRIPLETS, 1, 2, 8, out.data(),
                                     BM_RGBTRIPLETS, 0, stop, 0));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
}

TEST(ColorTransform, MatchesToAGrayDestinationWithTheColourSpacesIntent) {
    std::vector<BYTE> gray = grayProfileBytes();
    HPROFILE dest = openMemory(gray);
    ASSERT_NE(dest, nullptr);
    for (LONG intent : {LCS_GM_BUSINESS, LCS_GM_GRAPHICS, LCS_GM_IMAGES, LCS_GM_ABS_COLORIMETRIC}) {
        LOGCOLORSPACEW cs = srgbSpace(intent);
        HTRANSFORM t = CreateColorTransformW(&cs, dest, nullptr, NORMAL_MODE);
        ASSERT_NE(t, nullptr) << "intent " << intent;
        std::vector<BYTE> in{255, 255, 255, 0, 0, 0, 0, 0, 255}, out(3);
        // The strides are given as 9 and 3 because both rows are unpadded: three pixels of 3 bytes
        // in, three of 1 byte out. A stride of 0 would mean 12 and 4, more than the vectors hold.
        ASSERT_TRUE(TranslateBitmapBits(t, in.data(), BM_RGBTRIPLETS, 3, 1, 9, out.data(), BM_GRAY,
                                        3, nullptr, 0));
        // The bounds are loose because the four intents may map white and black differently; red,
        // stored as 0, 0, 255, need only fall between them.
        EXPECT_GT(out[0], 240) << "white, intent " << intent;
        EXPECT_LT(out[1], 15) << "black, intent " << intent;
        EXPECT_GT(out[2], out[1]) << "red lies between, intent " << intent;
        EXPECT_LT(out[2], out[0]) << "red lies between, intent " << intent;
        EXPECT_TRUE(DeleteColorTransform(t));
    }
    EXPECT_TRUE(CloseColorProfile(dest));
}

TEST(ColorTransform, OutlivesItsProfileHandleAndRefusesBadArguments) {
    HPROFILE dest = openMemory(platform::gdi::srgbProfile());
    LOGCOLORSPACEW cs = srgbSpace();
    HTRANSFORM t = CreateColorTransformW(&cs, dest, nullptr, BEST_MODE);
    ASSERT_NE(t, nullptr);
    // Closed before the first translation, so the transform has to work without the profile
    // handle.
    ASSERT_TRUE(CloseColorProfile(dest));
    std::array<BYTE, 4> px{1, 2, 3, 0};
    EXPECT_TRUE(TranslateBitmapBits(t, px.data(), BM_RGBTRIPLETS, 1, 1, 0, px.data(),
                                    BM_RGBTRIPLETS, 0, nullptr, 0));
    EXPECT_FALSE(TranslateBitmapBits(t, px.data(), BM_565RGB, 1, 1, 0, px.data(), BM_RGBTRIPLETS, 0,
                                     nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TranslateBitmapBits(t, nullptr, BM_RGBTRIPLETS, 1, 1, 0, px.data(), BM_RGBTRIPLETS,
                                     0, nullptr, 0));
    EXPECT_TRUE(DeleteColorTransform(t));
    // The first delete ends the handle's validity, so a second delete and a later translation both
    // report ERROR_INVALID_TRANSFORM.
    EXPECT_FALSE(DeleteColorTransform(t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_TRANSFORM);
    EXPECT_FALSE(TranslateBitmapBits(t, px.data(), BM_RGBTRIPLETS, 1, 1, 0, px.data(),
                                     BM_RGBTRIPLETS, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_TRANSFORM);

    EXPECT_EQ(CreateColorTransformW(&cs, dest, nullptr, BEST_MODE), nullptr) << "closed profile";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    LOGCOLORSPACEW bad = srgbSpace();
    bad.lcsSignature = 0;
    // Needs a freshly opened profile, so that the zero signature is the only thing wrong with the
    // call.
    HPROFILE again = openMemory(platform::gdi::srgbProfile());
    EXPECT_EQ(CreateColorTransformW(&bad, again, nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_COLORSPACE);
    CloseColorProfile(again);
}

TEST(ColorTransform, CalibratedRgbWithSrgbPrimariesIsCloseToSrgb) {
    // Converts to the 2.30 fixed point of the endpoints: 1.0 becomes 1 << 30, and 0.4124 becomes
    // 442811128 after truncation.
    auto fx = [](double v) { return static_cast<LONG>(v * (1 << 30)); };
    LOGCOLORSPACEW cs = srgbSpace();
    cs.lcsCSType = LCS_CALIBRATED_RGB;
    // The sRGB primaries (D65 white) as XYZ.
    cs.lcsEndpoints = {{fx(0.4124), fx(0.2126), fx(0.0193)},
                       {fx(0.3576), fx(0.7152), fx(0.1192)},
                       {fx(0.1805), fx(0.0722), fx(0.9505)}};
    // Gamma is 16.16 fixed point: 0x23333 is 2 + 13107 / 65536, about 2.2.
    cs.lcsGammaRed = cs.lcsGammaGreen = cs.lcsGammaBlue = 0x23333;  // 2.2
    HPROFILE dest = openMemory(platform::gdi::srgbProfile());
    HTRANSFORM t = CreateColorTransformW(&cs, dest, nullptr, BEST_MODE);
    ASSERT_NE(t, nullptr);
    // Two pixels take 6 bytes, and the last two zeros pad the row to 8.
    std::vector<BYTE> px{255, 255, 255, 0, 0, 0, 0, 0};
    ASSERT_TRUE(TranslateBitmapBits(t, px.data(), BM_RGBTRIPLETS, 2, 1, 0, px.data(),
                                    BM_RGBTRIPLETS, 0, nullptr, 0));
    expectNear(px, {255, 255, 255, 0, 0, 0, 0, 0}, 6, "white and black");
    DeleteColorTransform(t);
    CloseColorProfile(dest);
}

TEST(ColorManagementModule, LoadsByNameWithItsExports) {
    // The name has no extension and is in lower case, so this also covers how the module's name is
    // matched.
    HMODULE lib = LoadLibraryW(L"mscms");
    ASSERT_NE(lib, nullptr);
    for (const char* name : {"OpenColorProfileW", "CloseColorProfile", "CreateColorTransformW",
                             "DeleteColorTransform", "TranslateBitmapBits"})
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    FreeLibrary(lib);
}

}  // namespace
