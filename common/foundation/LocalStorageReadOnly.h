// The read-only layer of local storage: the documents and files of one of the driver's zip
// archives, their extension variants under "extension/<name>/", JSON documents merged with
// those variants in extension-list order, and the archive's entry index kept in a checksummed
// file in the driver's common folder.
#pragma once

#include <json/value.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/DateTime.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/LocalStorage.h"

class LocalStorage::ReadOnly {
  public:
    // Selector for the base version only: characters no file name can hold.
    static const wchar_t* const baseOnly;

    // An empty pointer when anything fails; never throws.
    static std::shared_ptr<ReadOnly> create(const std::wstring& archivePath,
                                            const std::vector<std::wstring>& extensionNames,
                                            const std::wstring& commonFolder,
                                            const std::wstring& archiveKind);
    virtual ~ReadOnly();
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // Selector: baseOnly, an extension name, or empty (base, else the first variant in order).
    std::optional<ZipEntryPos> findEntry(const std::wstring& folder, const std::wstring& name,
                                         const std::wstring& selector);
    bool readFile(Bytes& bytes, const std::wstring& folder, const std::wstring& name,
                  const std::wstring& selector);
    // The base version (when present), then each extension's variant (when present).
    bool readAllVariants(std::vector<Bytes>& variants, const std::wstring& folder,
                         const std::wstring& name);
    // The base merged with every variant; cached; null when neither exists or one is broken.
    Json::Value* getDocument(const std::wstring& folder, const std::wstring& name);
    void listFiles(std::vector<std::wstring>& names, const std::wstring& prefix);
    DateTime getArchiveTime();
    // The archive file this layer reads (empty without one).
    std::wstring archiveFile() const;
    // The archive file and the extension list: what the layer's answers depend on.
    std::wstring layerKey() const;

    // "extension/<ext>/" + folder with "/" + document file name, lower-cased.
    static std::wstring lookupEntry(const std::wstring& folder, const std::wstring& name,
                                    const std::wstring& extension);
    // The index file: common folder + kind + "_index.dat".
    std::wstring indexPath() const;

  private:
    ReadOnly() = default;

    void loadIndex();
    bool readIndexFile(const std::wstring& path, const DateTime& archiveTime);
    std::optional<ZipEntryPos> lookup(const std::wstring& entryPath) const;
    bool mergeDocument(Json::Value& result, const std::wstring& folder,
                       const std::wstring& fileName);
    // The base version, then each extension's variant in list order, each absent when missing
    // or unreadable; one opening of the archive reads them all.
    std::vector<std::optional<Bytes>> readVariants(const std::wstring& folder,
                                                   const std::wstring& name);
    // The key of a merged document in the process's share: archive, extensions, document.
    std::wstring sharedKey(const std::wstring& documentKey) const;

    std::shared_ptr<ArchiveFileAccess> fileAccess_;
    std::vector<std::wstring> extensionNames_;  // list order, empty names left out
    std::map<std::wstring, Json::Value> documentCache_;
    std::wstring commonFolder_;
    std::wstring archiveKind_;
    // The entry index, shared with the process's other readers of the same index file (null
    // until loaded).
    std::shared_ptr<const ArchiveIndex> index_;
};
