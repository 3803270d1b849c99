#include "platform/module/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/filesignature.h"
#include "platform/core/folderlookup.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/files/filesystem.h"
#include "platform/text/codepage.h"

typedef BOOL (*DllMainProc)(HINSTANCE, DWORD, LPVOID);

namespace platform {

namespace {

constexpr DWORD kDefaultVersionMS = (10u << 16) | 0u;
constexpr DWORD kDefaultVersionLS = (19041u << 16) | 1u;

struct SystemModule {
    std::wstring name;  // as registered, with its extension
    // By the registrars' names, which are literals: every process registers some 700 at start.
    std::unordered_map<std::string_view, void*> exports;
    std::set<std::string, std::less<>> removedExports;  // looked up by the asked name as it is
    bool removed = false;
    bool hasVersion = false;
    DWORD versionMS = 0;
    DWORD versionLS = 0;
    long refs = 0;
    bool permanent = false;
    char anchor = 0;  // its address is the module's handle
    HMODULE handle() { return reinterpret_cast<HMODULE>(&anchor); }
};

// The file of a loaded image, held as Windows holds it: others may read, rename or delete it,
// but no one opens it for writing while the image is in the process. A copy over the file
// truncates it under the mapping, and the kernel then drops even the pages the dynamic linker
// relocated, which read back unrelocated and break the next dlopen.
class ImageFileClaim {
  public:
    explicit ImageFileClaim(std::string path)
        : path_(std::move(path)), fd_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {
        // Where the file is already open for writing the load goes on as before, unclaimed.
        if (fd_ >= 0 && !claimSharing(fd_, kRead, kRead | kDelete))
            release();
    }
    ImageFileClaim(ImageFileClaim&& other) noexcept
        : path_(std::move(other.path_)), fd_(other.fd_) {
        other.fd_ = -1;
    }
    ImageFileClaim& operator=(ImageFileClaim&& other) noexcept {
        if (this != &other) {
            release();
            path_ = std::move(other.path_);
            std::swap(fd_, other.fd_);
        }
        return *this;
    }
    ImageFileClaim(const ImageFileClaim&) = delete;
    ImageFileClaim& operator=(const ImageFileClaim&) = delete;
    ~ImageFileClaim() { release(); }

    const std::string& path() const { return path_; }
    // The claimed file was deleted: nothing can write it by its name any more.
    bool fileGone() const {
        struct stat st;
        return fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
    }

  private:
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string path_;
    int fd_ = -1;
};

struct LoadedModule {
    void* dl = nullptr;
    std::string hostPath;
    long refs = 0;
    bool attached = false;
    bool pinned = false;
    bool threadCalls = true;             // DisableThreadLibraryCalls clears it
    std::vector<void*> dependencies;     // loaded from the module's own folder
    std::vector<ImageFileClaim> files;   // its own and its dependencies', while loaded
    std::map<std::string, void*> procs;  // exports looked up so far (null: not its own)
    // Its Windows path as last asked for, and the machine root that path was made under: the
    // modules ask for their own path many times a job.
    std::wstring windowsPath;
    std::string windowsRoot;
};

struct Loader {
    std::recursive_mutex mutex;
    std::map<std::wstring, SystemModule> system;  // by normalised name
    std::map<HMODULE, LoadedModule> loaded;       // by base address
    std::vector<std::wstring> bareRequests;       // kept for the whole process
    // Images freed by their last FreeLibrary that the dynamic linker keeps mapped (a module
    // with unique symbols is never unloaded): their files stay claimed, by host path.
    std::map<std::string, ImageFileClaim> lingering;
};

// Never destroyed: modules may still be freed while the process exits.
Loader& loader() {
    static Loader* l = [] {
        auto* created = new Loader;
        registerResetHook([] {
            Loader& ld = loader();
            std::lock_guard<std::recursive_mutex> lock(ld.mutex);
            for (auto& kv : ld.system) {
                kv.second.removedExports.clear();
                kv.second.removed = false;
                kv.second.hasVersion = false;
            }
        });
        return created;
    }();
    return *l;
}

// The file-name part of a Windows path.
std::wstring fileNamePart(const std::wstring& path) {
    size_t p = path.find_last_of(L"\\/");
    std::wstring name = p == std::wstring::npos ? path : path.substr(p + 1);
    if (name.size() >= 2 && name[1] == L':' && p == std::wstring::npos)
        name = name.substr(2);
    return name;
}

// A module name as the loader compares it: folded, ".dll" added when it has no extension,
// a final "." (meaning "no extension") dropped.
std::wstring withExtension(const std::wstring& name) {
    if (!name.empty() && name.back() == L'.')
        return name.substr(0, name.size() - 1);
    if (name.find(L'.') == std::wstring::npos)
        return name + L".dll";
    return name;
}

std::wstring normalName(const std::wstring& name) {
    return foldCase(withExtension(name));
}

// True when a folder of a Windows path is the system folder.
bool isSystemFolder(std::wstring folder) {
    for (auto& c : folder)
        if (c == L'/')
            c = L'\\';
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return equalsNoCase(folder, systemDirectory());
}

bool hasPath(const std::wstring& name) {
    return name.find_first_of(L"\\/") != std::wstring::npos ||
           (name.size() >= 2 && name[1] == L':');
}

SystemModule* findSystem(Loader& ld, const std::wstring& name) {
    auto it = ld.system.find(normalName(fileNamePart(name)));
    if (it == ld.system.end() || it->second.removed)
        return nullptr;
    return &it->second;
}

SystemModule* systemByHandle(Loader& ld, HMODULE h) {
    for (auto& kv : ld.system)
        if (kv.second.handle() == h)
            return &kv.second;
    return nullptr;
}

HMODULE baseOfAddress(const void* address) {
    Dl_info info;
    if (!address || dladdr(address, &info) == 0 || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE baseOfHandle(void* dl) {
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm)
        return nullptr;
    HMODULE h = baseOfAddress(lm->l_ld);
    return h ? h : reinterpret_cast<HMODULE>(lm->l_addr);
}

std::string processImage() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

HMODULE mainModule() {
    static HMODULE h = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        HMODULE base = self ? baseOfHandle(self) : nullptr;
        return base;
    }();
    return h;
}

// The Linux path of a module that is mapped into the process, loaded by us or not.
bool hostPathOfModule(Loader& ld, HMODULE h, std::string& out) {
    if (!h || h == mainModule()) {
        out = processImage();
        return !out.empty();
    }
    auto it = ld.loaded.find(h);
    if (it != ld.loaded.end()) {
        out = it->second.hostPath;
        return true;
    }
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(h), &info) == 0 || info.dli_fbase != h || !info.dli_fname ||
        info.dli_fname[0] != '/') {
        return false;
    }
    out = info.dli_fname;
    return true;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readAt(int fd, off_t offset, void* buf, size_t size) {
    return ::pread(fd, buf, size, offset) == static_cast<ssize_t>(size);
}

// The names at the offsets of a string table at base, each cut at 255 bytes. The names of a
// module lie together near the table's start: one read takes them all.
std::vector<std::string> namesAt(int fd, Elf64_Off base, const std::vector<Elf64_Xword>& offsets) {
    std::vector<std::string> out;
    if (offsets.empty())
        return out;
    constexpr size_t kLongest = 255;
    constexpr Elf64_Xword kOneRead = 64 * 1024;
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    if (*high - *low > kOneRead) {
        for (Elf64_Xword n : offsets) {
            std::vector<std::string> one = namesAt(fd, base, {n});
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    }
    std::string span(static_cast<size_t>(*high - *low) + kLongest, '\0');
    ssize_t got = ::pread(fd, &span[0], span.size(), static_cast<off_t>(base + *low));
    span.resize(got > 0 ? static_cast<size_t>(got) : 0);
    for (Elf64_Xword n : offsets) {
        const size_t at = static_cast<size_t>(n - *low);
        if (at < span.size()) {
            const size_t end = std::min(span.find('\0', at), std::min(span.size(), at + kLongest));
            out.emplace_back(span, at, end - at);
        }
    }
    return out;
}

// The DT_NEEDED names of the open 64-bit ELF file whose header is eh (empty for others).
std::vector<std::string> neededLibraries(int fd, const Elf64_Ehdr& eh) {
    std::vector<std::string> out;
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr) ||
        eh.e_phnum > 512)
        return out;
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    if (!readAt(fd, static_cast<off_t>(eh.e_phoff), ph.data(), ph.size() * sizeof(Elf64_Phdr)))
        return out;
    auto fileOffset = [&](Elf64_Addr vaddr, Elf64_Off& off) {
        for (const auto& p : ph) {
            if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz) {
                off = vaddr - p.p_vaddr + p.p_offset;
                return true;
            }
        }
        return false;
    };
    for (const auto& p : ph) {
        if (p.p_type != PT_DYNAMIC || p.p_filesz > (1u << 20))
            continue;
        std::vector<Elf64_Dyn> dyn(p.p_filesz / sizeof(Elf64_Dyn));
        if (!readAt(fd, static_cast<off_t>(p.p_offset), dyn.data(), dyn.size() * sizeof(Elf64_Dyn)))
            break;
        Elf64_Addr strtab = 0;
        std::vector<Elf64_Xword> names;
        for (const auto& d : dyn) {
            if (d.d_tag == DT_NULL)
                break;
            if (d.d_tag == DT_STRTAB)
                strtab = d.d_un.d_ptr;
            if (d.d_tag == DT_NEEDED)
                names.push_back(d.d_un.d_val);
        }
        Elf64_Off base = 0;
        if (!strtab || !fileOffset(strtab, base))
            break;
        out = namesAt(fd, base, names);
        break;
    }
    return out;
}

// What the loader reads of a module file before it loads it: whether it is an ELF image and
// the libraries it names.
struct ImageFacts {
    bool elf = false;
    std::vector<std::string> needed;
};

ImageFacts readImageFacts(const std::string& path) {
    ImageFacts facts;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return facts;
    Elf64_Ehdr eh;
    std::memset(&eh, 0, sizeof eh);
    ssize_t got = ::pread(fd, &eh, sizeof eh, 0);
    facts.elf =
        got >= static_cast<ssize_t>(SELFMAG) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0;
    if (facts.elf && got == static_cast<ssize_t>(sizeof eh))
        facts.needed = neededLibraries(fd, eh);
    ::close(fd);
    return facts;
}

// A job loads and frees the same few modules many times: what was read of a file is kept by
// the file's identity, and a file written or replaced since is read again.
struct KeptFacts {
    FileSignature signature;
    std::shared_ptr<const ImageFacts> facts;
};

std::mutex g_factsMutex;
std::map<std::string, KeptFacts> g_facts;  // under g_factsMutex
constexpr size_t kMaxKeptFacts = 64;

// The facts of the regular file at path whose record is st.
std::shared_ptr<const ImageFacts> imageFacts(const std::string& path, const struct stat& st) {
    {
        std::lock_guard<std::mutex> lock(g_factsMutex);
        auto it = g_facts.find(path);
        if (it != g_facts.end() && it->second.signature == signatureOf(st))
            return it->second.facts;
    }
    auto facts = std::make_shared<const ImageFacts>(readImageFacts(path));
    std::lock_guard<std::mutex> lock(g_factsMutex);
    if (g_facts.size() >= kMaxKeptFacts)
        g_facts.clear();
    g_facts[path] = KeptFacts{signatureOf(st), facts};
    return facts;
}

// The facts of a module file; null when it is no regular file.
std::shared_ptr<const ImageFacts> moduleFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return imageFacts(path, st);
}

// LOAD_WITH_ALTERED_SEARCH_PATH: the dependencies that lie beside a module are loaded from
// there first, so that the dynamic linker binds the module's DT_NEEDED names to them. facts:
// what was read of the module's file, as the load just looked at it.
void loadDependenciesBeside(const std::string& module, const ImageFacts& facts,
                            std::vector<void*>& handles, std::vector<ImageFileClaim>& files,
                            std::set<std::string>& seen, int depth) {
    if (depth > 16)
        return;
    std::string folder = module.substr(0, module.find_last_of('/'));
    struct stat folderStat;
    const bool folderSeen = ::stat(folder.c_str(), &folderStat) == 0;
    for (const std::string& name : facts.needed) {
        if (name.find('/') != std::string::npos || !seen.insert(name).second)
            continue;
        // Most names are system libraries with no entry of any case beside the module: the
        // folder's kept listing tells so, and names the entry of one that is there, without
        // mapping a path for each.
        std::string dep;
        if (folderSeen) {
            const std::string match = findWithoutCase(folder, name, &folderStat);
            if (match.empty())
                continue;
            dep = folder + "/" + match;
        } else {
            HostEntry entry;
            if (!toHostPath(toWindowsPath(folder) + L"\\" + fromUtf8(name), dep, entry) ||
                entry.seen == HostEntry::Seen::Missing ||
                entry.seen == HostEntry::Seen::FolderMissing)
                continue;
        }
        auto depFacts = moduleFile(dep);
        if (!depFacts)
            continue;
        loadDependenciesBeside(dep, *depFacts, handles, files, seen, depth + 1);
        if (void* h = dlopen(dep.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            handles.push_back(h);
            files.emplace_back(dep);
        }
    }
}

DllMainProc dllMainOf(void* dl, HMODULE base) {
    void* sym = dlsym(dl, "DllMain");
    if (!sym || baseOfAddress(sym) != base)
        return nullptr;  // a dependency's, not its own
    return reinterpret_cast<DllMainProc>(sym);
}

bool isDataLoad(DWORD flags) {
    return (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                     DONT_RESOLVE_DLL_REFERENCES)) != 0;
}

// Calls DllMain with the process attach; false when the module refused.
bool attach(HMODULE h, LoadedModule& m) {
    m.attached = true;
    DllMainProc entry = dllMainOf(m.dl, h);
    if (!entry)
        return true;
    if (entry(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr))
        return true;
    entry(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_DETACH, nullptr);
    m.attached = false;
    return false;
}

// Moves the claims of images still mapped after their dlclose to the loader's lingering ones,
// the newest claim of a path replacing an older one; claims of deleted files are let go.
void keepClaimsOfMappedImages(Loader& ld, std::vector<ImageFileClaim>& files) {
    for (ImageFileClaim& file : files) {
        void* still = dlopen(file.path().c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!still)
            continue;
        dlclose(still);
        const std::string path = file.path();
        ld.lingering.insert_or_assign(path, std::move(file));
    }
    for (auto it = ld.lingering.begin(); it != ld.lingering.end();)
        it = it->second.fileGone() ? ld.lingering.erase(it) : std::next(it);
}

void unload(Loader& ld, HMODULE h) {
    auto it = ld.loaded.find(h);
    if (it == ld.loaded.end())
        return;
    LoadedModule m = std::move(it->second);
    ld.loaded.erase(it);
    forgetImageViews(h);
    if (m.attached) {
        if (DllMainProc entry = dllMainOf(m.dl, h))
            entry(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_DETACH, nullptr);
    }
    dlclose(m.dl);
    for (auto d = m.dependencies.rbegin(); d != m.dependencies.rend(); ++d)
        dlclose(*d);
    keepClaimsOfMappedImages(ld, m.files);
}

// One more load of a module already in the process; one loaded as data is attached now when
// this load is a real one.
HMODULE addReference(HMODULE h, LoadedModule& m, DWORD flags) {
    ++m.refs;
    if (!m.attached && !isDataLoad(flags) && !attach(h, m)) {
        --m.refs;
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return h;
}

HMODULE loadFile(Loader& ld, const std::string& path, DWORD flags) {
    // A module of the process loaded from this very path is that module, as on Windows: no
    // look at the file, its dependencies or the dynamic linker.
    for (auto& kv : ld.loaded) {
        if (kv.second.hostPath == path)
            return addReference(kv.first, kv.second, flags);
    }
    auto facts = moduleFile(path);
    if (!facts) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!facts->elf) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::vector<void*> deps;
    std::vector<ImageFileClaim> files;
    if (flags & LOAD_WITH_ALTERED_SEARCH_PATH) {
        std::set<std::string> seen;
        loadDependenciesBeside(path, *facts, deps, files, seen, 0);
    }
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* err = dlerror();
        bool symbol = err && std::strstr(err, "undefined symbol");
        for (auto d = deps.rbegin(); d != deps.rend(); ++d)
            dlclose(*d);
        SetLastError(symbol ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE h = baseOfHandle(dl);
    auto it = ld.loaded.find(h);
    if (it != ld.loaded.end()) {
        dlclose(dl);
        for (auto d = deps.rbegin(); d != deps.rend(); ++d)
            dlclose(*d);
        return addReference(h, it->second, flags);
    }
    LoadedModule& m = ld.loaded[h];
    m.dl = dl;
    m.hostPath = path;
    m.refs = 1;
    m.dependencies = std::move(deps);
    m.files = std::move(files);
    m.files.emplace_back(path);
    if (!isDataLoad(flags) && !attach(h, m)) {
        unload(ld, h);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return h;
}

// A module of the process (other than a virtual one) loaded under this name.
HMODULE findLoaded(Loader& ld, const std::wstring& name) {
    if (hasPath(name)) {
        std::string want = hostPath(name);
        if (want.empty())
            return nullptr;
        char real[4096];
        std::string wantReal = ::realpath(want.c_str(), real) ? std::string(real) : want;
        for (auto& kv : ld.loaded) {
            std::string have = kv.second.hostPath;
            std::string haveReal = ::realpath(have.c_str(), real) ? std::string(real) : have;
            if (haveReal == wantReal)
                return kv.first;
        }
        return nullptr;
    }
    std::wstring want = normalName(name);
    for (auto& kv : ld.loaded) {
        if (foldCase(fileNamePart(fromUtf8(kv.second.hostPath))) == want)
            return kv.first;
    }
    return nullptr;
}

std::wstring windowsFolderOf(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos)
        return std::wstring();
    return toWindowsPath(slash == 0 ? std::string("/") : host.substr(0, slash));
}

std::wstring currentDirectory() {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return std::wstring();
    return toWindowsPath(cwd);
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty())
        return name;
    if (isPathSeparator(folder.back()))
        return folder + name;
    return folder + L"\\" + name;
}

// Copies text into a caller's buffer with the module-name truncation rule: a name that does
// not fit is cut to size - 1 characters and a NUL, the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
DWORD copyName(const std::basic_string<Char>& text, Char* out, DWORD size) {
    if (size == 0 || !out) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(out, text.data(), text.size() * sizeof(Char));
        out[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(out, text.data(), (size - 1) * sizeof(Char));
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

bool moduleFileName(HMODULE module, std::wstring& out) {
    // A test places the program's file on its machine with the setting "ProgramFile".
    if (!module || module == mainModule()) {
        const std::wstring placed = machineSetting(L"ProgramFile", L"");
        if (!placed.empty()) {
            out = placed;
            return true;
        }
    }
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    if (SystemModule* sm = systemByHandle(ld, module)) {
        out = joinPath(systemDirectory(), sm->name);
        return true;
    }
    auto it = ld.loaded.find(module);
    if (it != ld.loaded.end()) {
        LoadedModule& m = it->second;
        const std::string& root = rootDirectory();
        if (m.windowsPath.empty() || m.windowsRoot != root) {
            m.windowsPath = toWindowsPath(m.hostPath);
            m.windowsRoot = root;
        }
        out = m.windowsPath;
        return true;
    }
    std::string host;
    if (!hostPathOfModule(ld, module, host))
        return false;
    out = toWindowsPath(host);
    return true;
}

}  // namespace

void registerSystemModule(const std::wstring& name, std::initializer_list<VirtualExport> exports) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    std::wstring key = normalName(name);
    SystemModule& sm = ld.system[key];
    if (sm.name.empty()) {
        sm.name = withExtension(name);
        if (key == L"kernel32.dll" || key == L"ntdll.dll")
            sm.permanent = true;
    }
    for (const auto& e : exports)
        if (e.name)
            sm.exports.insert_or_assign(std::string_view(e.name), e.address);
}

void removeSystemExport(const std::wstring& module, const char* exportName) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    auto it = ld.system.find(normalName(module));
    if (it != ld.system.end() && exportName)
        it->second.removedExports.insert(exportName);
}

void removeSystemModule(const std::wstring& module) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    auto it = ld.system.find(normalName(module));
    if (it != ld.system.end())
        it->second.removed = true;
}

void setSystemModuleVersion(const std::wstring& module, DWORD versionMS, DWORD versionLS) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    auto it = ld.system.find(normalName(module));
    if (it == ld.system.end())
        return;
    it->second.hasVersion = true;
    it->second.versionMS = versionMS;
    it->second.versionLS = versionLS;
}

bool systemModuleVersion(const std::wstring& module, DWORD& versionMS, DWORD& versionLS) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    SystemModule* sm = findSystem(ld, module);
    if (!sm)
        return false;
    versionMS = sm->hasVersion ? sm->versionMS : kDefaultVersionMS;
    versionLS = sm->hasVersion ? sm->versionLS : kDefaultVersionLS;
    return true;
}

void notifyThreadDetach() {
    Loader& ld = loader();
    // Under the loader's lock, as Windows calls the entry points.
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    std::vector<std::pair<HMODULE, void*>> attached;
    for (const auto& kv : ld.loaded) {
        if (kv.second.attached && kv.second.threadCalls)
            attached.emplace_back(kv.first, kv.second.dl);
    }
    for (const auto& module : attached) {
        if (ld.loaded.count(module.first) == 0)
            continue;  // unloaded by an earlier module's detach
        if (DllMainProc entry = dllMainOf(module.second, module.first))
            entry(reinterpret_cast<HINSTANCE>(module.first), DLL_THREAD_DETACH, nullptr);
    }
}

std::recursive_mutex& loaderMutex() {
    return loader().mutex;
}

bool hostPathOfBase(HMODULE base, std::string& out) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    return base && !systemByHandle(ld, base) && hostPathOfModule(ld, base, out);
}

const std::wstring* systemModuleExporting(const std::string& function, const void* address) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    for (const auto& kv : ld.system) {
        const SystemModule& sm = kv.second;
        auto e = sm.exports.find(std::string_view(function));
        if (!sm.removed && e != sm.exports.end() && e->second == address &&
            !sm.removedExports.count(function))
            return &sm.name;
    }
    return nullptr;
}

bool isSystemModuleHandle(HMODULE module) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    return systemByHandle(ld, module) != nullptr;
}

std::wstring systemDirectory() {
    return L"C:\\Windows\\System32";
}

std::vector<std::wstring> bareLibraryRequests() {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    return ld.bareRequests;
}

}  // namespace platform

using platform::Loader;
using platform::loader;

extern "C" QIVS_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved,
                                                    DWORD flags) {
    if (!fileName || !*fileName || reserved) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    using namespace platform;
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    std::wstring name = fileName;
    std::wstring file = withExtension(fileNamePart(name));
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }

    if (hasPath(name)) {
        std::wstring folder = name.substr(0, name.size() - fileNamePart(name).size());
        while (!folder.empty() && isPathSeparator(folder.back()))
            folder.pop_back();
        if (isSystemFolder(folder)) {
            if (SystemModule* sm = findSystem(ld, file)) {
                ++sm->refs;
                return sm->handle();
            }
        }
        std::wstring full = joinPath(folder, file);
        if (folder.empty())
            full = L"\\" + file;
        return loadFile(ld, hostPath(full), flags);
    }

    // A bare name: the system modules, a module already loaded under this name, then the
    // process's folder, the current folder and the system folder.
    ld.bareRequests.push_back(name);
    if (SystemModule* sm = findSystem(ld, file)) {
        ++sm->refs;
        return sm->handle();
    }
    if (HMODULE h = findLoaded(ld, file))
        return addReference(h, ld.loaded[h], flags);
    std::vector<std::wstring> folders;
    if (!(flags & LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        folders.push_back(windowsFolderOf(processImage()));
        folders.push_back(currentDirectory());
    }
    folders.push_back(systemDirectory());
    for (const auto& folder : folders) {
        if (folder.empty())
            continue;
        std::string host = hostPath(joinPath(folder, file));
        if (isRegularFile(host))
            return loadFile(ld, host, flags);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

extern "C" QIVS_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR fileName) {
    return LoadLibraryExW(fileName, nullptr, 0);
}

extern "C" QIVS_PLATFORM_API HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring wide = platform::multiByteToWide(fileName, CP_ACP);
    return LoadLibraryExW(wide.c_str(), reserved, flags);
}

extern "C" QIVS_PLATFORM_API HMODULE LoadLibraryA(LPCSTR fileName) {
    return LoadLibraryExA(fileName, nullptr, 0);
}

extern "C" QIVS_PLATFORM_API BOOL FreeLibrary(HMODULE module) {
    using namespace platform;
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (SystemModule* sm = systemByHandle(ld, module)) {
        if (sm->refs > 0 && !sm->permanent)
            --sm->refs;
        return TRUE;
    }
    auto it = ld.loaded.find(module);
    if (it == ld.loaded.end()) {
        std::string host;
        if (hostPathOfModule(ld, module, host))
            return TRUE;  // mapped, not ours to unload
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (it->second.pinned)
        return TRUE;
    if (--it->second.refs <= 0)
        unload(ld, module);
    return TRUE;
}

extern "C" QIVS_PLATFORM_API BOOL DisableThreadLibraryCalls(HMODULE module) {
    using namespace platform;
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    auto it = ld.loaded.find(module);
    if (it == ld.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    it->second.threadCalls = false;
    return TRUE;
}

extern "C" QIVS_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    using namespace platform;
    if (!procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    bool ordinal = reinterpret_cast<uintptr_t>(procName) < 0x10000;
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    if (SystemModule* sm = systemByHandle(ld, module)) {
        if (sm->removed) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        if (ordinal) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        auto e = sm->exports.find(std::string_view(procName));
        if (e == sm->exports.end() || sm->removedExports.count(procName) || !e->second) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<FARPROC>(e->second);
    }
    void* dl = nullptr;
    bool borrowed = false;
    auto it = ld.loaded.find(module);
    std::map<std::string, void*>* known = nullptr;
    if (it != ld.loaded.end()) {
        dl = it->second.dl;
        if (!ordinal) {
            known = &it->second.procs;
            auto hit = known->find(procName);
            if (hit != known->end()) {
                if (!hit->second)
                    SetLastError(ERROR_PROC_NOT_FOUND);
                return reinterpret_cast<FARPROC>(hit->second);
            }
        }
    } else {
        std::string host;
        if (!module || !hostPathOfModule(ld, module, host)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        dl = module == mainModule() ? dlopen(nullptr, RTLD_NOW)
                                    : dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
        borrowed = true;
    }
    void* sym = (dl && !ordinal) ? dlsym(dl, procName) : nullptr;
    // Only the module's own exports count, not those of the libraries it depends on.
    if (sym && baseOfAddress(sym) != module)
        sym = nullptr;
    if (known)
        (*known)[procName] = sym;
    if (borrowed && dl)
        dlclose(dl);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

extern "C" QIVS_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::wstring name;
    if (!platform::moduleFileName(module, name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return platform::copyName(name, fileName, size);
}

extern "C" QIVS_PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::wstring name;
    if (!platform::moduleFileName(module, name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return platform::copyName(platform::wideToMultiByte(name, CP_ACP), fileName, size);
}

namespace {

// The module under a name, without touching its count.
HMODULE lookupModule(Loader& ld, LPCWSTR moduleName) {
    using namespace platform;
    if (!moduleName)
        return mainModule();
    std::wstring name = moduleName;
    std::wstring file = withExtension(fileNamePart(name));
    bool system = !hasPath(name);
    if (!system) {
        std::wstring folder = name.substr(0, name.size() - fileNamePart(name).size());
        while (!folder.empty() && isPathSeparator(folder.back()))
            folder.pop_back();
        system = isSystemFolder(folder);
    }
    if (system) {
        if (SystemModule* sm = findSystem(ld, file)) {
            if (sm->refs > 0 || sm->permanent)
                return sm->handle();
        }
    }
    return findLoaded(ld, hasPath(name) ? name : file);
}

}  // namespace

extern "C" QIVS_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    HMODULE h = lookupModule(ld, moduleName);
    if (!h)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return h;
}

extern "C" QIVS_PLATFORM_API HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName)
        return GetModuleHandleW(nullptr);
    std::wstring wide = platform::multiByteToWide(moduleName, CP_ACP);
    return GetModuleHandleW(wide.c_str());
}

extern "C" QIVS_PLATFORM_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName,
                                                     HMODULE* module) {
    using namespace platform;
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    const DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN |
                        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if ((flags & ~known) != 0 || ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) &&
                                  (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Loader& ld = loader();
    std::lock_guard<std::recursive_mutex> lock(ld.mutex);
    HMODULE h = nullptr;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        const void* address = static_cast<const void*>(moduleName);
        if (SystemModule* sm =
                systemByHandle(ld, reinterpret_cast<HMODULE>(const_cast<void*>(address)))) {
            h = sm->handle();
        } else {
            h = baseOfAddress(address);
        }
    } else {
        h = lookupModule(ld, moduleName);
    }
    if (!h) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        if (SystemModule* sm = systemByHandle(ld, h)) {
            ++sm->refs;
        } else {
            auto it = ld.loaded.find(h);
            if (it != ld.loaded.end()) {
                ++it->second.refs;
                if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
                    it->second.pinned = true;
            }
        }
    }
    *module = h;
    return TRUE;
}

namespace {
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll",
    {{"LoadLibraryW", reinterpret_cast<void*>(&LoadLibraryW)},
     {"LoadLibraryExW", reinterpret_cast<void*>(&LoadLibraryExW)},
     {"LoadLibraryA", reinterpret_cast<void*>(&LoadLibraryA)},
     {"LoadLibraryExA", reinterpret_cast<void*>(&LoadLibraryExA)},
     {"FreeLibrary", reinterpret_cast<void*>(&FreeLibrary)},
     {"DisableThreadLibraryCalls", reinterpret_cast<void*>(&DisableThreadLibraryCalls)},
     {"GetProcAddress", reinterpret_cast<void*>(&GetProcAddress)},
     {"GetModuleFileNameW", reinterpret_cast<void*>(&GetModuleFileNameW)},
     {"GetModuleFileNameA", reinterpret_cast<void*>(&GetModuleFileNameA)},
     {"GetModuleHandleW", reinterpret_cast<void*>(&GetModuleHandleW)},
     {"GetModuleHandleA", reinterpret_cast<void*>(&GetModuleHandleA)},
     {"GetModuleHandleExW", reinterpret_cast<void*>(&GetModuleHandleExW)},
     {"GetLastError", reinterpret_cast<void*>(&GetLastError)},
     {"SetLastError", reinterpret_cast<void*>(&SetLastError)}});
}  // namespace
