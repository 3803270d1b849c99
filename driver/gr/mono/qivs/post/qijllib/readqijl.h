// The job-language reader: reads job, page and option texts into the job-language records,
// keeps the lines that must reach the printer again, and writes them out. One reader per
// edit-module object; everything it makes lives in its own private heap.
#pragma once

#include <windows.h>

#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

struct VSTOR;

// The font lists of one job read, freed once when the reader ends.
struct PJLFONTLISTNODE {
    SUBFONTTABLE* subFontTable;
    DEVFONTID* devFontId;
    PJLFONTLISTNODE* next;
};

// A paper size and the orientation its tray takes it in.
struct PJLPAPERORIENT {
    BYTE paperSize;
    BYTE orientation;
};

// State-flag bits of the reader.
constexpr BYTE PJL_STATE_JOB = 1;             // set by every job read, which clears the others
constexpr BYTE PJL_STATE_PAGE = 2;            // added by every page read
constexpr BYTE PJL_STATE_JOBCAPTIONS = 0x80;  // the job text gave caption settings

constexpr int PJL_PAPER_ORIENT_MEMO = 63;

struct PJLPARSER {
    PJLJOBSELECTION selection;  // the job selection and the tray table
    PAPERFFEDSTAT* paperFeedList;
    BYTE DEFAULTPAPERFEED;
    BYTE DEFAULTMULTITRAYFEED;
    BYTE DEFAULTMANUALTRAYFEED;
    BYTE FORCEFEED;
    GLOBALQIJL global;  // working copies the value parsers write into
    QIJLDATA data;
    PAGEQIJL page;
    OPTIONQIJL option;
    GLOBALQIJL* jobRecord;   // the caller's GLOBALQIJL of the first job read
    PAGEQIJL* firstPage;     // the caller's PAGEQIJL of the first page read
    CAPPARAM lastPageCaptions[kQijlCaptionCount];
    PJLBUF* queueHead;
    PJLBUF* queueTail;
    PJLFONTLISTNODE* fontLists;
    HANDLE heap;
    HMODULE module;
    BYTE stateFlags;
    PJLPAPERORIENT paperOrientMemo[PJL_PAPER_ORIENT_MEMO];
};

// Log levels of PjlDebugPrint: 1 and 8 write nothing.
constexpr int PJL_LOG_INFO = 1;
constexpr int PJL_LOG_WARNING = 2;
constexpr int PJL_LOG_ERROR = 4;
constexpr int PJL_LOG_TRACE = 8;

// A warning or error line through the post-processor's debug log, when its error flag is set.
void PjlDebugPrint(PJLPARSER* parser, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A NUL-terminated copy of n characters from the reader's heap; null on failure.
char* AllocStrnMem(PJLPARSER* parser, const char* characters, size_t n);
// A copy of the string without its enclosing double quotes (when it has both); null on failure.
char* AllocUnquotedMem(PJLPARSER* parser, const char* text);
void FreeStrMem(PJLPARSER* parser, void* memory);

// A new reader with its records at their defaults; the all-ones pointer (-1) when its heap or
// the reader cannot be had.
PJLPARSER* PJL_ParseStart(HMODULE module);
// Frees everything the reader made and its heap; the font lists and pass-through list it
// handed out must not be used afterwards. 0.
int PJL_ParseEnd(PJLPARSER* parser);
// Reads a job text into the caller's records; the lines kept for the job header go to output
// (when given). 0 or -1.
int PJL_ReadJobIQIJL(HANDLE printer, PJLPARSER* parser, VSTOR* jobText, VSTOR* output,
                     GLOBALQIJL* global, QIJLDATA* data);
// Reads a page text; the lines kept for the page go to output (when given). 0 or -1.
int PJL_ReadPageIQIJL(PJLPARSER* parser, VSTOR* pageText, VSTOR* output, PAGEQIJL* page);
// Reads the option file (a file storage, or null for the defaults). 0 or -1.
int PJL_ReadOptionIQIJL(PJLPARSER* parser, VSTOR* optionFile, OPTIONQIJL* option);

// Reads and dispatches every line of a text. 0 or -1.
int ReadQijlData(VSTOR* source, PJLPARSER* parser);
// Appends a kept line, taking over its tokens (a line of more than 256 tokens is cut). 1, or 0
// when out of memory.
int putQijlCmd(PJLPARSER* parser, int count, char** tokens, BYTE mask);
// Copies the queued pass-through lines to the end of the job record's list. 1, or 0.
int savePassThroughQijl(PJLPARSER* parser);
// Writes the pass-through list's lines, each followed by CR LF. 1, or 0 for a null record.
int flushPassThroughQijl(GLOBALQIJL* global, VSTOR* output);
