// The model store: finds a printer model in the module's archives of model documents, loads
// it from the printer's cached serialised model, the archive's serialised entry or the
// documents (with plug-in and extension documents merged in), caches what it loaded in the
// printer's data, and rebuilds archives with fresh serialised models and model lists.
//
// A store serves one load or one rebuild on one thread and never writes the archives it reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/FileMark.h"
#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/ModelSsdList.h"
#include "driver/capsdb/capsdb/SsdModelHeader.h"

class CapsModel;
class DeferredArchive;
class InnerPsdLoader;
class ModelDocumentReader;
class PrinterInfoAdapter;
class SsdStream;
class ZipArchive;
class ZipWriter;

// One model id of the table (a model's own id or one of its clone ids); also a record of an
// archive's model list.
struct ModelEntry {
    std::wstring modelId;
    std::wstring documentEntry;
    // Empty when the archive holds no serialised model for it.
    std::wstring serializedEntry;
    // Byte sum of the document when the list was made; carried along, not tested.
    int32_t checksum = 0;
    // The archive whose list named the model.
    ZipArchive* archive = nullptr;
};

class PsdStore {
  public:
    // Printer-data value of the printer's cached serialised model.
    static constexpr const char* kCachedModelValue = "CDB_SERIALIZEDPSD";

    // Opens the archives and builds the model table. The printer information is borrowed and
    // must outlive the store; the data access is copied. The document archive is the model
    // archive when the paths are equal; the extension archive may be missing. Models are
    // parsed by the module's model-document reader, or by the given one. Null when
    // printerInfo is null, the model or document archive cannot be opened, the model archive lists
    // no model, or anything fails.
    static std::unique_ptr<PsdStore> create(PrinterInfoAdapter* printerInfo,
                                            const DataAccessAdapter& dataAccess,
                                            const std::wstring& modelArchivePath,
                                            const std::wstring& documentArchivePath,
                                            const std::wstring& extensionArchivePath,
                                            ModelDocumentReader* reader = nullptr);
    ~PsdStore();
    PsdStore(const PsdStore&) = delete;
    PsdStore& operator=(const PsdStore&) = delete;

    // A new model for the id, with the printer's generated items added; null when there is
    // none or anything fails.
    std::unique_ptr<CapsModel> loadModel(const std::wstring& modelId);
    // What create and then loadModel give, without building the model table when the load
    // does not need it: a current cached model whose document the model archive holds (and
    // which has no model list) shows that the archive lists a model, the one parsed from
    // that document. Parsing every document of the archive is most of a first load's cost.
    static std::unique_ptr<CapsModel> loadModel(PrinterInfoAdapter* printerInfo,
                                                const DataAccessAdapter& dataAccess,
                                                const std::wstring& modelArchivePath,
                                                const std::wstring& documentArchivePath,
                                                const std::wstring& extensionArchivePath,
                                                const std::wstring& modelId);
    // Writes a new archive at the output path from the extension archive (fromExtension) or
    // the model archive: every entry but serialised models and the model list, fresh
    // serialised models (buildSerialized) and a fresh model list. False when the output
    // cannot be created or written whole.
    bool updateSsd(const std::wstring& outputPath, bool fromExtension, bool buildSerialized);

    // The module's own path with its last ".dll" replaced by ".psz".
    static std::wstring modelArchivePath();
    // The common application-data folder + "\VELMO\", then the escaped driver name and "\",
    // then (with a driver name) the escaped printer name and "\".
    static std::wstring dataFolder(const std::wstring& driverName, const std::wstring& printerName);
    // The driver's "_common" folder, without a trailing separator.
    static std::wstring commonFolderPath(const std::wstring& driverName);
    static std::wstring extBinPath(const std::wstring& driverName);

    // An entry at the archive's root whose name holds ".psd" (or ".PSD").
    static bool isModelDocumentName(const std::wstring& name);
    // The entry name up to its last "." (the whole name when it has none).
    static std::wstring documentBaseName(const std::wstring& entry);

    // The table's entry for the id, or null.
    const ModelEntry* findEntry(const std::wstring& modelId) const;

  private:
    // A model read or parsed for an id, with the header it is cached under.
    struct LoadedModel {
        std::unique_ptr<CapsModel> model;
        SsdModelHeader header;
    };

    PsdStore(PrinterInfoAdapter* printerInfo, const DataAccessAdapter& dataAccess,
             ModelDocumentReader* reader);

    // --- the model table (PsdStore.cpp) ---
    // A store with its archives opened and no model table yet; null as create says.
    static std::unique_ptr<PsdStore> open(PrinterInfoAdapter* printerInfo,
                                          const DataAccessAdapter& dataAccess,
                                          const std::wstring& modelArchivePath,
                                          const std::wstring& documentArchivePath,
                                          const std::wstring& extensionArchivePath,
                                          ModelDocumentReader* reader);
    // Loads the lists of both archives; true when the model archive named at least one model.
    bool buildTable();
    bool openArchives(const std::wstring& modelPath, const std::wstring& documentPath,
                      const std::wstring& extensionPath);
    // True when the archive named at least one model.
    bool loadList(DeferredArchive& archive, const std::wstring& path, const FileMark& mark);
    // The archive's model list, or the scan of its documents when it has none.
    static std::vector<ModelEntry> readList(DeferredArchive& archive, const std::wstring& path,
                                            const FileMark& mark);
    // The scan shared for the file while it keeps the mark; false when there is none.
    static bool sharedScan(const std::wstring& path, const FileMark& mark,
                           std::vector<ModelEntry>& entries);
    // The scan of an archive's documents, kept for the process while the file is unchanged.
    static std::vector<ModelEntry> scannedDocuments(DeferredArchive& archive,
                                                    const std::wstring& path, const FileMark& mark);
    static std::vector<ModelEntry> scanDocuments(ZipArchive& archive);
    void insert(const ModelEntry& entry);

    // --- loading (PsdStoreLoad.cpp) ---
    // The model of a cached load, or else of the archives' entries or documents (cached
    // then), with the printer's generated items added; null when there is none.
    std::unique_ptr<CapsModel> completeLoad(LoadedModel loaded, const std::wstring& modelId);
    // Whether a cached model's header shows that the model archive lists a model without
    // looking at the archive's other documents: the archive has no model list (the table
    // would be its scan) and holds the header's model document with the header's sum.
    bool vouchesForModelList(const SsdModelHeader& header);
    LoadedModel loadCached(const std::wstring& modelId);
    LoadedModel loadSerializedEntry(const std::wstring& modelId);
    // Reads a serialised model from a block when its header holds the id and its document is
    // unchanged.
    LoadedModel readValidated(const std::vector<BYTE>& block, const std::wstring& modelId);
    bool documentUnchanged(const SsdModelHeader& header);
    // The byte sum of an archive's entry, shared in the process while the file keeps its mark;
    // false when the entry cannot be read.
    static bool documentSum(DeferredArchive& archive, const std::wstring& path,
                            const FileMark& mark, const std::wstring& entry, int32_t& sum);
    void storeCached(const LoadedModel& loaded);

    // --- parsing (PsdStoreParse.cpp) ---
    LoadedModel parseModel(const std::wstring& modelId);
    // False when the check document vouches for the model document.
    static bool isCustomized(ZipArchive& archive, const std::wstring& documentEntry,
                             int32_t checksum);
    void mergeExtensions(InnerPsdLoader& modelDocument, InnerPsdLoader& innerDocument);

    // --- rebuilding (PsdStoreRebuild.cpp) ---
    void addSerializedModels(ZipArchive& source, ZipWriter& writer,
                             std::vector<ModelSsdRecord>& records);

    PrinterInfoAdapter* printerInfo_;
    DataAccessAdapter dataAccess_;
    ModelDocumentReader* reader_;
    // Opened when first read: a store whose list and sums are shared reads nothing from it.
    std::unique_ptr<DeferredArchive> modelArchive_;
    // The model archive itself when both paths are the same.
    std::unique_ptr<ZipArchive> ownDocumentArchive_;
    ZipArchive* documentArchive_ = nullptr;
    std::unique_ptr<DeferredArchive> extensionArchive_;
    // The archives' files, marked when the store is made (before any of them is opened).
    std::wstring modelArchivePath_, extensionArchivePath_;
    FileMark modelMark_, extensionMark_;
    std::map<std::wstring, ModelEntry, Utf16::Less> table_;
};

// The sum of all bytes, each unsigned, in a 32-bit number that wraps.
int32_t byteSum(const std::vector<BYTE>& bytes);
