/*
 * Describes the image watermark lists to the shared EntryStore and adds a check of the file type.
 * The create function passes the list name to createStore, and the constructor hands the layout to
 * the base class, which works from it. The feature group uses the same "piw_" names as the
 * columns, so a setting's name is also its key in an entry.
 */
#include "hook/plugin/pdl/qivs/interface/ImageWatermarkStore.h"

namespace {

EntryStoreLayout imageLayout() {
    EntryStoreLayout layout;
    layout.prefix = L"piw";
    layout.columns = {L"piw_namelist", L"piw_namestring",     L"piw_filepath",
                      L"piw_size",     L"piw_firstpageonly",  L"piw_opaque",
                      L"piw_repeat",   L"piw_perlogicalpage", L"piw_type",
                      L"piw_nameid",   L"piw_textid",         L"piw_position"};
    // The flag is true for the four switches and piw_type, whose values are among tableWords, and
    // false for the size and the position, which are not.
    layout.members = {{L"opaque", L"piw_opaque", true},
                      {L"repeat", L"piw_repeat", true},
                      {L"perlogicalpage", L"piw_perlogicalpage", true},
                      {L"firstpageonly", L"piw_firstpageonly", true},
                      {L"type", L"piw_type", true},
                      {L"size", L"piw_size", false},
                      {L"position", L"piw_position", false}};
    layout.textIds = {{L"name_id",
                       L"name",
                       L"piw_nameid",
                       {L"piw_namelist", L"piw_namestring"},
                       L"piw_namestring"},
                      {L"text_id", L"filepath", L"piw_textid", {L"piw_filepath"}, L"piw_filepath"}};
    layout.tableWords = {L"preset", L"users", L"on", L"off"};
    return layout;
}

}  // namespace

std::shared_ptr<ImageWatermarkStore> ImageWatermarkStore::create(
    const std::shared_ptr<LocalStorage>& storage, LangDB* langDB) {
    return createStore<ImageWatermarkStore>(storage, langDB, L"imagewatermark");
}

// The layout comes from a free function because it is needed before the base class exists.
ImageWatermarkStore::ImageWatermarkStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB)
    : EntryStore(std::move(lists), langDB, imageLayout()) {}

void ImageWatermarkStore::checkValue(const EntryMap& values, EntryCheckResult& result) {
    checkFile(lookupValue(values, L"piw_filepath"), L".bmp", result);
}
