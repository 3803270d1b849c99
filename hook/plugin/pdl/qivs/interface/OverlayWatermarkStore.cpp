/*
 * Gives EntryStore the column layout of the overlay lists and checks the overlay file of an entry.
 * Construction runs from create through createStore to the constructor, which builds the layout
 * for the base class. The column names match the "pow_" feature names, which is how a feature
 * finds its value in the selected entry.
 */
#include "hook/plugin/pdl/qivs/interface/OverlayWatermarkStore.h"

namespace {

EntryStoreLayout overlayLayout() {
    EntryStoreLayout layout;
    layout.prefix = L"pow";
    layout.columns = {L"pow_namelist",     L"pow_namestring", L"pow_filepath", L"pow_firstpageonly",
                      L"pow_bringtofront", L"pow_type",       L"pow_nameid",   L"pow_textid"};
    // All three members carry the flag, as the two switches hold on or off and the type holds
    // preset or users, all words of tableWords.
    layout.members = {{L"firstpageonly", L"pow_firstpageonly", true},
                      {L"bringtofront", L"pow_bringtofront", true},
                      {L"type", L"pow_type", true}};
    // The name has two columns, the list and the string, under one id; the file path has an id of
    // its own.
    layout.textIds = {{L"name_id",
                       L"name",
                       L"pow_nameid",
                       {L"pow_namelist", L"pow_namestring"},
                       L"pow_namestring"},
                      {L"text_id", L"filepath", L"pow_textid", {L"pow_filepath"}, L"pow_filepath"}};
    layout.tableWords = {L"preset", L"users", L"on", L"off"};
    return layout;
}

}  // namespace

std::shared_ptr<OverlayWatermarkStore> OverlayWatermarkStore::create(
    const std::shared_ptr<LocalStorage>& storage, LangDB* langDB) {
    return createStore<OverlayWatermarkStore>(storage, langDB, L"overlaywatermark");
}

OverlayWatermarkStore::OverlayWatermarkStore(std::shared_ptr<EntryListStorage> lists,
                                             LangDB* langDB)
    : EntryStore(std::move(lists), langDB, overlayLayout()) {}

void OverlayWatermarkStore::checkValue(const EntryMap& values, EntryCheckResult& result) {
    checkFile(lookupValue(values, L"pow_filepath"), L".qpo", result);
}
