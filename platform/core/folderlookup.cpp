#include "platform/core/folderlookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform {

namespace {

// A folder's entries by folded name, with the folder's marks when it was listed. Adding,
// removing or renaming an entry changes the folder's modification and change times.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
    std::unordered_map<std::wstring, std::string> names;
};

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged(const Listing& l, const struct stat& st) {
    return l.device == st.st_dev && l.inode == st.st_ino && sameTime(l.modified, st.st_mtim) &&
           sameTime(l.changed, st.st_ctim);
}

// A file system stamps a change with its coarse clock, some only to the second: a change made
// just after the listing could carry the very times the listing saw. A listing is kept only
// when the folder's last change lies in an earlier second than the listing's start, so that
// any later change shows as different times.
bool settledBefore(const struct stat& st, const struct timespec& listed) {
    return st.st_mtim.tv_sec < listed.tv_sec && st.st_ctim.tv_sec < listed.tv_sec;
}

std::shared_ptr<const Listing> list(const std::string& dir, const struct stat& st) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return nullptr;
    auto listing = std::make_shared<Listing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = st.st_mtim;
    listing->changed = st.st_ctim;
    while (dirent* e = ::readdir(d))
        listing->names.emplace(foldCase(fromUtf8(e->d_name)), e->d_name);
    ::closedir(d);
    return listing;
}

// Enough for the folders a job walks; past it the kept listings start over.
constexpr size_t kMaxListings = 256;

std::mutex g_mutex;
std::unordered_map<std::string, std::shared_ptr<const Listing>> g_listings;

const bool g_hook = [] {
    registerResetHook([] {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_listings.clear();
    });
    return true;
}();

std::shared_ptr<const Listing> kept(const std::string& dir, const struct stat& st) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_listings.find(dir);
    if (it == g_listings.end())
        return nullptr;
    if (unchanged(*it->second, st))
        return it->second;
    g_listings.erase(it);
    return nullptr;
}

void keep(const std::string& dir, std::shared_ptr<const Listing> listing) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_listings.size() >= kMaxListings)
        g_listings.clear();
    g_listings[dir] = std::move(listing);
}

}  // namespace

std::string findWithoutCase(const std::string& dir, const std::string& name,
                            const struct stat* dirStat) {
    struct stat st;
    if (dirStat)
        st = *dirStat;
    else if (::stat(dir.c_str(), &st) != 0)
        return std::string();
    if (!S_ISDIR(st.st_mode))
        return std::string();
    auto listing = kept(dir, st);
    if (!listing) {
        struct timespec started;
        ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
        listing = list(dir, st);
        if (!listing)
            return std::string();
        if (settledBefore(st, started))
            keep(dir, listing);
    }
    auto it = listing->names.find(foldCase(fromUtf8(name)));
    return it == listing->names.end() ? std::string() : it->second;
}

}  // namespace platform
