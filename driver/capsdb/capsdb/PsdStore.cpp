#include "driver/capsdb/capsdb/PsdStore.h"

#include <map>
#include <mutex>

#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "common/foundation/ZipArchive.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DeferredArchive.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

int32_t byteSum(const std::vector<BYTE>& bytes) {
    uint32_t sum = 0;
    for (BYTE b : bytes) {
        sum += b;
    }
    return static_cast<int32_t>(sum);
}

PsdStore::PsdStore(PrinterInfoAdapter* printerInfo, const DataAccessAdapter& dataAccess,
                   ModelDocumentReader* reader)
    : printerInfo_(printerInfo), dataAccess_(dataAccess), reader_(reader) {}

PsdStore::~PsdStore() = default;

std::unique_ptr<PsdStore> PsdStore::create(PrinterInfoAdapter* printerInfo,
                                           const DataAccessAdapter& dataAccess,
                                           const std::wstring& modelArchivePath,
                                           const std::wstring& documentArchivePath,
                                           const std::wstring& extensionArchivePath,
                                           ModelDocumentReader* reader) {
    try {
        std::unique_ptr<PsdStore> store = open(printerInfo, dataAccess, modelArchivePath,
                                               documentArchivePath, extensionArchivePath, reader);
        if (!store || !store->buildTable()) {
            return nullptr;
        }
        return store;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<PsdStore> PsdStore::open(PrinterInfoAdapter* printerInfo,
                                         const DataAccessAdapter& dataAccess,
                                         const std::wstring& modelArchivePath,
                                         const std::wstring& documentArchivePath,
                                         const std::wstring& extensionArchivePath,
                                         ModelDocumentReader* reader) {
    if (!printerInfo) {
        return nullptr;
    }
    std::unique_ptr<PsdStore> store(new PsdStore(printerInfo, dataAccess, reader));
    // Marked before opening, so that a file replaced meanwhile is not remembered as read.
    store->modelArchivePath_ = modelArchivePath;
    store->modelMark_ = FileMark::of(modelArchivePath);
    store->extensionArchivePath_ = extensionArchivePath;
    store->extensionMark_ = FileMark::of(extensionArchivePath);
    if (!store->openArchives(modelArchivePath, documentArchivePath, extensionArchivePath)) {
        return nullptr;
    }
    return store;
}

bool PsdStore::buildTable() {
    const bool listed = loadList(*modelArchive_, modelArchivePath_, modelMark_);
    if (extensionArchive_) {
        loadList(*extensionArchive_, extensionArchivePath_, extensionMark_);
    }
    return listed;
}

bool PsdStore::openArchives(const std::wstring& modelPath, const std::wstring& documentPath,
                            const std::wstring& extensionPath) {
    // A model archive that cannot be opened lists no model, which fails the store; a scan
    // shared under its mark was made from a readable archive.
    modelArchive_ = std::make_unique<DeferredArchive>(modelPath, modelMark_);
    if (documentPath == modelPath) {
        documentArchive_ = modelArchive_.get();
    } else {
        ownDocumentArchive_.reset(ZipArchive::open(documentPath));
        documentArchive_ = ownDocumentArchive_.get();
        if (!documentArchive_) {
            return false;
        }
    }
    // The store works without extensions when that archive is missing or unreadable. A file
    // the mark found missing is not looked for again: most drivers have none, and each look
    // walks the whole path.
    if (!extensionPath.empty() && extensionMark_.present) {
        extensionArchive_ = std::make_unique<DeferredArchive>(extensionPath, extensionMark_);
        if (!extensionArchive_->opens()) {
            extensionArchive_.reset();
        }
    }
    return true;
}

bool PsdStore::loadList(DeferredArchive& archive, const std::wstring& path, const FileMark& mark) {
    // A scan shared under this mark means the archive had no model list: its index (a copy of
    // every entry) need not be looked at again.
    std::vector<ModelEntry> entries;
    if (!sharedScan(path, mark, entries)) {
        entries = readList(archive, path, mark);
    }
    for (ModelEntry& entry : entries) {
        entry.archive = &archive;
        insert(entry);
    }
    return !entries.empty();
}

std::vector<ModelEntry> PsdStore::readList(DeferredArchive& archive, const std::wstring& path,
                                           const FileMark& mark) {
    std::vector<ModelEntry> entries;
    const ArchiveIndex index = archive.getIndex();
    if (!index.count(ModelSsdList::kEntryName)) {
        return scannedDocuments(archive, path, mark);
    }
    std::vector<BYTE> block;
    if (archive.read(ModelSsdList::kEntryName, block)) {
        for (const ModelSsdRecord& record : ModelSsdList::fromBlock(block)) {
            entries.push_back(ModelEntry{record.modelId, record.documentEntry, record.ssdEntry,
                                         record.checksum, nullptr});
        }
    }
    return entries;
}

namespace {

// By archive path.
MarkedShares<std::vector<ModelEntry>, 1>& scannedArchives() {
    static MarkedShares<std::vector<ModelEntry>, 1> archives;
    return archives;
}

}  // namespace

bool PsdStore::sharedScan(const std::wstring& path, const FileMark& mark,
                          std::vector<ModelEntry>& entries) {
    return scannedArchives().take(path, {mark}, entries);
}

// Parsing every model document is most of what making a store costs, and every object of a
// job makes one over the same archive: the scan is shared (loadList looks for it first).
std::vector<ModelEntry> PsdStore::scannedDocuments(DeferredArchive& archive,
                                                   const std::wstring& path, const FileMark& mark) {
    std::vector<ModelEntry> entries = scanDocuments(archive);
    if (archive.readUnderMark())
        scannedArchives().keep(path, {mark}, entries);
    return entries;
}

// Every model element of every model document at the archive's root: its clone ids first,
// then its own id, none with a serialised entry.
std::vector<ModelEntry> PsdStore::scanDocuments(ZipArchive& archive) {
    std::vector<ModelEntry> entries;
    for (const std::wstring& name : archive.listNames()) {
        if (!isModelDocumentName(name)) {
            continue;
        }
        std::vector<BYTE> bytes;
        if (!archive.read(name, bytes)) {
            continue;
        }
        std::unique_ptr<InnerPsdLoader> document = InnerPsdLoader::create(bytes);
        if (!document) {
            continue;
        }
        const int32_t sum = byteSum(bytes);
        for (const XmlNode& model : InnerPsdLoader::selectNodes(*document, L"/psd/model")) {
            const std::wstring id = model.attribute(L"id").text();
            const std::wstring clones = L"/psd/model[@id=" + xpathLiteral(id) + L"]/clonemodel";
            for (const XmlNode& clone : InnerPsdLoader::selectNodes(*document, clones)) {
                entries.push_back(ModelEntry{clone.attribute(L"id").text(), name, L"", sum});
            }
            entries.push_back(ModelEntry{id, name, L"", sum});
        }
    }
    return entries;
}

void PsdStore::insert(const ModelEntry& entry) {
    // The first archive and record that name an id keep it.
    table_.emplace(entry.modelId, entry);
}

const ModelEntry* PsdStore::findEntry(const std::wstring& modelId) const {
    auto it = table_.find(modelId);
    return it == table_.end() ? nullptr : &it->second;
}

bool PsdStore::isModelDocumentName(const std::wstring& name) {
    return (name.find(L".psd") != std::wstring::npos || name.find(L".PSD") != std::wstring::npos) &&
           name.find(L'/') == std::wstring::npos;
}

std::wstring PsdStore::documentBaseName(const std::wstring& entry) {
    const size_t dot = entry.rfind(L'.');
    return dot == std::wstring::npos ? entry : entry.substr(0, dot);
}

std::wstring PsdStore::modelArchivePath() {
    std::wstring path = SystemUtil::getModuleFileName(moduleHandle());
    const size_t dll = path.rfind(L".dll");
    if (dll != std::wstring::npos) {
        path.replace(dll, 4, L".psz");
    }
    return path;
}

std::wstring PsdStore::dataFolder(const std::wstring& driverName, const std::wstring& printerName) {
    std::wstring folder = SystemUtil::getCommonAppDataFolder() + L"\\VELMO\\";
    if (!driverName.empty()) {
        folder += StringUtil::escapeFileName(driverName) + L"\\";
        if (!printerName.empty()) {
            folder += StringUtil::escapeFileName(printerName) + L"\\";
        }
    }
    return folder;
}

std::wstring PsdStore::commonFolderPath(const std::wstring& driverName) {
    return dataFolder(driverName, L"") + L"_common";
}

std::wstring PsdStore::extBinPath(const std::wstring& driverName) {
    return commonFolderPath(driverName) + L"\\extbin.psz";
}
