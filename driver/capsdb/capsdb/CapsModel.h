// The items of one printer model, held by name and in priority order, written to and read
// from the serialised model stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/foundation/Utf16.h"

class CapsItem;
class InnerPsdLoader;
class ModelDocumentReader;
class ReferenceContext;
class SsdStream;

// The values or item names a reference stands for.
using ReferenceList = std::shared_ptr<std::vector<std::wstring>>;

class CapsModel {
  public:
    CapsModel();
    // Deletes every item of the list.
    ~CapsModel();
    CapsModel(const CapsModel&) = delete;
    CapsModel& operator=(const CapsModel&) = delete;

    // Takes ownership. A null item is ignored; the first item registered under a name stays
    // the one found by that name, but every item is kept in the list.
    void addItem(CapsItem* item);
    CapsItem* findItem(const std::wstring& name) const;
    // Installs a filter in place of the item it wraps (found through asItemAlt), or adds it.
    // The filter owns the wrapped item from then on.
    void replaceItem(CapsItem* filter);
    // Sorts by priority when needed, then refreshes every item in list order.
    void refreshAll();
    // Sorts the list by ascending priority, keeping the order of equal priorities, unless it
    // is sorted already.
    void sortIfNeeded();

    // A new model filled from the two documents by the model-document reader, whose
    // constraints get the context; null when the reader fails. Exceptions of the reader pass.
    static std::unique_ptr<CapsModel> loadFromPsd(const std::wstring& modelName,
                                                  InnerPsdLoader& modelDocument,
                                                  InnerPsdLoader& innerDocument,
                                                  ReferenceContext* context, uint8_t customized);
    // The same with another reader.
    static std::unique_ptr<CapsModel> loadFromPsd(const std::wstring& modelName,
                                                  InnerPsdLoader& modelDocument,
                                                  InnerPsdLoader& innerDocument,
                                                  ModelDocumentReader& reader, uint8_t customized);
    // A model rebuilt from the stream at its read position; items that cannot be read end
    // the reading, keeping what was read.
    static std::unique_ptr<CapsModel> readSsd(SsdStream& stream, ReferenceContext* context);
    // A copy of a model as readSsd made it, with the given context, which is what reading
    // the same stream again would make: every item of its own, none shared. Null when the
    // model holds an item of a kind the stream does not hold, or one with a feature lock.
    static std::unique_ptr<CapsModel> copyRead(const CapsModel& model, ReferenceContext* context);
    // Appends the customised flag and every item in priority order. A null stream writes
    // nothing. Always true.
    bool writeSsd(SsdStream* stream);

    // Value references: "@refitem", "@measure", "@chapterpages_inputtray",
    // "@base_pickoneelement", "@loginname"; any other text stands for itself. The model and
    // the context may be null.
    static ReferenceList resolveReference(CapsModel* model, const std::wstring& text,
                                          ReferenceContext* context);
    // Which of those a text is, found from the text alone (the first keyword of that order
    // it holds).
    enum class ValueReference : uint8_t {
        itself,
        refItem,
        measure,
        chapterPageTrays,
        baseOption,
        loginName
    };
    static ValueReference valueReferenceOf(const std::wstring& text);
    // The item and option names of "@base_pickoneelement:item,option" (the option empty
    // without a ","); false without a ":", when the reference stands for an empty value.
    static bool baseOptionNames(const std::wstring& text, std::wstring& itemName,
                                std::wstring& optionName);
    // Item-name references: "@all_inputtray", "@all_mediatype", "@documentbody_inputtray",
    // "@documentbody_mediatype", "@measure"; any other text stands for itself.
    static ReferenceList resolveItemReference(CapsModel* model, const std::wstring& text);
    // Whether the text holds one of the item-name references' keywords; any other text
    // stands for itself as item names, whatever the model.
    static bool isItemReference(const std::wstring& text);

    uint8_t customized() const { return customized_; }
    void setCustomized(uint8_t customized) { customized_ = customized; }
    // The items in list order (priority order after a sort).
    const std::vector<CapsItem*>& itemList() const { return list_; }
    bool isSorted() const { return sorted_; }
    // Changes whenever a name may come to find another item (an item added or replaced):
    // an item found by name stays the one found while the generation holds.
    uint64_t generation() const { return generation_; }

  private:
    // Names are told apart by their UTF-16 units (as Utf16::compare does), so hashing and
    // equality both go by the units; lookups cost one hash instead of a tree of compares.
    struct NameHash {
        size_t operator()(const std::wstring& name) const;
    };
    struct NameEqual {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };
    std::unordered_map<std::wstring, CapsItem*, NameHash, NameEqual> items_;
    std::vector<CapsItem*> list_;
    bool sorted_ = false;
    uint8_t customized_ = 0;
    uint64_t generation_ = 1;
};
