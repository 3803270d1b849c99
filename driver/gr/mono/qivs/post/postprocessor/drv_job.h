// Job control: opens and closes a job of an instance, and writes the job-level framing of the
// printer stream (the job-language header before the first page, the trailer after the last,
// the abort trailer). Every routine answers 1 for success and 0 for failure.
#pragma once

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"

struct DRIVERCTX;
struct DEVSTATE;
struct QIJLDATA;
struct VSTOR;

// Fills the dispatch slots of the display-list records with their handlers.
void drv_job_install_handlers(IDLHANDLER* slot);
// Prepares the job-level state and opens the output stream.
int drv_job_init(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
// Ends the open page, writes the trailer when pages were printed, frees the job state and closes
// the output stream; 0 when no job is open or the trailer could not be written.
int drv_job_end(DRIVERCTX* ctx);
// Replaces the job number, settings and job-language storage of the open job.
int drv_job_reset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage);
// Drops the open page, writes the abort trailer when a header was written, closes the stream.
int drv_job_abort(DRIVERCTX* ctx);
// The job header, written by page output before the first command of a job's first page.
int drv_job_print_start(DRIVERCTX* ctx);
// The job trailer.
int drv_job_print_end(DRIVERCTX* ctx);
// The abort trailer.
int drv_job_print_abort(DRIVERCTX* ctx);
// The comment "QIVS driver product version " and the printer's DriverProductVersion ("?" when
// it has none).
int drv_job_output_driver_product_ver(DRIVERCTX* ctx, DEVSTATE* dev, void* module_context);
