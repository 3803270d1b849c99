#include "platform/core/root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/core/filehead.h"
#include "platform/core/filesignature.h"
#include "platform/core/folderlookup.h"
#include "platform/core/text.h"

namespace platform {

namespace {

std::string defaultRoot() {
    return "/tmp/qivs-platform-" + std::to_string(static_cast<unsigned long>(getuid()));
}

bool exists(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0;
}

// The stat record a statx answer holds (as the C library builds it from one).
void recordOf(const struct statx& sx, struct stat& st) {
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
}

bool exists(const std::string& path) {
    struct stat st;
    return exists(path, st);
}

// One look at a path that takes its birth time with its lstat record: the callers that map a
// path ask for both (a file's creation time), and statx answers them in one call.
bool lookAt(const std::string& path, HostEntry& entry) {
    struct statx sx;
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &sx) != 0)
        return false;
    if ((sx.stx_mask & STATX_BASIC_STATS) != STATX_BASIC_STATS) {
        entry.birthKnown = false;
        return exists(path, entry.lst);
    }
    recordOf(sx, entry.lst);
    entry.birthKnown = (sx.stx_mask & STATX_BTIME) != 0;
    entry.birth.tv_sec = sx.stx_btime.tv_sec;
    entry.birth.tv_nsec = sx.stx_btime.tv_nsec;
    return true;
}

std::string joinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Finds name in dir without case; the exact name when nothing matches (found false then).
std::string resolveComponent(const std::string& dir, const std::string& name, bool& found) {
    std::string exact = joinHost(dir, name);
    found = true;
    if (exists(exact))
        return exact;
    std::string match = findWithoutCase(dir, name);
    found = !match.empty();
    return found ? joinHost(dir, match) : exact;
}

// A Windows path's components on the folder of its drive, written into one host path as
// they stand (most paths exist so), with where each component's "/" is in it.
struct Components {
    std::string base;            // the drive's folder
    std::string exact;           // base and every component as written
    std::vector<size_t> starts;  // the offset of the "/" before each component

    std::string name(size_t i) const {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : exact.size();
        return exact.substr(starts[i] + 1, end - starts[i] - 1);
    }
    // The folder the last component is in.
    std::string parent() const {
        return starts.size() == 1 ? base : exact.substr(0, starts.back());
    }
    // The drive's folder and its first count components as written.
    std::string prefix(size_t count) const {
        if (count == 0)
            return base;
        return count < starts.size() ? exact.substr(0, starts[count]) : exact;
    }
};

// Appends the components of path from pos on, with "." dropped and ".." taking the one
// before it off (never more than the path holds: ".." at the drive's root stays there).
void appendComponents(const std::wstring& path, size_t pos, Components& c) {
    // Sized for the common case of ASCII names at once: every path mapped passes here.
    c.exact.reserve(c.base.size() + path.size() - pos + 1);
    c.starts.reserve(16);
    if (c.base != "/")
        c.exact = c.base;
    size_t i = pos;
    while (i < path.size()) {
        while (i < path.size() && isPathSeparator(path[i]))
            ++i;
        size_t end = i;
        while (end < path.size() && !isPathSeparator(path[end]))
            ++end;
        const size_t length = end - i;
        if (length == 2 && path[i] == L'.' && path[i + 1] == L'.') {
            if (!c.starts.empty()) {
                c.exact.resize(c.starts.back());
                c.starts.pop_back();
            }
        } else if (length > 0 && !(length == 1 && path[i] == L'.')) {
            c.starts.push_back(c.exact.size());
            c.exact.push_back('/');
            appendUtf8(c.exact, path.data() + i, length);
        }
        i = end;
    }
}

// How many leading components exist as written, when the first missing lies before missing
// (a path that exists as written has every folder above it so): a search by halves, a look
// for each halving. record: the lstat record of the last of them (when any).
size_t existingAsWritten(const Components& c, size_t missing, struct stat& record) {
    size_t there = 0;
    while (missing - there > 1) {
        const size_t mid = there + (missing - there) / 2;
        struct stat st;
        if (exists(c.prefix(mid), st)) {
            there = mid;
            record = st;
        } else {
            missing = mid;
        }
    }
    return there;
}

// Component i onwards on folder cur, each looked up without case when it is not there as
// written. Past a component that is not there in any case nothing can be: the rest is kept
// as written without a look. found: false when such a component was met.
std::string resolveFrom(const Components& c, size_t i, std::string cur, bool& found) {
    found = true;
    for (; i < c.starts.size() && found; ++i)
        cur = resolveComponent(cur, c.name(i), found);
    for (; i < c.starts.size(); ++i)
        cur = joinHost(cur, c.name(i));
    return cur;
}

// A path whose folder is not there as written: found from its deepest folder that is, each
// component below it looked up without case. A path kept as written has no folder to be in.
std::string resolveBelowMissingFolder(const Components& c, HostEntry& entry) {
    const size_t last = c.starts.size() - 1;
    struct stat record;
    const size_t there = existingAsWritten(c, last, record);
    const std::string folder = c.prefix(there);
    // The folder's record just taken serves the lookup without case, unless it is a link.
    const bool known = there > 0 && !S_ISLNK(record.st_mode);
    const std::string match = findWithoutCase(folder, c.name(there), known ? &record : nullptr);
    bool found = !match.empty();
    const std::string host =
        found ? resolveFrom(c, there + 1, joinHost(folder, match), found) : c.exact;
    if (host == c.exact)
        entry.seen = HostEntry::Seen::FolderMissing;
    return host;
}

// The Linux path of the components. Most paths exist as written, or all but their last
// component does: one look at the file system then, and a listing of one folder at most.
std::string resolveParts(Components& c, HostEntry& entry) {
    if (lookAt(c.exact, entry)) {
        entry.seen = HostEntry::Seen::Present;
        return std::move(c.exact);
    }
    if (c.starts.size() == 1) {
        std::string found = findWithoutCase(c.base, c.name(0));
        return found.empty() ? c.exact : joinHost(c.base, found);
    }
    const std::string parent = c.parent();
    struct stat parentSt;
    if (!exists(parent, parentSt))
        return resolveBelowMissingFolder(c, entry);
    // The folder's record just taken serves the lookup without case, unless it is a link.
    const bool known = !S_ISLNK(parentSt.st_mode);
    std::string found =
        findWithoutCase(parent, c.name(c.starts.size() - 1), known ? &parentSt : nullptr);
    if (!found.empty())
        return joinHost(parent, found);
    if (known && S_ISDIR(parentSt.st_mode))
        entry.seen = HostEntry::Seen::Missing;
    return c.exact;
}

std::atomic<unsigned long> g_settingsChanges{0};

std::mutex g_hookMutex;
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> h;
    return h;
}

const char kSettingsName[] = "/.machine/settings";
const char kCountName[] = "/.machine/settings.count";

std::string settingsFile() {
    return rootDirectory() + kSettingsName;
}

using Settings = std::map<std::wstring, std::wstring>;

// One "name=value" line per setting, UTF-8, names stored folded.
Settings readSettings(int fd) {
    Settings out;
    std::string data;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<size_t>(n));
    std::istringstream in(data);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        out[fromUtf8(line.substr(0, eq))] = fromUtf8(line.substr(eq + 1));
    }
    return out;
}

// Written over the old text, then cut to the new length, under the writers' lock that the
// readers share. Cutting the file to nothing first had the file system write it out at close
// (the guard of files replaced by truncation), which a job paid for each change it made.
// False when the text could not be written whole.
bool writeSettings(int fd, const Settings& values) {
    std::string data;
    for (const auto& kv : values)
        data += toUtf8(kv.first) + "=" + toUtf8(kv.second) + "\n";
    size_t off = 0;
    while (off < data.size()) {
        ssize_t w = ::pwrite(fd, data.data() + off, data.size() - off, static_cast<off_t>(off));
        if (w <= 0)
            return false;
        off += static_cast<size_t>(w);
    }
    return ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
}

// The settings' change count: a file beside them that every change raises, mapped shared, so
// that a reader whose parse is current learns so without a system call. Only changes made
// through setMachineSetting and clearMachineSetting raise it, and those are the only writers.
struct ChangeCount {
    std::string path;
    uint64_t* value = nullptr;  // null: the count file could not be had; look at the file
};

const size_t kCountSize = sizeof(uint64_t);

// Maps the count file at path, made (with its folder) when missing; null when it cannot be.
uint64_t* mapCount(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
        makeHostDirectories(path.substr(0, path.rfind('/')));
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return nullptr;
    void* head = mapFileHead(fd, kCountSize, true);
    ::close(fd);
    return static_cast<uint64_t*>(head);
}

// The settings file's and its count's paths on a root, made again only when the root
// changes: a job reads its settings some 260 times.
struct SettingsPaths {
    std::string root;
    std::string settings;
    std::string count;
};

const SettingsPaths& settingsPaths(SettingsPaths& paths) {
    const std::string& root = rootDirectory();
    if (paths.settings.empty() || paths.root != root) {
        paths.root = root;
        paths.settings = root + kSettingsName;
        paths.count = root + kCountName;
    }
    return paths;
}

// The count at path, mapped again when the root changed.
uint64_t* changeCount(ChangeCount& count, const std::string& path) {
    if (count.path != path) {
        unmapFileHead(count.value, kCountSize);
        count = ChangeCount{path, mapCount(path)};
    }
    return count.value;
}

struct SettingsCache {
    std::mutex mutex;
    bool valid = false;
    std::string path;
    FileSignature seen;  // what the last read saw: read again only when the file changed
    bool counted = false;
    uint64_t count = 0;  // the change count before the last read
    ChangeCount changes;
    SettingsPaths paths;  // of the current root, under mutex
    std::shared_ptr<const Settings> values;
};

SettingsCache& settingsCache() {
    static SettingsCache* cache = new SettingsCache;
    return *cache;
}

// The settings kept from the last read when no change was counted since; null otherwise.
// Answers the settings file's path and the count as they are now.
std::shared_ptr<const Settings> uncountedSinceRead(SettingsCache& cache, std::string& path,
                                                   bool& counted, uint64_t& count) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const SettingsPaths& paths = settingsPaths(cache.paths);
    const uint64_t* value = changeCount(cache.changes, paths.count);
    counted = value != nullptr;
    count = counted ? __atomic_load_n(value, __ATOMIC_ACQUIRE) : 0;
    if (cache.valid && cache.path == paths.settings && counted && cache.counted &&
        cache.count == count)
        return cache.values;
    path = paths.settings;
    return nullptr;
}

void keepRead(SettingsCache& cache, const std::string& path, const FileSignature& seen,
              bool counted, uint64_t count, const std::shared_ptr<const Settings>& values) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.valid = true;
    cache.path = path;
    cache.seen = seen;
    cache.counted = counted;
    cache.count = count;
    cache.values = values;
}

// The settings as the file holds them now; read again only when a change was counted and
// the file's signature changed. The count is taken before the file is looked at: a change
// that ends after the look raises it past what was kept.
std::shared_ptr<const Settings> currentSettings() {
    SettingsCache& cache = settingsCache();
    std::string path;
    bool counted = false;
    uint64_t count = 0;
    if (auto kept = uncountedSinceRead(cache, path, counted, count))
        return kept;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        auto none = std::make_shared<const Settings>();  // every setting has its default
        if (counted)
            keepRead(cache, path, FileSignature(), counted, count, none);
        return none;
    }
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.valid && cache.path == path && cache.seen == signatureOf(st)) {
            cache.counted = counted;
            cache.count = count;
            return cache.values;
        }
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::make_shared<Settings>();
    ::flock(fd, LOCK_SH);
    bool known = ::fstat(fd, &st) == 0;
    auto values = std::make_shared<const Settings>(readSettings(fd));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (known)
        keepRead(cache, path, signatureOf(st), counted, count, values);
    return values;
}

// A fresh machine may stand where the old one stood: its settings and count are read anew.
void forgetSettings() {
    SettingsCache& cache = settingsCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.valid = false;
    unmapFileHead(cache.changes.value, kCountSize);
    cache.changes = ChangeCount();
}

// Raises the change count of the current root's settings; called under the settings' lock.
void countChange(SettingsCache& cache) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (uint64_t* value = changeCount(cache.changes, settingsPaths(cache.paths).count))
        __atomic_add_fetch(value, 1, __ATOMIC_RELEASE);
    cache.valid = false;
}

// Gives the file a modification time later than any it had, to the nanosecond, so that a
// reader's signature changes even when two writes fall in one tick of the file-system clock.
void stampChange(int fd, const struct stat& before) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec < before.st_mtim.tv_sec ||
        (now.tv_sec == before.st_mtim.tv_sec && now.tv_nsec <= before.st_mtim.tv_nsec)) {
        now = before.st_mtim;
        if (++now.tv_nsec >= 1000000000L) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = now;
    ::futimens(fd, times);
}

// Changes the settings under the file's exclusive lock.
template <typename F>
void changeSettings(F&& change) {
    makeHostDirectories(rootDirectory() + "/.machine");
    int fd = ::open(settingsFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ::flock(fd, LOCK_EX);
    struct stat before;
    bool known = ::fstat(fd, &before) == 0;
    Settings values = readSettings(fd);
    change(values);
    writeSettings(fd, values);
    if (known)
        stampChange(fd, before);
    countChange(settingsCache());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    ++g_settingsChanges;
}

}  // namespace

// The root of the variable's last value this thread saw, made once: every path mapped asks
// for it, and a look at the file system each time was a good share of a job's set-up.
struct RootSeen {
    bool known = false;
    std::string variable;
    std::string root;
};

const std::string& rootDirectory() {
    thread_local RootSeen seen;
    const char* env = std::getenv("QIVS_PLATFORM_ROOT");
    const bool set = env && *env;
    if (seen.known && set == !seen.variable.empty() && (!set || seen.variable == env))
        return seen.root;
    std::string root = set ? env : defaultRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!exists(root))
        makeHostDirectories(root);
    seen.known = true;
    seen.variable = set ? env : "";
    seen.root = std::move(root);
    return seen.root;
}

void makeHostDirectories(const std::string& path) {
    // Mostly the folder is there already, or only its last level is missing: one call then.
    if (path.empty())
        return;
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return;
    std::string cur;
    for (size_t i = 0; i < path.size(); ++i) {
        cur.push_back(path[i]);
        if ((path[i] == '/' && i > 0) || i + 1 == path.size()) {
            ::mkdir(cur.c_str(), 0777);
        }
    }
}

bool toHostPath(const std::wstring& windowsPath, std::string& out) {
    HostEntry entry;
    return toHostPath(windowsPath, out, entry);
}

bool toHostPath(const std::wstring& windowsPath, std::string& out, HostEntry& entry) {
    entry.seen = HostEntry::Seen::Unknown;
    const std::wstring& p = windowsPath;
    if (p.empty())
        return false;
    // Extended-length prefix.
    const size_t start = p.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
    if (p.size() >= start + 2 && isPathSeparator(p[start]) && isPathSeparator(p[start + 1]))
        return false;  // UNC

    Components c;
    size_t pos = start;
    if (p.size() >= start + 2 && p[start + 1] == L':') {
        wchar_t drive = foldCase(p[start]);
        if (drive == L'c') {
            c.base = rootDirectory();
        } else if (drive == L'z') {
            c.base = "/";
        } else {
            return false;
        }
        pos = start + 2;
        // "C:name" is relative to the drive's root here: the stand-in keeps no per-drive folder.
    } else if (isPathSeparator(p[start])) {
        c.base = rootDirectory();
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        c.base = cwd;
    }
    appendComponents(p, pos, c);
    out = c.starts.empty() ? c.base : resolveParts(c, entry);
    return true;
}

std::string hostPath(const std::wstring& windowsPath) {
    std::string out;
    if (!toHostPath(windowsPath, out))
        return std::string();
    return out;
}

std::wstring toWindowsPath(const std::string& host) {
    const std::string& root = rootDirectory();
    std::string rest;
    std::wstring drive;
    if (host == root || (host.rfind(root + "/", 0) == 0)) {
        drive = L"C:";
        rest = host.substr(root.size());
    } else {
        drive = L"Z:";
        rest = host;
    }
    std::wstring w = fromUtf8(rest);
    for (auto& c : w)
        if (c == L'/')
            c = L'\\';
    if (w.empty())
        w = L"\\";
    return drive + w;
}

std::wstring machineSetting(const std::wstring& name, const std::wstring& defaultValue) {
    auto values = currentSettings();
    // Folded into the thread's own buffer: a job reads some 260 settings.
    thread_local std::wstring folded;
    folded.assign(name);
    for (wchar_t& c : folded)
        c = foldCase(c);
    auto it = values->find(folded);
    return it != values->end() ? it->second : defaultValue;
}

unsigned long machineSettingNumber(const std::wstring& name, unsigned long defaultValue) {
    std::wstring v = machineSetting(name, L"");
    if (v.empty())
        return defaultValue;
    try {
        return std::stoul(v, nullptr, 0);
    } catch (...) {
        return defaultValue;
    }
}

void setMachineSetting(const std::wstring& name, const std::wstring& value) {
    changeSettings([&](Settings& values) { values[foldCase(name)] = value; });
}

void clearMachineSetting(const std::wstring& name) {
    changeSettings([&](Settings& values) { values.erase(foldCase(name)); });
}

void registerResetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hooks().push_back(std::move(hook));
}

unsigned long machineSettingsChanges() {
    return g_settingsChanges.load();
}

void runResetHooks() {
    ++g_settingsChanges;
    forgetSettings();
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        copy = hooks();
    }
    for (auto& h : copy)
        h();
}

}  // namespace platform
