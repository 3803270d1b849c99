// The one spelling of a quoted "@PJL SET" line, shared by the job header and the remote-print
// header: a value keeps tab and the bytes from 0x20 up, so nothing it holds can end a line or
// start one of its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Tab and the bytes from 0x20 up of a text.
inline std::string pjl_clean_text(const char* value) {
    std::string text;
    for (const char* c = value; *c; ++c) {
        if (*c == '\t' || static_cast<unsigned char>(*c) >= 0x20)
            text += *c;
    }
    return text;
}

// "@PJL SET NAME = \"VALUE\"" and the line end, the value cleaned. With a limit the value is cut
// to whole characters, so that the line with its end takes at most limit bytes.
inline std::string pjl_quoted_line(const char* name, const char* value, const char* end,
                                   size_t limit = std::string::npos) {
    const std::string head = std::string("@PJL SET ") + name + " = \"";
    const std::string tail = std::string("\"") + end;
    std::string text = pjl_clean_text(value);
    if (limit != std::string::npos && head.size() + text.size() + tail.size() > limit) {
        const size_t room =
            limit > head.size() + tail.size() ? limit - head.size() - tail.size() : 0;
        const char* start = text.c_str();
        const char* cut = start;
        while (*cut) {
            const char* next = CharNextA(cut);
            if (size_t(next - start) > room)
                break;
            cut = next;
        }
        text.resize(size_t(cut - start));
    }
    return head + text + tail;
}
