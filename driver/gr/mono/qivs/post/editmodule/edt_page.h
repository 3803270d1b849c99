// The page store and output order: page nodes, paper records, the placement of pages on papers
// and the printing of papers through the post-processor.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct EDTJOB;
struct PAGEQIJL;
struct VSTOR;

constexpr int EDTPAPER_MAX_PAGES = 16;

// A page node (from the object's private heap, zeroed).
struct EDTPAGE {
    LONG ownsFiles;  // 1 for a page made from a page text; 0 for poster and repeat pieces
    LONG number;
    LONG position;
    PAGEQIJL* settings;
    EDTJOB* job;
    VSTOR* pageText;
    VSTOR* keptLines;
    VSTOR* data;  // the page's drawing-data file (QDF)
    EDTPAGE* prev;
    EDTPAGE* next;
};

// A paper record (from the object's private heap, zeroed).
struct EDTPAPER {
    LONG number;
    LONG pageCount;
    EDTJOB* job;
    EDTPAGE* pages[EDTPAPER_MAX_PAGES];
    EDTPAPER* prev;
    EDTPAPER* next;
    EDTPAPER* reverse;  // the back of this sheet in duplex printing; not in the list
};

// Pages and papers.
EDTPAGE* edt_page_add_page(EDITMODULE* em);
EDTPAPER* edt_page_add_paper(EDITMODULE* em);
// The reverse side of the last paper, or a new paper when that one has its reverse already.
EDTPAPER* edt_page_add_reverse_paper(EDITMODULE* em);
// The paper side that received the page, or null.
EDTPAPER* edt_page_put_page(EDITMODULE* em, EDTPAGE* page);
EDTPAPER* edt_page_place_page(EDITMODULE* em, EDTPAGE* page, LONG pagesPerSheet, LONG sheetOrder);
BOOL edt_page_nup2(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder);
BOOL edt_page_nup4(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder);
BOOL edt_page_nup9(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder);
BOOL edt_page_nup16(EDITMODULE* em, EDTPAGE* page, LONG sheetOrder);
// Where the k-th page (k from 1) placed on a paper goes, counted along the sheet's rows.
LONG edt_page_nup_position(LONG pagesPerSheet, LONG sheetOrder, LONG k);
BOOL edt_page_poster(EDITMODULE* em, EDTPAGE* page);
BOOL edt_page_flush(EDITMODULE* em);
BOOL edt_page_speed_nup(EDITMODULE* em);
BOOL edt_page_booklet_c(EDITMODULE* em);
BOOL edt_page_booklet_f(EDITMODULE* em);

// Printing.
// Prints a paper, then its reverse side.
BOOL edt_out_page(EDITMODULE* em, EDTPAPER* paper);
// Prints the reverse side first, then the front.
BOOL edt_out_reverse_page(EDITMODULE* em, EDTPAPER* paper);
// Prints every stored paper for each copy the driver makes.
BOOL edt_out_all_paper(EDITMODULE* em);
// Prints one paper side.
BOOL edt_out_currpaper(EDITMODULE* em, EDTPAPER* side);
// Sends a stored page's drawing file to the post-processor.
BOOL edt_out_currfile(EDITMODULE* em, EDTPAGE* page);
// Immediate mode: closes the files of job parts the side's pages no longer need.
void edt_out_currpaper_job_delete(EDITMODULE* em, EDTPAPER* side, LONG index);
// Opens a post-processor page for the paper (status bit 1), and ends it.
BOOL edt_page_start(EDITMODULE* em, EDTPAPER* paper);
BOOL edt_page_end(EDITMODULE* em);
// Length written, 0 on failure: into file, or without one to the post-processor.
DWORD edt_out_data(EDITMODULE* em, VSTOR* file, const BYTE* data, DWORD length);

// Spool files of a page: QPF (page text) and QPU (kept lines) named after the job start, the
// job id and the page number, at most 259 characters.
BOOL edt_page_set_iqijl_file_name(EDITMODULE* em, const EDTPAGE* page, char* name);
BOOL edt_page_set_uel_file_name(EDITMODULE* em, const EDTPAGE* page, char* name);
BOOL edt_page_iqijl_convert_file(EDITMODULE* em, EDTPAGE* page);
BOOL edt_page_uel_convert_file(EDITMODULE* em, EDTPAGE* page);
// Turns the page's storages into files that stay when the storages are closed.
BOOL edt_page_file_detach(EDITMODULE* em, EDTPAGE* page);
// Closes the page's storages; with SAVEICDC or QDFSave its files are detached first and remain.
void edt_page_file_delete(EDITMODULE* em, EDTPAGE* page);
