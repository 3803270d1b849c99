// The model's filters from the action document "actiondata.psd" in the archive beside the
// module (chains, corrections and conversion chains per item name), or from the printer's
// action cache, the host value "CDB_ACTIONPSD" that holds the installed filters for one model
// and one archive time.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/Condition.h"

class CapsModel;
class DataAccessAdapter;
class PrinterInfoAdapter;
class PsdArchive;
class SsdStream;
class XmlDocument;

class ActionData {
  public:
    static constexpr const char* kCacheValue = "CDB_ACTIONPSD";
    static constexpr const wchar_t* kDocumentEntry = L"actiondata.psd";

    // The cache, else the document. True when filters came from the cache or the document
    // was read.
    static bool load(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                     DataAccessAdapter& dataAccess, const std::wstring& modelName);
    // Installs the cached filters when the cache was written for this model name and this
    // archive stamp (computed into stamp, left as it is when the archive has no time). True
    // when a filter was installed. A cache that breaks off while being read keeps what it
    // installed and is emptied, so that the next setup reads the document again.
    static bool loadFromCache(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                              std::wstring& stamp, DataAccessAdapter& dataAccess,
                              const std::wstring& modelName);
    // Installs the filters of the document and writes them as the new cache; true when the
    // document was opened and read.
    static bool loadFromDocument(const PrinterInfoAdapter& printerInfo, CapsModel* model,
                                 const std::wstring& stamp, DataAccessAdapter& dataAccess,
                                 const std::wstring& modelName);
    // The filters of every item of the parsed document, installed in the model and appended
    // to the cache stream, in the order they were installed.
    static void installFromDocument(const XmlDocument& document, CapsModel* model,
                                    SsdStream& cache);
    // The module's own path with its last ".dll" made ".psz".
    static std::wstring archivePath();
    // The parsed action document of the archive, or null.
    static std::unique_ptr<XmlDocument> openDocument(PsdArchive& archive);
    // The conditions of the "condition" children of the element at the path.
    static ConditionList readConditions(const XmlDocument& document,
                                        const std::wstring& elementPath, CapsModel* model);
};
