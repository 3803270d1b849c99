// A path engine over a real pool with the whole raster as its clip and a capturing span
// callback, for the stroker's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/gestroke.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/RegionCapture.h"

namespace StrokeTesting {

using RegionTest::Pixels;

// ge_setdevice flags: exclusive fill and stroke edges (the drawing layer's), or inclusive.
constexpr int EXCLUSIVE = GE_DEVICE_EXCLUSIVE_FILL | GE_DEVICE_EXCLUSIVE_STROKE;
constexpr int INCLUSIVE = 0;

class StrokeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        heap_ = HeapCreate(0, 1024, 0);
        pool_ = mmInit(heap_, MMPOOL_ENGINE_CHUNK);
        ASSERT_NE(pool_, nullptr);
        ctx_ = ge_create(mmAlloc, mmFree, pool_);
        ASSERT_NE(ctx_, nullptr);
        device(EXCLUSIVE);
    }
    void TearDown() override {
        if (ctx_)
            ge_delete(ctx_);
        mmDestroy(pool_);
        HeapFree(heap_, 0, pool_);
        HeapDestroy(heap_);
    }

    void device(int flags, int width = 96, int height = 96, int left = 0, int top = 0) {
        ASSERT_EQ(ge_setdevice(ctx_, left, top, width, height, flags), 1);
        ASSERT_EQ(ge_initclip(ctx_), 1);
        capture_.clear();
        capture_.install(ctx_->raster);
    }
    // Width through ge_setlinewidth, cap and join, solid.
    void pen(float width, uint8_t cap, uint8_t join = GE_JOIN_MITER) {
        ge_setlinewidth(ctx_, width);
        stroke()->cap_join = uint8_t(cap | join);
    }
    GESTROKE* stroke() { return ctx_->stroke; }
    SKSTROKE* sk() { return sk_state(ctx_->stroke); }

    void move(float x, float y) {
        const GEPOINT p = {x, y};
        ASSERT_EQ(ge_moveto(ctx_, &p), 1);
    }
    void line(float x, float y) { ASSERT_EQ(ge_linetoxy(ctx_, x, y), 1); }
    void close() { ASSERT_EQ(ge_closepath(ctx_), 1); }
    void polyline(std::initializer_list<GEPOINT> points, bool closed = false) {
        auto p = points.begin();
        move(p->x, p->y);
        for (++p; p != points.end(); ++p)
            line(p->x, p->y);
        if (closed)
            close();
    }

    // Strokes the path; the capture is emptied first.
    int strokeIt(int direct) {
        capture_.clear();
        capture_.install(ctx_->raster);
        return ge_stroke(ctx_, direct);
    }
    const Pixels& pixels() const { return capture_.pixels; }
    // Calls of the span callback but the last, empty one of a direct stroke: one per piece.
    int pieces() const { return capture_.calls - 1; }

    HANDLE heap_ = nullptr;
    MMPOOL* pool_ = nullptr;
    GECONTEXT* ctx_ = nullptr;
    RegionTest::Capture capture_;
};

}  // namespace StrokeTesting
