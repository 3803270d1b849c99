// The base class of every item of a capability model: a feature, option or attribute with
// its current and default value, hidden and disabled state, data descriptions, constraints,
// feature lock and option source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/DataInfo.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/ItemInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

// setCurrentValue modes.
enum : int {
    kSetByCaller = 0,      // a value chosen by a user or caller
    kSetForced = 1,        // forced (resets, lock release)
    kSetByConstraint = 2,  // a constraint's fix value
};

class CapsItem {
  public:
    // Resolves valueText (without a model) and takes its first value as current and default
    // value; throws std::out_of_range when it resolves to no value. "plugin" as category
    // becomes "option" with option source "plugin"; "option" has option source "device";
    // every other category "nooption".
    CapsItem(const std::wstring& name, const std::wstring& category, const std::wstring& valueText,
             bool hidden, int32_t priority, const DataInfoList& dataInfos,
             ConstraintList constraints);
    // Everything empty, for an item about to be read from a model stream.
    CapsItem();
    virtual ~CapsItem();
    CapsItem(const CapsItem&) = delete;
    CapsItem& operator=(const CapsItem&) = delete;

    virtual CapsItem* asItem();
    virtual CapsItem* asItemAlt();
    virtual const std::wstring& name() const;
    virtual const std::wstring& category() const;
    virtual std::wstring& auxText();
    virtual std::wstring optionText(const std::wstring& value);
    virtual int32_t reservedValue() const;
    virtual int32_t priority() const;
    virtual const std::wstring& currentValueRef();
    virtual std::wstring currentValue();
    virtual bool setCurrentValue(const std::wstring& value, int mode) = 0;
    virtual std::vector<DataItem> dataItems();
    virtual std::shared_ptr<ItemInfo> describe();
    virtual bool refresh();
    virtual bool evaluateConstraints();
    virtual bool setDefaultValue(const std::wstring& value);
    virtual bool setHidden(bool hidden);
    virtual bool resetToDefault();
    virtual ItemStaticInfo staticInfo();
    virtual void updateFromDevice(const std::wstring& kind, const std::vector<int32_t>& codes);
    virtual void updateFromPlugin(const std::vector<std::wstring>& values);
    virtual bool linkOption(const std::wstring& name, const std::wstring& baseName,
                            const std::wstring& text);
    // Takes ownership and answers true when no lock is attached; otherwise false and the
    // caller keeps the lock.
    virtual bool attachLock(FeatureLock* lock);
    virtual bool filterValues(std::wstring& value, std::vector<std::wstring>& values);
    virtual std::wstring kindName() = 0;
    virtual bool forceCurrentValue(const std::wstring& value);
    virtual std::wstring optionValueText(const std::wstring& name);
    virtual bool applyConstraintValue(Constraint& constraint);
    virtual bool isHidden() const;
    virtual bool hasDataInfo() const;
    virtual void setDataInfos(const DataInfoList& dataInfos);
    virtual bool hasPriority() const;
    virtual void setPriority(int32_t priority);
    virtual bool hasOptionData();
    virtual bool hasOption(const std::wstring& name);
    virtual bool setRequired(bool required);
    virtual void releaseLock();
    virtual bool isPluginBacked() const;
    virtual bool isSettable();
    virtual bool makeSettable();
    // Writes the common fields; kinds write their keyword before and their fields after.
    virtual bool writeTo(SsdStream& stream);
    virtual std::wstring optionSource() const;
    virtual void commitValue();
    virtual std::shared_ptr<OptionStaticInfoList> optionStaticInfos();
    virtual std::wstring dataValueText(int32_t id) = 0;
    // Whether the item takes a feature lock with this fixed value and these allowed values;
    // a kind may narrow both in place. The base refuses and clears both.
    virtual bool acceptFeatureLock(std::wstring& fixedValue,
                                   std::vector<std::wstring>& allowedValues);

    // Reads the common fields written by writeTo (after the keyword). Fields the data cannot
    // hold keep their defaults; throws std::out_of_range when the value text resolves to no
    // value.
    void readFrom(SsdStream& stream, CapsModel* model, ReferenceContext* context);
    // A copy of an item of a kind the model stream holds, for another model and its context,
    // as a read of the same stream would have made it; null for any other kind.
    virtual std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const;

    // Read access for the kinds and the model.
    const std::wstring& defaultValue() const { return defaultValue_; }
    const std::wstring& committedValue() const { return committedValue_; }
    const std::wstring& valueText() const { return valueText_; }
    bool isDisabled() const { return disabled_; }
    bool isValueFixed() const { return valueFixed_; }
    bool loadedHidden() const { return loadedHidden_; }
    const DataInfoList& dataInfos() const { return dataInfos_; }
    const ConstraintList& constraints() const { return constraints_; }
    FeatureLock* featureLock() const { return featureLock_.get(); }

  protected:
    // Every field of an item without a feature lock, its constraints bound to the model.
    void copyFields(const CapsItem& other, CapsModel* model, ReferenceContext* context);

    int32_t priority_ = 0;
    std::wstring name_;
    std::wstring currentValue_;
    bool disabled_ = false;
    bool valueFixed_ = false;
    std::wstring defaultValue_;
    std::wstring committedValue_;
    std::wstring auxText_;
    bool hidden_ = false;
    bool loadedHidden_ = false;
    std::wstring valueText_;
    DataInfoList dataInfos_;
    std::unique_ptr<FeatureLock> featureLock_;
    ConstraintList constraints_;
    bool pluginBacked_ = false;
    std::wstring optionSource_;
    std::wstring category_;
    int32_t reserved_ = 0;
};
