// The post-processor's entry points, driven by the edit module: each checks its pointer
// arguments and hands the call to the driver-control routine of the same name. All answer 1
// for success and 0 for failure; ZOZEzoEnable answers the instance or DRIVERCTX_INVALID.
#pragma once

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

DRIVERCTX* ZOZEzoEnable(HANDLE printer, OPTIONDATA* options, GLOBALQIJL* qijl);
int ZOZEzoDisable(DRIVERCTX* ctx);
int ZOZEzoJobStart(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
int ZOZEzoJobEnd(DRIVERCTX* ctx);
int ZOZEzoJobReset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
int ZOZEzoAbort(DRIVERCTX* ctx);
int ZOZEzoPageStart(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text);
int ZOZEzoPageEnd(DRIVERCTX* ctx);
int ZOZEzoPageReset(DRIVERCTX* ctx, int32_t ignored, int32_t cell, PAGEQIJL* geometry);
int ZOZEzoWrite(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry, const BYTE* data,
                uint64_t length);
int ZOZEzoPageFeed(DRIVERCTX* ctx);
