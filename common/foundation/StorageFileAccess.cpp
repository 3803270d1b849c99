#include "common/foundation/StorageFileAccess.h"

#include <stdexcept>

#include "common/foundation/SecurityDescriptor.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"

namespace {

// Raised by inspect when a step of a read fails.
struct inspect_error : std::runtime_error {
    inspect_error() : std::runtime_error("inspect") {}
};

void inspect(bool condition) {
    if (!condition)
        throw inspect_error();
}

class FileHandle {
  public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (valid())
            CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

// A write puts the new content here first; see writeFile.
const wchar_t kTemporarySuffix[] = L".~wr";
constexpr size_t kTemporarySuffixLength = sizeof(kTemporarySuffix) / sizeof(wchar_t) - 1;

bool isTemporaryName(const std::wstring& name) {
    return name.size() > kTemporarySuffixLength &&
           name.compare(name.size() - kTemporarySuffixLength, kTemporarySuffixLength,
                        kTemporarySuffix) == 0;
}

// A writer killed inside a write leaves its side file behind. A live writer holds its
// target's mutex the whole time, so a side file whose target mutex is free is stale. The mutex
// is only tried, never waited for: the caller may hold a folder's mutex, and a writer takes
// its folder's mutex while it holds the file's.
void removeIfStale(const std::wstring& temporaryPath) {
    const std::wstring target =
        temporaryPath.substr(0, temporaryPath.size() - kTemporarySuffixLength);
    HANDLE mutex = StorageFileAccess::createPathMutex(target);
    if (!mutex)
        return;
    DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        DeleteFileW(temporaryPath.c_str());
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}

// Removes the stale side files of a folder (given without its final backslash).
void removeStaleTemporaryFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"\\*" + kTemporarySuffix).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            removeIfStale(folder + L"\\" + Utf16::toWideZ(data.cFileName, MAX_PATH));
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

// The security attributes of a new file or folder: the access list, or the default for none.
class AccessAttributes {
  public:
    explicit AccessAttributes(const std::vector<AceSpec>& accessList, bool protectedList = false)
        : descriptor_(accessList.empty() ? nullptr
                                         : makeSecurityDescriptor(accessList, protectedList)),
          attributes_{sizeof(SECURITY_ATTRIBUTES), descriptor_, TRUE} {
        if (!accessList.empty() && !descriptor_)
            throw std::runtime_error("access list");
    }
    ~AccessAttributes() { freeSecurityDescriptor(descriptor_); }
    AccessAttributes(const AccessAttributes&) = delete;
    AccessAttributes& operator=(const AccessAttributes&) = delete;
    LPSECURITY_ATTRIBUTES get() { return descriptor_ ? &attributes_ : nullptr; }

  private:
    PSECURITY_DESCRIPTOR descriptor_;
    SECURITY_ATTRIBUTES attributes_;
};

std::wstring folderOf(const std::wstring& path) {
    size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

}  // namespace

std::vector<std::wstring> StorageFileAccess::list(const std::wstring& prefix) {
    return listFiles(prefix);
}

bool StorageFileAccess::read(const std::wstring& name, std::vector<unsigned char>& bytes) {
    return readFile(name, bytes);
}

bool StorageFileAccess::write(const std::wstring& name, const std::vector<unsigned char>& bytes) {
    return writeFile(name, bytes);
}

DateTime StorageFileAccess::getFileTime(const std::wstring& name) {
    return getFileTimeOf(name);
}

namespace {

PSECURITY_DESCRIPTOR makePathMutexDescriptor() {
    return makeSecurityDescriptor({AceSpec{everyone, true, GENERIC_ALL, L""}});
}

// The access list every path mutex is made with (everyone may use it), built once: a job makes
// some seventy path mutexes, and building the list was a third of making one. The system only
// reads it. A list that could not be built is not kept: each mutex then builds its own.
class KeptPathMutexDescriptor {
  public:
    KeptPathMutexDescriptor() : descriptor_(makePathMutexDescriptor()) {}
    ~KeptPathMutexDescriptor() { freeSecurityDescriptor(descriptor_); }
    KeptPathMutexDescriptor(const KeptPathMutexDescriptor&) = delete;
    KeptPathMutexDescriptor& operator=(const KeptPathMutexDescriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

  private:
    PSECURITY_DESCRIPTOR descriptor_;
};

}  // namespace

StorageFileAccess::PathLock::PathLock(const std::wstring& path) : mutex_(createPathMutex(path)) {
    if (mutex_)
        WaitForSingleObject(mutex_, INFINITE);
}

StorageFileAccess::PathLock::~PathLock() {
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

HANDLE StorageFileAccess::createPathMutex(const std::wstring& path) {
    try {
        std::wstring name = L"Global\\" + StringUtil::replaceChar(path, L'\\', L'/');
        static const KeptPathMutexDescriptor kept;
        PSECURITY_DESCRIPTOR own = kept.get() ? nullptr : makePathMutexDescriptor();
        SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), own ? own : kept.get(),
                                          TRUE};
        HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
        freeSecurityDescriptor(own);
        return mutex;
    } catch (...) {
        return nullptr;
    }
}

namespace {

// No file under the path at all. A write puts its file in place whole (a side file renamed
// over it) and a copy writes into the file it made, so no writer holding the path's mutex
// leaves the path empty for a moment: a file seen missing without the mutex is missing to a
// reader holding it, as if that reader had come just before the next writer.
bool knownMissing(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool StorageFileAccess::readFile(const std::wstring& path, std::vector<unsigned char>& bytes) {
    try {
        // Most reads of a job's set-up ask for settings files nobody has written: the mutex
        // and a failed opening cost ten times the question.
        if (knownMissing(path)) {
            bytes.clear();
            return false;
        }
        PathLock lock(path);
        if (!lock.held())
            return false;
        try {
            FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            inspect(file.valid());
            LARGE_INTEGER size;
            inspect(GetFileSizeEx(file.get(), &size) != FALSE);
            // An empty file reads as no bytes: whatever the list held before is not its content.
            bytes.clear();
            if (size.QuadPart == 0)
                return true;
            DWORD wanted =
                size.QuadPart > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(size.QuadPart);
            bytes.resize(wanted);
            DWORD got = 0;
            if (!ReadFile(file.get(), bytes.data(), wanted, &got, nullptr) || got != wanted ||
                static_cast<LONGLONG>(got) != size.QuadPart) {
                bytes.clear();
                return false;
            }
            return true;
        } catch (const inspect_error&) {
            bytes.clear();
            return false;
        }
    } catch (...) {
        bytes.clear();
        return false;
    }
}

bool StorageFileAccess::writeFile(const std::wstring& path,
                                  const std::vector<unsigned char>& bytes) {
    return writeFile(path, bytes, {}, FILE_ATTRIBUTE_NORMAL);
}

bool StorageFileAccess::writeFile(const std::wstring& path, const std::vector<unsigned char>& bytes,
                                  const std::vector<AceSpec>& accessList, DWORD attributes) {
    bool written = writeReplacing(path, bytes, accessList, attributes);
    try {
        if (path.find(L'\\') != std::wstring::npos)
            removeStaleTemporaryFiles(folderOf(path));
    } catch (...) {
    }
    return written;
}

bool StorageFileAccess::writeReplacing(const std::wstring& path,
                                       const std::vector<unsigned char>& bytes,
                                       const std::vector<AceSpec>& accessList, DWORD attributes) {
    try {
        PathLock lock(path);
        if (!lock.held())
            return false;
        if (path.find(L'\\') != std::wstring::npos)
            createDirectories(folderOf(path));
        if (bytes.size() > 0xFFFFFFFFull)
            return false;
        // The new content is written beside the file and then replaces it, so a failed or
        // short write leaves the previous content whole. The path's mutex makes the name ours.
        const std::wstring temp = path + kTemporarySuffix;
        bool written = false;
        {
            AccessAttributes security(accessList);
            FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        security.get(), CREATE_ALWAYS, attributes, nullptr));
            if (!file.valid())
                return false;
            DWORD count = 0;
            DWORD size = static_cast<DWORD>(bytes.size());
            written = bytes.empty() ||
                      (WriteFile(file.get(), bytes.data(), size, &count, nullptr) && count == size);
        }
        if (written && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        DeleteFileW(temp.c_str());
        return false;
    } catch (...) {
        return false;
    }
}

bool StorageFileAccess::exists(const std::wstring& path) {
    try {
        PathLock lock(path);
        return lock.held() && PathFileExistsW(path.c_str());
    } catch (...) {
        return false;
    }
}

bool StorageFileAccess::remove(const std::wstring& path) {
    try {
        PathLock lock(path);
        return lock.held() && DeleteFileW(path.c_str());
    } catch (...) {
        return false;
    }
}

bool StorageFileAccess::copy(const std::wstring& source, const std::wstring& destination,
                             bool overwrite) {
    try {
        // Both mutexes are taken in the order of their names, whatever the direction of the
        // copy: two copies in opposite directions would otherwise each hold one and wait for
        // the other for ever.
        const bool sourceFirst = source <= destination;
        PathLock first(sourceFirst ? source : destination);
        if (!first.held())
            return false;
        PathLock second(sourceFirst ? destination : source);
        if (!second.held())
            return false;
        return CopyFileW(source.c_str(), destination.c_str(), overwrite ? FALSE : TRUE) != FALSE;
    } catch (...) {
        return false;
    }
}

DateTime StorageFileAccess::getFileTimeOf(const std::wstring& path) {
    DateTime result;
    try {
        PathLock lock(path);
        if (!lock.held())
            return result;
        WIN32_FIND_DATAW data = {};
        HANDLE search = FindFirstFileW(path.c_str(), &data);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        SYSTEMTIME st = {};
        if (FileTimeToSystemTime(&data.ftLastWriteTime, &st)) {
            result.year = st.wYear;
            result.month = st.wMonth;
            result.day = st.wDay;
            result.hour = st.wHour;
            result.minute = st.wMinute;
            result.second = st.wSecond;
        }
    } catch (...) {
    }
    return result;
}

bool StorageFileAccess::readFileOfTime(const std::wstring& path, const DateTime& time,
                                       std::vector<unsigned char>& bytes) {
    try {
        PathLock lock(path);
        if (lock.held() && getFileTimeOf(path) == time)
            return readFile(path, bytes);
    } catch (...) {
    }
    bytes.clear();
    return false;
}

bool StorageFileAccess::setFileTime(const std::wstring& path, const DateTime& time) {
    try {
        PathLock lock(path);
        if (!lock.held())
            return false;
        FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid())
            return false;
        SYSTEMTIME st = {time.year, time.month,  0,           time.day,
                         time.hour, time.minute, time.second, 0};
        FILETIME ft;
        if (!SystemTimeToFileTime(&st, &ft))
            return false;
        return SetFileTime(file.get(), &ft, &ft, &ft) != FALSE;
    } catch (...) {
        return false;
    }
}

void StorageFileAccess::createDirectories(const std::wstring& folder) {
    createDirectories(folder, {});
}

void StorageFileAccess::createDirectories(const std::wstring& folder,
                                          const std::vector<AceSpec>& accessList,
                                          bool protectedList) {
    try {
        PathLock lock(folder);
        if (!lock.held() || PathIsDirectoryW(folder.c_str()))
            return;
        AccessAttributes security(accessList, protectedList);
        std::wstring prefix;
        for (const auto& piece : StringUtil::split(folder, L"\\", true)) {
            prefix += piece + L"\\";
            if (!PathIsDirectoryW(prefix.c_str()))
                CreateDirectoryW(prefix.c_str(), security.get());
        }
    } catch (...) {
    }
}

bool StorageFileAccess::isDirectory(const std::wstring& path) {
    try {
        PathLock lock(path);
        return lock.held() && PathIsDirectoryW(path.c_str());
    } catch (...) {
        return false;
    }
}

bool StorageFileAccess::isEmptyFolder(const std::wstring& folder) {
    return listFiles(folder).empty();
}

void StorageFileAccess::enumerateFiles(const std::wstring& folder,
                                       std::vector<std::wstring>& files) {
    try {
        PathLock lock(folder);
        if (!lock.held())
            return;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            return;
        const std::wstring listed = StringUtil::normalizeSeparators(folder, L'/');
        do {
            std::wstring name = Utf16::toWideZ(data.cFileName, MAX_PATH);
            if (name == L"." || name == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A folder link could lead back into the tree: it is not followed.
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    enumerateFiles(folder + name + L"\\", files);
                }
            } else if (isTemporaryName(name)) {
                removeIfStale(folder + name);  // never listed, removed once stale
            } else {
                files.push_back(listed + name);
            }
        } while (FindNextFileW(search, &data));
        FindClose(search);
    } catch (...) {
    }
}

std::vector<std::wstring> StorageFileAccess::listFiles(const std::wstring& folder) {
    std::vector<std::wstring> files;
    enumerateFiles(folder, files);
    return files;
}
