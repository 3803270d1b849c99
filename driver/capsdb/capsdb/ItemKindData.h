// The record that a kind adds to its description (the option list of a pickone item, the
// four values of a range, a string limit, a table record). Each kind derives its own record,
// which is freed through this base.
#pragma once

class ItemKindData {
  public:
    virtual ~ItemKindData() = default;
};
