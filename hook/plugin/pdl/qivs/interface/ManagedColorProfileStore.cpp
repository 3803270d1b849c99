/*
 * Supplies EntryStore with the layout of the colour profile lists and checks an entry's profile
 * file. Unlike the watermark stores it sets no textIds, so the name and path are listed as
 * ordinary members.
 */
#include "hook/plugin/pdl/qivs/interface/ManagedColorProfileStore.h"

namespace {

constexpr size_t kMostEntries = 16;

EntryStoreLayout profileLayout() {
    EntryStoreLayout layout;
    layout.prefix = L"pcp";
    // EntryFieldFeature asks its store for "pcp_filepath" by that literal name, so a renamed
    // column must be changed there too.
    layout.columns = {L"pcp_managed_colorprofile", L"pcp_namestring", L"pcp_filepath", L"pcp_type"};
    layout.keyPrefix = L"mcp_";
    // Only the type is flagged: its value is one of tableWords, while the names and the path are
    // free text.
    layout.members = {{L"managed_colorprofile", L"pcp_managed_colorprofile", false},
                      {L"name", L"pcp_namestring", false},
                      {L"filepath", L"pcp_filepath", false},
                      {L"type", L"pcp_type", true}};
    layout.tableWords = {L"preset", L"users", L"on", L"off"};
    layout.entryLimit = kMostEntries;
    layout.reportsNoSelection = true;
    return layout;
}

}  // namespace

std::shared_ptr<ManagedColorProfileStore> ManagedColorProfileStore::create(
    const std::shared_ptr<LocalStorage>& storage, LangDB* langDB) {
    return createStore<ManagedColorProfileStore>(storage, langDB, L"managedcolorprofile");
}

ManagedColorProfileStore::ManagedColorProfileStore(std::shared_ptr<EntryListStorage> lists,
                                                   LangDB* langDB)
    : EntryStore(std::move(lists), langDB, profileLayout()) {}

void ManagedColorProfileStore::checkValue(const EntryMap& values, EntryCheckResult& result) {
    checkFile(lookupValue(values, L"pcp_filepath"), L".qcm", result);
}
