// lz32.dll: expansion of "SZDD" files. The header is the magic "SZDD\x88\xF0\x27\x33", the
// method 'A', the name's missing last character and the expanded size (32 bits, little
// endian); the data is LZSS over a 4096-byte window that starts filled with spaces, written
// from position 4080. Each control byte's bits, low bit first, say literal (1) or match (0);
// a match is two bytes: a 12-bit window position and a length of 3 to 18.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <lzexpand.h>

#include <windows.h>

#include "platform/module/module.h"

namespace {

constexpr char kMagic[] = "SZDD\x88\xF0\x27\x33";
// 8 bytes of magic, 1 of method, 1 of name character and 4 of size make 14; the compressed data
// starts right after.
constexpr size_t kHeaderSize = 14;
constexpr size_t kWindowSize = 4096;
constexpr size_t kWindowStart = kWindowSize - 16;
// The most a byte of compressed data can give: a control byte and 8 matches of 18 bytes in
// 17 bytes, under 9 bytes each. A stated size beyond that or beyond the limit is a lie.
constexpr size_t kMaxRatio = 9;
// 256 MiB. Sizes up to this limit fit a DWORD and a LONG, which the casts in readAll and LZCopy
// rely on.
constexpr size_t kMaxFileSize = 256u << 20;

struct LzFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool forReading = false;
};

// Guards g_files and g_nextHandle; it is not held during file reads and writes.
std::mutex g_lock;
std::map<INT, LzFile> g_files;
// Handles start at 1 and so stay apart from the LZERROR_ values, which are negative and share the
// same return type.
INT g_nextHandle = 1;

bool isSzdd(const std::string& bytes) {
    // The length test also covers expand and statedSize, which index the header without checks of
    // their own. Comparing exactly 8 bytes leaves out the literal's terminator.
    return bytes.size() >= kHeaderSize && bytes.compare(0, 8, kMagic, 8) == 0;
}

DWORD statedSize(const std::string& bytes) {
    DWORD size = 0;
    // Byte 10 is the lowest: 00 01 00 00 gives 256. The cast to unsigned char keeps a byte of 0x80
    // or more from spreading its sign into the higher bits.
    for (int i = 0; i < 4; ++i)
        size |= static_cast<DWORD>(static_cast<unsigned char>(bytes[10 + i])) << (8 * i);
    return size;
}

// The expanded bytes; 0 or an LZERROR_ value.
INT expand(const std::string& in, std::string& out) {
    // Callers must have passed the input through isSzdd first.
    if (in[8] != 'A')
        return LZERROR_UNKNOWNALG;
    const size_t size = statedSize(in);
    // Checked before memory is reserved, since the size comes from the file. A file of 20 bytes
    // has 6 bytes of data and may state at most 54. The subtraction cannot wrap because the header
    // is known to be there.
    if (size > kMaxFileSize || size > (in.size() - kHeaderSize) * kMaxRatio)
        return LZERROR_BADVALUE;
    out.clear();
    out.reserve(size);
    unsigned char window[kWindowSize];
    std::memset(window, ' ', sizeof window);
    size_t pos = kWindowStart;
    size_t at = kHeaderSize;
    // Each byte goes to the output and to the window, literal or copied, so that later matches can
    // refer to it.
    auto put = [&](unsigned char c) {
        out.push_back(static_cast<char>(c));
        window[pos] = c;
        pos = (pos + 1) % kWindowSize;
    };
    while (out.size() < size && at < in.size()) {
        const unsigned char control = static_cast<unsigned char>(in[at++]);
        // The stated size may be reached in the middle of a control byte; its remaining bits are
        // then ignored.
        for (int bit = 0; bit < 8 && out.size() < size && at < in.size(); ++bit) {
            if (control & (1 << bit)) {
                put(static_cast<unsigned char>(in[at++]));
                continue;
            }
            // A match needs two bytes, so a single one left means the data was cut off.
            if (at + 1 >= in.size())
                return LZERROR_READ;
            const unsigned b1 = static_cast<unsigned char>(in[at]);
            const unsigned b2 = static_cast<unsigned char>(in[at + 1]);
            at += 2;
            // The high half of the second byte supplies the top 4 bits of the position, the low
            // half the length. Bytes F0 F1 give position 0xFF0, or 4080, and length 1 + 3 = 4.
            const size_t from = b1 | ((b2 & 0xF0u) << 4);
            const size_t length = (b2 & 0x0Fu) + 3;
            // Copies one byte at a time because a match may overlap what it is writing: a position
            // just behind pos repeats the last byte. A block copy would read bytes not yet
            // written. The copy wraps at the window's end and stops at the stated size.
            for (size_t i = 0; i < length && out.size() < size; ++i)
                put(window[(from + i) % kWindowSize]);
        }
    }
    // Input that ran out before the stated size is a read error; bytes left over after it are
    // ignored.
    return out.size() == size ? 0 : LZERROR_READ;
}

bool readAll(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > kMaxFileSize)
        return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file succeeds without a read, and a read that comes back short counts as failure.
    return bytes.empty() ||
           (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) &&
            read == bytes.size());
}

// The caller must hold g_lock, and may use the pointer only while holding it, since LZClose erases
// entries.
LzFile* find(INT handle) {
    auto it = g_files.find(handle);
    return it == g_files.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" INT LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpenBuffer, WORD style) {
    if (!fileName || (style & ~(OF_WRITE | OF_CREATE)) != 0)
        return LZERROR_BADVALUE;
    const bool create = (style & OF_CREATE) != 0;
    // A target is created or emptied and shared with nobody; a source must exist and may be read
    // by others meanwhile.
    HANDLE file = create ? CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                         : CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Filled on failure too, so that the caller finds the error code in it.
    if (reOpenBuffer) {
        std::memset(reOpenBuffer, 0, sizeof *reOpenBuffer);
        reOpenBuffer->cBytes = sizeof *reOpenBuffer;
        reOpenBuffer->fFixedDisk = 1;
        reOpenBuffer->nErrCode =
            file == INVALID_HANDLE_VALUE ? static_cast<WORD>(GetLastError()) : 0;
        // The memset above leaves the last byte zero, so a longer name is cut but still
        // terminated.
        std::strncpy(reOpenBuffer->szPathName, fileName, OFS_MAXPATHNAME - 1);
    }
    if (file == INVALID_HANDLE_VALUE)
        return create ? LZERROR_BADOUTHANDLE : LZERROR_BADINHANDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    const INT handle = g_nextHandle++;
    g_files[handle] = LzFile{file, !create};
    return handle;
}

extern "C" LONG LZCopy(INT source, INT target) {
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
    {
        // Only the two handles are taken under the lock, so a long copy does not hold up other
        // calls. The caller must keep both files open until the copy returns.
        std::lock_guard<std::mutex> guard(g_lock);
        LzFile* from = find(source);
        LzFile* to = find(target);
        if (!from || !from->forReading)
            return LZERROR_BADINHANDLE;
        if (!to || to->forReading)
            return LZERROR_BADOUTHANDLE;
        in = from->file;
        out = to->file;
    }
    std::string bytes;
    if (!readAll(in, bytes))
        return LZERROR_READ;
    std::string expanded;
    if (isSzdd(bytes)) {
        const INT error = expand(bytes, expanded);
        if (error != 0)
            return error;
    } else {
        // A file without the SZDD header is copied unchanged.
        expanded.swap(bytes);
    }
    DWORD written = 0;
    // Nothing to write is a success with result 0.
    if (!expanded.empty() &&
        (!WriteFile(out, expanded.data(), static_cast<DWORD>(expanded.size()), &written, nullptr) ||
         written != expanded.size()))
        return LZERROR_WRITE;
    return static_cast<LONG>(expanded.size());
}

extern "C" void LZClose(INT file) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_files.find(file);
        if (it == g_files.end())
            return;
        // The entry is removed under the lock and the handle closed after it. A second close of
        // the same number finds nothing and does nothing.
        handle = it->second.file;
        g_files.erase(it);
    }
    CloseHandle(handle);
}

namespace {

// The constructor of this static object hands over the module's name and its exports, so no call
// from elsewhere in this code is needed.
platform::SystemModuleRegistrar g_lz32(L"lz32.dll",
                                       {{"LZOpenFileA", reinterpret_cast<void*>(&LZOpenFileA)},
                                        {"LZCopy", reinterpret_cast<void*>(&LZCopy)},
                                        {"LZClose", reinterpret_cast<void*>(&LZClose)}});

}  // namespace
