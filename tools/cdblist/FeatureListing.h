// A printer's features as its user reads them, in the manner of a print queue's option
// listing: each feature by its display name with its keyword in brackets, its options the same
// way with the current one marked "*", unavailable options marked "(x)" with the constraint
// that disables them below, locked values with the customisation that locks them, the
// installable options in a section of their own, and table features as rows. Texts come from
// the wording database by the keys the items carry. Hidden items, and the button and internal
// items that carry no kind, are left out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"

class CapsDBIF;
class LangDB;

class FeatureListing {
  public:
    // Both stay the caller's and must outlive the listing.
    FeatureListing(CapsDBIF& capsDB, LangDB& wording);

    // The visible features, then the installable options.
    void write(std::ostream& out);

  private:
    void writeSection(std::ostream& out, const char* title, const CDB_Name_S* names);
    void writeItem(std::ostream& out, const CDB_Item_S& item);
    void writeTable(std::ostream& out, const CDB_Item_S& item);
    void writeConstraints(std::ostream& out, const CDB_Item_S& item);
    void writeOptionConstraints(std::ostream& out, const CDB_Item_S& item);
    void writeLock(std::ostream& out, const CDB_Item_S& item);

    std::string valueText(const CDB_Item_S& item);
    std::string optionsText(const CDB_Item_S& item);
    std::string cellText(const std::wstring& column, const std::wstring& cell);
    std::string conditionsText(const CDB_Condition_S* condition);
    std::string lockSource();

    // "Display [keyword]", or the keyword alone when the wording has no text for it.
    std::string named(const std::wstring& text, const std::wstring& keyword);
    std::string featureName(const std::wstring& item);
    std::string optionName(const std::wstring& item, const std::wstring& option, int flags = 0);
    std::wstring currentValue(const wchar_t* item);

    CapsDBIF& capsDB_;
    LangDB& wording_;
};
