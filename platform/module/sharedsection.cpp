// Shared data sections: a file per section name under the machine's root, mapped shared, so
// every process of the machine sees one block.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <sharedsection.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/Machine.h"

namespace {

// (root, section) to the process's view; the views stay mapped while the process runs, as a
// loaded module's sections do.
std::map<std::pair<std::string, std::string>, std::pair<void*, size_t>>& sectionViews() {
    static std::map<std::pair<std::string, std::string>, std::pair<void*, size_t>> views;
    return views;
}

std::mutex& sectionLock() {
    static std::mutex m;
    return m;
}

bool validName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The section's file, grown with zero bytes to the size asked for.
void* mapSection(const std::string& path, size_t size) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    void* view = MAP_FAILED;
    if (::fstat(fd, &st) == 0 &&
        (static_cast<size_t>(st.st_size) >= size || ::ftruncate(fd, off_t(size)) == 0))
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

extern "C" PVOID GetSharedSection(LPCSTR sectionName, SIZE_T size) {
    if (!sectionName || !validName(sectionName) || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string folder = platform::rootDirectory() + "/shared-sections";
    std::lock_guard<std::mutex> hold(sectionLock());
    auto& views = sectionViews();
    const auto key = std::make_pair(folder, std::string(sectionName));
    auto found = views.find(key);
    if (found != views.end()) {
        if (size <= found->second.second)
            return found->second.first;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    platform::makeHostDirectories(folder);
    void* view = mapSection(folder + "/" + sectionName, size);
    if (!view) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    views.emplace(key, std::make_pair(view, size));
    return view;
}
