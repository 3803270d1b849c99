/*
 * Opens a zip archive and reads its entries into byte vectors, owning the ZipArchive that open()
 * obtained.
 */
#include "driver/capsdb/capsdb/PsdArchive.h"

#include "common/foundation/ZipArchive.h"

PsdArchive::PsdArchive(ZipArchive* archive) : archive_(archive) {}

PsdArchive::~PsdArchive() = default;

std::unique_ptr<PsdArchive> PsdArchive::open(const std::wstring& path) {
    ZipArchive* archive = ZipArchive::open(path);
    if (!archive) {
        return nullptr;
    }
    return std::unique_ptr<PsdArchive>(new PsdArchive(archive));
}

std::vector<BYTE> PsdArchive::readEntry(const std::wstring& name) {
    std::vector<BYTE> bytes;
    if (!archive_->read(name, bytes)) {
        // Drops whatever a failed read left behind; the caller cannot tell this from an entry of
        // zero length.
        bytes.clear();
    }
    return bytes;
}
