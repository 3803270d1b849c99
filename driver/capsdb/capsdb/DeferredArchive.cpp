#include "driver/capsdb/capsdb/DeferredArchive.h"

#include <utility>

DeferredArchive::DeferredArchive(std::wstring path, const FileMark& mark)
    : path_(std::move(path)), mark_(mark) {}

// The file may have been written again since the store marked it; it is read as it is now,
// but what is read then is not shared under the old mark.
ZipArchive* DeferredArchive::archive() {
    if (!tried_) {
        tried_ = true;
        markHeld_ = FileMark::of(path_).sameAs(mark_);
        archive_.reset(ZipArchive::open(path_));
    }
    return archive_.get();
}

bool DeferredArchive::opens() {
    return archive() != nullptr;
}

std::vector<std::wstring> DeferredArchive::listNames() {
    ZipArchive* opened = archive();
    return opened ? opened->listNames() : std::vector<std::wstring>();
}

ArchiveIndex DeferredArchive::getIndex() {
    ZipArchive* opened = archive();
    return opened ? opened->getIndex() : ArchiveIndex();
}

DateTime DeferredArchive::getEntryTime(const std::wstring& name) {
    ZipArchive* opened = archive();
    return opened ? opened->getEntryTime(name) : DateTime();
}

bool DeferredArchive::readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes) {
    ZipArchive* opened = archive();
    return opened && opened->readAt(position, bytes);
}

bool DeferredArchive::read(const std::wstring& name, std::vector<unsigned char>& bytes) {
    ZipArchive* opened = archive();
    return opened && opened->read(name, bytes);
}

bool DeferredArchive::openFile(const std::wstring&) {
    return false;
}

std::wstring DeferredArchive::currentEntryName() {
    ZipArchive* opened = archive();
    return opened ? opened->currentEntryName() : std::wstring();
}
