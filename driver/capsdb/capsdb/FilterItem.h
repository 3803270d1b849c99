// The base of the items that stand in a model in place of another item under its name: the
// filter owns that item, passes almost every operation on to it and adds behaviour around a
// few of them. Filters may wrap filters.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"

class CapsModel;

class FilterItem : public CapsItem {
  public:
    // The filter's own base part carries the name, is hidden and has priority 0.
    FilterItem(const std::wstring& name, CapsItem* wrapped, CapsModel* model);
    // Empty, for a filter about to be read from the action cache.
    FilterItem();
    // Deletes the wrapped item.
    ~FilterItem() override;

    // One level down; asItem, passed on, reaches the innermost item.
    CapsItem* asItemAlt() override;
    CapsItem* asItem() override;
    const std::wstring& name() const override;
    const std::wstring& category() const override;
    std::wstring& auxText() override;
    std::wstring optionText(const std::wstring& value) override;
    int32_t reservedValue() const override;
    int32_t priority() const override;
    const std::wstring& currentValueRef() override;
    std::wstring currentValue() override;
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::vector<DataItem> dataItems() override;
    std::shared_ptr<ItemInfo> describe() override;
    bool refresh() override;
    bool evaluateConstraints() override;
    bool setDefaultValue(const std::wstring& value) override;
    // The filter's own base part only, as are updateFromPlugin, optionSource and commitValue.
    bool setHidden(bool hidden) override;
    bool resetToDefault() override;
    ItemStaticInfo staticInfo() override;
    void updateFromDevice(const std::wstring& kind, const std::vector<int32_t>& codes) override;
    void updateFromPlugin(const std::vector<std::wstring>& values) override;
    bool linkOption(const std::wstring& name, const std::wstring& baseName,
                    const std::wstring& text) override;
    bool attachLock(FeatureLock* lock) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    bool forceCurrentValue(const std::wstring& value) override;
    std::wstring optionValueText(const std::wstring& name) override;
    bool applyConstraintValue(Constraint& constraint) override;
    bool isHidden() const override;
    bool hasDataInfo() const override;
    void setDataInfos(const DataInfoList& dataInfos) override;
    bool hasPriority() const override;
    void setPriority(int32_t priority) override;
    bool hasOptionData() override;
    bool hasOption(const std::wstring& name) override;
    bool setRequired(bool required) override;
    void releaseLock() override;
    bool isPluginBacked() const override;
    // Always true; makeSettable has no effect.
    bool isSettable() override;
    bool makeSettable() override;
    // The base part only; each concrete filter writes its own layout.
    bool writeTo(SsdStream& stream) override;
    std::wstring optionSource() const override;
    void commitValue() override;
    // None, and an empty text.
    std::shared_ptr<OptionStaticInfoList> optionStaticInfos() override;
    std::wstring dataValueText(int32_t id) override;
    bool acceptFeatureLock(std::wstring& fixedValue,
                           std::vector<std::wstring>& allowedValues) override;

    // Replaces the wrapped pointer (the old item is not deleted).
    virtual void setWrapped(CapsItem* wrapped);
    // The filter's own name, equal to the wrapped item's.
    virtual const std::wstring& key() const;

    CapsItem* wrapped() const { return wrapped_; }
    CapsModel* model() const { return model_; }

  protected:
    // Reads the base part written by writeTo (after the kind keyword) and keeps the model.
    void readBase(SsdStream& stream, CapsModel* model, ReferenceContext* context);
    // Takes the model's current item of the filter's name (which may be a filter read
    // earlier) as the wrapped one; false when the model has none. Called once the whole
    // record is read, so a reader that throws never holds an item the model still owns.
    bool wrapModelItem();

    // The stream layout of a concrete filter: its keyword, the base part, the count and each
    // record.
    template <typename RecordList>
    bool writeFilter(SsdStream& stream, const wchar_t* keyword, const RecordList& records);
    // Reads a concrete filter after its keyword: the base part and the records into the
    // filter's list; null when the model has no item of the filter's name.
    template <typename Filter, typename Record>
    static std::unique_ptr<CapsItem> readFilter(
        SsdStream& stream, CapsModel* model, ReferenceContext* context,
        std::vector<std::unique_ptr<Record>> Filter::*records);

    CapsItem* wrapped_ = nullptr;
    CapsModel* model_ = nullptr;
};

template <typename RecordList>
bool FilterItem::writeFilter(SsdStream& stream, const wchar_t* keyword, const RecordList& records) {
    stream.writeString(keyword);
    CapsItem::writeTo(stream);
    stream.writeInt(static_cast<int32_t>(records.size()));
    for (const auto& record : records) {
        record->writeTo(stream);
    }
    return true;
}

template <typename Filter, typename Record>
std::unique_ptr<CapsItem> FilterItem::readFilter(
    SsdStream& stream, CapsModel* model, ReferenceContext* context,
    std::vector<std::unique_ptr<Record>> Filter::*records) {
    std::unique_ptr<Filter> filter = readerAllocation(new (std::nothrow) Filter());
    filter->readBase(stream, model, context);
    stream.readList(filter.get()->*records, [&](std::unique_ptr<Record>& record) {
        record = Record::readFrom(stream, model);
        return true;
    });
    if (!filter->wrapModelItem()) {
        return nullptr;
    }
    return filter;
}
