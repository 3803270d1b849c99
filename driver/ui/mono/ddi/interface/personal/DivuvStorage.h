// What both stores share: their creation arguments, the stored form of their documents and
// the account values they fill into the documents they read.
#pragma once

#include <functional>
#include <memory>

#include "driver/ui/mono/ddi/interface/personal/AccountValueCache.h"
#include "driver/ui/mono/ddi/interface/personal/DivuvStorageIF.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalDataContext.h"
#include "driver/ui/mono/ddi/interface/personal/StoredForm.h"

class DivuvStorage : public DivuvStorageIF {
  public:
    bool applyAccountValues(std::vector<BYTE>& document, bool withLogin) override;
    bool applyUserCode(std::vector<BYTE>& document) override;

  protected:
    DivuvStorage(const PersonalDataContext& context, StoredForm::Scope scope)
        : context_(context), form_(context.translator, scope) {}

    // Reads after a document was looked for: the current and default documents are completed
    // with the user code, and one that was not found still counts when it now has a member.
    bool completeRead(bool found, std::vector<BYTE>& document);
    // Before a current or default document is replaced: the stored one's account values are
    // carried over, when an account library is installed (only then is it read) and the
    // stored one decodes.
    void carryAccountValues(const std::function<bool(std::vector<BYTE>&)>& readStored,
                            std::vector<BYTE>& document);

    PersonalDataContext context_;
    StoredForm form_;

  private:
    std::unique_ptr<AccountValueCache> cache_;
};
