// Display texts by key from the wording database, for the list-like components: a key without
// wording shows the key itself.
#pragma once

#include <string>

class MetaDataIF;

class WordingResolver {
  public:
    explicit WordingResolver(MetaDataIF* metaData = nullptr) : metaData_(metaData) {}
    virtual ~WordingResolver() = default;

    // The option's text (group, "_", key), else the key's own text, else the key.
    virtual std::wstring textFor(const std::wstring& group, const std::wstring& key);
    // The key's text, else the key.
    virtual std::wstring textFor(const std::wstring& key);

    void setMetaData(MetaDataIF* metaData) { metaData_ = metaData; }

  private:
    MetaDataIF* metaData_;
};
