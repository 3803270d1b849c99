// How often each choice of each pick-one feature, and each initial settings set, was in force
// when a document property sheet was applied: counts per printer model in one JSON document
// of the local storage, model -> "pickone" -> feature -> value and model -> "shortcut" -> set.
// The document grows across sheets and runs of the driver.
#pragma once

#include <json/value.h>

#include <memory>
#include <regex>
#include <string>

#include "common/foundation/JsonPath.h"

class CapsDBIF;
class LocalStorage;
class MetaDataIF;

class FeatureUsageLog {
  public:
    // A feature whose whole name the exclusion pattern (ECMAScript) matches is not counted; an
    // empty pattern excludes nothing. No storage or database access here.
    FeatureUsageLog(MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage, std::wstring scope,
                    std::wstring documentName, std::wstring exclusionPattern);
    virtual ~FeatureUsageLog();
    FeatureUsageLog(const FeatureUsageLog&) = delete;
    FeatureUsageLog& operator=(const FeatureUsageLog&) = delete;

    // Re-reads the document, adds this sheet's counts and saves it, all under the document
    // file's cross-process mutex, so that sheets closing together keep each other's counts.
    // What the storage, the database or the pattern raise passes on.
    void write();

  private:
    // The pick-one features of the database's feature list, each at its current value.
    void countFeatures(Json::Value& document, CapsDBIF* caps, const std::wstring& model,
                       const std::wregex* exclusion);
    void countInitialSettingsSet(Json::Value& document, const std::wstring& model);
    // The integer at the path plus one; a missing or non-integer member counts as 0, and a
    // count at the largest integer stays there.
    static void increase(Json::Value& document, const std::wstring& path,
                         const JsonPath::Args& args);

    std::wstring scope_;
    std::wstring documentName_;
    MetaDataIF* metaData_;
    std::shared_ptr<LocalStorage> storage_;
    std::wstring exclusionPattern_;
};
