// N-up layout and page rotation: pure functions of the job settings and the page's orientation,
// and the bookkeeping of the job's sheet rotation.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct EDTPAGE;

// Pages per sheet, sheet order and repeat count of a NUP value.
void edt_iobj_get_nup_layout(LONG nup, LONG* pagesPerSheet, LONG* sheetOrder, LONG* repeatCount);
// The page's rotation on its sheet into its PAGEQIJL, and the job's sheet rotation and sheet
// orientation in GLOBALQIJL, by the n-up, booklet and poster rules.
void edt_iobj_set_page_rotation(EDITMODULE* em, EDTPAGE* page);
