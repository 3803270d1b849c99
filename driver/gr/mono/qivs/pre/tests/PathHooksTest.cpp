/*
 * Calls the path drawing and colour transform entry points directly and checks their answers and
 * the records they leave. The fixture hangs a fresh PDEV on a bare SURFOBJ and builds a
 * one-segment path. The tests stroke it, fill it or do both, then flush the PDEV's record buffer
 * into a sink and decode it. The path hooks give three answers: TRUE, FALSE after a write failure,
 * and DDI_ERROR when the surface has no valid PDEV.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

// DDI_ERROR is an unsigned 0xFFFFFFFF; as a BOOL it is -1, which differs from both TRUE and FALSE.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);
// A MIX holds the foreground mix in its low byte and the background mix in the next; 0x0D is
// R2_COPYPEN in both.
constexpr MIX kCopy = 0x0D0D;

struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};

struct PathHooks : ::testing::Test {
    PDEV* pdev = createPdev();
    SURFOBJ so{};
    std::unique_ptr<PATHOBJ, PathDeleter> path{EngCreatePath()};
    BRUSHOBJ black{0, nullptr, 0};
    LINEATTRS line{};

    void SetUp() override {
        pdev->settings.resolution = 600;
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        PATHOBJ_bMoveTo(path.get(), POINTFIX{0, 0});
        // POINTFIX is 28.4 fixed point, so 160 is 10 pixels.
        POINTFIX to{160, 160};
        PATHOBJ_bPolyLineTo(path.get(), &to, 1);
    }
    void TearDown() override { destroyPdev(pdev); }

    // The sink must be bound before the flush to receive the bytes, and unbound before it goes out
    // of scope, as the buffer outlives it.
    std::vector<DecodedRecord> records() {
        PostProcessorSink sink;
        RecordBuffer& b = pdev->drawing->writer().buffer();
        sink.bindTo(b);
        b.flush();
        b.unbind();
        return sink.records();
    }
    BOOL stroke(SURFOBJ* s) {
        return DrvStrokePath(s, path.get(), nullptr, nullptr, &black, nullptr, &line, kCopy);
    }
    BOOL fill(SURFOBJ* s) {
        return DrvFillPath(s, path.get(), nullptr, &black, nullptr, kCopy, FP_ALTERNATEMODE);
    }
    BOOL strokeAndFill(SURFOBJ* s) {
        return DrvStrokeAndFillPath(s, path.get(), nullptr, nullptr, &black, &line, &black, nullptr,
                                    kCopy, FP_WINDINGMODE);
    }
};

TEST_F(PathHooks, RecordACosmeticDashedStrokeAtTheJobsResolution) {
    FLOAT_LONG style[2];
    style[0].l = style[1].l = 3;
    // LA_STYLED without LA_GEOMETRIC keeps the line cosmetic, so the style lengths are read as
    // integers (.l). Dash and gap are both 3, hence the even split of the pattern into 16 set and
    // 16 clear bits.
    line.fl = LA_STYLED;
    line.cstyle = 2;
    line.pstyle = style;
    ASSERT_EQ(stroke(&so), TRUE);
    auto r = records();
    ASSERT_FALSE(r.empty());
    const auto* ls = r[0].as<IdlSetLineStyle>();
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(ls->pattern, 0xFFFF0000u);
    EXPECT_EQ(ls->styleUnit, 2);
    EXPECT_EQ(r.back().id, RecordId::PolyLine);
    ASSERT_EQ(fill(&so), TRUE);
    ASSERT_EQ(strokeAndFill(&so), TRUE);
    // The fill's records are still in the buffer here, so only the last record belongs to the
    // combined call.
    EXPECT_EQ(records().back().as<PathRecord>()->head.flags, 4);
}

TEST_F(PathHooks, CheckThePdevAndTheJobsState) {
    // A zeroed PDEV does not carry the tags that createPdev sets, so a non-null pointer alone is
    // not enough.
    PDEV other{};
    SURFOBJ bad{};
    bad.dhpdev = reinterpret_cast<DHPDEV>(&other);
    for (SURFOBJ* s : {static_cast<SURFOBJ*>(nullptr), &bad}) {
        SetLastError(0);
        EXPECT_EQ(stroke(s), kDdiError);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(fill(s), kDdiError);
        EXPECT_EQ(strokeAndFill(s), kDdiError);
    }
    pdev->flags |= PdevFlags::kJobSuppressed;
    EXPECT_EQ(stroke(&so), TRUE);
    EXPECT_EQ(fill(&so), TRUE);
    EXPECT_TRUE(records().empty()) << "a suppressed job records nothing";
    // Assigned, not or-ed: this clears kJobSuppressed, so the write failure alone decides the
    // answer.
    pdev->flags = PdevFlags::kWriteFailure;
    EXPECT_EQ(stroke(&so), FALSE);
    EXPECT_EQ(fill(&so), FALSE);
    EXPECT_EQ(strokeAndFill(&so), FALSE);
    EXPECT_TRUE(records().empty());
}

TEST_F(PathHooks, ColourTransformsNeedAPdevAndAProfile) {
    LOGCOLORSPACEW cs{};
    EXPECT_EQ(DrvIcmCreateColorTransform(nullptr, &cs, nullptr, 0, nullptr, 0, nullptr, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 64 bytes of 3 are no colour profile, so the call must fail even with a good PDEV.
    std::vector<BYTE> junk(64, 3);
    EXPECT_EQ(DrvIcmCreateColorTransform(reinterpret_cast<DHPDEV>(pdev), &cs, nullptr, 0,
                                         junk.data(), ULONG(junk.size()), nullptr, 0, 0),
              nullptr);
    // A null transform is accepted; the PDEV decides the answer.
    EXPECT_EQ(DrvIcmDeleteColorTransform(reinterpret_cast<DHPDEV>(pdev), nullptr), TRUE);
    EXPECT_EQ(DrvIcmDeleteColorTransform(nullptr, nullptr), FALSE);
}

}  // namespace
