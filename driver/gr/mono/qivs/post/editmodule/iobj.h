// The display-list stream parser: cuts the bytes written during a job into stream items, checks
// that each item may follow the one before it, and runs the item's handler. Items may be split
// across writes at any byte, headers included.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct OPTIMIZESETUP;
struct PAGEQIJL;
struct VSTOR;

// Item types.
constexpr BYTE IOBJ_PAGE_START = 0xF0;
constexpr BYTE IOBJ_PAGE_END = 0xF1;
constexpr BYTE IOBJ_JOB_TEXT_ALT = 0xF2;
constexpr BYTE IOBJ_JOB_TEXT = 0xF3;
constexpr BYTE IOBJ_PAGE_TEXT = 0xF4;
constexpr BYTE IOBJ_DRAWING_DATA = 0xF5;
constexpr BYTE IOBJ_DEVMODE = 0xF7;

// Body lengths from 2^31 up are refused: the header's length is a signed 32-bit number.
constexpr DWORD IOBJ_MAX_BODY_LENGTH = 0x7FFFFFFFu;
// Job parts and pages of one job.
constexpr LONG IOBJ_MAX_JOB_PARTS = 99999;
constexpr LONG IOBJ_MAX_PAGES = 99999;

// The byte count when every byte was taken, 0 on failure; a failure marks the job as failed.
DWORD edt_iobj_spool(EDITMODULE* em, const BYTE* data, DWORD count);
// Dispatches the complete item of the accumulator by its type.
BOOL edt_iobj_check(EDITMODULE* em);

BOOL edt_iobj_job_iqijl(EDITMODULE* em);
BOOL edt_iobj_devmode(EDITMODULE* em);
BOOL edt_iobj_page_iqijl(EDITMODULE* em);
BOOL edt_iobj_page_start(EDITMODULE* em);
BOOL edt_iobj_icdc(EDITMODULE* em);
BOOL edt_iobj_page_end(EDITMODULE* em);

// The image optimiser's settings for a page of the current job part, as the page start fills
// them (mode and store switch left 0).
void edt_iobj_fill_optimize_setup(EDITMODULE* em, const PAGEQIJL* page, OPTIMIZESETUP* setup);
// The page start's set-up of the optimiser: the settings, the store mode and its optimisation
// mode decided, and the optimiser's per-page initialisation.
BOOL edt_iobj_setup_optimizer(EDITMODULE* em, const PAGEQIJL* page);

// Writes the item being handled into a file as it was received, header bytes and all.
BOOL edt_iobj_write_current(EDITMODULE* em, VSTOR* file);
// Writes one stream item (header and body) into a file; a storage body is copied in pieces.
BOOL edt_iobj_write_item(VSTOR* file, BYTE type, const BYTE* body, DWORD length);
BOOL edt_iobj_write_storage_item(VSTOR* file, BYTE type, VSTOR* body);
