#include "driver/capsdb/capsdb/ActionData.h"

#include <vector>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ChainFilter.h"
#include "driver/capsdb/capsdb/ConversionChainFilter.h"
#include "driver/capsdb/capsdb/CorrectionFilter.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/FileUtil.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/ItemKinds.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/PsdArchive.h"
#include "driver/capsdb/capsdb/PsdLoader.h"
#include "driver/capsdb/capsdb/PsdStore.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StringUtil.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

const wchar_t kItemsPath[] = L"/actionpsd/item";

struct FilterKind {
    const wchar_t* keyword;
    ItemKindReader reader;
};

// One line per filter kind of the cache.
const FilterKind kFilterKinds[] = {
    {L"chainfilter", &ChainFilter::read},
    {L"correctfileter", &CorrectionFilter::read},
    {L"conversionchainfilter", &ConversionChainFilter::read},
};

ItemKindReader findFilterReader(const std::wstring& keyword) {
    for (const FilterKind& kind : kFilterKinds) {
        if (keyword == kind.keyword) {
            return kind.reader;
        }
    }
    return nullptr;
}

// The readers keep a non-const context but only ask it for the user name.
ReferenceContext* loaderContext(const PrinterInfoAdapter& printerInfo) {
    return const_cast<PrinterInfoAdapter*>(&printerInfo);
}

// The item elements of a name. The name comes from the document, so it goes in as a
// literal: a name with an apostrophe selects its own elements instead of breaking the query.
std::wstring itemPath(const std::wstring& name) {
    return std::wstring(kItemsPath) + L"[@name=" + xpathLiteral(name) + L"]";
}

// The records of one kind below an item path, in document order: makeOne(node, element
// path) gives a record or null.
template <typename Record, typename MakeOne>
std::vector<std::unique_ptr<Record>> readRecords(const XmlDocument& document,
                                                 const std::wstring& path, const wchar_t* kind,
                                                 MakeOne makeOne) {
    std::vector<std::unique_ptr<Record>> records;
    const std::wstring kindPath = path + L"/" + kind;
    std::wstring position = L"1";
    for (const XmlNode& node : document.select(kindPath)) {
        std::unique_ptr<Record> record = makeOne(node, kindPath + L"[" + position + L"]");
        if (record) {
            records.push_back(std::move(record));
        }
        position = capsdb::StringUtil::incrementNumberText(position);
    }
    return records;
}

ChainLinkList readChainLinks(const XmlDocument& document, const std::wstring& path,
                             CapsModel* model) {
    return readRecords<ChainLink>(
        document, path, L"chain", [&](const XmlNode& node, const std::wstring& elementPath) {
            ConditionList conditions = ActionData::readConditions(document, elementPath, model);
            return std::make_unique<ChainLink>(
                node.attribute(L"trigger").text(), node.attribute(L"target").text(),
                node.attribute(L"value").text(), std::move(conditions));
        });
}

CorrectionActionList readCorrections(const XmlDocument& document, const std::wstring& path,
                                     CapsModel* model) {
    return readRecords<CorrectionAction>(
        document, path, L"correction", [&](const XmlNode& node, const std::wstring& elementPath) {
            ConditionList conditions = ActionData::readConditions(document, elementPath, model);
            // Always present: an empty attribute is an empty value.
            return std::make_unique<CorrectionAction>(
                model, ConditionValue(node.attribute(L"value").text(), true),
                std::move(conditions));
        });
}

ConversionEntryList readConversions(const XmlDocument& document, const std::wstring& path,
                                    CapsModel* model) {
    return readRecords<ConversionEntry>(
        document, path, L"conversionchain",
        [&](const XmlNode& node, const std::wstring& elementPath) {
            ConditionList conditions = ActionData::readConditions(document, elementPath, model);
            return std::make_unique<ConversionEntry>(node.attribute(L"target").text(),
                                                     node.attribute(L"type").text(),
                                                     std::move(conditions));
        });
}

// Wraps the model's current item of the name in a filter of the records, installs it and
// appends it to the cache; the records are dropped when no filter can be made.
template <typename Filter, typename RecordList>
void install(CapsModel* model, const std::wstring& name, RecordList&& records, SsdStream& cache) {
    if (records.empty()) {
        return;
    }
    std::unique_ptr<Filter> filter =
        Filter::create(name, model ? model->findItem(name) : nullptr, model, std::move(records));
    if (!filter) {
        return;
    }
    Filter* installed = filter.release();
    model->replaceItem(installed);
    installed->writeTo(cache);
}

// Every filter of the cache, from the read position; true when one was installed.
bool installCachedFilters(SsdStream& stream, CapsModel* model, ReferenceContext* context,
                          bool& installed) {
    std::wstring keyword;
    while (stream.remaining() > 4 && stream.readString(keyword)) {
        ItemKindReader reader = findFilterReader(keyword);
        if (!reader) {
            continue;
        }
        std::unique_ptr<CapsItem> filter = reader(stream, model, context);
        if (filter) {
            model->replaceItem(filter.release());
            installed = true;
        }
    }
    return installed;
}

}  // namespace

bool ActionData::load(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                      DataAccessAdapter& dataAccess, const std::wstring& modelName) {
    std::wstring stamp;
    if (loadFromCache(printerInfo, model, stamp, dataAccess, modelName)) {
        return true;
    }
    return loadFromDocument(printerInfo, model, stamp, dataAccess, modelName);
}

bool ActionData::loadFromCache(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                               std::wstring& stamp, DataAccessAdapter& dataAccess,
                               const std::wstring& modelName) {
    const std::wstring path = archivePath();
    FileUtil::lastWriteTime(path.c_str(), stamp);
    SsdStream stream;
    if (!stream.uncompressFrom(dataAccess, kCacheValue)) {
        return false;
    }
    std::wstring cachedName;
    std::wstring cachedStamp;
    stream.readString(cachedName);
    if (cachedName != modelName) {
        return false;
    }
    stream.readString(cachedStamp);
    if (cachedStamp != stamp) {
        return false;
    }
    bool installed = false;
    try {
        return installCachedFilters(stream, model, loaderContext(printerInfo), installed);
    } catch (...) {
        // The filters installed so far stay for this setup. The cache would break off at
        // the same place every time and keep the document from being read, so it is emptied:
        // the next setup reads the document and writes the cache again. Nothing installed
        // yet: the document is read now.
        static const BYTE kNothing = 0;
        dataAccess.writeBinary(kCacheValue, &kNothing, 0);
        return installed;
    }
}

bool ActionData::loadFromDocument(const PrinterInfoAdapter&, CapsModel* model,
                                  const std::wstring& stamp, DataAccessAdapter& dataAccess,
                                  const std::wstring& modelName) {
    std::unique_ptr<PsdArchive> archive = PsdArchive::open(archivePath());
    if (!archive) {
        return false;
    }
    std::unique_ptr<XmlDocument> document = openDocument(*archive);
    if (!document) {
        return false;
    }
    std::unique_ptr<SsdStream> cache = readerAllocation(SsdStream::create().release());
    cache->writeString(modelName);
    cache->writeString(stamp);
    installFromDocument(*document, model, *cache);
    cache->compressTo(dataAccess, kCacheValue);
    return true;
}

void ActionData::installFromDocument(const XmlDocument& document, CapsModel* model,
                                     SsdStream& cache) {
    // Three passes in document order, so an item with all three kinds ends up as a
    // conversion chain around a correction around a chain around the item.
    const std::vector<XmlNode> items = document.select(kItemsPath);
    for (const XmlNode& item : items) {
        const std::wstring name = item.attribute(L"name").text();
        install<ChainFilter>(model, name, readChainLinks(document, itemPath(name), model), cache);
    }
    for (const XmlNode& item : items) {
        const std::wstring name = item.attribute(L"name").text();
        install<CorrectionFilter>(model, name, readCorrections(document, itemPath(name), model),
                                  cache);
    }
    for (const XmlNode& item : items) {
        const std::wstring name = item.attribute(L"name").text();
        install<ConversionChainFilter>(model, name,
                                       readConversions(document, itemPath(name), model), cache);
    }
}

std::wstring ActionData::archivePath() {
    return PsdStore::modelArchivePath();
}

std::unique_ptr<XmlDocument> ActionData::openDocument(PsdArchive& archive) {
    const std::vector<BYTE> bytes = archive.readEntry(kDocumentEntry);
    if (bytes.empty()) {
        return nullptr;
    }
    return XmlDocument::open(bytes);
}

ConditionList ActionData::readConditions(const XmlDocument& document,
                                         const std::wstring& elementPath, CapsModel* model) {
    ConditionList conditions;
    if (!model) {
        return conditions;
    }
    // The model-document reader's condition form; it reads only the node.
    PsdLoader reader(nullptr);
    const InnerPsdLoader noDocument;
    for (const XmlNode& node : document.select(elementPath + L"/condition")) {
        std::unique_ptr<Condition> condition = reader.readCondition(noDocument, node, *model);
        if (condition) {
            conditions.push_back(std::move(condition));
        }
    }
    return conditions;
}
