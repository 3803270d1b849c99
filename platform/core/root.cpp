#include "platform/core/root.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/core/text.h"

namespace platform {

namespace {

std::string defaultRoot() {
    return "/tmp/qivs-platform-" + std::to_string(static_cast<unsigned long>(getuid()));
}

void makeDirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i < path.size(); ++i) {
        cur.push_back(path[i]);
        if ((path[i] == '/' && i > 0) || i + 1 == path.size()) {
            ::mkdir(cur.c_str(), 0777);
        }
    }
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Finds name in dir without case; the exact name when nothing matches.
std::string resolveComponent(const std::string& dir, const std::string& name) {
    std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
    if (exists(exact))
        return exact;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return exact;
    std::wstring want = foldCase(fromUtf8(name));
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (foldCase(fromUtf8(e->d_name)) == want) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    if (found.empty())
        return exact;
    return dir == "/" ? "/" + found : dir + "/" + found;
}

std::mutex g_hookMutex;
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> h;
    return h;
}

std::string settingsFile() {
    return rootDirectory() + "/.machine/settings";
}

// One "name=value" line per setting, UTF-8, names stored folded.
std::map<std::wstring, std::wstring> readSettings(int fd) {
    std::map<std::wstring, std::wstring> out;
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

void writeSettings(int fd, const std::map<std::wstring, std::wstring>& values) {
    std::string data;
    for (const auto& kv : values)
        data += toUtf8(kv.first) + "=" + toUtf8(kv.second) + "\n";
    if (::ftruncate(fd, 0) != 0)
        return;
    ::lseek(fd, 0, SEEK_SET);
    size_t off = 0;
    while (off < data.size()) {
        ssize_t w = ::write(fd, data.data() + off, data.size() - off);
        if (w <= 0)
            return;
        off += static_cast<size_t>(w);
    }
}

template <typename F>
void withSettingsFile(bool write, F&& f) {
    std::string path = settingsFile();
    makeDirs(rootDirectory() + "/.machine");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ::flock(fd, write ? LOCK_EX : LOCK_SH);
    f(fd);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

}  // namespace

std::string rootDirectory() {
    const char* env = std::getenv("QIVS_PLATFORM_ROOT");
    std::string root = (env && *env) ? env : defaultRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!exists(root))
        makeDirs(root);
    return root;
}

bool isPathSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool toHostPath(const std::wstring& windowsPath, std::string& out) {
    std::wstring p = windowsPath;
    if (p.empty())
        return false;
    // Extended-length prefix.
    if (p.rfind(L"\\\\?\\", 0) == 0)
        p = p.substr(4);
    if (p.size() >= 2 && isPathSeparator(p[0]) && isPathSeparator(p[1]))
        return false;  // UNC

    std::string base;
    size_t pos = 0;
    if (p.size() >= 2 && p[1] == L':') {
        wchar_t drive = foldCase(p[0]);
        if (drive == L'c') {
            base = rootDirectory();
        } else if (drive == L'z') {
            base = "/";
        } else {
            return false;
        }
        pos = 2;
        // "C:name" is relative to the drive's root here: the stand-in keeps no per-drive folder.
    } else if (isPathSeparator(p[0])) {
        base = rootDirectory();
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        base = cwd;
    }

    std::vector<std::string> parts;
    std::string cur = base;
    std::wstring comp;
    auto flush = [&]() {
        if (comp.empty() || comp == L".") {
            comp.clear();
            return;
        }
        if (comp == L"..") {
            size_t slash = cur.find_last_of('/');
            bool atBase = cur.size() <= base.size();
            if (!atBase && slash != std::string::npos)
                cur = slash == 0 ? "/" : cur.substr(0, slash);
            comp.clear();
            return;
        }
        cur = resolveComponent(cur, toUtf8(comp));
        comp.clear();
    };
    for (size_t i = pos; i < p.size(); ++i) {
        if (isPathSeparator(p[i])) {
            flush();
        } else {
            comp.push_back(p[i]);
        }
    }
    flush();
    out = cur;
    return true;
}

std::string hostPath(const std::wstring& windowsPath) {
    std::string out;
    if (!toHostPath(windowsPath, out))
        return std::string();
    return out;
}

std::wstring toWindowsPath(const std::string& host) {
    std::string root = rootDirectory();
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
    std::wstring result = defaultValue;
    withSettingsFile(false, [&](int fd) {
        auto values = readSettings(fd);
        auto it = values.find(foldCase(name));
        if (it != values.end())
            result = it->second;
    });
    return result;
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
    withSettingsFile(true, [&](int fd) {
        auto values = readSettings(fd);
        values[foldCase(name)] = value;
        writeSettings(fd, values);
    });
}

void clearMachineSetting(const std::wstring& name) {
    withSettingsFile(true, [&](int fd) {
        auto values = readSettings(fd);
        values.erase(foldCase(name));
        writeSettings(fd, values);
    });
}

void registerResetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hooks().push_back(std::move(hook));
}

void runResetHooks() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        copy = hooks();
    }
    for (auto& h : copy)
        h();
}

}  // namespace platform
