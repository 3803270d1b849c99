// Strings of the job-language reader: copies from its private heap, and the text copy rule of
// the value parsers.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

char* AllocStrnMem(PJLPARSER* parser, const char* characters, size_t n) {
    if (!parser || !characters)
        return nullptr;
    char* copy = static_cast<char*>(HeapAlloc(parser->heap, 0, n + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, characters, n);
    copy[n] = '\0';
    return copy;
}

char* AllocUnquotedMem(PJLPARSER* parser, const char* text) {
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
        return AllocStrnMem(parser, text + 1, length - 2);
    return AllocStrnMem(parser, text, length);
}

void FreeStrMem(PJLPARSER* parser, void* memory) {
    if (parser && memory)
        HeapFree(parser->heap, 0, memory);
}

int qijl_strcpy(char* destination, size_t capacity, const char* value) {
    const char* text = value;
    size_t length = std::strlen(value);
    if (value[0] == '"') {
        // The quotes go: the first character and the last, whatever the last one is.
        text = value + 1;
        length = length >= 2 ? length - 2 : capacity;
    }
    if (length >= capacity) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    std::memcpy(destination, text, length);
    destination[length] = '\0';
    return 1;
}
