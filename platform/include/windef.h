// Windows scalar types, handles and basic constants with their Windows widths.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the Windows type names fixed widths through the <cstdint> types, so that records built
// from them keep their byte layout whatever width the compiler gives long. Handles are pointers
// and message parameters are 64-bit integers, which lets either carry the other through a cast.
// The static_asserts stop the build when a width drifts. The packing macros and HRESULT helpers
// cast to these types before they mask or compare, so their results rest on those widths.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef uint8_t BOOLEAN;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef uint64_t DWORD64;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef int64_t INT_PTR;
typedef uint64_t UINT_PTR;
typedef uint64_t DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
typedef UINT_PTR WPARAM;
// Signed, unlike WPARAM: -1 widened to an LPARAM stays -1, while in a WPARAM it becomes the
// largest 64-bit value.
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef int32_t HRESULT;
typedef DWORD LCID;
typedef WORD LANGID;
typedef float FLOAT;
typedef double DOUBLE;

typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef ULONG* PULONG;
typedef BOOL* LPBOOL;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;

// Distinct handle types, as with STRICT: each is a pointer to its own incomplete record.
#define QIVS_DECLARE_HANDLE(name) \
    struct name##__;              \
    typedef struct name##__* name
QIVS_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
QIVS_DECLARE_HANDLE(HKEY);
QIVS_DECLARE_HANDLE(HWND);
QIVS_DECLARE_HANDLE(HDC);
QIVS_DECLARE_HANDLE(HFONT);
QIVS_DECLARE_HANDLE(HBITMAP);
QIVS_DECLARE_HANDLE(HBRUSH);
QIVS_DECLARE_HANDLE(HPEN);
QIVS_DECLARE_HANDLE(HICON);
QIVS_DECLARE_HANDLE(HMENU);
QIVS_DECLARE_HANDLE(HRGN);
QIVS_DECLARE_HANDLE(HPALETTE);
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// A plain void pointer, so an HPEN or HFONT converts to it silently, while the way back needs a
// cast.
typedef HANDLE HGDIOBJ;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4, "Windows widths");
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(INT) == 4 && sizeof(UINT) == 4,
              "Windows widths");
static_assert(sizeof(BOOL) == 4 && sizeof(HRESULT) == 4, "Windows widths");
static_assert(sizeof(LONG_PTR) == 8 && sizeof(ULONG_PTR) == 8 && sizeof(SIZE_T) == 8, "64-bit");
static_assert(sizeof(WPARAM) == 8 && sizeof(LPARAM) == 8 && sizeof(HANDLE) == 8, "64-bit");
// A character beyond U+FFFF is one WCHAR but two char16_t units, so text moved between the two
// must be converted, not copied as bytes.
static_assert(sizeof(WCHAR) == 4, "wide text holds whole code points");

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// All bits set, not null, so a null check doesn't catch it. It is a macro because a constexpr
// can't hold a reinterpret_cast.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// HIWORD(0x12345678) is 0x1234 and LOWORD gives 0x5678; bits above 31 are dropped. A pointer must
// be cast to an integer first, as static_cast refuses it.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define MAKEWORD(a, b) \
    (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The low word comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. Both halves are cut to 16
// bits, so a negative low half can't spill into the high one.
#define MAKELONG(a, b) \
    (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))

// A module's C export (extern "C" __declspec(dllexport) on Windows); everything else of a
// module is hidden.
#define QIVS_EXPORT extern "C" __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK
#define APIENTRY

// HRESULT helpers and the common codes.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Zero and values that are already failing HRESULTs pass through. Error 5 becomes 0x80070005, the
// same as E_ACCESSDENIED. The argument is evaluated more than once, so don't pass a call with side
// effects.
#define HRESULT_FROM_WIN32(x)      \
    (static_cast<HRESULT>(x) <= 0  \
         ? static_cast<HRESULT>(x) \
         : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFF) | (7u << 16) | 0x80000000u))
constexpr HRESULT S_OK = 0;
// Counts as success for SUCCEEDED; comparing with S_OK tells them apart.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Aligned to 4 bytes, so join the halves by shifting instead of casting the pointer to a 64-bit
// one.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
static_assert(sizeof(FILETIME) == 8, "FILETIME");

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME");

// The halves are reached through u. On a little-endian machine QuadPart 0x100000002 reads as
// HighPart 1 and LowPart 2.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;
static_assert(sizeof(LARGE_INTEGER) == 8, "LARGE_INTEGER");

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID, CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
static_assert(sizeof(GUID) == 16, "GUID");

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;
// By GDI convention right and bottom lie just outside, so the width is right - left.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZE) == 8, "geometry");
