
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/faults.h"
#include "platform/core/filesignature.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/files/filesystem.h"
#include "platform/module/module.h"
#include "platform/text/codepage.h"

namespace {

enum class Encoding { Ansi, Utf16LE, Utf16BE, Utf8 };

struct Line {
    enum Kind { Blank, Comment, Section, Key };
    Kind kind = Blank;
    std::wstring raw;    // as read, for lines kept when the file is written back
    std::wstring name;   // section or key name, trimmed
    std::wstring value;  // trimmed, quotes kept
};

struct Profile {
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
};

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::wstring profileWindowsPath(LPCWSTR fileName) {
    std::wstring name = fileName ? fileName : L"win.ini";
    bool hasFolder =
        name.find_first_of(L"\\/") != std::wstring::npos || (name.size() >= 2 && name[1] == L':');
    return hasFolder ? name : L"C:\\Windows\\" + name;
}

std::wstring decodeText(const std::string& bytes, Encoding& encoding) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = Encoding::Utf16LE;
        std::u16string u;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return platform::fromUtf16(u);
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        encoding = Encoding::Utf16BE;
        std::u16string u;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            u.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                              static_cast<unsigned char>(bytes[i + 1])));
        return platform::fromUtf16(u);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        encoding = Encoding::Utf8;
        return platform::fromUtf8(bytes.substr(3));
    }
    encoding = Encoding::Ansi;
    return platform::multiByteToWide(bytes, CP_ACP);
}

std::string encodeText(const std::wstring& text, Encoding encoding) {
    std::string out;
    switch (encoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            bool le = encoding == Encoding::Utf16LE;
            out = le ? "\xFF\xFE" : "\xFE\xFF";
            for (char16_t u : platform::toUtf16(text)) {
                char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                out.push_back(le ? lo : hi);
                out.push_back(le ? hi : lo);
            }
            return out;
        }
        case Encoding::Utf8:
            return "\xEF\xBB\xBF" + platform::toUtf8(text);
        case Encoding::Ansi:
            return platform::wideToMultiByte(text, CP_ACP);
    }
    return out;
}

Profile parse(const std::wstring& text, Encoding encoding) {
    Profile p;
    p.encoding = encoding;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        Line line;
        line.raw = text.substr(pos, end - pos);
        std::wstring t = trim(line.raw);
        if (t.empty()) {
            line.kind = Line::Blank;
        } else if (t[0] == L';') {
            line.kind = Line::Comment;
        } else if (t[0] == L'[') {
            line.kind = Line::Section;
            size_t close = t.find(L']');
            line.name =
                trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        } else {
            line.kind = Line::Key;
            size_t eq = t.find(L'=');
            line.name = trim(t.substr(0, eq));
            if (eq != std::wstring::npos)
                line.value = trim(t.substr(eq + 1));
        }
        if (end == text.size()) {
            if (!(line.kind == Line::Blank && line.raw.empty()))
                p.lines.push_back(line);
            break;
        }
        p.lines.push_back(line);
        pos = end + 1;
        if (text[end] == L'\r' && pos < text.size() && text[pos] == L'\n')
            ++pos;
    }
    return p;
}

bool readAll(int fd, std::string& out) {
    out.clear();
    char buf[8192];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

// A file changed in place within one tick of the file system's clock keeps its times, so a
// parse is kept only of a file whose last change was clearly before it was read.
bool settledBefore(const struct stat& st, const struct timespec& readAt) {
    const long long margin = 100 * 1000000ll;  // well above any file-system clock tick
    long long changed = std::max(st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec,
                                 st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec);
    return readAt.tv_sec * 1000000000ll + readAt.tv_nsec - changed > margin;
}

// Parsed settings files by their Linux path: the driver reads the same few files many times
// a job, one value at a time.
struct ParsedFile {
    platform::FileSignature signature;
    UINT codePage = 0;  // the ANSI code page a file without a byte-order mark was read in
    std::shared_ptr<const Profile> profile;
};

class ParseCache {
  public:
    std::shared_ptr<const Profile> find(const std::string& host,
                                        const platform::FileSignature& signature) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(host);
        if (it == files_.end() || !(it->second.signature == signature))
            return nullptr;
        if (it->second.profile->encoding == Encoding::Ansi && it->second.codePage != GetACP())
            return nullptr;
        return it->second.profile;
    }
    void keep(const std::string& host, const ParsedFile& parsed) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (files_.size() >= kMaxFiles && !files_.count(host))
            files_.clear();
        files_[host] = parsed;
    }

  private:
    static constexpr size_t kMaxFiles = 64;
    std::mutex mutex_;
    std::map<std::string, ParsedFile> files_;
};

ParseCache& parseCache() {
    static ParseCache* cache = new ParseCache;  // never destroyed: used until the process ends
    return *cache;
}

// Reads and parses the open file; false when it cannot be read (last error set).
bool parseOpenFile(int fd, const std::string& host, std::shared_ptr<const Profile>& profile) {
    struct stat st;
    bool known = ::fstat(fd, &st) == 0;
    struct timespec readAt;
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    UINT codePage = GetACP();
    // No lock: writers replace the file whole by a rename, so a reader sees the old file or
    // the new one.
    std::string bytes;
    if (!readAll(fd, bytes)) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    Encoding enc = Encoding::Ansi;
    std::wstring text = decodeText(bytes, enc);
    profile = std::make_shared<const Profile>(parse(text, enc));
    if (known && settledBefore(st, readAt))
        parseCache().keep(host, ParsedFile{platform::signatureOf(st), codePage, profile});
    return true;
}

// Reads the profile; false when the file cannot be read (last error set).
bool load(LPCWSTR fileName, std::shared_ptr<const Profile>& profile) {
    std::string host;
    platform::HostEntry seen;
    if (!platform::toHostPath(profileWindowsPath(fileName), host, seen))
        host.clear();
    // A missing file is asked for again and again (optional settings files): the mapping's
    // look answers it.
    if (seen.seen == platform::HostEntry::Seen::Missing ||
        seen.seen == platform::HostEntry::Seen::FolderMissing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    struct stat lst, st;
    if (!host.empty() && platform::statBoth(host, seen, lst, st) && S_ISREG(st.st_mode)) {
        profile = parseCache().find(host, platform::signatureOf(st));
        if (profile)
            return true;
    }
    int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    bool ok = parseOpenFile(fd, host, profile);
    ::close(fd);
    return ok;
}

// The index range of the first section of that name: [begin, end) of its lines after the
// header; false when absent.
bool findSection(const Profile& p, const std::wstring& name, size_t& header, size_t& end) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind == Line::Section && platform::equalsNoCase(p.lines[i].name, name)) {
            header = i;
            end = i + 1;
            while (end < p.lines.size() && p.lines[end].kind != Line::Section)
                ++end;
            return true;
        }
    }
    return false;
}

const Line* findKey(const Profile& p, size_t begin, size_t end, const std::wstring& key) {
    for (size_t i = begin; i < end; ++i)
        if (p.lines[i].kind == Line::Key && platform::equalsNoCase(p.lines[i].name, key))
            return &p.lines[i];
    return nullptr;
}

std::wstring unquote(const std::wstring& v) {
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Names in order of first appearance, each once whatever its case.
class UniqueNames {
  public:
    explicit UniqueNames(std::vector<std::wstring>& list) : list_(list) {}
    void add(const std::wstring& name) {
        if (seen_.insert(platform::foldCase(name)).second)
            list_.push_back(name);
    }

  private:
    std::vector<std::wstring>& list_;
    std::set<std::wstring> seen_;
};

// A text copied with the value rule: cut to size - 1 and NUL-terminated.
template <typename Char>
DWORD copyValue(const std::basic_string<Char>& value, Char* out, DWORD size) {
    if (size == 0)
        return 0;
    size_t n = value.size() < size ? value.size() : size - 1;
    std::memcpy(out, value.data(), n * sizeof(Char));
    out[n] = 0;
    return static_cast<DWORD>(n);
}

// Names copied with the list rule: each followed by a NUL, one more NUL at the end; a list
// that does not fit ends with two NULs after its cut last name and answers size - 2.
template <typename Char>
DWORD copyList(const std::vector<std::basic_string<Char>>& names, Char* out, DWORD size) {
    if (size == 0)
        return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names) {
        if (pos + name.size() + 2 > size) {
            if (pos < size - 2)
                std::memcpy(out + pos, name.data(), (size - 2 - pos) * sizeof(Char));
            out[size - 2] = 0;
            out[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(out + pos, name.data(), name.size() * sizeof(Char));
        pos += name.size();
        out[pos++] = 0;
    }
    out[pos] = 0;
    if (pos == 0 && size > 1)
        out[1] = 0;
    return static_cast<DWORD>(pos);
}

// What a read answers: one value or a list of names.
struct Answer {
    bool isList = false;
    std::wstring value;
    std::vector<std::wstring> list;
};

Answer readString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR fileName) {
    Answer a;
    std::shared_ptr<const Profile> parsed;
    bool loaded = load(fileName, parsed);
    static const Profile kEmpty;
    const Profile& p = loaded ? *parsed : kEmpty;
    UniqueNames names(a.list);
    if (!section) {
        a.isList = true;
        if (loaded)
            for (const auto& l : p.lines)
                if (l.kind == Line::Section)
                    names.add(l.name);
        return a;
    }
    size_t header = 0, end = 0;
    bool hasSection = loaded && findSection(p, section, header, end);
    if (!key) {
        a.isList = true;
        if (hasSection)
            for (size_t i = header + 1; i < end; ++i)
                if (p.lines[i].kind == Line::Key)
                    names.add(p.lines[i].name);
        if (loaded && !hasSection)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return a;
    }
    const Line* line = hasSection ? findKey(p, header + 1, end, key) : nullptr;
    if (line) {
        a.value = unquote(line->value);
        return a;
    }
    // The default, less its trailing blanks.
    std::wstring def = defaultValue ? defaultValue : L"";
    while (!def.empty() && isBlank(def.back()))
        def.pop_back();
    a.value = def;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return a;
}

std::wstring wide(LPCSTR s) {
    return s ? platform::multiByteToWide(s, CP_ACP) : std::wstring();
}

// Optional narrow argument as a wide one that stays null when null.
struct WideArg {
    explicit WideArg(LPCSTR s) : isNull(!s), text(wide(s)) {}
    LPCWSTR get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::wstring text;
};

UINT parseInt(const std::wstring& v, INT defaultValue) {
    std::wstring t = trim(v);
    if (t.empty())
        return static_cast<UINT>(defaultValue);
    size_t i = 0;
    bool negative = false;
    if (t[i] == L'-' || t[i] == L'+')
        negative = t[i++] == L'-';
    unsigned long long n = 0;
    unsigned base = 10;
    if (i + 1 < t.size() && t[i] == L'0' && (t[i + 1] == L'x' || t[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    for (; i < t.size(); ++i) {
        wchar_t c = t[i];
        unsigned d;
        if (c >= L'0' && c <= L'9') {
            d = static_cast<unsigned>(c - L'0');
        } else if (base == 16 && c >= L'a' && c <= L'f') {
            d = static_cast<unsigned>(c - L'a' + 10);
        } else if (base == 16 && c >= L'A' && c <= L'F') {
            d = static_cast<unsigned>(c - L'A' + 10);
        } else {
            break;
        }
        n = n * base + d;
        if (n > 0xFFFFFFFFull)
            n = 0xFFFFFFFFull;
    }
    UINT u = static_cast<UINT>(n);
    return negative ? static_cast<UINT>(0u - u) : u;
}

std::wstring render(const Profile& p) {
    std::wstring out;
    for (const auto& l : p.lines) {
        out += l.raw;
        out += L"\r\n";
    }
    return out;
}

Line keyLine(const std::wstring& key, const std::wstring& value) {
    Line l;
    l.kind = Line::Key;
    l.name = key;
    l.value = value;
    l.raw = key + L"=" + value;
    return l;
}

// The key's line in [begin, end) (the lines of one section); npos when it has none.
size_t findKeyLine(const Profile& p, size_t begin, size_t end, const std::wstring& key) {
    const Line* line = findKey(p, begin, end, key);
    return line ? static_cast<size_t>(line - p.lines.data()) : std::wstring::npos;
}

// Applies one write to the parsed file: a null key removes the section, a null value the key,
// otherwise the key gets the value (the section is added at the end when missing). False when
// nothing changed.
bool applyWrite(Profile& p, const std::wstring& section, LPCWSTR key, LPCWSTR value) {
    size_t header = 0, end = 0;
    bool hasSection = findSection(p, section, header, end);
    if (!key) {
        if (hasSection)
            p.lines.erase(p.lines.begin() + static_cast<long>(header),
                          p.lines.begin() + static_cast<long>(end));
        return hasSection;
    }
    size_t at = hasSection ? findKeyLine(p, header + 1, end, key) : std::wstring::npos;
    if (!value) {
        if (at != std::wstring::npos)
            p.lines.erase(p.lines.begin() + static_cast<long>(at));
        return at != std::wstring::npos;
    }
    if (at != std::wstring::npos) {
        p.lines[at] = keyLine(p.lines[at].name, value);
    } else if (hasSection) {
        // After the section's last non-blank line.
        at = end;
        while (at > header + 1 && p.lines[at - 1].kind == Line::Blank)
            --at;
        p.lines.insert(p.lines.begin() + static_cast<long>(at), keyLine(key, value));
    } else {
        if (!p.lines.empty() && p.lines.back().kind != Line::Blank)
            p.lines.push_back(Line());
        Line s;
        s.kind = Line::Section;
        s.name = section;
        s.raw = L"[" + section + L"]";
        p.lines.push_back(s);
        p.lines.push_back(keyLine(key, value));
    }
    return true;
}

// Writers of one settings file take turns through a lock file of their own under the root:
// the file itself is replaced on every write, so a lock on it would be a lock on the old file,
// which a waiting writer would then take and lose the other's change.
class ProfileWriteLock {
  public:
    explicit ProfileWriteLock(const std::string& host) {
        // FNV-1a of the Linux path names the lock.
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : host)
            hash = (hash ^ c) * 1099511628211ull;
        char name[32];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
        std::string dir = platform::rootDirectory() + "/.machine";
        ::mkdir(dir.c_str(), 0777);
        dir += "/profile-locks";
        ::mkdir(dir.c_str(), 0777);
        fd_ = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~ProfileWriteLock() {
        if (fd_ >= 0)
            ::close(fd_);  // releases the lock
    }
    ProfileWriteLock(const ProfileWriteLock&) = delete;
    ProfileWriteLock& operator=(const ProfileWriteLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Reads the file for a write; a missing file reads as empty. False (last error set) when it
// exists but cannot be read or written.
// mode is the file's permission bits, 0 for a new file.
bool readForWrite(const std::string& host, std::string& bytes, mode_t& mode) {
    mode = 0;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        bytes.clear();
        return true;
    }
    // Read-only is kept as the missing write permission (the stand-in checks it itself).
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    mode = st.st_mode & 07777;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && readAll(fd, bytes);
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        SetLastError(ERROR_READ_FAULT);
    return ok;
}

// Writes the bytes beside the file and renames them over it, so a failed write leaves the old
// file whole. The temporary name is safe to reuse: the caller holds the write lock.
bool replaceFile(const std::string& host, const std::string& data, mode_t mode,
                 const std::wstring& windowsPath) {
    const std::string temp = host + ".~wr";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : ERROR_ACCESS_DENIED);
        return false;
    }
    size_t size = data.size();
    platform::faults::Fault fault;
    bool failed = platform::faults::hit("WritePrivateProfileString", windowsPath, &fault);
    if (failed && fault.partialBytes >= 0 && static_cast<size_t>(fault.partialBytes) < size)
        size = static_cast<size_t>(fault.partialBytes);
    bool ok = true;
    for (size_t off = 0; ok && off < size;) {
        ssize_t w = ::write(fd, data.data() + off, size - off);
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        off += ok ? static_cast<size_t>(w) : 0;
    }
    ok = !failed && ok && (mode == 0 || ::fchmod(fd, mode) == 0);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), host.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
}

BOOL writeString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!section && !key && !value)
        return TRUE;  // nothing cached to flush
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring windowsPath = profileWindowsPath(fileName);
    std::string host = platform::hostPath(windowsPath);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    ProfileWriteLock lock(host);
    if (!lock.held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string bytes;
    mode_t mode = 0;
    if (!readForWrite(host, bytes, mode))
        return FALSE;
    Encoding enc = Encoding::Ansi;
    Profile p = parse(decodeText(bytes, enc), enc);
    // An unchanged file is still created when missing, as the first write of a new file is.
    bool changed = applyWrite(p, section, key, value);
    if (!changed && !bytes.empty())
        return TRUE;
    return replaceFile(host, encodeText(render(p), enc), mode, windowsPath) ? TRUE : FALSE;
}

std::vector<std::string> narrowList(const std::vector<std::wstring>& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(platform::wideToMultiByte(s, CP_ACP));
    return out;
}

std::vector<std::wstring> sectionLines(LPCWSTR section, LPCWSTR fileName) {
    std::vector<std::wstring> out;
    std::shared_ptr<const Profile> parsed;
    size_t header = 0, end = 0;
    if (!section || !load(fileName, parsed) || !findSection(*parsed, section, header, end))
        return out;
    const Profile& p = *parsed;
    for (size_t i = header + 1; i < end; ++i)
        if (p.lines[i].kind == Line::Key)
            out.push_back(p.lines[i].name + L"=" + p.lines[i].value);
    return out;
}

}  // namespace

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                            LPCWSTR defaultValue, LPWSTR returned,
                                                            DWORD size, LPCWSTR fileName) {
    if (!returned)
        return 0;
    Answer a = readString(section, key, defaultValue, fileName);
    return a.isList ? copyList(a.list, returned, size) : copyValue(a.value, returned, size);
}

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key,
                                                            LPCSTR defaultValue, LPSTR returned,
                                                            DWORD size, LPCSTR fileName) {
    if (!returned)
        return 0;
    WideArg s(section), k(key), d(defaultValue), f(fileName);
    Answer a = readString(s.get(), k.get(), d.get(), f.get());
    if (a.isList)
        return copyList(narrowList(a.list), returned, size);
    return copyValue(platform::wideToMultiByte(a.value, CP_ACP), returned, size);
}

extern "C" QIVS_PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key,
                                                        INT defaultValue, LPCWSTR fileName) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    Answer a = readString(section, key, L"", fileName);
    return parseInt(a.value, defaultValue);
}

extern "C" QIVS_PLATFORM_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key,
                                                        INT defaultValue, LPCSTR fileName) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    WideArg s(section), k(key), f(fileName);
    return GetPrivateProfileIntW(s.get(), k.get(), defaultValue, f.get());
}

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size,
                                                                  LPCWSTR fileName) {
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, returned, size, fileName);
}

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size,
                                                                  LPCSTR fileName) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, returned, size, fileName);
}

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR returned,
                                                             DWORD size, LPCWSTR fileName) {
    if (!returned)
        return 0;
    return copyList(sectionLines(section, fileName), returned, size);
}

extern "C" QIVS_PLATFORM_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned,
                                                             DWORD size, LPCSTR fileName) {
    if (!returned)
        return 0;
    WideArg s(section), f(fileName);
    return copyList(narrowList(sectionLines(s.get(), f.get())), returned, size);
}

extern "C" QIVS_PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                             LPCWSTR value, LPCWSTR fileName) {
    return writeString(section, key, value, fileName);
}

extern "C" QIVS_PLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key,
                                                             LPCSTR value, LPCSTR fileName) {
    WideArg s(section), k(key), v(value), f(fileName);
    return writeString(s.get(), k.get(), v.get(), f.get());
}

extern "C" QIVS_PLATFORM_API BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return WritePrivateProfileStringA(section, key, value,
                                      (std::string(windows) + "\\win.ini").c_str());
}

namespace {
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll",
    {{"GetPrivateProfileStringW", reinterpret_cast<void*>(&GetPrivateProfileStringW)},
     {"GetPrivateProfileStringA", reinterpret_cast<void*>(&GetPrivateProfileStringA)},
     {"GetPrivateProfileIntW", reinterpret_cast<void*>(&GetPrivateProfileIntW)},
     {"GetPrivateProfileIntA", reinterpret_cast<void*>(&GetPrivateProfileIntA)},
     {"GetPrivateProfileSectionNamesW", reinterpret_cast<void*>(&GetPrivateProfileSectionNamesW)},
     {"GetPrivateProfileSectionNamesA", reinterpret_cast<void*>(&GetPrivateProfileSectionNamesA)},
     {"GetPrivateProfileSectionW", reinterpret_cast<void*>(&GetPrivateProfileSectionW)},
     {"GetPrivateProfileSectionA", reinterpret_cast<void*>(&GetPrivateProfileSectionA)},
     {"WritePrivateProfileStringW", reinterpret_cast<void*>(&WritePrivateProfileStringW)},
     {"WritePrivateProfileStringA", reinterpret_cast<void*>(&WritePrivateProfileStringA)},
     {"WriteProfileStringA", reinterpret_cast<void*>(&WriteProfileStringA)}});
}  // namespace
