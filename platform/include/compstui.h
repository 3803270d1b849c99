// The common property-sheet library's records that a printer interface module's property-sheet
// entry points receive, and the library's entry, CommonPropertySheetUIW, that shows a sheet
// over such a module function.
#pragma once

#include <cstddef>

#include <windef.h>

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                            LPARAM lParam2);

typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;
static_assert(sizeof(PROPSHEETUI_INFO) == 48, "PROPSHEETUI_INFO");

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
constexpr WORD PSUIINFO_UNICODE = 0x0001;

// What the module function fills at PROPSHEETUI_REASON_GET_INFO_HEADER.
typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    ULONG_PTR IconID;
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40, "PROPSHEETUI_INFO_HEADER");

constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;

// The module function a sheet runs over: answers 1 or more for success.
typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// The sheet's own answers.
constexpr LONG CPSUI_CANCEL = 0;
constexpr LONG CPSUI_OK = 1;

// Reasons.
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;

// The functions of pfnComPropSheet a printer interface module calls.
constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 3;
constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
constexpr UINT CPSFUNC_SET_RESULT = 9;

// The answer of a failed driver function (the caller reads the last error).
constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

// Calls the module function with PROPSHEETUI_REASON_INIT (lParam as the initialisation
// parameter), then PROPSHEETUI_REASON_GET_INFO_HEADER (a header left without a title gives
// the caption "Properties"), shows the sheet of the pages it added (modal, on the thread's
// scripted loop), then calls it with PROPSHEETUI_REASON_DESTROY. Serves functions 0
// (CPSFUNC_ADD_HPROPSHEETPAGE), 3 (CPSFUNC_ADD_PCOMPROPSHEETUIW: an option-tree page), 7
// (CPSFUNC_SET_HSTARTPAGE) and 9 (CPSFUNC_SET_RESULT) of pfnComPropSheet.
//
// Answers CPSUI_OK when the sheet was closed with OK or applied before it was cancelled,
// CPSUI_CANCEL when it was cancelled without an apply, and ERR_CPSUI_GETLASTERROR when the
// start answered 0 or less or no page was added (no sheet is shown; ERROR_INVALID_DATA when
// the start did not set the last error), or when no page's window could be made (the module
// function still hears PROPSHEETUI_REASON_DESTROY). pResult, when given, gets the last result the
// module set with CPSFUNC_SET_RESULT, else the answer.
extern "C" LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                       LPDWORD pResult);

// A choice of an option item, and the type of its control.
typedef struct _OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    LPWSTR pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
} OPTPARAM, *POPTPARAM;
static_assert(sizeof(OPTPARAM) == 48, "OPTPARAM");

typedef struct _OPTTYPE {
    WORD cbSize;
    BYTE Type;
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
} OPTTYPE, *POPTTYPE;
static_assert(sizeof(OPTTYPE) == 48, "OPTTYPE");

typedef struct _OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;
    ULONG_PTR UserData;
    LPWSTR pName;
    union {
        LONG Sel;
        LPWSTR pSel;
    };
    void* pExtChkBox;
    POPTTYPE pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
} OPTITEM, *POPTITEM;
static_assert(sizeof(OPTITEM) == 88, "OPTITEM");
static_assert(offsetof(OPTITEM, pOptType) == 40, "OPTITEM");

// What the common property-sheet UI tells the caller's callback.
typedef struct _CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;
    HWND hDlg;
    POPTITEM pOptItem;
    WORD cOptItem;
    WORD Flags;
    POPTITEM pCurItem;
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;
    ULONG_PTR Result;
} CPSUICBPARAM, *PCPSUICBPARAM;
static_assert(sizeof(CPSUICBPARAM) == 64, "CPSUICBPARAM");

typedef LONG(CALLBACK* _CPSUICALLBACK)(PCPSUICBPARAM pCPSUICBParam);

// Pages are the UI's own when pDlgPage holds one of the CPSUI_PDLGPAGE_* values.
typedef struct _DLGPAGE DLGPAGE, *PDLGPAGE;
#define CPSUI_PDLGPAGE_DOCPROP (reinterpret_cast<PDLGPAGE>(static_cast<ULONG_PTR>(1)))
#define CPSUI_PDLGPAGE_ADVDOCPROP (reinterpret_cast<PDLGPAGE>(static_cast<ULONG_PTR>(2)))
#define CPSUI_PDLGPAGE_PRINTERPROP (reinterpret_cast<PDLGPAGE>(static_cast<ULONG_PTR>(3)))

typedef struct _COMPROPSHEETUI {
    WORD cbSize;
    WORD Flags;
    HINSTANCE hInstCaller;
    LPWSTR pCallerName;
    ULONG_PTR UserData;
    LPWSTR pHelpFile;
    _CPSUICALLBACK pfnCallBack;
    POPTITEM pOptItem;
    PDLGPAGE pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    LPWSTR pOptItemName;
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
} COMPROPSHEETUI, *PCOMPROPSHEETUI;
static_assert(sizeof(COMPROPSHEETUI) == 128, "COMPROPSHEETUI");
static_assert(offsetof(COMPROPSHEETUI, pOptItemName) == 80, "COMPROPSHEETUI");

constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;

// Control types.
constexpr BYTE TVOT_UDARROW = 2;
constexpr BYTE TVOT_LISTBOX = 5;
constexpr BYTE TVOT_EDITBOX = 7;

// OPTITEM.Flags.
constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr DWORD OPTIF_CALLBACK = 0x00000004;
constexpr DWORD OPTIF_CHANGED = 0x00000008;
constexpr DWORD OPTIF_DISABLED = 0x00000020;
constexpr DWORD OPTIF_OVERLAY_WARNING_ICON = 0x00001000;
constexpr DWORD OPTIF_OVERLAY_STOP_ICON = 0x00002000;

// OPTTYPE.Flags: every choice of the type greyed out.
constexpr BYTE OPTTF_TYPE_DISABLED = 0x02;

// OPTPARAM.Flags.
constexpr BYTE OPTPF_DISABLED = 0x02;
constexpr BYTE OPTPF_OVERLAY_WARNING_ICON = 0x08;

// CPSUICBPARAM.Reason and the callback's answers.
constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
constexpr LONG CPSUICB_ACTION_NONE = 0;
constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
