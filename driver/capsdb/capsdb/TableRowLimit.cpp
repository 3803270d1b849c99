/*
 * Keeps a row count range together with the constraints that can switch it off. admits looks at
 * the range alone, so a caller asks isExcluded first. Copying and reading both start from a limit
 * with default fields and fill it in place.
 */
#include "driver/capsdb/capsdb/TableRowLimit.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"

TableRowLimit::TableRowLimit(int32_t minRows, int32_t maxRows, bool flag,
                             ConstraintList constraints)
    : minRows_(minRows), maxRows_(maxRows), flag_(flag), constraints_(std::move(constraints)) {}

TableRowLimit::~TableRowLimit() = default;

TableInfo TableRowLimit::info() const {
    return TableInfo(minRows_, maxRows_, L"", flag_);
}

bool TableRowLimit::isExcluded() {
    return Constraint::anyActive(constraints_);
}

bool TableRowLimit::admits(std::size_t rowCount) const {
    // Both ends are included: 1 to 3 admits 1, 2 and 3. A maximum of -1 becomes 4294967295 and so
    // hardly limits anything, while a minimum of -1 shuts out every ordinary count.
    return static_cast<uint32_t>(minRows_) <= rowCount &&
           rowCount <= static_cast<uint32_t>(maxRows_);
}

bool TableRowLimit::writeTo(SsdStream& stream) const {
    // readFrom expects exactly this order: minimum, maximum, flag, constraints.
    stream.writeInt(minRows_);
    stream.writeInt(maxRows_);
    stream.writeFlag(flag_);
    Constraint::writeList(stream, constraints_);
    return true;
}

std::unique_ptr<TableRowLimit> TableRowLimit::copyFor(CapsModel* model,
                                                      ReferenceContext* context) const {
    auto limit = readerAllocation(new (std::nothrow) TableRowLimit());
    limit->minRows_ = minRows_;
    limit->maxRows_ = maxRows_;
    limit->flag_ = flag_;
    limit->constraints_ = Constraint::copyList(constraints_, model, context);
    return limit;
}

std::unique_ptr<TableRowLimit> TableRowLimit::readFrom(SsdStream& stream, CapsModel* model,
                                                       ReferenceContext* context) {
    auto limit = readerAllocation(new (std::nothrow) TableRowLimit());
    stream.readInt(limit->minRows_);
    stream.readInt(limit->maxRows_);
    stream.readFlag(limit->flag_);
    Constraint::readList(stream, model, context, limit->constraints_);
    return limit;
}
