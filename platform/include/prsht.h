// Property-sheet pages: the page record a module hands to CreatePropertySheetPageW, the
// notifications the sheet sends its pages and the messages a page sends its sheet.
//
// A page's dialog template is found by name (without case) or id in the resource section of
// the page's hInstance when the page is made, and read from the loaded image when the page's
// window is first made, so a template patched in memory in between is the one used. The sheet
// that shows the pages is the stand-in's own (the common property-sheet UI of <compstui.h>
// runs it); it is modal and runs on the thread's scripted loop (see <winuser.h>).
#pragma once

#include <windef.h>
#include <winuser.h>

QIVS_DECLARE_HANDLE(HPROPSHEETPAGE);
typedef struct _PROPSHEETPAGEW PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND window, UINT message, LPPROPSHEETPAGEW page);

struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
static_assert(sizeof(PROPSHEETPAGEW) == 104, "PROPSHEETPAGEW");

// PROPSHEETPAGEW.dwFlags.
constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

// What the sheet tells a page (WM_NOTIFY with a PSHNOTIFY; the page answers through
// DWLP_MSGRESULT).
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;  // PSN_APPLY: TRUE for OK, FALSE for Apply
} PSHNOTIFY, *LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32, "PSHNOTIFY");

constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

// Answers to PSN_APPLY: a page that is not valid keeps the sheet open (on that page, or on the
// page it was on).
constexpr LONG_PTR PSNRET_NOERROR = 0;
constexpr LONG_PTR PSNRET_INVALID = 1;
constexpr LONG_PTR PSNRET_INVALID_NOCHANGEPAGE = 2;

// What a page tells its sheet (its parent window).
constexpr UINT PSM_SETCURSEL = WM_USER + 101;           // wParam index, or lParam the page
constexpr UINT PSM_CHANGED = WM_USER + 104;             // wParam the page window: enables Apply
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;         // wParam a PSBTN_* button
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;       // the tab strip
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;  // the shown page's window
constexpr UINT PSM_UNCHANGED = WM_USER + 109;           // wParam the page window
constexpr UINT PSM_APPLY = WM_USER + 110;               // presses Apply; TRUE when it was done
static_assert(PSM_CHANGED == 0x468 && PSM_UNCHANGED == 0x46D && PSM_APPLY == 0x46E, "PSM_*");

constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

// The sheet's own buttons and tab strip.
constexpr int IDHELP = 9;
constexpr int ID_PSTABCONTROL = 0x3020;
constexpr int ID_APPLY_NOW = 0x3021;

extern "C" {
// A copy of the record (dwSize bytes, at least 104) and of its title and template name; the
// caller may free its own at once. Null when the template is not in hInstance's resources
// (ERROR_RESOURCE_NAME_NOT_FOUND) or the record is too short (ERROR_INVALID_PARAMETER).
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// Frees a page that was never handed to a sheet (a sheet frees its own pages when it ends).
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
}
