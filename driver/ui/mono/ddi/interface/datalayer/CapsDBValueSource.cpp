/*
 * Copies what the capability database client lends into strings the caller owns. The name getters
 * share one helper and differ in the list they ask for; a current value is copied and its buffer
 * then goes back to the client.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBValueSource.h"

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

namespace {

// The lists stay the client's; a null list is one the database does not have.
bool copyNames(const CDB_Name_S* list, std::vector<std::wstring>& names) {
    names.clear();
    // A null list answers false with the names already emptied, so old entries do not outlive a
    // failure.
    return list && CapsDBUtil::collectNames(list, names);
}

}  // namespace

bool CapsDBValueSource::getFeatureNames(std::vector<std::wstring>& names) {
    return copyNames(client_->getFeatureNameList(), names);
}

bool CapsDBValueSource::getAttributeNames(std::vector<std::wstring>& names) {
    return copyNames(client_->getAttributeNameList(), names);
}

bool CapsDBValueSource::getOptionNames(std::vector<std::wstring>& names) {
    return copyNames(client_->getOptionNameList(), names);
}

bool CapsDBValueSource::getCurrentValue(const std::wstring& name, std::wstring& value) {
    wchar_t* stream = client_->getItemCurrentValue(name.c_str());
    if (!stream)
        return false;
    // The copy comes first because the stream must not be read after its release.
    value = stream;
    client_->releaseStream(stream);
    return true;
}

void CapsDBValueSource::setMultiItemCurrentValue(const std::wstring& members) {
    client_->setMultiItemCurrentValue(members.c_str());
}
