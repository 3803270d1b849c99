/*
 * Passes a set on to the wrapped item and, once an ordinary set is accepted, refreshes the model
 * and fires the links in list order. A link sets its target through the model, which can lead back
 * into this filter, so a flag held by a scope guard tells a nested set from the outer one.
 */
#include "driver/capsdb/capsdb/ChainFilter.h"

#include "driver/capsdb/capsdb/CapsModel.h"

namespace {

// Marks a filter as firing for one scope, also when a set throws.
class FiringScope {
  public:
    // Must be made only while the flag is false: the destructor writes false, not the earlier
    // value, so a nested guard would end the outer one's protection.
    explicit FiringScope(bool& firing) : firing_(firing) { firing_ = true; }
    ~FiringScope() { firing_ = false; }
    FiringScope(const FiringScope&) = delete;
    FiringScope& operator=(const FiringScope&) = delete;

  private:
    bool& firing_;
};

}  // namespace

ChainFilter::ChainFilter(const std::wstring& name, CapsItem* wrapped, CapsModel* model,
                         ChainLinkList links)
    : FilterItem(name, wrapped, model), links_(std::move(links)) {}

std::unique_ptr<ChainFilter> ChainFilter::create(const std::wstring& name, CapsItem* wrapped,
                                                 CapsModel* model, ChainLinkList&& links) {
    if (!wrapped || !model) {
        return nullptr;
    }
    return std::unique_ptr<ChainFilter>(new ChainFilter(name, wrapped, model, std::move(links)));
}

std::unique_ptr<CapsItem> ChainFilter::read(SsdStream& stream, CapsModel* model,
                                            ReferenceContext* context) {
    return readFilter(stream, model, context, &ChainFilter::links_);
}

bool ChainFilter::setCurrentValue(const std::wstring& value, int mode) {
    // A copy: the caller's text may be another item's value that the links change.
    const std::wstring newValue(value);
    const bool accepted = wrapped_->setCurrentValue(newValue, mode);
    if (!accepted || mode != kSetByCaller || firing_) {
        return accepted;
    }
    FiringScope scope(firing_);
    model_->refreshAll();
    // A link's answer is ignored, so a refused target neither stops later links nor changes the
    // result.
    for (const auto& link : links_) {
        link->fire(model_, newValue);
    }
    return accepted;
}

bool ChainFilter::writeTo(SsdStream& stream) {
    return writeFilter(stream, L"chainfilter", links_);
}
