// A path-engine context over a real pool, a raster of 200 x 100 pixels clipped to itself, and a
// span callback that gathers what each paint covers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/RegionCapture.h"

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        heap_ = HeapCreate(0, 1024, 0);
        pool_ = mmInit(heap_, MMPOOL_ENGINE_CHUNK);
        ASSERT_NE(pool_, nullptr);
        ctx_ = ge_create(mmAlloc, mmFree, pool_);
        ASSERT_NE(ctx_, nullptr);
        device(0, 0, 200, 100, 0);
    }
    void TearDown() override {
        if (ctx_)
            ge_delete(ctx_);
        mmDestroy(pool_);
        HeapFree(heap_, 0, pool_);
        HeapDestroy(heap_);
    }
    void device(int left, int top, int width, int height, int flags) {
        ASSERT_EQ(ge_setdevice(ctx_, left, top, width, height, flags), 1);
        ASSERT_EQ(ge_initclip(ctx_), 1);
        capture_.install(ctx_->raster);
    }
    // A closed polygon (a moveto, linetos, closepath).
    void polygon(std::initializer_list<GEPOINT> points) {
        bool first = true;
        for (const GEPOINT& p : points) {
            ASSERT_EQ(first ? ge_moveto(ctx_, &p) : ge_lineto(ctx_, &p), 1);
            first = false;
        }
        ASSERT_EQ(ge_closepath(ctx_), 1);
    }
    // Fills the current path with rule through the rasteriser and answers the covered pixels.
    RegionTest::Pixels paint(int rule) {
        capture_.clear();
        capture_.install(ctx_->raster);
        ctx_->raster->mode = GE_RASTER_PAINT;
        EXPECT_EQ(ge_fillpath(ctx_, ctx_->head->path_start, ctx_->path.last, rule), 7);
        ge_newpath(ctx_);
        return capture_.pixels;
    }

    HANDLE heap_ = nullptr;
    MMPOOL* pool_ = nullptr;
    GECONTEXT* ctx_ = nullptr;
    RegionTest::Capture capture_;
};
