// The colour profile group ("pcp_", fourteen features): the four profile lists of fixed
// keywords followed by the managed profiles of the store, what follows their choices, and the
// hidden type features.
#include "common/include/LangDB.h"
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/ManagedColorProfileStore.h"

using namespace features;

namespace {

// Besides being the document list's own name, this is the prefix of the wording keys for every
// profile list and the linked name given to "pcp_type".
const wchar_t kColorProfile[] = L"pcp_colorprofile";

const std::vector<std::wstring> kDocumentChoices = {
    L"automatic", L"text",           L"photographic",   L"presentation",
    L"cad",       L"clpsimulation3", L"clpsimulation4", L"off",
    L"manual",    L"useicm",         L"automaticgray",  L"coloruniversaldesign"};
// Each of these is also a document choice, only in another order, so both kinds of list find a
// shared choice's wording under the same key.
const std::vector<std::wstring> kClassChoices = {
    L"off", L"text", L"presentation", L"photographic", L"clpsimulation3", L"clpsimulation4"};

// The object classes' profile lists and the features that follow them.
const struct {
    // Passed on as the linked feature of the file path and the type made from the same row, so the
    // three names of a row belong together.
    const wchar_t* list;
    // Each default is one of kClassChoices; it has to be, because makeProfileList() also makes it
    // the current value.
    const wchar_t* defaultValue;
    const wchar_t* filePath;
    const wchar_t* type;
} kClasses[] = {
    {L"pcp_text_colorprofile", L"text", L"pcp_text_filepath", L"pcp_text_type"},
    {L"pcp_graphics_colorprofile", L"presentation", L"pcp_graphics_filepath", L"pcp_graphics_type"},
    {L"pcp_photo_colorprofile", L"photographic", L"pcp_photo_filepath", L"pcp_photo_type"},
};

// The current value and the choices are copied from the store when the feature is made, so the
// store has to be loaded before this runs.
std::shared_ptr<PluginFeature> makeManagedProfile(
    const std::shared_ptr<ManagedColorProfileStore>& store) {
    auto definition = makeDefinition(L"pcp_managed_colorprofile", L"pickone", L"", 1260, true);
    definition->currentValue = store->getSelectedName();
    definition->choices = store->getNames();
    return std::make_shared<ManagedProfileFeature>(definition, store);
}

// The name serves twice: it names the feature and is the key under which its current value is
// looked up in the store, so it has to match a store column.
std::shared_ptr<PluginFeature> makeStoredString(
    const std::wstring& name, int32_t order, bool secondFlag, const std::wstring& maximum,
    const std::shared_ptr<ManagedColorProfileStore>& store) {
    auto definition = makeDefinition(name, L"string", L"", order, secondFlag);
    setLimits(*definition, L"1", maximum);
    definition->currentValue = entryValue(store, name);
    return std::make_shared<StoredValueFeature>(definition, store);
}

// The document profile's conditions: the host's print-quality preset, colour universal design
// and gray reproduction force its value, and constrain two of its choices.
std::shared_ptr<FeatureDefinition> documentProfileDefinition() {
    // Each condition is the counterpart of the rule below that forces the same choice:
    // kblackbyprofile forces "automaticgray" and anything else constrains it, "on" forces
    // "coloruniversaldesign" and "off" constrains it. Change the two sides together, or a choice
    // could be forced and constrained at once.
    ChoiceConditions choices;
    choices[L"automaticgray"] =
        makeCondition({{L"grayreproduction", L"!=", L"kblackbyprofile", L""}});
    choices[L"coloruniversaldesign"] =
        makeCondition({{L"coloruniversaldesign", L"==", L"off", L""}});
    // A row reads feature, operator, compared value, forced value. With printqualitypreset at
    // "cad" the profile becomes "cad", while "genericdocument" and "dtp" both lead to "automatic".
    auto definition = std::make_shared<FeatureDefinition>(
        makeCondition({{L"printqualitypreset", L"==", L"genericdocument", L"automatic"},
                       {L"printqualitypreset", L"==", L"photographic", L"photographic"},
                       {L"printqualitypreset", L"==", L"dtp", L"automatic"},
                       {L"printqualitypreset", L"==", L"cad", L"cad"},
                       {L"coloruniversaldesign", L"==", L"on", L"coloruniversaldesign"},
                       {L"grayreproduction", L"==", L"kblackbyprofile", L"automaticgray"}}),
        std::move(choices));
    // The conditions go in through the constructor, so these fields are filled by hand instead of
    // by makeDefinition(). The current value and the choices are left to makeProfileList().
    definition->name = kColorProfile;
    definition->kind = L"pickone";
    definition->defaultValue = L"automatic";
    definition->orderNumber = 1250;
    definition->secondFlag = true;
    return definition;
}

// A profile list with its initial choices and their wordings, fetched now.
std::shared_ptr<PluginFeature> makeProfileList(
    std::shared_ptr<FeatureDefinition> definition, const std::vector<std::wstring>& choices,
    LangDB* langDB, const std::shared_ptr<ManagedColorProfileStore>& store) {
    definition->currentValue = definition->defaultValue;
    for (const std::wstring& choice : choices) {
        definition->choices.push_back(choice);
        // The key is built from the document list's name for the class lists too: choice "text" of
        // "pcp_text_colorprofile" is looked up as "pcp_colorprofile_text".
        const std::wstring key = std::wstring(kColorProfile) + L"_" + choice;
        const wchar_t* text = langDB ? langDB->getText(key.c_str(), 0) : nullptr;
        // A missing wording still adds an empty text, which keeps displayTexts and choices the
        // same length and index i of both on the same choice.
        definition->displayTexts.push_back(text ? text : L"");
    }
    return std::make_shared<ProfileListFeature>(definition, store);
}

std::shared_ptr<PluginFeature> makeClassList(
    const std::wstring& name, const std::wstring& defaultValue, LangDB* langDB,
    const std::shared_ptr<ManagedColorProfileStore>& store) {
    return makeProfileList(makeDefinition(name, L"pickone", defaultValue, 1260, true),
                           kClassChoices, langDB, store);
}

std::shared_ptr<PluginFeature> makeFilePath(
    const std::wstring& name, const std::wstring& linked,
    const std::shared_ptr<ManagedColorProfileStore>& store) {
    auto definition = makeDefinition(name, L"string", L"", 1200, false);
    setLimits(*definition, L"1", L"260");
    return std::make_shared<EntryFieldFeature>(definition, store, linked);
}

// Starts as "preset". The two choices are the same words EntryStore keeps in its type column.
std::shared_ptr<PluginFeature> makeType(const std::wstring& name, const std::wstring& linked,
                                        const std::shared_ptr<ManagedColorProfileStore>& store) {
    auto definition = makeDefinition(name, L"pickone", L"preset", 1200, true);
    definition->currentValue = L"preset";
    definition->choices = {L"users", L"preset"};
    definition->hidden = true;
    return std::make_shared<EntryTypeFeature>(definition, store, linked);
}

}  // namespace

FeatureList makeColorProfileFeatures(const std::shared_ptr<ManagedColorProfileStore>& store,
                                     PaperDB* paperDB, LangDB* langDB, PrinterHandle*, int32_t) {
    // A null langDB is accepted, unlike the other two: the profile lists are then made with empty
    // wordings.
    if (!store || !paperDB)
        return {};
    // The makers capture the arguments by reference and must therefore run before this function
    // returns, which runMakers() at the end sees to.
    std::vector<FeatureMaker> makers = {
        FeatureMaker([&] { return makeManagedProfile(store); }),
        FeatureMaker(
            [&] { return makeStoredString(L"pcp_namestring", 1270, false, L"31", store); }),
        FeatureMaker([&] { return makeStoredString(L"pcp_filepath", 1200, true, L"260", store); }),
        FeatureMaker([&] {
            return makeProfileList(documentProfileDefinition(), kDocumentChoices, langDB, store);
        }),
    };
    for (const auto& c : kClasses)
        makers.emplace_back(
            [&, c] { return makeClassList(c.list, c.defaultValue, langDB, store); });
    // The row c is copied into each maker, since the maker runs only after its loop has ended;
    // everything else is still in scope then and is captured by reference.
    for (const auto& c : kClasses)
        makers.emplace_back([&, c] { return makeFilePath(c.filePath, c.list, store); });
    makers.emplace_back([&] { return makeType(L"pcp_type", kColorProfile, store); });
    for (const auto& c : kClasses)
        makers.emplace_back([&, c] { return makeType(c.type, c.list, store); });
    return runMakers(makers);
}
