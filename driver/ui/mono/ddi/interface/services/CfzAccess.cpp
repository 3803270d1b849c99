/*
 * Reads and writes the entries of one archive, whose path comes from the module's settings, by
 * passing each call on to an ArchiveFileAccess. That object exists only if create was given a
 * module. Without one the calls still work but find nothing: lists are empty, read and write
 * return false, and the file time is a default DateTime.
 */
#include "driver/ui/mono/ddi/interface/services/CfzAccess.h"

#include <new>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/ModuleIni.h"

CfzAccess* CfzAccess::create(HMODULE module, CriticalSectionLock* context) {
    try {
        std::unique_ptr<CfzAccess> access(new CfzAccess(module, context));
        if (module) {
            access->archive_.reset(new ArchiveFileAccess);
            // A missing setting leaves the folder alone, which opens as no archive.
            access->archive_->archivePath = ModuleIni::getPath(
                module, ModuleIniKeys::Archive_FileName, ModuleIniKeys::common_scope);
        }
        // Ownership passes to the caller here; an exception before this point frees the object.
        return access.release();
    } catch (...) {
        return nullptr;  // "Bad Allocation : CfzAccess." / "... : StorageZipAccess."
    }
}

CfzAccess::CfzAccess(HMODULE module, CriticalSectionLock* context)
    : module_(module), context_(context) {}

CfzAccess::~CfzAccess() = default;

std::vector<std::wstring> CfzAccess::list(const std::wstring& prefix) {
    return archive_ ? archive_->list(prefix) : std::vector<std::wstring>();
}

bool CfzAccess::read(const std::wstring& name, std::vector<unsigned char>& bytes) {
    if (!archive_ || name.empty())
        return false;
    return archive_->read(name, bytes);
}

bool CfzAccess::write(const std::wstring& name, const std::vector<unsigned char>& bytes) {
    // Empty content is refused like an empty name, so no entry of zero length can be written.
    if (!archive_ || name.empty() || bytes.empty())
        return false;
    return archive_->write(name, bytes);
}

DateTime CfzAccess::getFileTime(const std::wstring& name) {
    return archive_ ? archive_->getFileTime(name) : DateTime();
}
