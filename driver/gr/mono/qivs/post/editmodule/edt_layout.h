// N-up layout and page rotation: pure functions of the job settings and the page's orientation,
// and the bookkeeping of the job's sheet rotation.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct EDTPAGE;
struct GLOBALQIJL;

// Orientations: 1 portrait; any other value counts as landscape (2).
constexpr LONG EDT_PORTRAIT = 1;
constexpr LONG EDT_LANDSCAPE = 2;

// Binding edges of edt_iobj_get_binding_edge.
constexpr LONG EDT_EDGE_NONE = 0;
constexpr LONG EDT_EDGE_LEFT = 1;
constexpr LONG EDT_EDGE_RIGHT = 2;
constexpr LONG EDT_EDGE_TOP = 3;

// Pages per sheet, sheet order and repeat count of a NUP value.
void edt_iobj_get_nup_layout(LONG nup, LONG* pagesPerSheet, LONG* sheetOrder, LONG* repeatCount);
// The edge the job is bound at: by STAPLE, else PUNCH, else FOLD, else BINDING.
LONG edt_iobj_get_binding_edge(const GLOBALQIJL* global);
// The sheet's orientation for a page layout: turned for the two-up kinds, else the same.
LONG edt_iobj_get_sheet_orientation(LONG layout, LONG nup);
// Degrees a page of layout c is turned on an n-up sheet of orientation s whose first page has
// layout f, bound at edge e.
LONG edt_iobj_get_nup_rotation(LONG s, LONG f, LONG nup, LONG e, LONG c);
LONG edt_iobj_get_booklet_rotation(LONG s, LONG f, LONG binding, LONG c);
// The job's stored sheet rotation after the sheet orientation changed to s.
LONG edt_iobj_turn_sheet_rotation(LONG rotation, LONG f, LONG s, LONG nup);
// The page's rotation on its sheet into its PAGEQIJL, and the job's sheet rotation and sheet
// orientation in GLOBALQIJL, by the n-up, booklet and poster rules.
void edt_iobj_set_page_rotation(EDITMODULE* em, EDTPAGE* page);
