// Wide styled lines of an application's job: the module strokes no dashed pen wider than a
// pixel, so the engine hands it the widened outline to fill, and the stream holds paths.
#include <vector>

#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"

namespace graphics_test {
namespace {

using namespace DisplayList;

class WideLineJob : public CapturedJob {};

TEST_F(WideLineJob, ADashedWideRectangleReachesTheStreamAsWindingFills) {
    HDC dc = startPage();
    ASSERT_NE(dc, nullptr) << GetLastError();
    const DWORD dashes[] = {50, 25};
    const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &brush,
                            2, dashes);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(dc, 1000, 1000, 1600, 1400));
    SelectObject(dc, oldBrush);
    DeleteObject(SelectObject(dc, oldPen));
    const std::vector<DecodedRecord> records = endJob();

    size_t images = 0, strokes = 0, figures = 0;
    RectL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const DecodedRecord& r : records) {
        images += r.as<StretchBltRecord>() != nullptr;
        const auto* path = r.as<PathRecord>();
        if (!path || r.id != RecordId::PolyLine)
            continue;
        const uint8_t kind = path->head.flags & kPaintKindMask;
        if (isClipKind(kind))
            continue;
        if (kind != uint8_t(PaintKind::FillWinding)) {
            ++strokes;
            continue;
        }
        figures += path->subpaths.size();
        box.left = std::min(box.left, path->head.bounds.left);
        box.top = std::min(box.top, path->head.bounds.top);
        box.right = std::max(box.right, path->head.bounds.right);
        box.bottom = std::max(box.bottom, path->head.bounds.bottom);
    }
    EXPECT_EQ(images, 0u) << "no part of the line drawn as an image";
    EXPECT_EQ(strokes, 0u);
    // 2000 pixels around at 75 a period: 27 dashes, the one over the start corner joined.
    EXPECT_GE(figures, 20u);
    EXPECT_LE(figures, 30u);
    // The rectangle's outline, 4 pixels wide around (1000, 1000) - (1599, 1399).
    EXPECT_EQ(box.left, 998);
    EXPECT_EQ(box.top, 998);
    EXPECT_EQ(box.right, 1601);
    EXPECT_EQ(box.bottom, 1401);
}

}  // namespace
}  // namespace graphics_test
