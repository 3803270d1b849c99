// A filter that corrects its item's value whenever the item is refreshed: every applicable
// correction action sets its value in list order, so the last applicable one wins.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CorrectionAction.h"
#include "driver/capsdb/capsdb/FilterItem.h"

class CorrectionFilter : public FilterItem {
  public:
    // Null when the item or the model is missing; the actions then stay with the caller.
    static std::unique_ptr<CorrectionFilter> create(const std::wstring& name, CapsItem* wrapped,
                                                    CapsModel* model,
                                                    CorrectionActionList&& actions);
    // Reads a filter after its "correctfileter" keyword, over the model's current item of
    // its name; null when there is none.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);

    // Empty, for reading.
    CorrectionFilter() = default;

    // The corrections (set with mode 0, answers not looked at), then the item's refresh.
    bool refresh() override;
    bool writeTo(SsdStream& stream) override;

    const CorrectionActionList& actions() const { return actions_; }

  private:
    CorrectionFilter(const std::wstring& name, CapsItem* wrapped, CapsModel* model,
                     CorrectionActionList actions);

    CorrectionActionList actions_;
};
