// Files on the file system, every operation under a named mutex per path that all threads and
// processes of the machine honour: "Global\" followed by the path with "/" for "\" (the text
// as given: another spelling of the same file is another mutex).
//
// Lock order: a file's mutex before its folder's (writeFile), a folder's before each
// subfolder's (enumerateFiles), a copy's source before its destination.
//
// The file-time operation on a path is getFileTimeOf: C++ does not let a static member share
// the name and parameters of the FileAccess::getFileTime slot, which forwards to it.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"
#include "common/foundation/FileAccess.h"
#include "common/foundation/SecurityDescriptor.h"

class StorageFileAccess : public FileAccess {
  public:
    std::vector<std::wstring> list(const std::wstring& prefix) override;
    bool read(const std::wstring& name, std::vector<unsigned char>& bytes) override;
    bool write(const std::wstring& name, const std::vector<unsigned char>& bytes) override;
    DateTime getFileTime(const std::wstring& name) override;

    // The path's mutex, created or opened, not owned; null when the system refuses it (a
    // name longer than MAX_PATH, for one).
    static HANDLE createPathMutex(const std::wstring& path);

    // Holds a path's mutex for the life of the object: created, waited for without limit (an
    // abandoned mutex is taken over like a released one), then released and closed. The
    // holder's thread may take the same path's mutex again inside.
    class PathLock {
      public:
        explicit PathLock(const std::wstring& path);
        ~PathLock();
        PathLock(const PathLock&) = delete;
        PathLock& operator=(const PathLock&) = delete;
        bool held() const { return mutex_ != nullptr; }

      private:
        HANDLE mutex_;
    };
    // The whole file into bytes. A missing or unreadable file empties bytes and gives false.
    static bool readFile(const std::wstring& path, std::vector<unsigned char>& bytes);
    // Replaces the file with exactly the bytes, creating missing folders first. The bytes go to
    // "<path>.~wr" first, which then replaces the file, so a failed write keeps the old content;
    // side files a killed writer left in the folder are removed afterwards.
    static bool writeFile(const std::wstring& path, const std::vector<unsigned char>& bytes);
    // The same, the file made with the access list (inherited by what lies below) and the
    // attributes; no list leaves the system's default.
    static bool writeFile(const std::wstring& path, const std::vector<unsigned char>& bytes,
                          const std::vector<AceSpec>& accessList, DWORD attributes);
    // True for folders too.
    static bool exists(const std::wstring& path);
    static bool remove(const std::wstring& path);
    // Fails, copying nothing, when the destination exists and overwrite is false.
    static bool copy(const std::wstring& source, const std::wstring& destination, bool overwrite);
    // The last-write time in UTC to the second; a missing file gives 1601-01-01 00:00:00, a
    // mutex that cannot be had the default DateTime.
    static DateTime getFileTimeOf(const std::wstring& path);
    // The whole file into bytes when its last-write time is time (to the second): a cache
    // stamped with its source's time. The time is read and the file read under one hold of
    // the path's mutex. False, the bytes empty, when the time differs or the read fails.
    static bool readFileOfTime(const std::wstring& path, const DateTime& time,
                               std::vector<unsigned char>& bytes);
    // Sets creation, last-access and last-write time of an existing file (UTC).
    static bool setFileTime(const std::wstring& path, const DateTime& time);
    static void createDirectories(const std::wstring& folder);
    // The same, each folder it makes given the access list (protected: none of the parent's
    // inherited entries added).
    static void createDirectories(const std::wstring& folder,
                                  const std::vector<AceSpec>& accessList,
                                  bool protectedList = false);
    static bool isDirectory(const std::wstring& path);
    // True when no file lies in the folder (which ends with "\") at any depth; folders
    // without files do not count. A missing folder is empty.
    static bool isEmptyFolder(const std::wstring& folder);
    // Appends every file under the folder (which ends with "\"), at any depth, as the folder
    // with "/" for "\" followed by the name. Folder links are not followed. Side files of
    // writes are left out, and removed when no writer holds their file.
    static void enumerateFiles(const std::wstring& folder, std::vector<std::wstring>& files);
    static std::vector<std::wstring> listFiles(const std::wstring& folder);

  private:
    static bool writeReplacing(const std::wstring& path, const std::vector<unsigned char>& bytes,
                               const std::vector<AceSpec>& accessList, DWORD attributes);
};
