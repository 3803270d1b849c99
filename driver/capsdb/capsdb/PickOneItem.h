// A feature whose value is one of a fixed, ordered list of options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/OptionInfo.h"
#include "driver/capsdb/capsdb/PickOneInfo.h"
#include "driver/capsdb/capsdb/PoeItem.h"

class PickOneItem : public CapsItem {
  public:
    // The option named by the first value of the value text becomes current (none when no
    // option has that name).
    PickOneItem(const std::wstring& name, const std::wstring& category,
                const std::wstring& valueText, bool hidden, int32_t priority,
                const DataInfoList& dataInfos, ConstraintList constraints, PoeItemList options);
    ~PickOneItem() override;

    std::wstring optionText(const std::wstring& value) override;
    // The current option's keyword (a custom option reports its base option's).
    std::wstring currentValue() override;
    // Refused when a lock is attached that does not allow the value.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::shared_ptr<ItemInfo> describe() override;
    bool refresh() override;
    bool setDefaultValue(const std::wstring& value) override;
    // Selects the option whose device codes meet the reported ones; the last match wins.
    void updateFromDevice(const std::wstring& kind, const std::vector<int32_t>& codes) override;
    // Selects the option all of whose plug-in values prefix a reported text; the last wins.
    void updateFromPlugin(const std::vector<std::wstring>& values) override;
    bool linkOption(const std::wstring& name, const std::wstring& baseName,
                    const std::wstring& text) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    std::wstring optionValueText(const std::wstring& name) override;
    bool applyConstraintValue(Constraint& constraint) override;
    bool hasOptionData() override;
    bool hasOption(const std::wstring& name) override;
    bool writeTo(SsdStream& stream) override;
    std::shared_ptr<OptionStaticInfoList> optionStaticInfos() override;
    std::wstring dataValueText(int32_t id) override;
    // Keeps a fixed value that names an option, else the allowed values that do (in option
    // order); refuses when neither remains.
    bool acceptFeatureLock(std::wstring& fixedValue,
                           std::vector<std::wstring>& allowedValues) override;

    // The options, still owned by the item.
    std::vector<PoeItem*> copyOptions() const;
    // The first option of exactly that name (the map keeps the first of a name), or null.
    PoeItem* findOption(const std::wstring& name) const;
    void setCurrentOption(PoeItem* option) { currentOption_ = option; }
    PoeItem* currentOption() const { return currentOption_; }
    // Selects the first option of that name; a constrained one only when forced (mode 1).
    bool trySelect(const std::wstring& name, int mode);
    // Tries every other option (not the current or default value) until one is taken.
    bool selectAlternative();

    // Reads a pickone item after its "pickone" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

  protected:
    PickOneItem() = default;
    virtual const wchar_t* keyword() const { return L"pickone"; }
    // Reads the base record and the options into an empty item.
    void readItem(SsdStream& stream, CapsModel* model, ReferenceContext* context);
    // The other item's fields and options, each option of the same kind; the current and
    // base options are this item's counterparts of the other's. False when an option's kind
    // is not copied or a pointer leads outside the other's options.
    bool copyItem(const PickOneItem& other, CapsModel* model, ReferenceContext* context);

  private:
    // Forces the option whose codes meet a report (the last match wins), else the last option
    // without codes, else an empty value. codesOf gives an option's codes for the report.
    template <typename CodesOf, typename Matches>
    void selectReported(CodesOf codesOf, Matches matches);
    void rebuildMap();
    void linkCustomMediaTypes();

    PoeItem* currentOption_ = nullptr;
    PoeItemList options_;
    // The options sorted by name, equal names in list order: every item of every object
    // builds one, and a sorted list costs one allocation where a map costs two per option.
    std::vector<PoeItem*> optionIndex_;
};
