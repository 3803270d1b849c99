// The lists that hang from the job-language records: substitute fonts and device font ids of
// QIJLDATA, and the paper feed of the reader. Nodes and strings come from the reader's heap.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

template <typename Node>
Node* newNode(PJLPARSER* parser) {
    return static_cast<Node*>(HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, sizeof(Node)));
}

// The next "first+second" pair of a list text split in place at '+' and '/'; empty items are
// skipped. False at the end of the text.
bool nextPair(char** cursor, char** first, char** second) {
    char* c = *cursor;
    while (*c == '/')
        ++c;
    if (!*c)
        return false;
    *first = c;
    while (*c && *c != '+' && *c != '/')
        ++c;
    *second = nullptr;
    if (*c == '+') {
        *c++ = '\0';
        *second = c;
        while (*c && *c != '/')
            ++c;
    }
    if (*c)
        *c++ = '\0';
    *cursor = c;
    return true;
}

// Builds a list of pairs, in text order. A text without a pair leaves the old list (null is
// answered with *built false).
template <typename Node, typename Fill>
int buildPairs(PJLPARSER* parser, char* text, Node** list, bool* built, Fill fill) {
    *built = false;
    Node* head = nullptr;
    Node** tail = &head;
    char* cursor = text;
    char* first = nullptr;
    char* second = nullptr;
    while (nextPair(&cursor, &first, &second)) {
        Node* node = newNode<Node>(parser);
        if (!node || !fill(node, first, second ? second : "")) {
            if (node)
                *tail = node;  // freed with the rest
            *list = head;
            return -1;
        }
        *tail = node;
        tail = &node->next;
    }
    *list = head;
    *built = head != nullptr;
    return 0;
}

// The next item of a text split in place at blanks and '/', or null at its end.
char* nextItem(char** cursor) {
    char* c = *cursor;
    while (*c == ' ' || *c == '/')
        ++c;
    if (!*c)
        return nullptr;
    char* item = c;
    while (*c && *c != ' ' && *c != '/')
        ++c;
    if (*c)
        *c++ = '\0';
    *cursor = c;
    return item;
}

}  // namespace

void freeSubFontTable(PJLPARSER* parser, SUBFONTTABLE* list) {
    while (list) {
        SUBFONTTABLE* next = list->next;
        FreeStrMem(parser, list->fontName);
        FreeStrMem(parser, list->substituteName);
        FreeStrMem(parser, list);
        list = next;
    }
}

void freeDevFontIdStat(PJLPARSER* parser, DEVFONTID* list) {
    while (list) {
        DEVFONTID* next = list->next;
        FreeStrMem(parser, list->fontName);
        FreeStrMem(parser, list);
        list = next;
    }
}

void freePaperFeedingStatus(PJLPARSER* parser, PAPERFFEDSTAT* list) {
    while (list) {
        PAPERFFEDSTAT* next = list->next;
        FreeStrMem(parser, list);
        list = next;
    }
}

// The old list is not freed here: the reader's font-list register owns every list a job read
// handed out, and frees each once when the reader ends.
int setSubFontTable(PJLPARSER* parser, QIJLDATA* data, char* text) {
    if (!text) {
        data->FONTPARAM.SUBFONTTABLE = nullptr;
        return 0;
    }
    SUBFONTTABLE* list = nullptr;
    bool built = false;
    const int result = buildPairs(parser, text, &list, &built,
                                  [parser](SUBFONTTABLE* node, const char* a, const char* b) {
                                      node->fontName = AllocStrnMem(parser, a, std::strlen(a));
                                      node->substituteName =
                                          AllocStrnMem(parser, b, std::strlen(b));
                                      return node->fontName && node->substituteName;
                                  });
    if (result != 0) {
        freeSubFontTable(parser, list);
        POSTLOG_Exception("setSubFontTable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    if (built)
        data->FONTPARAM.SUBFONTTABLE = list;
    return 0;
}

int setDevFontIdStat(PJLPARSER* parser, QIJLDATA* data, char* text) {
    if (!text) {
        data->FONTPARAM.DEVFONTID = nullptr;
        return 0;
    }
    DEVFONTID* list = nullptr;
    bool built = false;
    const int result = buildPairs(parser, text, &list, &built,
                                  [parser](DEVFONTID* node, const char* a, const char* b) {
                                      node->fontId = pjlToNumber(a);
                                      node->fontName = AllocStrnMem(parser, b, std::strlen(b));
                                      return node->fontName != nullptr;
                                  });
    if (result != 0) {
        freeDevFontIdStat(parser, list);
        POSTLOG_Exception("setDevFontIdStat", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    if (built)
        data->FONTPARAM.DEVFONTID = list;
    return 0;
}

// Items "SIZE+S" or "SIZE+L", separated by blanks or '/'; each appends one entry. An item
// without the suffix fails the value; the entries before it stay.
int putPaperFeedingStatus(PJLPARSER* parser, char* text) {
    const PJLKEYWORD* sizes = PJL_KeywordsOf("PAPER");
    PAPERFFEDSTAT** tail = &parser->paperFeedList;
    while (*tail)
        tail = &(*tail)->next;
    char* cursor = text;
    while (char* item = nextItem(&cursor)) {
        const size_t length = std::strlen(item);
        const bool shortEdge = length >= 2 && std::strcmp(item + length - 2, "+S") == 0;
        const bool longEdge = length >= 2 && std::strcmp(item + length - 2, "+L") == 0;
        if (!shortEdge && !longEdge) {
            PjlDebugPrint(parser, PJL_LOG_WARNING,
                          "unknowun PJL value (cmd=PAPERFEEDINGSTATUS, value=%s) ", item);
            return -1;
        }
        item[length - 2] = '\0';
        ULONG_PTR code = 0;
        if (!pjlMatchKeyword(sizes, item, &code)) {
            PjlDebugPrint(parser, PJL_LOG_WARNING,
                          "unknowun PJL value (cmd=PAPERFEEDINGSTATUS, value=%s) ", item);
            continue;
        }
        PAPERFFEDSTAT* node = newNode<PAPERFFEDSTAT>(parser);
        if (!node) {
            PjlDebugPrint(parser, PJL_LOG_ERROR,
                          "putPaperSizeID(): not enough memory for PAPERFFEDSTAT");
            return -1;
        }
        node->paperSize = static_cast<BYTE>(code);
        node->feed = shortEdge ? 1 : 2;
        *tail = node;
        tail = &node->next;
    }
    return 0;
}
