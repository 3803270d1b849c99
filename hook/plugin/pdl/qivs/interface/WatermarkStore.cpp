/*
 * Describes the text watermark entries to the general entry store and adds two rules of its own.
 * checkValue reports an entry without a text, and finishEntry gives a preset entry the dialog face
 * when its font does not suit the screen. The font enumeration behind that second rule is made at
 * the first preset entry that needs it, shared by the following ones and dropped when load ends.
 */
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"

#include "hook/plugin/pdl/qivs/interface/FontList.h"

namespace {

// Names must agree across the parts. Of the eighteen columns, thirteen are filled by members and
// five belong to the two text rows: three for the name and two for the text.
EntryStoreLayout watermarkLayout() {
    EntryStoreLayout layout;
    layout.prefix = L"pwmk";
    layout.columns = {L"pwmk_namelist", L"pwmk_namestring",     L"pwmk_text",
                      L"pwmk_font",     L"pwmk_fontstyle",      L"pwmk_fontsize",
                      L"pwmk_color",    L"pwmk_textstyle",      L"pwmk_angle",
                      L"pwmk_density",  L"pwmk_firstpageonly",  L"pwmk_opaque",
                      L"pwmk_repeat",   L"pwmk_perlogicalpage", L"pwmk_type",
                      L"pwmk_nameid",   L"pwmk_textid",         L"pwmk_position"};
    // The members marked true are those whose values come from tableWords, such as the font
    // styles, colours and on or off. The position has word values too, but it is marked false and
    // its words are not in that table.
    layout.members = {{L"fontstyle", L"pwmk_fontstyle", true},
                      {L"color", L"pwmk_color", true},
                      {L"textstyle", L"pwmk_textstyle", true},
                      {L"opaque", L"pwmk_opaque", true},
                      {L"repeat", L"pwmk_repeat", true},
                      {L"perlogicalpage", L"pwmk_perlogicalpage", true},
                      {L"firstpageonly", L"pwmk_firstpageonly", true},
                      {L"type", L"pwmk_type", true},
                      {L"fontsize", L"pwmk_fontsize", false},
                      {L"angle", L"pwmk_angle", false},
                      {L"density", L"pwmk_density", false},
                      {L"position", L"pwmk_position", false},
                      {L"font", L"pwmk_font", false}};
    layout.textIds = {{L"name_id",
                       L"name",
                       L"pwmk_nameid",
                       {L"pwmk_namelist", L"pwmk_namestring"},
                       L"pwmk_namestring"},
                      {L"text_id", L"text", L"pwmk_textid", {L"pwmk_text"}, L"pwmk_text"}};
    layout.tableWords = {L"regular",   L"bold",  L"italic",    L"bolditalic", L"black",
                         L"red",       L"green", L"blue",      L"yellow",     L"purple",
                         L"lightblue", L"none",  L"rectangle", L"circle",     L"outline",
                         L"on",        L"off",   L"preset",    L"users"};
    return layout;
}

}  // namespace

std::shared_ptr<WatermarkStore> WatermarkStore::create(const std::shared_ptr<LocalStorage>& storage,
                                                       LangDB* langDB) {
    return createStore<WatermarkStore>(storage, langDB, L"watermark");
}

WatermarkStore::WatermarkStore(std::shared_ptr<EntryListStorage> lists, LangDB* langDB)
    : EntryStore(std::move(lists), langDB, watermarkLayout()) {}

void WatermarkStore::checkValue(const EntryMap& values, EntryCheckResult& result) {
    // Only raises the flag; the dialog's refusalText later turns it into the "textblank" wording.
    if (lookupValue(values, L"pwmk_text").empty())
        result.valueBlank = true;
}

// Defined here because the header only declares FontEnumerator, and unique_ptr needs the complete
// type to delete it.
WatermarkStore::~WatermarkStore() = default;

void WatermarkStore::load() {
    // The guard drops the enumeration on every way out of load, an exception included, so the next
    // load enumerates the fonts anew.
    struct Release {
        std::unique_ptr<FontEnumerator>& fonts;
        ~Release() { fonts.reset(); }
    } release{fonts_};
    EntryStore::load();
}

const FontEnumerator* WatermarkStore::screenFonts() {
    if (!fonts_) {
        auto fonts = std::make_unique<FontEnumerator>();
        if (!fonts->enumerate())
            return nullptr;  // the next entry tries again
        fonts_ = std::move(fonts);
    }
    return fonts_.get();
}

void WatermarkStore::finishEntry(EntryMap& entry) {
    if (entry[L"pwmk_type"] != L"preset")
        return;
    const FontEnumerator* fonts = screenFonts();
    // When the fonts cannot be enumerated, the entry keeps the font it came with.
    if (!fonts)
        return;
    std::wstring& font = entry[L"pwmk_font"];
    // A missing face is replaced at once; a present one is kept only if it is usable with this
    // entry's own text. The font is a reference, so the assignment changes the entry itself.
    if (!fonts->hasFace(font) || !fonts->isUsable(font, entry[L"pwmk_text"]))
        font = fonts->dialogFace();
}
