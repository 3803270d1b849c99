// Standard and generic access rights of kernel objects, and the security attributes given
// when one is created.
#pragma once

#include <windef.h>

constexpr DWORD DELETE = 0x00010000;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD WRITE_DAC = 0x00040000;
constexpr DWORD WRITE_OWNER = 0x00080000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_READ = 0x80000000;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24, "SECURITY_ATTRIBUTES");

// Structured exceptions: the record of a processor fault. Linux signals are never turned into
// them; code that translates them into C++ exceptions can still be given one.
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

typedef struct _EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;
static_assert(sizeof(EXCEPTION_RECORD) == 152, "EXCEPTION_RECORD");

struct _CONTEXT;
typedef struct _CONTEXT* PCONTEXT;
typedef struct _EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

// The records of a module image that a program may walk (PE form): the resource directory,
// whose offsets count from the start of the resource directory except a data entry's, which
// counts from the module's base, and the import directory, whose offsets all count from the
// base.
constexpr WORD IMAGE_DIRECTORY_ENTRY_IMPORT = 1;
constexpr WORD IMAGE_DIRECTORY_ENTRY_RESOURCE = 2;

typedef struct _IMAGE_RESOURCE_DIRECTORY {
    DWORD Characteristics;
    DWORD TimeDateStamp;
    WORD MajorVersion;
    WORD MinorVersion;
    WORD NumberOfNamedEntries;  // these entries come first, then the id entries
    WORD NumberOfIdEntries;
} IMAGE_RESOURCE_DIRECTORY, *PIMAGE_RESOURCE_DIRECTORY;
static_assert(sizeof(IMAGE_RESOURCE_DIRECTORY) == 16, "IMAGE_RESOURCE_DIRECTORY");

// Name with the top bit: the offset of an IMAGE_RESOURCE_DIR_STRING_U; else the id. OffsetToData
// with the top bit: the offset of a subdirectory; else of an IMAGE_RESOURCE_DATA_ENTRY.
constexpr DWORD IMAGE_RESOURCE_NAME_IS_STRING = 0x80000000u;
constexpr DWORD IMAGE_RESOURCE_DATA_IS_DIRECTORY = 0x80000000u;
typedef struct _IMAGE_RESOURCE_DIRECTORY_ENTRY {
    DWORD Name;
    DWORD OffsetToData;
} IMAGE_RESOURCE_DIRECTORY_ENTRY, *PIMAGE_RESOURCE_DIRECTORY_ENTRY;
static_assert(sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY) == 8, "IMAGE_RESOURCE_DIRECTORY_ENTRY");

// A counted UTF-16 name (not NUL-terminated).
typedef struct _IMAGE_RESOURCE_DIR_STRING_U {
    WORD Length;
    char16_t NameString[1];
} IMAGE_RESOURCE_DIR_STRING_U, *PIMAGE_RESOURCE_DIR_STRING_U;
static_assert(sizeof(IMAGE_RESOURCE_DIR_STRING_U) == 4, "IMAGE_RESOURCE_DIR_STRING_U");

typedef struct _IMAGE_RESOURCE_DATA_ENTRY {
    DWORD OffsetToData;  // from the module's base
    DWORD Size;
    DWORD CodePage;
    DWORD Reserved;
} IMAGE_RESOURCE_DATA_ENTRY, *PIMAGE_RESOURCE_DATA_ENTRY;
static_assert(sizeof(IMAGE_RESOURCE_DATA_ENTRY) == 16, "IMAGE_RESOURCE_DATA_ENTRY");

// One imported module; the array ends with a descriptor whose OriginalFirstThunk is 0.
typedef struct _IMAGE_IMPORT_DESCRIPTOR {
    DWORD OriginalFirstThunk;  // the import lookup table
    DWORD TimeDateStamp;
    DWORD ForwarderChain;
    DWORD Name;        // the module's ANSI name
    DWORD FirstThunk;  // the import address table
} IMAGE_IMPORT_DESCRIPTOR, *PIMAGE_IMPORT_DESCRIPTOR;
static_assert(sizeof(IMAGE_IMPORT_DESCRIPTOR) == 20, "IMAGE_IMPORT_DESCRIPTOR");

// An entry of an import lookup table (the offset of an IMAGE_IMPORT_BY_NAME, or with the top
// bit an ordinal in the low word) or of an import address table (the function's address).
constexpr ULONGLONG IMAGE_ORDINAL_FLAG64 = 0x8000000000000000ull;
typedef struct _IMAGE_THUNK_DATA64 {
    union {
        ULONGLONG ForwarderString;
        ULONGLONG Function;
        ULONGLONG Ordinal;
        ULONGLONG AddressOfData;
    } u1;
} IMAGE_THUNK_DATA64, *PIMAGE_THUNK_DATA64;
static_assert(sizeof(IMAGE_THUNK_DATA64) == 8, "IMAGE_THUNK_DATA64");
typedef IMAGE_THUNK_DATA64 IMAGE_THUNK_DATA;
typedef PIMAGE_THUNK_DATA64 PIMAGE_THUNK_DATA;

typedef struct _IMAGE_IMPORT_BY_NAME {
    WORD Hint;
    CHAR Name[1];  // NUL-terminated
} IMAGE_IMPORT_BY_NAME, *PIMAGE_IMPORT_BY_NAME;
static_assert(sizeof(IMAGE_IMPORT_BY_NAME) == 4, "IMAGE_IMPORT_BY_NAME");
