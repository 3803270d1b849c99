// The model-document reader: builds the items of one model element of a model document,
// completed by the inner-data document, into a capability model.
//
// Every element is reached by an XPath query built from the item's query; names and ids
// from the documents go into those queries as XPath literals (xpathLiteral), so no text can
// change what a query selects. A reader skips, without a message, what it cannot use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/Condition.h"
#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/DataInfo.h"
#include "driver/capsdb/capsdb/ModelDocumentReader.h"
#include "driver/capsdb/capsdb/PoeItem.h"
#include "driver/capsdb/capsdb/StringLimit.h"

class CapsItem;
class InnerPsdLoader;
class PickOneItem;
class RangeItem;
class ReferenceContext;
class StorageItem;
class StringItem;
class XmlNode;

class PsdLoader : public ModelDocumentReader {
  public:
    // One occurrence of an option attribute: its value, and the item and option carrying it.
    struct ValueEntry {
        std::wstring value;
        std::wstring itemName;
        std::wstring optionName;
    };
    using ValueEntryList = std::vector<ValueEntry>;

    // The context (the host's printer information) is handed to every constraint built.
    explicit PsdLoader(ReferenceContext* context) : context_(context) {}

    // Reads the version, the model's items, the inner items, the generated items; sorts by
    // priority; gives data defaults to pickone items; adds the option-attribute features.
    // Always true.
    bool readModel(const std::wstring& modelId, InnerPsdLoader& modelDocument,
                   InnerPsdLoader& innerDocument, CapsModel& model) override;
    // Adds the storage item "psdversion"; true when it was added.
    virtual bool readPsdVersion(const InnerPsdLoader& document, CapsModel& model);
    // A storage, pickone, range or string item; null for any other type.
    virtual std::unique_ptr<CapsItem> readItem(const InnerPsdLoader& document, const XmlNode& node,
                                               const std::wstring& query, CapsModel& model);
    // A new item (inneritem "yes"), or null after completing the model's item of that name.
    virtual std::unique_ptr<CapsItem> readInnerItem(const InnerPsdLoader& document,
                                                    const XmlNode& node, const std::wstring& query,
                                                    CapsModel& model);

    virtual ConstraintList readConstraints(const InnerPsdLoader& document,
                                           const std::wstring& query, CapsModel& model);
    virtual std::unique_ptr<Constraint> readConstraint(const InnerPsdLoader& document,
                                                       const XmlNode& node,
                                                       const std::wstring& query, CapsModel& model);
    virtual ConditionList readConditions(const InnerPsdLoader& document, const std::wstring& query,
                                         CapsModel& model);
    // Null when the node has no expression or the expression has fewer than two blanks.
    virtual std::unique_ptr<Condition> readCondition(const InnerPsdLoader& document,
                                                     const XmlNode& node, CapsModel& model);

    // Null when the item has no options or its default names none of them.
    virtual std::unique_ptr<PickOneItem> readPickOne(const InnerPsdLoader& document,
                                                     const XmlNode& node, const std::wstring& query,
                                                     CapsModel& model);
    virtual DataInfoList readDataInfo(const InnerPsdLoader& document, const XmlNode& node,
                                      const std::wstring& query);
    // Makes the first option named by the resolved default the item's default.
    virtual bool checkDefaultOption(PickOneItem* item, const std::vector<PoeItem*>& options,
                                    const std::wstring& defaultText);
    virtual PoeItemList readOptions(const InnerPsdLoader& document, const std::wstring& itemName,
                                    const std::wstring& query, CapsModel& model);
    // Null for an option without a name; "+" names make custom options.
    virtual std::unique_ptr<PoeItem> readOption(const InnerPsdLoader& document,
                                                const std::wstring& itemName, const XmlNode& node,
                                                const std::wstring& query, CapsModel& model);
    virtual DataValueList readDataValues(const InnerPsdLoader& document, const std::wstring& query);
    virtual std::unique_ptr<DataValue> readDataValue(const InnerPsdLoader& document,
                                                     const XmlNode& node);
    virtual std::vector<int32_t> readOptionIds(const InnerPsdLoader& document,
                                               const std::wstring& query);
    virtual std::vector<int32_t> readLocalOptionIds(const InnerPsdLoader& document,
                                                    const std::wstring& query);
    virtual std::vector<std::wstring> readPluginFunctions(const InnerPsdLoader& document,
                                                          const std::wstring& query);

    // Null when the item has no "range" child.
    virtual std::unique_ptr<RangeItem> readRange(const InnerPsdLoader& document,
                                                 const XmlNode& node, const std::wstring& query,
                                                 CapsModel& model);
    virtual std::unique_ptr<StringItem> readString(const InnerPsdLoader& document,
                                                   const XmlNode& node, const std::wstring& query,
                                                   CapsModel& model);
    // The limits of the "string" children, then the fallback limit.
    virtual StringLimitList readStringLimits(const InnerPsdLoader& document,
                                             const std::wstring& query, CapsModel& model);
    virtual std::unique_ptr<StringLimit> readStringLimit(const InnerPsdLoader& document,
                                                         const XmlNode& node,
                                                         const std::wstring& query,
                                                         CapsModel& model);
    // 0 to 0 characters of the first limit's type, not required, no constraints; without a
    // first limit the type is empty.
    virtual std::unique_ptr<StringLimit> makeFallbackStringLimit(const StringLimit* first);

    // -1 when the attribute is absent.
    virtual int32_t readPriority(const XmlNode& node);
    virtual std::unique_ptr<StorageItem> readAttributeItem(const InnerPsdLoader& document,
                                                           const XmlNode& node,
                                                           const std::wstring& query);
    virtual std::wstring readDefault(const XmlNode& node);
    // Disables a "+" option of a media-type item while its base value is none of the other
    // options; null when there are no other options.
    virtual std::unique_ptr<Constraint> makePlusOptionConstraint(
        CapsModel& model, const std::wstring& itemName, const std::wstring& optionName,
        const std::vector<PoeItem*>& otherOptions);
    // One hidden feature per option attribute name of the "option" items.
    virtual void buildOptionAttributeFeatures(CapsModel& model);

    AttributePairList readOptionAttributes(const InnerPsdLoader& document,
                                           const std::wstring& query);
    std::unique_ptr<PickOneItem> makeOptionAttributeFeature(const std::wstring& attributeName,
                                                            const ValueEntryList& entries,
                                                            CapsModel& model);
    PoeItemList makeOptionAttributeOptions(const ValueEntryList& entries);
    // Fixes the value when the item's value is the option; null when it cannot be built.
    std::unique_ptr<Constraint> makeOptionAttributeConstraint(CapsModel& model,
                                                              const std::wstring& itemName,
                                                              const std::wstring& optionName,
                                                              const std::wstring& value);

    // The expression text form: left operand, operator and right operand separated by single
    // blanks; text after a third blank is ignored. False with fewer than two blanks.
    static bool splitExpression(const std::wstring& expression, std::wstring& name,
                                std::wstring& op, std::wstring& value);

  protected:
    // Attribute values: absent is empty, a flag is exactly "yes", an integer reads as the C
    // library's base-10 conversion does (0 without digits).
    static std::wstring textOf(const XmlNode& node, const wchar_t* attribute);
    static bool flagOf(const XmlNode& node, const wchar_t* attribute);
    static int32_t integerOf(const XmlNode& node, const wchar_t* attribute);
    // Queries below an element query: its children of a name, its n-th child of a name
    // (from 1), and its child of a name whose "name" attribute is the given text.
    static std::wstring childQuery(const std::wstring& query, const wchar_t* child);
    static std::wstring nthChildQuery(const std::wstring& query, const wchar_t* child, size_t n);
    static std::wstring namedChildQuery(const std::wstring& query, const wchar_t* child,
                                        const std::wstring& name);

  private:
    void readModelItems(const InnerPsdLoader& document, const std::wstring& modelId,
                        CapsModel& model);
    void readInnerItems(const InnerPsdLoader& document, CapsModel& model);
    void completeItem(const InnerPsdLoader& document, const XmlNode& node,
                      const std::wstring& query, CapsItem& item);
    void completeOptionDataValues(const InnerPsdLoader& document, const std::wstring& query,
                                  PickOneItem& item);
    void giveDataDefaults(CapsModel& model);
    void linkPlusOptions(CapsModel& model, const std::wstring& itemName,
                         const PoeItemList& options);

    ReferenceContext* context_ = nullptr;
};
