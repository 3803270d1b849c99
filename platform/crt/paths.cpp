// The run time's path splitter and full-path function over Windows paths.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wincrt.h>
#include <windows.h>

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies a part into its buffer; false when it does not fit (with its NUL).
bool put(const std::string& part, char* buffer, size_t size) {
    // A null buffer means the caller does not want this part, which counts as success.
    if (!buffer)
        return true;
    if (part.size() + 1 > size)
        return false;
    std::memcpy(buffer, part.c_str(), part.size() + 1);
    return true;
}

void clear(char* buffer, size_t size) {
    if (buffer && size > 0)
        buffer[0] = 0;
}

// The last separator, stepping over double-byte characters so that a trail byte that looks
// like a backslash is not taken for one.
size_t lastSeparator(const std::string& path, size_t from) {
    size_t found = std::string::npos;
    for (size_t i = from; i < path.size(); ++i) {
        // In code page 932 the bytes 83 5C form one character; skipping both keeps the 5C from
        // counting as a backslash. A lead byte at the very end has no trail byte and is looked at
        // by itself.
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (isSeparator(path[i]))
            found = i;
    }
    return found;
}

}  // namespace

// Cuts the path into four parts that, joined again, give the path back: drive, folder with its
// last separator, name, and extension with its dot. All parts are cut before the first one is
// copied out.
extern "C" errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir,
                                size_t dirSize, char* fname, size_t fnameSize, char* ext,
                                size_t extSize) {
    if (!path)
        return EINVAL;
    const std::string p(path);
    size_t at = 0;
    std::string d, folder, name, extension;
    if (p.size() >= 2 && p[1] == ':') {
        d = p.substr(0, 2);
        at = 2;
    }
    // The search starts behind the drive, so "C:Model" has an empty folder and the name "Model".
    const size_t sep = lastSeparator(p, at);
    if (sep != std::string::npos) {
        folder = p.substr(at, sep + 1 - at);
        at = sep + 1;
    }
    const std::string rest = p.substr(at);
    // Looks only behind the last separator, so the dot in "a/b.c/name" makes no extension. The
    // last dot counts: "x.tar.gz" splits into "x.tar" and ".gz".
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        name = rest.substr(0, dot);
        extension = rest.substr(dot);
    } else {
        name = rest;
    }
    if (put(d, drive, driveSize) && put(folder, dir, dirSize) && put(name, fname, fnameSize) &&
        put(extension, ext, extSize))
        return 0;
    // put stops at the first part that does not fit, when earlier ones are already copied;
    // emptying all four keeps a caller from using half a result.
    clear(drive, driveSize);
    clear(dir, dirSize);
    clear(fname, fnameSize);
    clear(ext, extSize);
    return ERANGE;
}

extern "C" void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    // No sizes come in, so each buffer that is not null must have the full _MAX_ length of its
    // part.
    _splitpath_s(path, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, _MAX_FNAME, ext, _MAX_EXT);
}

namespace {

// The root ("C:\" or "\\server\share\") and the rest of an absolute path.
std::string absoluteOf(const std::string& rel, const std::string& current) {
    // The order of the tests matters: "\\srv\share" would also pass as a path from the root, and
    // "C:\x" as a drive-relative one.
    if (rel.size() >= 2 && isSeparator(rel[0]) && isSeparator(rel[1]))
        return rel;
    if (rel.size() >= 3 && rel[1] == ':' && isSeparator(rel[2]))
        return rel;
    if (rel.size() >= 2 && rel[1] == ':') {
        // Drive-relative: the current folder when it is on that drive, else the drive's root.
        const bool sameDrive = current.size() >= 2 && current[1] == ':' &&
                               std::toupper(static_cast<unsigned char>(current[0])) ==
                                   std::toupper(static_cast<unsigned char>(rel[0]));
        // With "C:\Program" current, "C:rel" gives "C:\Program\rel" and "D:rel" gives "D:\rel".
        return (sameDrive ? current + "\\" : rel.substr(0, 2) + "\\") + rel.substr(2);
    }
    if (!rel.empty() && isSeparator(rel[0]))
        return current.substr(0, 2) + rel;
    return current + "\\" + rel;
}

// Sets the root aside and keeps the other components as a stack that ".." pops. The root is not on
// the stack, so no number of ".." can climb above it.
std::string normalise(const std::string& absolute) {
    std::string root;
    size_t at;
    if (absolute.size() >= 2 && isSeparator(absolute[0]) && isSeparator(absolute[1])) {
        // "\\server\share" is the root of a network path.
        size_t server = absolute.find_first_of("\\/", 2);
        size_t share =
            server == std::string::npos ? server : absolute.find_first_of("\\/", server + 1);
        // The text is taken from index 2, hence share - 2. For "\\srv\share\a" share is 11, nine
        // characters are taken, the root is "\\srv\share" and the walk goes on at index 11.
        root = "\\\\" + absolute.substr(2, share == std::string::npos ? share : share - 2);
        for (char& c : root)
            if (c == '/')
                c = '\\';
        at = share == std::string::npos ? absolute.size() : share;
    } else {
        root = absolute.substr(0, 2);
        at = 2;
    }
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (size_t i = at; i < absolute.size(); ++i) {
        if (isSeparator(absolute[i]))
            flush();
        else
            part.push_back(absolute[i]);
    }
    // The last component has no separator behind it to trigger this in the loop.
    flush();
    std::string out = root;
    for (const std::string& p : parts)
        out += "\\" + p;
    // A bare root needs its backslash, as "C:" alone would name the current folder of that drive.
    // Otherwise a closing separator is kept only if the input had one.
    if (parts.empty() || isSeparator(absolute.back()))
        out += "\\";
    return out;
}

}  // namespace

extern "C" char* _fullpath(char* absPath, const char* relPath, size_t maxLength) {
    char current[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // The call returns 0 when it fails and the size it needs when the buffer is too small; current
    // has no usable path in either case.
    if (length == 0 || length >= sizeof current) {
        errno = ERANGE;
        return nullptr;
    }
    std::string cur(current);
    // "C:\" is the one drive path that ends in a separator; it becomes "C:" so that joining adds
    // just one. The limit of 2 keeps the drive itself.
    while (cur.size() > 2 && isSeparator(cur.back()))
        cur.pop_back();
    // A null or empty name stands for the current folder, since normalise drops the ".".
    const std::string rel = relPath && *relPath ? relPath : ".";
    const std::string full = normalise(absoluteOf(rel, cur));
    if (!absPath) {
        // The caller must release this with free. maxLength is then replaced, so the value passed
        // in does not matter.
        absPath = static_cast<char*>(std::malloc(full.size() + 1));
        if (!absPath)
            return nullptr;
        maxLength = full.size() + 1;
    }
    if (full.size() + 1 > maxLength) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(absPath, full.c_str(), full.size() + 1);
    return absPath;
}

extern "C" int _stricmp(const char* a, const char* b) {
    // The largest count never ends the comparison; the NUL does.
    return _strnicmp(a, b, static_cast<size_t>(-1));
}

extern "C" int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 0x7F
        // could be.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        // When ca is 0 and equal to cb both strings have ended, so the difference returned is 0.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}
