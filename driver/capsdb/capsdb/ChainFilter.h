// A filter that sets other items when its item takes a new value from an ordinary set: the
// model is refreshed, then every link whose trigger is the new value fires. Targets are set
// with mode 0 through their own filters, so chains cascade.
//
// A chain that leads back to a filter still firing its links (A sets B sets A) sets that
// item's value but fires nothing and refreshes nothing. No filter is then twice among the
// sets in progress, so a cascade is at most as deep as the model has chain filters and ends.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/ChainLink.h"
#include "driver/capsdb/capsdb/FilterItem.h"

class ChainFilter : public FilterItem {
  public:
    // Null when the item or the model is missing; the links then stay with the caller.
    static std::unique_ptr<ChainFilter> create(const std::wstring& name, CapsItem* wrapped,
                                               CapsModel* model, ChainLinkList&& links);
    // Reads a filter after its "chainfilter" keyword, over the model's current item of its
    // name; null when there is none.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);

    // Empty, for reading.
    ChainFilter() = default;

    // The item's set; when it accepted a mode-0 value: refresh the model, fire the links.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    bool writeTo(SsdStream& stream) override;

    const ChainLinkList& links() const { return links_; }

  private:
    ChainFilter(const std::wstring& name, CapsItem* wrapped, CapsModel* model, ChainLinkList links);

    ChainLinkList links_;
    bool firing_ = false;
};
