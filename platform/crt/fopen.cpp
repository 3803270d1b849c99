// fopen_s over the machine's files: the stream is a C library stream whose reads and writes go
// to a CreateFileW handle, so the file takes part in the machine's sharing rules.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <wincrt.h>
#include <windows.h>

#include "platform/text/codepage.h"

namespace {

// What a mode string asks for: the access and disposition for CreateFileW, the translation the
// callbacks do, and the mode fopencookie gets. stdioMode points only at string literals, so nobody
// has to free it.
struct Mode {
    DWORD access = 0;
    DWORD disposition = 0;
    bool append = false;
    bool text = true;
    const char* stdioMode = "r";
};

// The first letter picks the case, while '+' and 'b' count wherever they stand, so "rb+" and "r+b"
// mean the same. The 'b' is left out of stdioMode because the line-end translation happens in
// readStream and writeStream.
bool parseMode(const char* mode, Mode& out) {
    if (!mode)
        return false;
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            out.access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
            out.disposition = OPEN_EXISTING;
            out.stdioMode = plus ? "r+" : "r";
            break;
        case 'w':
            out.access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
            out.disposition = CREATE_ALWAYS;
            out.stdioMode = plus ? "w+" : "w";
            break;
        case 'a':
            out.access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
            out.disposition = OPEN_ALWAYS;
            out.append = true;
            out.stdioMode = plus ? "a+" : "a";
            break;
        default:
            return false;
    }
    out.text = std::strchr(mode, 'b') == nullptr;
    return true;
}

// State behind one stream. The bytes of held from next onward are raw file bytes read but not yet
// handed out, so the handle stands that far ahead of the stream. closeStream closes the handle and
// deletes the object.
struct Cookie {
    HANDLE file;
    bool append;
    bool text;
    std::string held;
    size_t next = 0;
    bool atEnd = false;
};

// Reads more of the file behind what is held; false at its end or on an error.
bool readMore(Cookie* c) {
    char block[512];
    DWORD got = 0;
    if (!ReadFile(c->file, block, sizeof block, &got, nullptr) || got == 0) {
        c->atEnd = true;
        return false;
    }
    // Drops only what was handed out. A waiting "\r" thus moves to the front and the new block
    // lands right behind it, where readStream can see the pair.
    c->held.erase(0, c->next);
    c->next = 0;
    c->held.append(block, got);
    return true;
}

// Text mode reads "\r\n" as "\n"; a "\r" that ends what was read waits for the next byte.
ssize_t readStream(void* cookie, char* buffer, size_t size) {
    auto* c = static_cast<Cookie*>(cookie);
    size_t produced = 0;
    while (produced < size) {
        const size_t left = c->held.size() - c->next;
        const bool loneCr = left == 1 && c->text && c->held[c->next] == '\r';
        // After a successful read the loop starts over, since left and loneCr are stale. Once
        // atEnd is set, a waiting "\r" falls through and is handed out as it is.
        if ((left == 0 || loneCr) && !c->atEnd && readMore(c))
            continue;
        if (left == 0)
            break;
        const char ch = c->held[c->next];
        if (c->text && ch == '\r' && left >= 2 && c->held[c->next + 1] == '\n') {
            buffer[produced++] = '\n';
            c->next += 2;
            continue;
        }
        buffer[produced++] = ch;
        ++c->next;
    }
    return static_cast<ssize_t>(produced);
}

// Gives back the bytes read ahead and not yet handed out, so the file's position is the
// stream's.
void dropHeld(Cookie* c) {
    // If 512 bytes were read and 100 used, the handle moves back by 412. held has the bytes from
    // before translation, so the count is right in text mode too.
    const LONG unread = static_cast<LONG>(c->held.size() - c->next);
    if (unread > 0)
        SetFilePointer(c->file, -unread, nullptr, FILE_CURRENT);
    c->held.clear();
    c->next = 0;
    // A later seek or write can put data ahead of the position again, so reading must be allowed
    // to try once more.
    c->atEnd = false;
}

ssize_t writeStream(void* cookie, const char* buffer, size_t size) {
    auto* c = static_cast<Cookie*>(cookie);
    // Has to come before the write: the handle stands beyond the bytes read ahead, and the data
    // would land there instead of at the stream's position.
    dropHeld(c);
    std::string out;
    out.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        if (c->text && buffer[i] == '\n')
            out.push_back('\r');
        out.push_back(buffer[i]);
    }
    // Repeated for each write, because a read or seek in between may have moved the handle away
    // from the end.
    if (c->append)
        SetFilePointer(c->file, 0, nullptr, FILE_END);
    DWORD written = 0;
    if (!WriteFile(c->file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) ||
        written != out.size())
        return -1;
    // Answers in the caller's bytes, not in those written: "a\n" writes three bytes in text mode
    // but reports 2, as stdio takes the result as how much of its buffer was used.
    return static_cast<ssize_t>(size);
}

int seekStream(void* cookie, off64_t* offset, int whence) {
    auto* c = static_cast<Cookie*>(cookie);
    // Without this, SEEK_CUR would count from the end of the bytes read ahead.
    dropHeld(c);
    LARGE_INTEGER distance, moved;
    distance.QuadPart = *offset;
    const DWORD method = whence == SEEK_SET   ? FILE_BEGIN
                         : whence == SEEK_CUR ? FILE_CURRENT
                                              : FILE_END;
    if (!SetFilePointerEx(c->file, distance, &moved, method))
        return -1;
    *offset = moved.QuadPart;
    return 0;
}

int closeStream(void* cookie) {
    auto* c = static_cast<Cookie*>(cookie);
    const BOOL ok = CloseHandle(c->file);
    // The cookie goes even when CloseHandle fails, since the stream does not call back after
    // closing.
    delete c;
    return ok ? 0 : -1;
}

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        default:
            return EINVAL;
    }
}

}  // namespace

extern "C" errno_t fopen_s(FILE** file, const char* fileName, const char* mode) {
    if (!file)
        return EINVAL;
    *file = nullptr;
    Mode m;
    if (!fileName || !parseMode(mode, m))
        return EINVAL;
    const std::wstring wide = platform::multiByteToWide(fileName, CP_ACP);
    // Secure opens share a file opened only for reading with readers, else with nobody.
    const DWORD share = m.access == GENERIC_READ ? FILE_SHARE_READ : 0;
    HANDLE handle = CreateFileW(wide.c_str(), m.access, share, nullptr, m.disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return errnoOf(GetLastError());
    // From here the cookie owns the handle, and closeStream releases both, whether stdio calls it
    // or the failure path below does.
    auto* cookie = new Cookie{handle, m.append, m.text, std::string(), 0, false};
    cookie_io_functions_t io{readStream, writeStream, seekStream, closeStream};
    FILE* stream = fopencookie(cookie, m.stdioMode, io);
    if (!stream) {
        closeStream(cookie);
        return ENOMEM;
    }
    *file = stream;
    return 0;
}
