// The job-language variable table: one constant row per variable a "@PJL SET" (or DEBUG) line
// may name, with its value parser, the keyword list the value must match and the pass mask
// that decides which headers the line is written again into. The keyword lists serve the
// reader and, in the other direction, the header writer. Constant data, shared by every reader.
#pragma once

#include <windows.h>

struct PJLPARSER;

// One keyword of a list: matched against a value exactly (same characters, same case, whole
// string). A list ends with a null keyword.
struct PJLKEYWORD {
    const char* keyword;
    ULONG_PTR code;
};

// A value parser: stores the value of the named variable (as written in the line) into the
// reader's records. 0 on success, -1 on failure; the reader does not use the result.
typedef int (*PJLVALUEPARSER)(PJLPARSER* parser, const char* name, const char* value,
                              const PJLKEYWORD* keywords);

// Pass-mask bits of a row.
constexpr BYTE PJL_PASS_JOB = 1;         // the job header of an ordinary job
constexpr BYTE PJL_PASS_MERGEJOB = 2;    // the job header of a merge, capture or form job
constexpr BYTE PJL_PASS_PAGE = 4;        // the page header of the page it came from
constexpr BYTE PJL_PASS_PASSTHROUGH = 8;  // the job record's pass-through list (reader only)

// One row. A name ending in '#' is a prefix row: it serves every name that begins with the
// name less its '#'.
struct PJLVARIABLE {
    const char* name;
    PJLVALUEPARSER parser;
    const PJLKEYWORD* keywords;
    BYTE passMask;
};

// The table, in its order, ended by an all-zero row.
const PJLVARIABLE* PJL_GetVariableTable();
// The first row that serves the name (in table order), or null.
const PJLVARIABLE* PJL_FindVariable(const char* name);
// The keyword of a code in a list, or null when the list has none (the header writer's
// direction); the first entry of the code wins.
const char* PJL_KeywordOfCode(const PJLKEYWORD* keywords, ULONG_PTR code);
// The keyword list of a variable's row (exact names only), or null.
const PJLKEYWORD* PJL_KeywordsOf(const char* name);
