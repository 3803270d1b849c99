// The builders of the built-in option tree: one per OPTITEM, keeping it in step with its item of
// the capability database (its control type, choices, value and flags), and the set of them
// that passes every change on in the sheet's order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <compstui.h>

#include "common/include/CdbRecords.h"

class CapsDBIF;
class LangDB;
class StringHash;

// The base builder: an item of a kind the tree cannot show, with no type, never written.
class OptItemBuilder {
  public:
    OptItemBuilder(CapsDBIF* database, LangDB* wording, const std::wstring& name, OPTITEM* item);
    virtual ~OptItemBuilder();
    OptItemBuilder(const OptItemBuilder&) = delete;
    OptItemBuilder& operator=(const OptItemBuilder&) = delete;

    // Gives the OPTITEM its type from the database's record.
    virtual bool setup(const CDB_Item_S& record);
    // A change of any OPTITEM of the sheet.
    virtual void onSelectionChanged(OPTITEM* changed);

    // Name, display name, size, level, user data and flags of the OPTITEM.
    void initialise(const CDB_Item_S& record);
    const std::wstring& name() const { return name_; }

  protected:
    // Its own item is the one whose user data holds its name.
    bool isOwnItem(const OPTITEM* changed) const;
    // The disabled, locked and hidden flags read again from the database.
    void refreshItemFlags();
    // Writes the value (the dependent items follow); OPTIF_CHANGED follows the answer.
    void writeValue(OPTITEM* changed, const std::wstring& value);
    // A zeroed type with count OPTPARAMs (each zeroed and sized).
    void makeType(BYTE type, WORD count);

    CapsDBIF* database_;
    LangDB* wording_;
    std::wstring name_;
    std::wstring displayName_;
    OPTITEM* item_;
    std::shared_ptr<OPTTYPE> type_;
    std::shared_ptr<std::vector<OPTPARAM>> params_;
};

class RangeItemBuilder : public OptItemBuilder {
  public:
    using OptItemBuilder::OptItemBuilder;
    bool setup(const CDB_Item_S& record) override;
    void onSelectionChanged(OPTITEM* changed) override;
};

class StringItemBuilder : public OptItemBuilder {
  public:
    using OptItemBuilder::OptItemBuilder;
    bool setup(const CDB_Item_S& record) override;
    void onSelectionChanged(OPTITEM* changed) override;

  private:
    std::shared_ptr<std::vector<wchar_t>> buffer_;
};

class PickOneItemBuilder : public OptItemBuilder {
  public:
    PickOneItemBuilder(CapsDBIF* database, LangDB* wording, const std::wstring& name,
                       OPTITEM* item);
    ~PickOneItemBuilder() override;
    bool setup(const CDB_Item_S& record) override;
    void onSelectionChanged(OPTITEM* changed) override;

  private:
    void refreshOptionFlags();

    std::vector<std::wstring> optionNames_;
    std::unique_ptr<StringHash> texts_;
};

// The builder of a record's kind.
std::unique_ptr<OptItemBuilder> makeOptItemBuilder(const CDB_Item_S& record, CapsDBIF* database,
                                                   LangDB* wording, const std::wstring& name,
                                                   OPTITEM* item);

class OptItemBuilderSet {
  public:
    // False for an empty list; replaces the stored one.
    bool setNames(const std::vector<std::wstring>& names);
    // False for an empty name or a null builder, and when the name has a builder already (the
    // first one is kept): the builder is then gone.
    bool add(const std::wstring& name, std::unique_ptr<OptItemBuilder> builder);
    // Every builder in the sheet's order hears of the change.
    void dispatch(OPTITEM* changed);

  private:
    std::vector<std::wstring> names_;
    std::map<std::wstring, std::unique_ptr<OptItemBuilder>> builders_;
};
