// The job-language reader: tokens, lines, the variable lookup, the kept-line queue and the
// three reads (job, page, option file).
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// Turns printer job text into filled records and decides line by line what is passed on.
// ReadQijlData maps a text and splits it into tokens; dispatchLine hands SET and DEBUG values to
// the matching row's parser and queues or drops the line by its pass mask. The job and page reads
// then run their checks, flush the matching queued lines to the output and copy the working record
// to the caller. All steps share one PJLPARSER, made by PJL_ParseStart and ended by PJL_ParseEnd,
// whose queue is emptied before each text is read.
constexpr int kTokenSlots = 512;
constexpr size_t kLogBufferSize = 1024;
constexpr size_t kOutputLineSize = 256;

PJLPARSER* const kNoReader = reinterpret_cast<PJLPARSER*>(-1);

// --- the kept-line queue --------------------------------------------------------------------

void freeTokens(PJLPARSER* parser, char** tokens, int count) {
    for (int i = 0; i < count; ++i) {
        FreeStrMem(parser, tokens[i]);
        tokens[i] = nullptr;
    }
}

// Frees exactly count tokens, so count must match the slots filled even in a line that is only
// partly built, as in savePassThroughQijl.
void freeLine(PJLPARSER* parser, PJLBUF* line) {
    freeTokens(parser, line->tokens, line->count);
    FreeStrMem(parser, line);
}

void discardQueue(PJLPARSER* parser) {
    for (PJLBUF* line = parser->queueHead; line;) {
        PJLBUF* next = line->next;
        freeLine(parser, line);
        line = next;
    }
    // Head and tail are cleared together: linkLine looks at the head alone to see whether the list
    // is empty, and uses the tail otherwise.
    parser->queueHead = nullptr;
    parser->queueTail = nullptr;
}

// Appends what room the line has left of the text, up to room bytes in all.
void appendCut(char* line, size_t& length, size_t room, const char* text, size_t n) {
    // Needs length <= room, or the unsigned subtraction would wrap to a huge size. With room 253
    // and length 250, a 10-byte token gives its first 3 bytes and later tokens add none.
    const size_t taken = std::min(n, room - length);
    std::memcpy(line + length, text, taken);
    length += taken;
}

// The tokens with single blanks, cut to the line's size, and the line end. A kept line too long
// for the 255 bytes a line may take loses the end of its text but keeps its CR LF: cut after the
// line end, it would run into the next line of the header. Every page text's kept lines come
// through here.
bool writeLine(VSTOR* output, char* const* tokens, int count) {
    // One byte of the buffer stays unused and two are set aside for the line end: 256 - 1 - 2
    // leaves 253 bytes of text, so the longest line written has 255 bytes.
    constexpr size_t kTextRoom = kOutputLineSize - 1 - 2;
    char line[kOutputLineSize];
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        if (i)
            appendCut(line, length, kTextRoom, " ", 1);
        appendCut(line, length, kTextRoom, tokens[i], std::strlen(tokens[i]));
    }
    std::memcpy(line + length, "\r\n", 2);
    length += 2;
    return VSTOR_Write(output, line, static_cast<DWORD>(length)) != 0;
}

// A failed write does not end the loop: later lines are still tried and every line is freed, so
// the queue is empty on return whatever the result.
bool flushQueue(PJLPARSER* parser, VSTOR* output, BYTE mask) {
    bool ok = true;
    for (PJLBUF* line = parser->queueHead; line;) {
        PJLBUF* next = line->next;
        if ((line->passMask & mask) != 0 && !writeLine(output, line->tokens, line->count))
            ok = false;
        freeLine(parser, line);
        line = next;
    }
    parser->queueHead = nullptr;
    parser->queueTail = nullptr;
    return ok;
}

// Links a line behind a list's tail; the first line points to itself.
void linkLine(PJLBUF** head, PJLBUF** tail, PJLBUF* line) {
    line->next = nullptr;
    if (!*head) {
        line->previous = line;
        *head = line;
    } else {
        line->previous = *tail;
        (*tail)->next = line;
    }
    *tail = line;
}

// --- tokens and lines -----------------------------------------------------------------------

struct Cursor {
    const char* position;
    const char* end;
};

// Reads one token into the slot. A line feed (or the end of the text) sets the end-of-line
// flag and yields no token. 1, or 0 when the read failed.
int readToken(PJLPARSER* parser, Cursor* cursor, char** slot, int* endOfLine) {
    *slot = nullptr;
    *endOfLine = 0;
    const char* c = cursor->position;
    // Blanks and carriage returns separate tokens and are skipped, so CR LF ends a line just as LF
    // does. A tab is not skipped and becomes part of a token.
    while (c < cursor->end && (*c == ' ' || *c == '\r'))
        ++c;
    if (c >= cursor->end || *c == '\n') {
        cursor->position = c < cursor->end ? c + 1 : c;
        *endOfLine = 1;
        return 1;
    }
    const char* start = c;
    // A quoted token runs to the last quote on the line, not the next one, so "Quarterly "report"
    // Q3" stays one token. The outer quotes are kept in it too.
    if (*c == '"') {
        const char* lastQuote = nullptr;
        for (const char* q = c + 1; q < cursor->end && *q != '\n'; ++q) {
            if (*q == '"')
                lastQuote = q;
        }
        if (!lastQuote) {
            POSTLOG_Exception("getToken", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
            return 0;
        }
        c = lastQuote + 1;
    } else {
        // Only a leading quote opens a quoted token: A="b c" is split at the blank into A="b and
        // c".
        while (c < cursor->end && *c != ' ' && *c != '\r' && *c != '\n')
            ++c;
    }
    *slot = AllocStrnMem(parser, start, static_cast<size_t>(c - start));
    if (!*slot) {
        POSTLOG_Exception("getToken", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    cursor->position = c;
    return 1;
}

// The value tokens of a password variable are never written to the log.
bool isSecretName(const char* name) {
    // Prefix compares over 11 and 22 characters, so names with something behind them, such as
    // JOBPASSWORD3 or JOBPASSWORD=x, count as secret as well.
    return std::strncmp(name, "JOBPASSWORD", 11) == 0 ||
           std::strncmp(name, "AUTHENTICATIONPASSWORD", 22) == 0;
}

// The mask a SET or DEBUG line is kept with, after its value went to the row's parser.
BYTE lookUpVariable(PJLPARSER* parser, char** tokens, int count) {
    // The equals sign must stand between blanks: @PJL, SET, COPIES, =, 3 makes five tokens, with
    // the name at 2 and the value at 4. With fewer than three tokens the name falls back to slot
    // 0, and the missing value returns before any lookup.
    const char* name = tokens[2 < count ? 2 : 0];
    const char* value = nullptr;
    if (count >= 5)
        value = tokens[4];
    else if (count == 4 && std::strcmp(tokens[2], "AUTHENTICATIONUSERNAME") == 0)
        value = "";
    // COPIES=3 without blanks is a single token, so such a line has three and ends here. For a
    // secret name that token would hold the value too, hence only the part before the equals sign
    // is printed.
    if (!value) {
        if (count < 3)
            PjlDebugPrint(parser, PJL_LOG_WARNING, "PJL format error (cmd=%s)\r\n", "");
        else if (isSecretName(name))
            PjlDebugPrint(parser, PJL_LOG_WARNING, "PJL format error (cmd=%.*s)\r\n",
                          static_cast<int>(std::strcspn(name, "=")), name);
        else
            PjlDebugPrint(parser, PJL_LOG_WARNING, "PJL format error (cmd=%s)\r\n", name);
        return 0;
    }
    const PJLVARIABLE* row = PJL_FindVariable(name);
    if (!row)
        return PJL_PASS_JOB;  // not interpreted: the line goes to the ordinary job header
    // The value still has its quotes, if it had any. The mask returned afterwards comes from the
    // row alone, whatever the parser made of the value.
    row->parser(parser, name, value, row->keywords);
    return row->passMask;
}

// Keeps the line with the mask (it takes over the tokens), or drops it.
int dispatchLine(PJLPARSER* parser, char** tokens, int count) {
    BYTE mask = 0;
    if (tokens[0][0] == ';' || std::strcmp(tokens[0], "@PJL") != 0 || count < 2) {
        mask = 0;
    } else if (std::strcmp(tokens[1], "SET") == 0 || std::strcmp(tokens[1], "DEBUG") == 0) {
        mask = lookUpVariable(parser, tokens, count);
    } else if (std::strcmp(tokens[1], "OPPCONTROL") == 0 ||
               std::strcmp(tokens[1], "COMMENT") == 0) {
        mask = PJL_PASS_PASSTHROUGH;
    }
    // A dropped line is a success: comment lines, foreign lines and malformed SET lines do not
    // stop the read.
    if (mask == 0) {
        freeTokens(parser, tokens, count);
        return 1;
    }
    // On failure putQijlCmd has taken nothing, so the tokens are still this function's to free.
    if (!putQijlCmd(parser, count, tokens, mask)) {
        freeTokens(parser, tokens, count);
        return 0;
    }
    return 1;
}

// Reads the tokens of one line into the slots; false when a token read failed.
bool readLine(PJLPARSER* parser, Cursor* cursor, char** slots, int* count) {
    *count = 0;
    for (int reads = 0; reads < kTokenSlots; ++reads) {
        char* token = nullptr;
        int endOfLine = 0;
        if (!readToken(parser, cursor, &token, &endOfLine)) {
            // Frees by count and no further: slots beyond it can still hold pointers from an
            // earlier line whose tokens now belong to the queue.
            freeTokens(parser, slots, *count);
            *count = 0;
            return false;
        }
        if (endOfLine)
            return true;
        slots[(*count)++] = token;
    }
    // 512 reads without an end of line: the line is the first 511 tokens, the rest of the
    // physical line is read as a new line.
    FreeStrMem(parser, slots[--*count]);
    return true;
}

int readAllLines(PJLPARSER* parser, Cursor* cursor, char** slots) {
    while (cursor->position < cursor->end) {
        int count = 0;
        if (!readLine(parser, cursor, slots, &count))
            return -1;
        if (count > 0 && !dispatchLine(parser, slots, count))
            return -1;
    }
    return 0;
}

// --- the reads --------------------------------------------------------------------------------

bool usesMergeHeader(const GLOBALQIJL* global) {
    return global->FILEMERGEPRINT == 1 || global->APICAPTUREPRINT == 1 ||
           global->SAVEFORMDATA == 1;
}

// Each list of the caller's QIJLDATA is registered once, to be freed when the reader ends.
bool registerFontLists(PJLPARSER* parser, const QIJLDATA* data) {
    SUBFONTTABLE* subFonts = data->FONTPARAM.SUBFONTTABLE;
    DEVFONTID* devFonts = data->FONTPARAM.DEVFONTID;
    if (!subFonts && !devFonts)
        return true;
    // Two job reads can carry the same list pointers. One that is already registered is nulled
    // here, as a second node for it would make PJL_ParseEnd free it twice.
    for (const PJLFONTLISTNODE* node = parser->fontLists; node; node = node->next) {
        if (node->subFontTable == subFonts)
            subFonts = nullptr;
        if (node->devFontId == devFonts)
            devFonts = nullptr;
    }
    auto* node = static_cast<PJLFONTLISTNODE*>(
        HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, sizeof(PJLFONTLISTNODE)));
    if (!node)
        return false;
    node->subFontTable = subFonts;
    node->devFontId = devFonts;
    node->next = parser->fontLists;
    parser->fontLists = node;
    return true;
}

int failJobRead(PJLPARSER* parser, const char* reason, int line) {
    // The line number comes from the caller, since __LINE__ here would log the same place for
    // every failure.
    POSTLOG_Exception("PJL_ReadJobIQIJL", __FILE__, line, reason);
    discardQueue(parser);
    return -1;
}

int failPageRead(PJLPARSER* parser, const char* reason, int line) {
    POSTLOG_Exception("PJL_ReadPageIQIJL", __FILE__, line, reason);
    discardQueue(parser);
    return -1;
}

}  // namespace

void PjlDebugPrint(PJLPARSER* parser, int level, const char* format, ...) {
    if (level != PJL_LOG_WARNING && level != PJL_LOG_ERROR)
        return;
    if (!parser || !POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        return;
    char* buffer = static_cast<char*>(HeapAlloc(parser->heap, 0, kLogBufferSize));
    if (!buffer) {
        POSTLOG_Exception("PjlDebugPrint", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, kLogBufferSize, format, arguments);
    va_end(arguments);
    const char* mark = level == PJL_LOG_WARNING ? "[Warning] " : "[Error] ";
    // The mark goes behind the text, and only if both fit with the terminator: "[Warning] " has 10
    // characters, so a message of up to 1013 gets it and a longer one is logged without.
    if (std::strlen(buffer) + std::strlen(mark) < kLogBufferSize)
        std::strcat(buffer, mark);
    POSTLOG_Write(buffer, "PjlDebugPrint", __FILE__, __LINE__);
    HeapFree(parser->heap, 0, buffer);
}

int putQijlCmd(PJLPARSER* parser, int count, char** tokens, BYTE mask) {
    auto* line = static_cast<PJLBUF*>(HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, sizeof(PJLBUF)));
    if (!line) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "putQijlCmd()");
        return 0;
    }
    // A kept line holds at most 256 tokens; the rest of a longer line is cut.
    const int kept = count < PJLBUF::kMaxTokens ? count : PJLBUF::kMaxTokens;
    // The pointers move into the line, they are not copied. Of 300 tokens, 256 are kept and the
    // other 44 freed below, so the caller has none left to free.
    for (int i = 0; i < kept; ++i)
        line->tokens[i] = tokens[i];
    freeTokens(parser, tokens + kept, count - kept);
    line->count = kept;
    line->passMask = mask;
    linkLine(&parser->queueHead, &parser->queueTail, line);
    return 1;
}

int ReadQijlData(VSTOR* source, PJLPARSER* parser) {
    auto** slots = static_cast<char**>(
        HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, sizeof(char*) * kTokenSlots));
    if (!slots) {
        POSTLOG_Exception("ReadQijlData", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const DWORD size = VSTOR_GetDataSize(source);
    // A storage with no data is not mapped and fails just like a mapping that could not be made.
    void* view = size ? VSTOR_MapView(source) : nullptr;
    if (!view) {
        POSTLOG_Exception("ReadQijlData", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        HeapFree(parser->heap, 0, slots);
        return -1;
    }
    Cursor cursor{static_cast<const char*>(view), static_cast<const char*>(view) + size};
    int result = readAllLines(parser, &cursor, slots);
    // Runs after a failed read too. The tokens are heap copies, so queued lines outlive the view;
    // a failed unmap makes the whole read fail.
    if (!VSTOR_UnmapView(source, view)) {
        POSTLOG_Exception("ReadQijlData", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        result = -1;
    }
    HeapFree(parser->heap, 0, slots);
    return result;
}

int savePassThroughQijl(PJLPARSER* parser) {
    GLOBALQIJL* job = parser->jobRecord;
    if (!job)
        return 1;
    for (const PJLBUF* line = parser->queueHead; line; line = line->next) {
        if ((line->passMask & PJL_PASS_PASSTHROUGH) == 0)
            continue;
        // Copies rather than relinks, as the queued line is freed when the queue is flushed or
        // discarded.
        auto* copy =
            static_cast<PJLBUF*>(HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, sizeof(PJLBUF)));
        if (!copy) {
            PjlDebugPrint(parser, PJL_LOG_ERROR,
                          "savePassThroughQijl(): not enough memory for PJLBUF\r\n");
            return 0;
        }
        copy->passMask = line->passMask;
        for (int i = 0; i < line->count; ++i) {
            copy->tokens[i] = AllocStrnMem(parser, line->tokens[i], std::strlen(line->tokens[i]));
            if (!copy->tokens[i]) {
                freeLine(parser, copy);
                PjlDebugPrint(parser, PJL_LOG_ERROR,
                              "savePassThroughQijl(): not enough memory for PJLBUF\r\n");
                return 0;
            }
            // Raised token by token so that freeLine, after a failure, frees just the copies made:
            // if the third copy fails, count is 2.
            copy->count = i + 1;
        }
        linkLine(&job->passThroughHead, &job->passThroughTail, copy);
    }
    return 1;
}

int flushPassThroughQijl(GLOBALQIJL* global, VSTOR* output) {
    if (!global)
        return 0;
    // The list is left in place and can be written again; its lines live until PJL_ParseEnd.
    for (const PJLBUF* line = global->passThroughHead; line; line = line->next) {
        if ((line->passMask & PJL_PASS_PASSTHROUGH) != 0)
            writeLine(output, line->tokens, line->count);
    }
    return 1;
}

PJLPARSER* PJL_ParseStart(HMODULE module) {
    HANDLE heap = HeapCreate(0, 1024, 0);
    if (!heap)
        return kNoReader;
    // Zeroed memory gives the empty queue, null lists and clear state flags that the reads start
    // from; the four records get their defaults below.
    auto* parser = static_cast<PJLPARSER*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PJLPARSER)));
    if (!parser) {
        HeapDestroy(heap);
        return kNoReader;
    }
    parser->heap = heap;
    parser->module = module;
    PJL_DefaultGlobalQijl(&parser->global);
    PJL_DefaultQijlData(&parser->data);
    PJL_DefaultPageQijl(&parser->page);
    PJL_DefaultOptionQijl(&parser->option);
    return parser;
}

int PJL_ParseEnd(PJLPARSER* parser) {
    if (!parser || parser == kNoReader)
        return 0;
    freePaperFeedingStatus(parser, parser->paperFeedList);
    for (PJLFONTLISTNODE* node = parser->fontLists; node;) {
        PJLFONTLISTNODE* next = node->next;
        freeSubFontTable(parser, node->subFontTable);
        freeDevFontIdStat(parser, node->devFontId);
        FreeStrMem(parser, node);
        node = next;
    }
    // The list hangs on the caller's own record, so that record must still exist when the reader
    // ends. Its pointers are nulled because the heap holding the lines is about to go.
    if (parser->jobRecord) {
        for (PJLBUF* line = parser->jobRecord->passThroughHead; line;) {
            PJLBUF* next = line->next;
            freeLine(parser, line);
            line = next;
        }
        parser->jobRecord->passThroughHead = nullptr;
        parser->jobRecord->passThroughTail = nullptr;
    }
    discardQueue(parser);
    // Comes last, because the reader itself lies in this heap: its pointer is dead afterwards.
    HeapDestroy(parser->heap);
    return 0;
}

int PJL_ReadJobIQIJL(HANDLE printer, PJLPARSER* parser, VSTOR* jobText, VSTOR* output,
                     GLOBALQIJL* global, QIJLDATA* data) {
    if (!parser || parser == kNoReader || !global || !data || !printer) {
        POSTLOG_Exception("PJL_ReadJobIQIJL", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    // Assigned before the text is read, so that a flag set during the read lasts into the page
    // reads.
    parser->stateFlags = PJL_STATE_JOB;
    if (!jobText) {
        PJL_DefaultQijlData(data);
        return 0;
    }
    if (jobText == output)
        return failJobRead(parser, POSTLOG_TRUE_EXCEPTION, __LINE__);
    discardQueue(parser);
    if (ReadQijlData(jobText, parser) != 0 || chkQijlJobInfo(parser) != 0)
        return failJobRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    // Just the first job fills the caller's global record; later reads skip this block. The
    // pointer is stored after the check has passed, so when a first read fails here, the next one
    // fills the record again.
    if (!parser->jobRecord) {
        getQIVSJobInfo(parser);
        std::memcpy(global, &parser->global, sizeof *global);
        if (chkGlobalQijlJobParam(parser, global) != 0)
            return failJobRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
        parser->jobRecord = global;
    }
    if (chkQijlJobParam(printer, parser) != 0)
        return failJobRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    if (output) {
        const BYTE mask = usesMergeHeader(global) ? PJL_PASS_MERGEJOB : PJL_PASS_JOB;
        if (!flushQueue(parser, output, mask))
            return failJobRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    } else {
        discardQueue(parser);
    }
    std::memcpy(data, &parser->data, sizeof *data);
    if (!registerFontLists(parser, data))
        return failJobRead(parser, POSTLOG_NULL_EXCEPTION, __LINE__);
    return 0;
}

int PJL_ReadPageIQIJL(PJLPARSER* parser, VSTOR* pageText, VSTOR* output, PAGEQIJL* page) {
    if (!parser || parser == kNoReader || !page)
        return -1;
    parser->stateFlags |= PJL_STATE_PAGE;
    if (!pageText) {
        PJL_DefaultPageQijl(page);
        return 0;
    }
    if (pageText == output)
        return failPageRead(parser, POSTLOG_TRUE_EXCEPTION, __LINE__);
    std::memset(&parser->page, 0, sizeof parser->page);
    discardQueue(parser);
    if (ReadQijlData(pageText, parser) != 0)
        return failPageRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    // Comes after the memset and the read: the job's captions replace whatever the page text put
    // there, and the page check then sees them.
    if (parser->stateFlags & PJL_STATE_JOBCAPTIONS)
        std::memcpy(parser->page.captions, parser->data.captions, sizeof parser->page.captions);
    if (chkQijlPageParam(parser) != 0)
        return failPageRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    if (output) {
        if (!flushQueue(parser, output, PJL_PASS_PAGE))
            return failPageRead(parser, POSTLOG_FALSE_EXCEPTION, __LINE__);
    } else {
        discardQueue(parser);
    }
    std::memcpy(page, &parser->page, sizeof *page);
    if (!parser->firstPage)
        parser->firstPage = page;
    return 0;
}

int PJL_ReadOptionIQIJL(PJLPARSER* parser, VSTOR* optionFile, OPTIONQIJL* option) {
    if (!parser || parser == kNoReader || !option) {
        if (parser && parser != kNoReader)
            PjlDebugPrint(parser, PJL_LOG_ERROR, "pjlReadOptionData(): invalid parameter");
        return -1;
    }
    // Starts from the defaults each time, so options of an earlier file do not linger.
    PJL_DefaultOptionQijl(&parser->option);
    const char* name = optionFile ? VSTOR_GetFileNamePtr(optionFile) : nullptr;
    // A missing storage, name or file is not an error: the caller gets the defaults and 0.
    if (!name || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
        std::memcpy(option, &parser->option, sizeof *option);
        return 0;
    }
    discardQueue(parser);
    if (ReadQijlData(optionFile, parser) != 0) {
        POSTLOG_Exception("PJL_ReadOptionIQIJL", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        PjlDebugPrint(parser, PJL_LOG_ERROR, "pjlReadOptionData(): invalid parameter");
        discardQueue(parser);
        return -1;
    }
    std::memcpy(option, &parser->option, sizeof *option);
    // Option reads have no output, so lines queued on the way are dropped instead of waiting for a
    // header.
    discardQueue(parser);
    return 0;
}
