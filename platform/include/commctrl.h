// The common controls of the stand-in machine: image lists, "msctls_updown32",
// "ComboBoxEx32", "SysListView32", "SysTreeView32" and "SysTabControl32". The classes are
// the machine's own (every process has them; InitCommonControlsEx only checks its record), their
// window procedures are real, so a caller may subclass them, and they draw plainly through the
// graphics engine, so window pictures show them the same on every run.
#pragma once

#include <cstddef>

#include <windef.h>
#include <wingdi.h>
#include <winuser.h>

// ---- initialisation ----
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
// Two 4-byte fields leave no padding, so sizeof gives the 8 that dwSize must hold before the call.
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX");

// The class groups are bits, joined with OR in dwICC.
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x1;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x2;
constexpr DWORD ICC_BAR_CLASSES = 0x4;
constexpr DWORD ICC_TAB_CLASSES = 0x8;
constexpr DWORD ICC_UPDOWN_CLASS = 0x10;
constexpr DWORD ICC_PROGRESS_CLASS = 0x20;
// Covers the low eight bits, so it takes in the groups 0x1 to 0x20 above but not
// ICC_USEREX_CLASSES (0x200) or ICC_STANDARD_CLASSES (0x4000), which a caller has to add itself.
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
constexpr DWORD ICC_USEREX_CLASSES = 0x200;
constexpr DWORD ICC_STANDARD_CLASSES = 0x4000;

#define UPDOWN_CLASSW L"msctls_updown32"
#define WC_COMBOBOXEXW L"ComboBoxEx32"
#define WC_LISTVIEWW L"SysListView32"
#define WC_TREEVIEWW L"SysTreeView32"
#define WC_TABCONTROLW L"SysTabControl32"

// ---- notifications and custom draw ----
constexpr UINT NM_CLICK = UINT(-2);
// Notification codes are negative numbers cast to UINT, because NMHDR.code is unsigned: UINT(-3)
// is 0xFFFFFFFD. Compare with the constant, not with a plain negative int or a "less than zero"
// test.
constexpr UINT NM_DBLCLK = UINT(-3);
constexpr UINT NM_RETURN = UINT(-4);
constexpr UINT NM_RCLICK = UINT(-5);
constexpr UINT NM_SETFOCUS = UINT(-7);
constexpr UINT NM_KILLFOCUS = UINT(-8);
constexpr UINT NM_CUSTOMDRAW = UINT(-12);

// Every notification record begins with its NMHDR, so a WM_NOTIFY handler can read lParam as an
// NMHDR first and cast it to the full record once the code is known. Nothing may be placed before
// hdr.
typedef struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;
// NMHDR takes 24 bytes; dwDrawStage and uItemState are each followed by 4 bytes of padding, which
// puts hdc at 32, rc at 40, dwItemSpec at 56 and lItemlParam at 72.
static_assert(sizeof(NMCUSTOMDRAW) == 80, "NMCUSTOMDRAW");

constexpr DWORD CDDS_PREPAINT = 0x1;
constexpr DWORD CDDS_POSTPAINT = 0x2;
constexpr DWORD CDDS_ITEM = 0x10000;
// The item bit is joined to a stage, giving 0x10001. A handler should compare the whole stage
// value, since testing only the CDDS_PREPAINT bit also matches the item stage.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// These are the handler's answers, and the non-zero ones can be joined. By the Win32 protocol the
// item stages are sent only if CDDS_PREPAINT was answered with CDRF_NOTIFYITEMDRAW.
constexpr LRESULT CDRF_DODEFAULT = 0x0;
constexpr LRESULT CDRF_NEWFONT = 0x2;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x4;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr UINT CDIS_SELECTED = 0x1;
constexpr UINT CDIS_DISABLED = 0x4;
constexpr UINT CDIS_FOCUS = 0x10;

// ---- image lists ----
struct QivsImageList;
// The struct is only declared here, so callers can hold and pass the pointer but not look inside,
// and the compiler refuses to mix it with another handle type.
typedef QivsImageList* HIMAGELIST;

// The mask flag is bit 0 and is joined with one colour depth. The depths from ILC_COLOR4 on equal
// their bits per pixel (0x18 is 24) and share bits, so compare the depth as a number.
constexpr UINT ILC_MASK = 0x1;
constexpr UINT ILC_COLOR = 0x0;
constexpr UINT ILC_COLOR4 = 0x4;
constexpr UINT ILC_COLOR8 = 0x8;
constexpr UINT ILC_COLOR16 = 0x10;
constexpr UINT ILC_COLOR24 = 0x18;
constexpr UINT ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0x0;
constexpr UINT ILD_TRANSPARENT = 0x1;
// A COLORREF made from red, green and blue has a zero top byte, so these two values, with 0xFF
// there, can't be mistaken for a real colour.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- "msctls_updown32" ----
constexpr DWORD UDS_WRAP = 0x1;
constexpr DWORD UDS_SETBUDDYINT = 0x2;
constexpr DWORD UDS_ALIGNRIGHT = 0x4;
constexpr DWORD UDS_ALIGNLEFT = 0x8;
constexpr DWORD UDS_AUTOBUDDY = 0x10;
constexpr DWORD UDS_ARROWKEYS = 0x20;
constexpr DWORD UDS_HORZ = 0x40;
constexpr DWORD UDS_NOTHOUSANDS = 0x80;

// These numbers lie in the WM_USER range (0x400 and up), where a message has meaning only for its
// own window class, as with the CBEM_ numbers below. UDM_SETRANGE packs two 16-bit limits into
// lParam, the maximum in the low word: 0 to 100 is MAKELPARAM(100, 0).
constexpr UINT UDM_SETRANGE = 0x465;
constexpr UINT UDM_GETRANGE = 0x466;
constexpr UINT UDM_SETPOS = 0x467;
constexpr UINT UDM_GETPOS = 0x468;
constexpr UINT UDM_SETBUDDY = 0x469;
constexpr UINT UDM_GETBUDDY = 0x46A;
// The 32-bit forms carry full int values, for ranges or positions that do not fit in 16 bits.
constexpr UINT UDM_SETRANGE32 = 0x46F;
constexpr UINT UDM_GETRANGE32 = 0x470;
constexpr UINT UDM_SETPOS32 = 0x471;
constexpr UINT UDM_GETPOS32 = 0x472;

// Sent before the position moves; in Win32 a non-zero answer stops the change.
constexpr UINT UDN_DELTAPOS = UINT(-722);

typedef struct _NM_UPDOWN {
    NMHDR hdr;
    // iPos is the position before the change and iDelta the proposed step, so the new position
    // would be iPos + iDelta.
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
static_assert(sizeof(NMUPDOWN) == 32, "NMUPDOWN");

// ---- "ComboBoxEx32" (and the "ComboBox" messages, passed to the inner box) ----
constexpr UINT CBEM_SETIMAGELIST = 0x402;
constexpr UINT CBEM_GETIMAGELIST = 0x403;
constexpr UINT CBEM_GETCOMBOCONTROL = 0x406;
constexpr UINT CBEM_INSERTITEMW = 0x40B;
constexpr UINT CBEM_SETITEMW = 0x40C;
constexpr UINT CBEM_GETITEMW = 0x40D;

constexpr UINT CBEIF_TEXT = 0x1;
constexpr UINT CBEIF_IMAGE = 0x2;
constexpr UINT CBEIF_SELECTEDIMAGE = 0x4;
constexpr UINT CBEIF_OVERLAY = 0x8;
constexpr UINT CBEIF_INDENT = 0x10;
constexpr UINT CBEIF_LPARAM = 0x20;

typedef struct tagCOMBOBOXEXITEMW {
    // Holds the CBEIF_ bits that say which of the other fields count; a field whose bit is missing
    // is not to be relied on.
    UINT mask;
    INT_PTR iItem;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent;
    LPARAM lParam;
} COMBOBOXEXITEMW, *PCOMBOBOXEXITEMW;
typedef const COMBOBOXEXITEMW* PCCOMBOEXITEMW;
// Padding after mask and after iIndent aligns the 8-byte fields: iItem is at 8, pszText at 16 and
// lParam at 48.
static_assert(sizeof(COMBOBOXEXITEMW) == 56, "COMBOBOXEXITEMW");

// ---- "SysListView32" ----
constexpr DWORD LVS_ICON = 0x0;
constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SMALLICON = 0x2;
constexpr DWORD LVS_LIST = 0x3;
// The view is a two-bit number, not two flags: LVS_LIST (3) contains the bits of both LVS_REPORT
// and LVS_SMALLICON. Test (style & LVS_TYPEMASK) == LVS_REPORT.
constexpr DWORD LVS_TYPEMASK = 0x3;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
// By the Win32 contract a list view destroys its image lists with itself unless this style is set,
// so the style decides who calls ImageList_Destroy.
constexpr DWORD LVS_SHAREIMAGELISTS = 0x40;
constexpr DWORD LVS_NOLABELWRAP = 0x80;
constexpr DWORD LVS_AUTOARRANGE = 0x100;
constexpr DWORD LVS_ALIGNTOP = 0x0;
constexpr DWORD LVS_ALIGNLEFT = 0x800;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles go through LVM_SETEXTENDEDLISTVIEWSTYLE, not the window style. The numbers
// overlap and share a type: LVS_EX_CHECKBOXES is 0x4, as is LVS_SINGLESEL, so a mix-up still
// compiles.
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr DWORD LVS_EX_INFOTIP = 0x400;
constexpr DWORD LVS_EX_LABELTIP = 0x4000;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x10000;

// Each control family has its own base and decimal offsets. The highest list message here is
// 0x1000 + 116 = 0x1074, below the tree's base of 0x1100, whose messages in turn stay below the
// tab control's 0x1300.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The search begins after the item given in wParam, so a loop starts with -1 and passes each
// result back in until it gets -1.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
// The RECT is input as well as output: its left field carries an LVIR_ code before the call, and
// must be set again for each call.
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
// Zero means no filter, so it can't be tested as a bit. The next two share their values with the
// LVIS_ states but belong to LVM_GETNEXTITEM's search flags.
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr UINT LVCF_SUBITEM = 0x8;
constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVCFMT_RIGHT = 0x1;
constexpr int LVCFMT_CENTER = 0x2;

// Sent before the change, and a TRUE answer refuses it in Win32; LVN_ITEMCHANGED follows a change
// already made.
constexpr UINT LVN_ITEMCHANGING = UINT(-100);
constexpr UINT LVN_ITEMCHANGED = UINT(-101);
constexpr UINT LVN_DELETEITEM = UINT(-103);
constexpr UINT LVN_DELETEALLITEMS = UINT(-104);
constexpr UINT LVN_GETINFOTIPW = UINT(-158);
constexpr DWORD LVGIT_UNFOLDED = 0x1;

typedef struct tagLVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Selects the bits of state that count, so one bit can be set or cleared without touching the
    // others: stateMask 0x2 with state 0 clears only the selection.
    UINT stateMask;
    LPWSTR pszText;
    // The size of the pszText buffer in characters, not bytes, needed when text is read back.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
} LVITEMW, *LPLVITEMW;
static_assert(sizeof(LVITEMW) == 88, "LVITEMW");

typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;
static_assert(sizeof(LVCOLUMNW) == 56, "LVCOLUMNW");

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // Compare with uOldState to see what changed: old 0x2 and new 0x3 means the item gained the
    // focus and was already selected.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
static_assert(sizeof(NMLISTVIEW) == 64, "NMLISTVIEW");

// Repeats NMLISTVIEW field by field up to lParam and then adds uKeyFlags, so the common part has
// the same offsets; keep the two in step.
typedef struct tagNMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

typedef struct tagNMLVGETINFOTIPW {
    NMHDR hdr;
    DWORD dwFlags;
    // The handler writes its tip into this buffer, at most cchTextMax characters including the
    // terminating NUL.
    LPWSTR pszText;
    int cchTextMax;
    int iItem;
    int iSubItem;
    LPARAM lParam;
} NMLVGETINFOTIPW, *LPNMLVGETINFOTIPW;
static_assert(sizeof(NMLVGETINFOTIPW) == 64, "NMLVGETINFOTIPW");

// Extends NMCUSTOMDRAW by holding it first, so the same pointer serves as NMHDR, NMCUSTOMDRAW and
// this record. The added fields start at offset 80.
typedef struct tagNMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
    DWORD dwItemType;
    COLORREF clrFace;
    int iIconEffect;
    int iIconPhase;
    int iPartId;
    int iStateId;
    RECT rcText;
    UINT uAlign;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;
static_assert(sizeof(NMLVCUSTOMDRAW) == 136, "NMLVCUSTOMDRAW");

// ---- "SysTreeView32" ----
struct QivsTreeItem;
typedef QivsTreeItem* HTREEITEM;
// Marker values, not items: -0x10000 becomes 0xFFFFFFFFFFFF0000 on 64-bit. Code that takes an
// HTREEITEM must compare with them before following the pointer. They are macros because a
// constexpr constant can't be made with reinterpret_cast.
#define TVI_ROOT reinterpret_cast<HTREEITEM>(ULONG_PTR(-0x10000))
#define TVI_FIRST reinterpret_cast<HTREEITEM>(ULONG_PTR(-0x0FFFF))
#define TVI_LAST reinterpret_cast<HTREEITEM>(ULONG_PTR(-0x0FFFE))
#define TVI_SORT reinterpret_cast<HTREEITEM>(ULONG_PTR(-0x0FFFD))

constexpr DWORD TVS_HASBUTTONS = 0x1;
constexpr DWORD TVS_HASLINES = 0x2;
constexpr DWORD TVS_LINESATROOT = 0x4;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x10;
constexpr DWORD TVS_SHOWSELALWAYS = 0x20;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
// The item's handle is passed inside the RECT itself, written over its first 8 bytes (left and
// top) before the call, and the answer replaces it.
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVIF_TEXT = 0x1;
constexpr UINT TVIF_IMAGE = 0x2;
constexpr UINT TVIF_PARAM = 0x4;
constexpr UINT TVIF_STATE = 0x8;
constexpr UINT TVIF_HANDLE = 0x10;
constexpr UINT TVIF_SELECTEDIMAGE = 0x20;
constexpr UINT TVIF_CHILDREN = 0x40;
constexpr UINT TVIS_SELECTED = 0x2;
constexpr UINT TVIS_EXPANDED = 0x20;

constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
// Equals TVE_COLLAPSE | TVE_EXPAND, so compare the action as a number; a bit test for TVE_EXPAND
// would also match a toggle.
constexpr UINT TVE_TOGGLE = 0x3;

constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_CARET = 0x9;

constexpr UINT TVN_SELCHANGINGW = UINT(-450);
constexpr UINT TVN_SELCHANGEDW = UINT(-451);
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVC_BYKEYBOARD = 0x2;

typedef struct tagTVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMW, *LPTVITEMW;
static_assert(sizeof(TVITEMW) == 56, "TVITEMW");

// The fields up to lParam repeat TVITEMW in the same order, which the union in TVINSERTSTRUCTW
// relies on; new fields may only follow them.
typedef struct tagTVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
} TVITEMEXW, *LPTVITEMEXW;
static_assert(sizeof(TVITEMEXW) == 80, "TVITEMEXW");

typedef struct tagTVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    // Both forms start at offset 16, so their common fields can be set through either one. The
    // larger, 80 bytes, sets the total of 96.
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;
static_assert(sizeof(TVINSERTSTRUCTW) == 96, "TVINSERTSTRUCTW");

typedef struct tagNMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW;
// Four bytes of padding follow action, so the items lie at 32 and 88 and ptDrag at 144.
static_assert(sizeof(NMTREEVIEWW) == 152, "NMTREEVIEWW");

// ---- "SysTabControl32" ----
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// Converts both ways: wParam TRUE turns a display area into the window rectangle it needs, FALSE
// the reverse.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;

constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCIF_IMAGE = 0x2;
// Here the lParam bit is 0x8, while LVIF_PARAM and TVIF_PARAM are 0x4, so mask bits of one control
// can't be reused for another.
constexpr UINT TCIF_PARAM = 0x8;
constexpr UINT TCIF_STATE = 0x10;

constexpr UINT TCN_SELCHANGE = UINT(-551);
constexpr UINT TCN_SELCHANGING = UINT(-552);

typedef struct tagTCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
static_assert(sizeof(TCITEMW) == 40, "TCITEMW");

extern "C" {
// Checks the record (dwSize 8); the classes are always there.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// Image lists: images of cx by cy pixels kept as 32-bit colour with a mask. Null for a size
// below 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// Ends the life of a list made by ImageList_Create; the handle must not be used afterwards,
// including by a control it was given to.
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap's images (its width divided by cx, at least one), pixels of the mask
// colour transparent; the index of the first one, or -1. The bitmap stays the caller's.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
int ImageList_GetImageCount(HIMAGELIST list);
// Draws an image at (x, y), its transparent pixels left as they are.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
}
