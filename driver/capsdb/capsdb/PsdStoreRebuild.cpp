// Rebuilding an archive: its entries copied with their times, fresh serialised models for
// the models of its documents, and a fresh model list.
#include "common/foundation/ZipArchive.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DeferredArchive.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PsdStore.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StringUtil.h"
#include "driver/capsdb/capsdb/ZipWriter.h"

namespace {

// Supplies the time of the list entry, which is built afresh and has no counterpart in the source
// to take a time from. GetLocalTime gives local time, not UTC; the milliseconds are dropped.
DateTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// Makes one record for the model's own id and one for each clone id, all naming the same document,
// serialised entry and checksum. A header with two clone ids gives three records, so each of those
// ids leads to the one stored model.
void addRecords(std::vector<ModelSsdRecord>& records, const SsdModelHeader& header,
                const std::wstring& serializedEntry) {
    records.push_back(
        ModelSsdRecord{header.modelId, header.documentEntry, serializedEntry, header.checksum});
    for (const std::wstring& clone : header.cloneIds) {
        records.push_back(
            ModelSsdRecord{clone, header.documentEntry, serializedEntry, header.checksum});
    }
}

}  // namespace

// Fills the records first, then copies the remaining entries, and writes the list last, when the
// records are complete. The result is that of closing the writer, and an exception on the way
// becomes false. A false can come after the writer was created, so only true tells the caller that
// the output was finished.
bool PsdStore::updateSsd(const std::wstring& outputPath, bool fromExtension, bool buildSerialized) {
    try {
        DeferredArchive* source = fromExtension ? extensionArchive_.get() : modelArchive_.get();
        // Without its source the rebuild would write an archive with nothing in it, which
        // the caller then puts in place of a good one.
        if (!source || !source->opens()) {
            return false;
        }
        std::unique_ptr<ZipWriter> writer = ZipWriter::create(outputPath);
        if (!writer) {
            return false;
        }
        std::vector<ModelSsdRecord> records;
        if (buildSerialized) {
            addSerializedModels(*source, *writer, records);
        } else {
            for (const auto& [id, entry] : table_) {
                // The table can hold rows of another archive too; the list describes only the one
                // being rebuilt.
                if (entry.archive == source) {
                    records.push_back(ModelSsdRecord{entry.modelId, entry.documentEntry,
                                                     entry.serializedEntry, entry.checksum});
                }
            }
        }
        for (const std::wstring& name : source->listNames()) {
            // The list is written anew below, and old serialised entries must not meet the new
            // ones under the same names. The search finds ".ssd" anywhere in the name, with the
            // case as written here.
            if (name.find(L".ssd") != std::wstring::npos || name == ModelSsdList::kEntryName) {
                continue;
            }
            std::vector<BYTE> bytes;
            if (source->read(name, bytes)) {
                writer->addEntry(name, bytes, source->getEntryTime(name));
            }
        }
        writer->addEntry(ModelSsdList::kEntryName, ModelSsdList::toBlock(records), localTime());
        return writer->close();
    } catch (...) {
        return false;
    }
}

// One serialised entry per model element of every model document of the source, named
// after the document and the element's index; the list records follow each added entry.
void PsdStore::addSerializedModels(ZipArchive& source, ZipWriter& writer,
                                   std::vector<ModelSsdRecord>& records) {
    for (const std::wstring& name : source.listNames()) {
        if (!isModelDocumentName(name)) {
            continue;
        }
        std::vector<BYTE> bytes;
        if (!source.read(name, bytes)) {
            continue;
        }
        std::unique_ptr<InnerPsdLoader> document = InnerPsdLoader::create(bytes);
        if (!document) {
            continue;
        }
        const std::vector<XmlNode> models = InnerPsdLoader::selectNodes(*document, L"/psd/model");
        for (size_t index = 0; index < models.size(); ++index) {
            const std::wstring id = models[index].attribute(L"id").text();
            // The lookup goes by model id. Parsing is the fallback for an id whose serialised form
            // gives no model; if that fails too, the model gets neither an entry nor a record.
            LoadedModel loaded = loadSerializedEntry(id);
            if (!loaded.model) {
                loaded = parseModel(id);
            }
            if (!loaded.model) {
                continue;
            }
            // Header and model share one stream, header first, and are compressed together when
            // the entry is added. A reader has to take them in the same order.
            SsdStream stream;
            loaded.header.write(stream);
            loaded.model->writeSsd(&stream);
            // The index counts model elements, including skipped ones. With a base name "a" whose
            // first model fails to load, the second is still stored as "a_1.ssd".
            const std::wstring entry = documentBaseName(name) + L"_" +
                                       capsdb::StringUtil::numberText(static_cast<int32_t>(index)) +
                                       L".ssd";
            // The entry takes the time of its document. Records follow only a successful add, so
            // the list does not name an entry that the writer refused.
            if (writer.addEntry(entry, stream.compressToVector(), source.getEntryTime(name))) {
                addRecords(records, loaded.header, entry);
            }
        }
    }
}
