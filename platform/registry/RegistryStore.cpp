#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform::registry {

const wchar_t* const kMachineHive = L"HKEY_LOCAL_MACHINE";
const wchar_t* const kUsersHive = L"HKEY_USERS";

namespace {

uint64_t nowTicks() {
    // 100 ns ticks since 1601-01-01.
    using namespace std::chrono;
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<uint64_t>(since1970 / 100) + 116444736000000000ull;
}

}  // namespace

Key* Key::child(const std::wstring& childName) const {
    auto it = subkeys.find(foldCase(childName));
    return it == subkeys.end() ? nullptr : it->second.get();
}

Key* Key::addChild(const std::wstring& childName, bool* created) {
    auto& slot = subkeys[foldCase(childName)];
    if (created)
        *created = !slot;
    if (!slot) {
        slot = std::make_unique<Key>(childName);
        slot->touch();
        touch();
    }
    return slot.get();
}

bool Key::removeChild(const std::wstring& childName) {
    if (subkeys.erase(foldCase(childName)) == 0)
        return false;
    touch();
    return true;
}

const Value* Key::value(const std::wstring& valueName) const {
    for (const auto& v : values) {
        if (equalsNoCase(v.name, valueName))
            return &v;
    }
    return nullptr;
}

void Key::setValue(const std::wstring& valueName, DWORD type, std::vector<BYTE> data) {
    touch();
    for (auto& v : values) {
        if (equalsNoCase(v.name, valueName)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values.push_back(Value{valueName, type, std::move(data)});
}

bool Key::removeValue(const std::wstring& valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (equalsNoCase(it->name, valueName)) {
            values.erase(it);
            touch();
            return true;
        }
    }
    return false;
}

Key* Key::find(const Path& path) {
    Key* k = this;
    for (const auto& part : path) {
        k = k->child(part);
        if (!k)
            return nullptr;
    }
    return k;
}

Key* Key::create(const Path& path, bool* created) {
    if (created)
        *created = false;
    if (path.size() > kMaxKeyLevels + 1)
        return nullptr;
    Key* k = this;
    bool made = false;
    for (const auto& part : path) {
        bool c = false;
        k = k->addChild(part, &c);
        made = c;
    }
    if (created)
        *created = made;
    return k;
}

bool Key::remove(const Path& path) {
    if (path.empty())
        return false;
    Key* parent = find(Path(path.begin(), path.end() - 1));
    return parent && parent->removeChild(path.back());
}

void Key::touch() {
    lastWrite = nowTicks();
}

Path splitPath(const std::wstring& path) {
    Path out;
    std::wstring part;
    for (wchar_t c : path) {
        if (c == L'\\') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        out.push_back(part);
    return out;
}

std::vector<BYTE> utf16Bytes(const std::u16string& units) {
    std::vector<BYTE> out;
    out.reserve(units.size() * 2);
    for (char16_t c : units) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

std::u16string utf16Units(const std::vector<BYTE>& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return units;
}

Path joinPath(const Path& base, const Path& rest) {
    Path out(base);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

namespace {

// File layout, all numbers little-endian: "QREGSTO1", then the root key. A key is its name,
// its last-write time (u64), its value count (u32) and values (name, type u32, data length
// u32, data), its subkey count (u32) and subkeys. Names are a u32 byte count and UTF-8.
const char kMagic[8] = {'Q', 'R', 'E', 'G', 'S', 'T', 'O', '1'};

void putU32(std::string& out, uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}
void putU64(std::string& out, uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, sizeof b);
}
void putName(std::string& out, const std::wstring& name) {
    std::string u = toUtf8(name);
    putU32(out, static_cast<uint32_t>(u.size()));
    out += u;
}

// The root is depth 0 and a hive's top key depth 1.
constexpr int kMaxDepth = static_cast<int>(kMaxKeyLevels) + 1;

// False when the tree is deeper than the reader takes.
bool writeKey(std::string& out, const Key& k, int depth) {
    if (depth > kMaxDepth)
        return false;
    putName(out, k.name);
    putU64(out, k.lastWrite);
    putU32(out, static_cast<uint32_t>(k.values.size()));
    for (const auto& v : k.values) {
        putName(out, v.name);
        putU32(out, v.type);
        putU32(out, static_cast<uint32_t>(v.data.size()));
        out.append(reinterpret_cast<const char*>(v.data.data()), v.data.size());
    }
    putU32(out, static_cast<uint32_t>(k.subkeys.size()));
    for (const auto& kv : k.subkeys) {
        if (!writeKey(out, *kv.second, depth + 1))
            return false;
    }
    return true;
}

class Reader {
  public:
    explicit Reader(const std::string& data) : d_(data) {}
    bool u32(uint32_t& v) {
        if (d_.size() - pos_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(d_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool u64(uint64_t& v) {
        if (d_.size() - pos_ < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(d_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return true;
    }
    bool bytes(size_t n, std::string& out) {
        if (d_.size() - pos_ < n)
            return false;
        out.assign(d_, pos_, n);
        pos_ += n;
        return true;
    }
    bool name(std::wstring& out) {
        uint32_t n;
        std::string u;
        if (!u32(n) || !bytes(n, u))
            return false;
        out = fromUtf8(u);
        return true;
    }
    bool key(Key& k, int depth) {
        if (depth > kMaxDepth)
            return false;
        uint32_t nv, nk;
        if (!name(k.name) || !u64(k.lastWrite) || !u32(nv))
            return false;
        for (uint32_t i = 0; i < nv; ++i) {
            Value v;
            uint32_t len;
            std::string data;
            if (!name(v.name) || !u32(v.type) || !u32(len) || !bytes(len, data))
                return false;
            v.data.assign(data.begin(), data.end());
            k.values.push_back(std::move(v));
        }
        if (!u32(nk))
            return false;
        for (uint32_t i = 0; i < nk; ++i) {
            auto child = std::make_unique<Key>();
            if (!key(*child, depth + 1))
                return false;
            std::wstring folded = foldCase(child->name);
            k.subkeys[folded] = std::move(child);
        }
        return true;
    }
    bool atEnd() const { return pos_ == d_.size(); }

  private:
    const std::string& d_;
    size_t pos_ = 0;
};

bool parseStore(const std::string& data, Key& root) {
    if (data.empty())
        return true;  // a new machine
    if (data.size() < sizeof kMagic || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
        return false;
    }
    std::string body = data.substr(sizeof kMagic);
    Reader r(body);
    return r.key(root, 0) && r.atEnd();
}

bool readAll(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    char buf[65536];
    ssize_t n;
    bool ok = true;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Rewrites the store in place: the caller holds the exclusive lock, and every reader takes the
// shared lock, so no process sees the file half written. (A new file renamed over the old one
// would make ext4 flush it on every write; the stand-in does not outlive a crash or a power loss
// anyway.) The file is never cut to nothing, so nothing forces a flush either.
bool writeInPlace(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t off = 0;
    bool ok = true;
    while (off < data.size()) {
        ssize_t w = ::pwrite(fd, data.data() + off, data.size() - off, static_cast<off_t>(off));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        off += static_cast<size_t>(w);
    }
    if (ok && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// The lock file holds a count of the writes made to the store. A file rewritten in place can
// keep its inode, its size and (within a clock tick) its time, so the count is what tells a
// process that its cached tree is stale.
uint64_t readWriteCount(int lockFd) {
    unsigned char b[8] = {};
    ssize_t n;
    while ((n = ::pread(lockFd, b, sizeof b, 0)) < 0 && errno == EINTR) {
    }
    uint64_t v = 0;
    if (n == static_cast<ssize_t>(sizeof b)) {
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(b[i]) << (8 * i);
    }
    return v;
}

bool writeWriteCount(int lockFd, uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    ssize_t n;
    while ((n = ::pwrite(lockFd, b, sizeof b, 0)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof b);
}

// Identity of the store file a cached tree was read from: the write count, and the file's own
// marks, which also change when something else replaces or edits the file.
struct FileStamp {
    uint64_t writes = 0;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp& o) const {
        return writes == o.writes && exists == o.exists && dev == o.dev && ino == o.ino &&
               size == o.size && mtimeNs == o.mtimeNs;
    }
};

FileStamp stampOf(const std::string& path, int lockFd) {
    FileStamp s;
    s.writes = readWriteCount(lockFd);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
    return s;
}

struct Cache {
    std::string file;
    FileStamp stamp;
    std::unique_ptr<Key> root;
};

std::mutex g_mutex;
Cache g_cache;

const bool g_hook = [] {
    registerResetHook([] {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_cache = Cache();
    });
    return true;
}();

void makeDir(const std::string& dir) {
    ::mkdir(dir.c_str(), 0777);
}

}  // namespace

LONG transact(bool write, const std::function<LONG(Key& root)>& f) {
    std::lock_guard<std::mutex> guard(g_mutex);
    std::string dir = rootDirectory() + "/.machine";
    std::string file = dir + "/registry.dat";
    std::string lockFile = dir + "/registry.lock";
    int lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd < 0 && errno == ENOENT) {
        makeDir(dir);  // a new machine
        lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (lockFd < 0)
        return ERROR_CANTOPEN;
    while (::flock(lockFd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }

    LONG result = ERROR_SUCCESS;
    FileStamp stamp = stampOf(file, lockFd);
    if (!g_cache.root || g_cache.file != file || !(g_cache.stamp == stamp)) {
        g_cache = Cache();
        std::string data;
        auto root = std::make_unique<Key>();
        if (!readAll(file, data) || !parseStore(data, *root)) {
            result = ERROR_REGISTRY_CORRUPT;
        } else {
            g_cache.file = file;
            g_cache.stamp = stamp;
            g_cache.root = std::move(root);
        }
    }
    if (result == ERROR_SUCCESS) {
        try {
            result = f(*g_cache.root);
        } catch (...) {
            result = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (write) {
            if (result == ERROR_SUCCESS) {
                std::string data;
                data.reserve(static_cast<size_t>(stamp.size) + 4096);
                data.append(kMagic, sizeof kMagic);
                // The count goes up first: should the rewrite fail half way, no process keeps
                // its old tree as if it were current.
                if (writeKey(data, *g_cache.root, 0) &&
                    writeWriteCount(lockFd, g_cache.stamp.writes + 1) && writeInPlace(file, data)) {
                    g_cache.stamp = stampOf(file, lockFd);
                } else {
                    result = ERROR_CANTWRITE;
                    g_cache = Cache();
                }
            } else {
                g_cache = Cache();  // drop whatever f changed
            }
        }
    }
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    return result;
}

}  // namespace platform::registry
