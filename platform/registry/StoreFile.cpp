// Transactions on the registry store file, shared by the machine's processes under a file lock.
// A process keeps the tree it read, and the lock file tells it whether the tree is current: a
// count of the writes made to the store, and a count of its snapshot rewrites. A process whose
// tree is some writes behind, with the snapshot it read still in place, reads only the blocks
// appended since.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/registry/StoreFile.h"

namespace platform::registry {

namespace {

// Below this many bytes of blocks the snapshot is never rewritten; above it, once the blocks
// outgrow the snapshot. A write then costs what it changes, and the rewrites together no more.
constexpr off_t kMinBlocksBytes = 64 * 1024;

bool readFrom(int fd, off_t offset, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
        offset += n;
    }
}

// The file's bytes from offset on; an empty text for a missing file.
bool readTail(const std::string& path, off_t offset, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    bool ok = readFrom(fd, offset, out);
    ::close(fd);
    return ok;
}

bool writeAt(int fd, const std::string& data, off_t offset) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w =
            ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// Rewrites the store in place: the caller holds the exclusive lock, and every reader takes the
// shared lock, so no process sees the file half written. (A new file renamed over the old one
// would make ext4 flush it on every write; the stand-in does not outlive a crash or a power loss
// anyway.) The file is never cut to nothing, so nothing forces a flush either.
bool writeInPlace(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAt(fd, data, 0) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// Appends a block at the end the caller's tree was read to; a block that cannot be written
// whole is cut off again, so the file stays as it was.
bool appendAt(const std::string& path, const std::string& block, off_t end) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAt(fd, block, end);
    if (!ok && ::ftruncate(fd, end) != 0)
        ok = false;  // left longer: the next reader finds the cut block and reports it
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// The lock file's counts. A file changed in place can keep its inode, its size and (within a
// clock tick) its time, so the counts are what tell a process that its cached tree is stale.
struct Counts {
    uint64_t writes = 0;
    uint64_t snapshots = 0;
    bool operator==(const Counts& o) const {
        return writes == o.writes && snapshots == o.snapshots;
    }
};

uint64_t getU64(const unsigned char* b) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}

void putU64(unsigned char* b, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// The counts as the lock file holds them. They are read with a call, not through a mapping:
// any process may cut the file, and a mapped read past its end would kill the reader. Bytes
// the file lacks read as zero counts: an empty file is a store never written, one of the write
// count alone the first layout. A read that races a writer's update sees moved counts and
// takes the locked way.
Counts readCounts(int lockFd) {
    unsigned char b[16] = {};
    size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::pread(lockFd, b + got, sizeof b - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return Counts{getU64(b), getU64(b + 8)};
}

bool writeCounts(int lockFd, const Counts& c) {
    unsigned char b[16];
    putU64(b, c.writes);
    putU64(b + 8, c.snapshots);
    ssize_t n;
    while ((n = ::pwrite(lockFd, b, sizeof b, 0)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof b);
}

// Identity of the store file a cached tree was read from: the counts, and the file's own
// marks, which also change when something else replaces or edits the file.
struct FileStamp {
    Counts counts;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp& o) const {
        return counts == o.counts && exists == o.exists && dev == o.dev && ino == o.ino &&
               size == o.size && mtimeNs == o.mtimeNs;
    }
    // The same file, its snapshot in place, with blocks appended since.
    bool grewFrom(const FileStamp& o) const {
        return exists && o.exists && dev == o.dev && ino == o.ino &&
               counts.snapshots == o.counts.snapshots && counts.writes > o.counts.writes &&
               size > o.size;
    }
};

void fillFileMarks(FileStamp& s, const struct stat& st) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
}

// The lock file this process keeps open (see currentLock).
int keptLockFd();

FileStamp stampOf(const std::string& path, int lockFd) {
    FileStamp s;
    s.counts = readCounts(lockFd);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        fillFileMarks(s, st);
    return s;
}

struct Cache {
    std::string file;
    FileStamp stamp;
    std::unique_ptr<Key> root;
    StoreContents contents;
};

std::mutex g_mutex;
Cache g_cache;

// The block of the transaction running on this thread, and the tree it changes.
thread_local ChangeBlock* t_block = nullptr;
thread_local const Key* t_tree = nullptr;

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

// Reads the whole store into the cache.
bool load(const std::string& file, const FileStamp& stamp) {
    g_cache = Cache();
    std::string data;
    auto root = std::make_unique<Key>();
    StoreContents contents;
    if (!readTail(file, 0, data) || !readStore(data, *root, contents))
        return false;
    g_cache.file = file;
    g_cache.stamp = stamp;
    g_cache.root = std::move(root);
    g_cache.contents = contents;
    return true;
}

// Brings the cached tree up to the file: the blocks appended since it was read, when they are
// all there is to catch up on, or else the whole store.
bool catchUp(const std::string& file, const FileStamp& stamp) {
    if (g_cache.root && g_cache.file == file && g_cache.stamp == stamp)
        return true;
    if (g_cache.root && g_cache.file == file && g_cache.contents.takesBlocks &&
        stamp.grewFrom(g_cache.stamp)) {
        std::string tail;
        uint64_t blocks = 0;
        if (readTail(file, g_cache.stamp.size, tail) &&
            applyBlocks(tail, 0, *g_cache.root, blocks) &&
            blocks == stamp.counts.writes - g_cache.stamp.counts.writes) {
            g_cache.stamp = stamp;
            g_cache.contents.blocks += blocks;
            return true;
        }
    }
    return load(file, stamp);
}

// Writes the transaction's block: appended, or with a new snapshot once the blocks outgrow the
// old one (or the file takes no blocks). The counts go up first: should the write fail half
// way, no process keeps its old tree as if it were current.
bool save(const std::string& file, int lockFd, ChangeBlock& block) {
    const std::string& bytes = block.bytes();
    const StoreContents& contents = g_cache.contents;
    const off_t size = g_cache.stamp.exists ? g_cache.stamp.size : 0;
    const off_t snapshot = static_cast<off_t>(contents.blocksStart);
    const off_t blocksAfter = size - snapshot + static_cast<off_t>(bytes.size());
    const bool rewrite =
        !contents.takesBlocks || (blocksAfter > kMinBlocksBytes && blocksAfter > snapshot);
    Counts counts = g_cache.stamp.counts;
    ++counts.writes;
    if (rewrite) {
        ++counts.snapshots;
        std::string data;
        if (!writeSnapshot(data, *g_cache.root) || !writeCounts(lockFd, counts) ||
            !writeInPlace(file, data))
            return false;
        g_cache.contents = StoreContents{data.size(), true, 0};
    } else {
        if (!writeCounts(lockFd, counts) || !appendAt(file, bytes, size))
            return false;
        ++g_cache.contents.blocks;
    }
    g_cache.stamp = stampOf(file, keptLockFd());
    return true;
}

// Runs f with its changes recorded into block.
LONG runRecorded(const std::function<LONG(Key& root)>& f, ChangeBlock& block) {
    t_block = &block;
    t_tree = g_cache.root.get();
    LONG result;
    try {
        result = f(*g_cache.root);
    } catch (...) {
        result = ERROR_NOT_ENOUGH_MEMORY;
    }
    t_block = nullptr;
    t_tree = nullptr;
    return result;
}

// The lock file, made with its folder on a new machine.
int openLock(const std::string& lockFile, const std::string& dir) {
    int lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd < 0 && errno == ENOENT) {
        makeDir(dir);
        lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    return lockFd;
}

// The lock file stays open between transactions (a job makes hundreds). It is opened again when its
// file was removed (with the machine), and in a forked child: a flock on the parent's open file
// would not keep the two apart.
struct OpenLock {
    std::string path;
    int fd = -1;
    pid_t process = 0;
};

OpenLock g_lock;  // under g_mutex

int keptLockFd() {
    return g_lock.fd;
}

void closeLock() {
    if (g_lock.fd >= 0)
        ::close(g_lock.fd);
    g_lock = OpenLock();
}

// The lock file this process keeps for dir, as it was when opened (not checked for removal).
bool keptLock(const std::string& lockFile) {
    return g_lock.fd >= 0 && g_lock.path == lockFile &&
           g_lock.process == static_cast<pid_t>(GetCurrentProcessId());
}

std::string lockFileOf(const std::string& dir) {
    return dir + "/registry.lock";
}

int currentLock(const std::string& dir) {
    const std::string lockFile = lockFileOf(dir);
    struct stat st;
    if (keptLock(lockFile) && ::fstat(g_lock.fd, &st) == 0 && st.st_nlink > 0)
        return g_lock.fd;
    closeLock();
    int fd = openLock(lockFile, dir);
    if (fd < 0)
        return -1;
    g_lock = OpenLock{lockFile, fd, static_cast<pid_t>(GetCurrentProcessId())};
    return fd;
}

// The store file kept open for the reads' check of its marks: a look through the descriptor
// costs less than one by path. It is opened again when the file was removed or replaced.
struct OpenStore {
    std::string path;
    int fd = -1;
};

OpenStore g_store;  // under g_mutex

// The kept store file's record, opening the file again when it was removed or replaced;
// false when there is none.
bool currentStore(const std::string& file, struct stat& st) {
    if (g_store.fd >= 0 && g_store.path == file && ::fstat(g_store.fd, &st) == 0 && st.st_nlink > 0)
        return true;
    if (g_store.fd >= 0)
        ::close(g_store.fd);
    g_store = OpenStore();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    g_store = OpenStore{file, fd};
    return ::fstat(fd, &st) == 0;
}

// Runs a read on the cached tree without the store's lock when the tree is current: the
// counts have not moved and the file is the one it was read from. A writer raises the counts
// before it touches the file, so counts that have not moved mean the read comes before any
// write begun since; anything else takes the locked way. False when the tree is not current.
// The kept lock file is not checked for removal here: a machine removed under the process
// takes the store file with it, which the look at the store's marks sees.
bool readCurrent(const std::string& lockFile, const std::string& file,
                 const std::function<LONG(Key& root)>& f, LONG& result) {
    if (!g_cache.root || g_cache.file != file || !g_cache.stamp.exists || !keptLock(lockFile))
        return false;
    FileStamp now;
    now.counts = readCounts(keptLockFd());
    if (!(now.counts == g_cache.stamp.counts))
        return false;
    struct stat st;
    if (!currentStore(file, st))
        return false;
    fillFileMarks(now, st);
    if (!(now == g_cache.stamp))
        return false;
    ChangeBlock block;
    result = runRecorded(f, block);
    if (!block.empty())
        g_cache = Cache();  // a read changes nothing: drop whatever f changed
    return true;
}

// The store's folder and files on the machine's root, made again only when the root changes:
// a job runs hundreds of transactions.
struct StorePaths {
    std::string root;
    std::string dir;
    std::string file;
    std::string lockFile;
};

const StorePaths& storePaths() {                // under g_mutex
    static StorePaths* paths = new StorePaths;  // never destroyed: used while the process exits
    const std::string& root = rootDirectory();
    if (paths->dir.empty() || root != paths->root) {
        paths->dir = root + "/.machine";
        paths->file = paths->dir + "/registry.dat";
        paths->lockFile = lockFileOf(paths->dir);
        paths->root = root;
    }
    return *paths;
}

}  // namespace

void recordChange(const Key& key, const Change& change) {
    if (t_block && &key.top() == t_tree)
        t_block->add(key.pathFromRoot(), change);
}

LONG transact(bool write, const std::function<LONG(Key& root)>& f) {
    std::lock_guard<std::mutex> guard(g_mutex);
    const StorePaths& paths = storePaths();
    const std::string& dir = paths.dir;
    const std::string& file = paths.file;
    LONG quick;
    if (!write && readCurrent(paths.lockFile, file, f, quick))
        return quick;
    int lockFd = currentLock(dir);
    if (lockFd < 0)
        return ERROR_CANTOPEN;
    while (::flock(lockFd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }

    LONG result = ERROR_REGISTRY_CORRUPT;
    if (catchUp(file, stampOf(file, keptLockFd()))) {
        ChangeBlock block;
        result = runRecorded(f, block);
        if (!block.empty()) {
            if (!write || result != ERROR_SUCCESS) {
                g_cache = Cache();  // drop whatever f changed
            } else if (!block.fits() || !save(file, lockFd, block)) {
                result = ERROR_CANTWRITE;
                g_cache = Cache();
            }
        }
    }
    ::flock(lockFd, LOCK_UN);
    return result;
}

std::string storeMark() {
    std::lock_guard<std::mutex> guard(g_mutex);
    const StorePaths& paths = storePaths();
    int lockFd = currentLock(paths.dir);
    if (lockFd < 0)
        return std::string();
    while (::flock(lockFd, LOCK_SH) != 0 && errno == EINTR) {
    }
    const FileStamp s = stampOf(paths.file, keptLockFd());
    ::flock(lockFd, LOCK_UN);
    return std::to_string(s.counts.writes) + ":" + std::to_string(s.counts.snapshots) + ":" +
           std::to_string(s.exists) + ":" + std::to_string(s.dev) + ":" + std::to_string(s.ino) +
           ":" + std::to_string(s.size) + ":" + std::to_string(s.mtimeNs);
}

}  // namespace platform::registry
