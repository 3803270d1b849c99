// Building a model from its documents: the model document with the plug-in and extension
// documents merged in, the inner document, and the check document that says whether the
// model document is the one shipped.
#include <cwchar>

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/ZipArchive.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ExtensionDocument.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/PsdHashLoader.h"
#include "driver/capsdb/capsdb/PsdStore.h"
#include "driver/capsdb/capsdb/StringUtil.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

const wchar_t kInnerDocument[] = L"innerdata.psd";

bool hasDocumentExtension(const std::wstring& name) {
    return name.find(L".psd") != std::wstring::npos || name.find(L".PSD") != std::wstring::npos;
}

bool contains(const std::wstring& text, const wchar_t* part) {
    return text.find(part) != std::wstring::npos;
}

// A hexadecimal number as a 32-bit value; 0 for a text that holds none.
int32_t hexValue(const std::wstring& text) {
    return static_cast<int32_t>(static_cast<uint32_t>(std::wcstoul(text.c_str(), nullptr, 16)));
}

std::unique_ptr<InnerPsdLoader> openDocument(ZipArchive& archive, const std::wstring& name) {
    std::vector<BYTE> bytes;
    if (!archive.read(name, bytes) || bytes.empty()) {
        return nullptr;
    }
    return InnerPsdLoader::create(bytes);
}

void mergeDocument(ZipArchive& archive, const std::wstring& name, InnerPsdLoader& target) {
    std::vector<BYTE> bytes;
    if (!archive.read(name, bytes)) {
        return;
    }
    if (std::unique_ptr<ExtensionDocument> extension = ExtensionDocument::create(bytes)) {
        extension->mergeInto(target);
    }
}

// The first model element that has the id as its own or as a clone id: its own id and all
// its clone ids. False when no element has it.
bool resolveModel(const InnerPsdLoader& document, const std::wstring& modelId, std::wstring& ownId,
                  std::vector<std::wstring>& cloneIds) {
    const std::vector<XmlNode> models = InnerPsdLoader::selectNodes(document, L"/psd/model");
    for (size_t i = 0; i < models.size(); ++i) {
        const std::wstring clonesPath = L"/psd/model[" + std::to_wstring(i + 1) + L"]/clonemodel";
        std::vector<std::wstring> clones;
        bool found = models[i].attribute(L"id").text() == modelId;
        for (const XmlNode& clone : InnerPsdLoader::selectNodes(document, clonesPath)) {
            clones.push_back(clone.attribute(L"id").text());
            found = found || clones.back() == modelId;
        }
        if (found) {
            ownId = models[i].attribute(L"id").text();
            cloneIds = std::move(clones);
            return true;
        }
    }
    return false;
}

}  // namespace

PsdStore::LoadedModel PsdStore::parseModel(const std::wstring& modelId) {
    const ModelEntry* entry = findEntry(modelId);
    if (!entry || !entry->archive) {
        return LoadedModel();
    }
    std::vector<BYTE> bytes;
    if (!entry->archive->read(entry->documentEntry, bytes)) {
        return LoadedModel();
    }
    std::unique_ptr<InnerPsdLoader> document = InnerPsdLoader::create(bytes);
    std::unique_ptr<InnerPsdLoader> inner = openDocument(*documentArchive_, kInnerDocument);
    if (!document || !inner) {
        return LoadedModel();
    }
    LoadedModel loaded;
    std::wstring ownId;
    if (!resolveModel(*document, modelId, ownId, loaded.header.cloneIds)) {
        return LoadedModel();
    }
    loaded.header.modelId = modelId;
    loaded.header.documentEntry = entry->documentEntry;
    loaded.header.checksum = byteSum(bytes);
    const bool customized =
        isCustomized(*entry->archive, entry->documentEntry, loaded.header.checksum);
    mergeExtensions(*document, *inner);
    // The reader selects the model element by its own id, also when it was asked for by a
    // clone id.
    const uint8_t flag = customized ? 1 : 0;
    loaded.model = reader_ ? CapsModel::loadFromPsd(ownId, *document, *inner, *reader_, flag)
                           : CapsModel::loadFromPsd(ownId, *document, *inner, printerInfo_, flag);
    return loaded;
}

bool PsdStore::isCustomized(ZipArchive& archive, const std::wstring& documentEntry,
                            int32_t checksum) {
    std::vector<BYTE> bytes;
    if (!archive.read(documentBaseName(documentEntry) + L".chk", bytes) || bytes.empty()) {
        return true;
    }
    PsdHashLoader check(XmlDocument::open(bytes));
    if (!check.findKey()) {
        return true;
    }
    const ConditionValue value = check.attribute(L"value");
    return !value.present() || hexValue(value.text()) != checksum;
}

// Plug-in documents, then each installed extension's documents, into the model document;
// then the plug-in and extension inner documents into the inner document. Archive names are
// lower case, so extension names are compared in that form.
void PsdStore::mergeExtensions(InnerPsdLoader& modelDocument, InnerPsdLoader& innerDocument) {
    std::vector<std::wstring> extensions;
    const std::wstring driverName = printerInfo_->driverName();
    if (!driverName.empty()) {
        ExtensionInfo info(moduleHandle(), driverName);
        for (const std::wstring& name : info.getNames()) {
            extensions.push_back(ZipArchive::normalizeName(name));
        }
    }
    struct Document {
        std::wstring name;
        std::vector<std::wstring> parts;
    };
    std::vector<Document> documents;
    for (const std::wstring& name : documentArchive_->listNames()) {
        std::vector<std::wstring> parts = capsdb::StringUtil::split(name, L"/");
        if (parts.size() == 3 && hasDocumentExtension(name)) {
            documents.push_back(Document{name, std::move(parts)});
        }
    }
    for (const Document& d : documents) {
        if (d.parts[0] == L"plugin" && !contains(d.name, L"plugininnerdata")) {
            mergeDocument(*documentArchive_, d.name, modelDocument);
        }
    }
    for (const std::wstring& extension : extensions) {
        for (const Document& d : documents) {
            if (d.parts[0] == L"extension" && d.parts[1] == extension &&
                !contains(d.name, L"extensioninnerdata")) {
                mergeDocument(*documentArchive_, d.name, modelDocument);
            }
        }
    }
    for (const Document& d : documents) {
        if (d.parts[0] == L"plugin" && contains(d.name, L"plugininnerdata")) {
            mergeDocument(*documentArchive_, d.name, innerDocument);
        }
    }
    for (const std::wstring& extension : extensions) {
        mergeDocument(*documentArchive_, L"extension/" + extension + L"/extensioninnerdata.psd",
                      innerDocument);
    }
}
