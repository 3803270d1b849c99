// An option of a pickone item: a named choice with its own constraints, data values, device
// codes and plug-in values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/DataValue.h"
#include "driver/capsdb/capsdb/OptionInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

using DataValueList = std::vector<std::unique_ptr<DataValue>>;
using AttributePair = std::pair<std::wstring, std::wstring>;
using AttributePairList = std::vector<AttributePair>;

class PoeItem {
  public:
    // What an option is made of and never changes once made: the copies of a model share it.
    struct Terms {
        std::wstring name;
        std::vector<int32_t> deviceCodes;
        std::vector<int32_t> localDeviceCodes;
        std::vector<std::wstring> pluginValues;
        AttributePairList attributes;
    };

    PoeItem(const std::wstring& name, const std::vector<int32_t>& deviceCodes,
            const std::vector<int32_t>& localDeviceCodes,
            const std::vector<std::wstring>& pluginValues, const AttributePairList& attributes,
            DataValueList dataValues, ConstraintList constraints);
    virtual ~PoeItem();
    PoeItem(const PoeItem&) = delete;
    PoeItem& operator=(const PoeItem&) = delete;

    // Reports the constraints active at their last evaluation; evaluates nothing.
    virtual std::shared_ptr<OptionInfo> describe();
    virtual void setDisplayText(const OptionInfo& info);
    virtual void setDisplayText(const OptionStaticInfo& info);
    virtual std::wstring dataValueText(int32_t id) const;
    // Evaluates every constraint; true when at least one is active.
    virtual bool isConstrained();
    virtual const std::wstring& name() const;
    virtual const std::wstring& displayText() const;
    virtual std::shared_ptr<OptionStaticInfo> staticInfo() const;
    virtual const std::vector<int32_t>& deviceOptionCodes() const;
    virtual const std::vector<int32_t>& localDeviceOptionCodes() const;
    virtual const std::vector<std::wstring>& pluginValues() const;
    // The keyword the item reports while this option is current.
    virtual std::wstring valueName() const;
    virtual bool hasDataValues() const;
    virtual void setDataValues(DataValueList dataValues);
    virtual AttributePairList attributePairs() const;
    virtual void addConstraint(std::unique_ptr<Constraint> constraint);
    // Writes the option's keyword, then its body.
    virtual bool writeTo(SsdStream& stream) const;

    // Reads an option body after its keyword: "orbispoe" makes a custom option, any other
    // keyword a plain one. Fields the data cannot hold stay empty.
    static std::unique_ptr<PoeItem> read(const std::wstring& keyword, SsdStream& stream,
                                         CapsModel* model, ReferenceContext* context);
    // The same option of another model, of the same kind, without a base option. Never null.
    virtual std::unique_ptr<PoeItem> copyFor(CapsModel* model, ReferenceContext* context) const;

    const ConstraintList& constraints() const { return constraints_; }

  protected:
    explicit PoeItem(const std::wstring& name);
    virtual const wchar_t* keyword() const { return L"poe"; }
    std::vector<std::shared_ptr<ConstraintInfo>> activeConstraintInfos() const;
    void readBody(SsdStream& stream, CapsModel* model, ReferenceContext* context);
    void copyFields(const PoeItem& other, CapsModel* model, ReferenceContext* context);

    std::shared_ptr<const Terms> terms_;
    ConstraintList constraints_;
    // Replaced whole, never changed in place, so shared as the terms are.
    std::shared_ptr<const DataValueList> dataValues_;
    std::wstring displayText_;
};

using PoeItemList = std::vector<std::unique_ptr<PoeItem>>;
