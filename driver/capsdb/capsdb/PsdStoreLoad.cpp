// Loading a model: the printer's cached serialised model, else the archive's serialised
// entry, else the documents; what was not taken from the cache is cached again.
#include <algorithm>
#include <map>
#include <mutex>

#include "common/foundation/ZipArchive.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/DeferredArchive.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/PsdStore.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

bool headerHolds(const SsdModelHeader& header, const std::wstring& modelId) {
    return header.modelId == modelId || std::find(header.cloneIds.begin(), header.cloneIds.end(),
                                                  modelId) != header.cloneIds.end();
}

// By archive path and entry name.
MarkedShares<int32_t, 1>& sharedSums() {
    static MarkedShares<int32_t, 1> sums;
    return sums;
}

// By archive path, document entry and checksum: whether a cached model's header vouches
// for the archive's model list.
MarkedShares<bool, 1>& vouchedLists() {
    static MarkedShares<bool, 1> vouched;
    return vouched;
}

// The model last read from a serialised block, as the read made it and never used itself:
// every object of a job reads the same block, and a copy costs much less than a read. It
// stands for that block's bytes alone, so a block of any other content is read.
struct KeptRead {
    std::vector<BYTE> block;
    SsdModelHeader header;
    std::unique_ptr<const CapsModel> model;
};

std::mutex keptReadLock;

std::shared_ptr<const KeptRead>& keptReadSlot() {
    static std::shared_ptr<const KeptRead> kept;
    return kept;
}

std::shared_ptr<const KeptRead> keptRead(const std::vector<BYTE>& block) {
    std::lock_guard<std::mutex> hold(keptReadLock);
    const std::shared_ptr<const KeptRead>& kept = keptReadSlot();
    return kept && kept->block == block ? kept : nullptr;
}

// A model that cannot be kept is read again by the next object.
void keepRead(const std::vector<BYTE>& block, const SsdModelHeader& header,
              const CapsModel& model) {
    try {
        auto kept = std::make_shared<KeptRead>();
        kept->model = CapsModel::copyRead(model, nullptr);
        if (!kept->model) {
            return;
        }
        kept->block = block;
        kept->header = header;
        std::lock_guard<std::mutex> hold(keptReadLock);
        keptReadSlot() = std::move(kept);
    } catch (...) {
    }
}

}  // namespace

std::unique_ptr<CapsModel> PsdStore::loadModel(const std::wstring& modelId) {
    try {
        return completeLoad(loadCached(modelId), modelId);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CapsModel> PsdStore::loadModel(PrinterInfoAdapter* printerInfo,
                                               const DataAccessAdapter& dataAccess,
                                               const std::wstring& modelArchivePath,
                                               const std::wstring& documentArchivePath,
                                               const std::wstring& extensionArchivePath,
                                               const std::wstring& modelId) {
    try {
        std::unique_ptr<PsdStore> store = open(printerInfo, dataAccess, modelArchivePath,
                                               documentArchivePath, extensionArchivePath, nullptr);
        if (!store) {
            return nullptr;
        }
        LoadedModel cached = store->loadCached(modelId);
        // No store is made over an archive that lists no model: the table tells, unless the
        // cached model vouches for the list.
        const bool listed = cached.model && store->vouchesForModelList(cached.header);
        if (!listed && !store->buildTable()) {
            return nullptr;
        }
        return store->completeLoad(std::move(cached), modelId);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CapsModel> PsdStore::completeLoad(LoadedModel loaded, const std::wstring& modelId) {
    if (!loaded.model) {
        loaded = loadSerializedEntry(modelId);
        if (!loaded.model) {
            loaded = parseModel(modelId);
        }
        if (!loaded.model) {
            return nullptr;
        }
        storeCached(loaded);
    }
    // Added after caching, so the printer's own items never reach the cached model.
    CompoundItems::generatePrinterItems(*loaded.model, *printerInfo_, dataAccess_, modelId);
    return std::move(loaded.model);
}

// The model was parsed from a document of that name and sum, and a model list would have
// been built from the scan of the archive's documents, this one among them.
bool PsdStore::vouchesForModelList(const SsdModelHeader& header) {
    if (!isModelDocumentName(header.documentEntry)) {
        return false;
    }
    const std::wstring key =
        modelArchivePath_ + L"|" + header.documentEntry + L"|" + std::to_wstring(header.checksum);
    bool vouched = false;
    if (vouchedLists().take(key, {modelMark_}, vouched)) {
        return vouched;
    }
    int32_t sum = 0;
    vouched =
        !modelArchive_->getIndex().count(ModelSsdList::kEntryName) &&
        documentSum(*modelArchive_, modelArchivePath_, modelMark_, header.documentEntry, sum) &&
        sum == header.checksum;
    if (modelArchive_->readUnderMark()) {
        vouchedLists().keep(key, {modelMark_}, vouched);
    }
    return vouched;
}

PsdStore::LoadedModel PsdStore::loadCached(const std::wstring& modelId) {
    std::vector<BYTE> block;
    if (!dataAccess_.readBinary(kCachedModelValue, block)) {
        return LoadedModel();
    }
    return readValidated(block, modelId);
}

PsdStore::LoadedModel PsdStore::loadSerializedEntry(const std::wstring& modelId) {
    const ModelEntry* entry = findEntry(modelId);
    if (!entry || entry->serializedEntry.empty() || !entry->archive) {
        return LoadedModel();
    }
    std::vector<BYTE> block;
    if (!entry->archive->read(entry->serializedEntry, block)) {
        return LoadedModel();
    }
    return readValidated(block, modelId);
}

PsdStore::LoadedModel PsdStore::readValidated(const std::vector<BYTE>& block,
                                              const std::wstring& modelId) {
    LoadedModel loaded;
    const std::shared_ptr<const KeptRead> kept = keptRead(block);
    SsdStream stream;
    if (kept) {
        loaded.header = kept->header;
    } else if (!stream.uncompressFromVector(block) || !loaded.header.read(stream)) {
        return LoadedModel();
    }
    if (!headerHolds(loaded.header, modelId) || !documentUnchanged(loaded.header)) {
        return LoadedModel();
    }
    if (kept) {
        loaded.model = CapsModel::copyRead(*kept->model, printerInfo_);
        if (loaded.model) {
            return loaded;
        }
        // Read after all (a copy fails only when memory runs out).
        if (!stream.uncompressFromVector(block) || !loaded.header.read(stream)) {
            return LoadedModel();
        }
    }
    loaded.model = CapsModel::readSsd(stream, printerInfo_);
    if (!kept && loaded.model) {
        keepRead(block, loaded.header, *loaded.model);
    }
    return loaded;
}

// A document that neither archive holds any more cannot be compared; the serialised model
// stands on its own then.
bool PsdStore::documentUnchanged(const SsdModelHeader& header) {
    int32_t sum = 0;
    if (!documentSum(*modelArchive_, modelArchivePath_, modelMark_, header.documentEntry, sum) &&
        (!extensionArchive_ || !documentSum(*extensionArchive_, extensionArchivePath_,
                                            extensionMark_, header.documentEntry, sum))) {
        return true;
    }
    return sum == header.checksum;
}

// Every object of a job checks its cached model against the same document, which would be
// inflated and summed each time.
bool PsdStore::documentSum(DeferredArchive& archive, const std::wstring& path, const FileMark& mark,
                           const std::wstring& entry, int32_t& sum) {
    const std::wstring key = path + L"|" + entry;
    if (sharedSums().take(key, {mark}, sum))
        return true;
    std::vector<BYTE> document;
    if (!archive.read(entry, document)) {
        return false;
    }
    sum = byteSum(document);
    if (archive.readUnderMark())
        sharedSums().keep(key, {mark}, sum);
    return true;
}

// A failed write (a host without write access) leaves the next load to parse again.
void PsdStore::storeCached(const LoadedModel& loaded) {
    std::unique_ptr<SsdStream> stream = SsdStream::create();
    if (!stream) {
        return;
    }
    loaded.header.write(*stream);
    loaded.model->writeSsd(stream.get());
    stream->compressTo(dataAccess_, kCachedModelValue);
}
