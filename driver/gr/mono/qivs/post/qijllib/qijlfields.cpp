// What the value parsers share: field places, numbered names, keywords and numbers.
#include <cstdint>
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

// The record tag picks the structure inside the parser and the offset is counted in bytes from its
// start. Tag and offset must belong together; nothing here checks that.
BYTE* pjlFieldAddress(PJLPARSER* parser, const PjlField& field) {
    BYTE* base = nullptr;
    switch (field.record) {
        case kPjlGlobal: base = reinterpret_cast<BYTE*>(&parser->global); break;
        case kPjlData: base = reinterpret_cast<BYTE*>(&parser->data); break;
        case kPjlPage: base = reinterpret_cast<BYTE*>(&parser->page); break;
        case kPjlOption: base = reinterpret_cast<BYTE*>(&parser->option); break;
        case kPjlSelection: base = reinterpret_cast<BYTE*>(&parser->selection); break;
        case kPjlParser: base = reinterpret_cast<BYTE*>(parser); break;
    }
    return base + field.offset;
}

// Exact, case-sensitive search in table order; the first row of a name wins. Null lets callers try
// another way of reading the name.
const PjlField* pjlFindField(const PjlField* fields, size_t count, const char* name) {
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].name, name) == 0)
            return &fields[i];
    }
    return nullptr;
}

// Narrow fields keep the low bits only: 300 in a one-byte field becomes 44, and 40000 in a
// two-byte field becomes -25536. Any width other than 1 or 2 writes four bytes. memcpy spares the
// address any alignment rule.
void pjlStoreNumber(BYTE* address, size_t width, LONG value) {
    if (width == 1) {
        *address = static_cast<BYTE>(value);
    } else if (width == 2) {
        const SHORT v = static_cast<SHORT>(static_cast<uint16_t>(value));
        std::memcpy(address, &v, sizeof v);
    } else {
        std::memcpy(address, &value, sizeof value);
    }
}

// Checks characters, not form: empty text passes, and so does a '-' at any place.
bool pjlIsNumber(const char* value) {
    for (const char* c = value; *c; ++c) {
        if (!(*c >= '0' && *c <= '9') && *c != '-')
            return false;
    }
    return true;
}

// Reads up to the first non-digit, so empty text gives 0. Unsigned arithmetic makes overflow wrap
// instead of being undefined: 4294967297 gives 1.
LONG pjlToNumber(const char* value) {
    const char* c = value;
    const bool negative = *c == '-';
    if (negative)
        ++c;
    uint32_t n = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        n = n * 10u + static_cast<uint32_t>(*c - '0');
    if (negative)
        n = 0u - n;
    return static_cast<LONG>(n);
}

// For the stem "TRAYPAPER", "TRAYPAPER3" gives 3. The bare stem is accepted with number 0, so
// callers check the range. On false, number is left alone.
bool pjlNumberedName(const char* name, const char* stem, LONG* number) {
    const size_t length = std::strlen(stem);
    if (std::strncmp(name, stem, length) != 0 || !pjlIsNumber(name + length))
        return false;
    *number = pjlToNumber(name + length);
    return true;
}

bool pjlNumberedNameWithSuffix(const char* name, const char* prefix, const char* suffix,
                               LONG* number) {
    const size_t prefixLength = std::strlen(prefix);
    const size_t suffixLength = std::strlen(suffix);
    const size_t length = std::strlen(name);
    // The length test must come first: it keeps the suffix pointer from landing inside or before
    // the prefix.
    if (length < prefixLength + suffixLength || std::strncmp(name, prefix, prefixLength) != 0 ||
        std::strcmp(name + length - suffixLength, suffix) != 0)
        return false;
    char digits[16];
    // "MEDIA12NAME" leaves 11 - 5 - 4 = 2 characters. Unlike pjlNumberedName, a name without a
    // number is refused; more than 15 characters do not fit the buffer.
    const size_t count = length - prefixLength - suffixLength;
    if (count == 0 || count >= sizeof digits)
        return false;
    std::memcpy(digits, name + prefixLength, count);
    digits[count] = '\0';
    if (!pjlIsNumber(digits))
        return false;
    *number = pjlToNumber(digits);
    return true;
}

bool pjlMatchKeyword(const PJLKEYWORD* keywords, const char* value, ULONG_PTR* code) {
    // A null list acts as an empty one. On a miss, code keeps its value.
    for (const PJLKEYWORD* entry = keywords; entry && entry->keyword; ++entry) {
        if (std::strcmp(entry->keyword, value) == 0) {
            *code = entry->code;
            return true;
        }
    }
    return false;
}

void pjlUnknownValue(PJLPARSER* parser, const char* name, const char* value, bool crlf) {
    if (crlf)
        PjlDebugPrint(parser, PJL_LOG_WARNING, "unknowun PJL value (cmd=%s, value=%s)\r\n", name,
                      value);
    else
        PjlDebugPrint(parser, PJL_LOG_WARNING, "unknowun PJL value (cmd=%s, value=%s)", name,
                      value);
}

int pjlParseKeyword(PJLPARSER* parser, const PjlField* fields, size_t count, const char* name,
                    const char* value, const PJLKEYWORD* keywords, bool crlf) {
    const PjlField* field = pjlFindField(fields, count, name);
    if (!field)
        return -1;
    ULONG_PTR code = 0;
    // An unknown keyword is logged and the field keeps its earlier value. A match stores one byte
    // whatever the row's width says, so rows used here must name one-byte fields.
    if (!pjlMatchKeyword(keywords, value, &code)) {
        pjlUnknownValue(parser, name, value, crlf);
        return -1;
    }
    *pjlFieldAddress(parser, *field) = static_cast<BYTE>(code);
    return 0;
}

int pjlParseNumber(PJLPARSER* parser, const PjlField* fields, size_t count, const char* name,
                   const char* value, bool crlf) {
    const PjlField* field = pjlFindField(fields, count, name);
    if (!field)
        return -1;
    if (!pjlIsNumber(value)) {
        pjlUnknownValue(parser, name, value, crlf);
        return -1;
    }
    // Here the row's width does count, so one table can mix one-, two- and four-byte fields.
    pjlStoreNumber(pjlFieldAddress(parser, *field), field->width, pjlToNumber(value));
    return 0;
}
