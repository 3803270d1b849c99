// The image watermark, overlay, copy pattern and colour profile groups, through the event
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"
#include "hook/plugin/pdl/qivs/interface/ManagedColorProfileStore.h"
#include "hook/plugin/pdl/qivs/interface/tests/FeatureFixture.h"

namespace {

using featuretest::FeatureFixture;

// Covers the groups that share the watermark and profile stores, using the event table as a host
// would. The fixture writes one image entry, one overlay entry and two profiles before any build.
// The tests then change offered values, host settings or the store's selection and resolve
// features to see what wins. Host settings that shape a feature's choices must be set before
// start(), while others take effect at the next resolution. Several tests bracket calls with
// events 300 and 301, between which values are not copied from the store.
class WatermarkAndProfileFeaturesTest : public FeatureFixture {
  protected:
    void SetUp() override {
        FeatureFixture::SetUp();
        userList(L"imagewatermark",
                 {R"("name":"logo","filepath":"C:\\img\\logo.bmp","position":"topleft",)"
                  R"("repeat":"off","type":"users")"});
        userList(L"overlaywatermark", {R"("name":"form","filepath":"C:\\f.qpo","type":"users")"});
        // One profile's key carries the "mcp_" prefix and the other's does not, which is what the
        // display text check relies on.
        userList(L"managedcolorprofile",
                 {R"("managed_colorprofile":"mcp_A","name":"A","filepath":"C:\\p\\a.qcm",)"
                  R"("type":"users")",
                  R"("managed_colorprofile":"B","name":"B","filepath":"C:\\p\\b.qcm",)"
                  R"("type":"users")"});
        host.settings = {{L"jobtype", L"normal"}, {L"pdcc_print", L"off"}, {L"poster", L"off"}};
        // The only wording provided; any other key reads as empty text.
        wording.texts = {{L"pcp_colorprofile_automatic", L"Automatic"}};
    }

    // The display text event 104 gives the choice.
    std::wstring displayText(const std::wstring& feature, const std::wstring& choice) {
        auto* item =
            static_cast<HookItem_S*>(event<HookEvent104>(104)(hook_.get(), feature.c_str()));
        // Tells a choice that does not exist from one whose display text is empty.
        std::wstring text = L"<none>";
        for (auto* p = item ? static_cast<HookPick_S*>(item->kindRecord) : nullptr; p; p = p->next)
            if (choice == p->name)
                text = p->displayText;
        // The text has been copied into a string by now, so the records can be released.
        event<HookEvent107>(107)(hook_.get(), item);
        return text;
    }
};

TEST_F(WatermarkAndProfileFeaturesTest, TheWatermarkSwitchesExcludeOneAnother) {
    const struct {
        const wchar_t* feature;
        const wchar_t* value;
        const wchar_t* image;
        const wchar_t* overlay;
    } cases[] = {
        {L"pwmk_print", L"on", L"off", L"off"},
        {L"piw_print", L"on", L"on", L"off"},
        {L"pdcc_print", L"x", L"off", L"on"},
        {L"pdcc_print", L"on", L"off", L"off"},
        {L"jobtype", L"saveoverlaydata", L"off", L"off"},
        {L"poster", L"on", L"off", L"off"},
        {L"pow_print", L"on", L"on", L"off"},  // the image switch is never forced by it
    };
    for (const auto& c : cases) {
        const auto settings = host.settings;
        start();
        offer(L"piw_print", L"on");
        offer(L"pow_print", L"on");
        // A name the hook knows as a feature is offered; any other is changed in the host's
        // settings, which the resolution reads even after the build.
        if (hook_->getFeatureSet()->find(c.feature))
            offer(c.feature, c.value);
        else
            host.settings[c.feature] = c.value;
        // The image switch goes first because the overlay's rule looks at its resolved value. In
        // the "x" row it has already fallen to "off" when the overlay asks, so the overlay may
        // stay on.
        resolve(L"piw_print");
        resolve(L"pow_print");
        EXPECT_EQ(value(L"piw_print"), c.image) << c.feature << " " << c.value;
        EXPECT_EQ(value(L"pow_print"), c.overlay) << c.feature << " " << c.value;
        host.settings = settings;
    }
}

TEST_F(WatermarkAndProfileFeaturesTest, TheImageGroupFollowsItsEntry) {
    start();
    EXPECT_EQ(value(L"piw_filepath"), L"C:\\img\\logo.bmp");
    // The offered path survives a resolution in the dialog phase. After event 301 the next one
    // puts the entry's own path back.
    offer(L"piw_filepath", L"C:\\other.bmp");
    int32_t status = 0;
    event<HookEvent300>(300)(hook_.get(), &status);
    resolve(L"piw_filepath");
    EXPECT_EQ(value(L"piw_filepath"), L"C:\\other.bmp");
    event<HookEvent301>(301)(hook_.get());
    resolve(L"piw_filepath");
    EXPECT_EQ(value(L"piw_filepath"), L"C:\\img\\logo.bmp");

    offer(L"piw_repeat", L"on");
    EXPECT_EQ(resolve(L"piw_position"), 1);
    EXPECT_EQ(value(L"piw_position"), L"center");
    offer(L"piw_repeat", L"off");
    // The centred position is not kept: once repeat is off, the entry's "topleft" is taken again.
    resolve(L"piw_position");
    EXPECT_EQ(value(L"piw_position"), L"topleft");

    // While the switch is off the edit button takes the name selected at build, which the
    // next description puts back to "off".
    EXPECT_EQ(resolve(L"piw_editbtn"), 1);
    EXPECT_EQ(value(L"piw_editbtn"), L"logo");
    EXPECT_EQ(describe(L"piw_editbtn"), L"off");
    EXPECT_EQ(definition(L"piw_namestring")->minimumLength, L"1");
    EXPECT_EQ(definition(L"pow_namestring")->orderNumber, 1440);
}

TEST_F(WatermarkAndProfileFeaturesTest, TheDocumentProfileFollowsTheHostsColourSettings) {
    // The presets for generic documents and DTP lead to "automatic", while "photographic" and
    // "cad" lead to the profile of that name. The last row sets a preset and universal design
    // together, and the preset wins.
    const struct {
        std::map<std::wstring, std::wstring> settings;
        const wchar_t* profile;
    } cases[] = {
        {{{L"printqualitypreset", L"genericdocument"}}, L"automatic"},
        {{{L"printqualitypreset", L"dtp"}}, L"automatic"},
        {{{L"printqualitypreset", L"photographic"}}, L"photographic"},
        {{{L"printqualitypreset", L"cad"}}, L"cad"},
        {{{L"printqualitypreset", L"other"}}, L"text"},
        {{{L"coloruniversaldesign", L"on"}, {L"grayreproduction", L"kblackbyprofile"}},
         L"coloruniversaldesign"},
        {{{L"printqualitypreset", L"cad"}, {L"coloruniversaldesign", L"on"}}, L"cad"},
    };
    for (const auto& c : cases) {
        host.settings = c.settings;
        start();
        // Offered in every row, so the unknown preset's "text" shows that the offered value was
        // simply left alone.
        offer(L"pcp_colorprofile", L"text");
        resolve(L"pcp_colorprofile");
        EXPECT_EQ(value(L"pcp_colorprofile"), c.profile) << c.profile;
    }

    // The conditions on two of the choices, read after a resolution. A setting the host does not
    // know leaves its condition false, so the last row gives the same answers as the first.
    const struct {
        std::map<std::wstring, std::wstring> settings;
        bool automaticGray;
        bool universalDesign;
    } choices[] = {
        {{{L"grayreproduction", L"kblackbyprofile"}, {L"coloruniversaldesign", L"on"}},
         false,
         false},
        {{{L"grayreproduction", L"other"}, {L"coloruniversaldesign", L"off"}}, true, true},
        {{}, false, false},  // a host that knows neither
    };
    for (const auto& c : choices) {
        host.settings = c.settings;
        start();
        resolve(L"pcp_colorprofile");
        EXPECT_EQ(definition(L"pcp_colorprofile")->choiceCondition(L"automaticgray")->holds(),
                  c.automaticGray);
        EXPECT_EQ(
            definition(L"pcp_colorprofile")->choiceCondition(L"coloruniversaldesign")->holds(),
            c.universalDesign);
    }
}

TEST_F(WatermarkAndProfileFeaturesTest, AManagedProfileIsChosenThroughTheDocumentProfile) {
    start();
    EXPECT_EQ(displayText(L"pcp_colorprofile", L"automatic"), L"Automatic");
    EXPECT_EQ(displayText(L"pcp_colorprofile", L"mcp_A"), L"A");
    EXPECT_EQ(displayText(L"pcp_colorprofile", L"B"), L"");  // no "mcp_"
    offer(L"pcp_colorprofile", L"mcp_A");
    EXPECT_EQ(describe(L"pcp_colorprofile"), L"mcp_A");
    // Selecting the other profile first proves that the values below come through the document
    // profile, not from whatever happened to be selected.
    hook_->colorProfileStore()->select(L"B");
    // The managed profile is resolved first because it selects its entry in the store; the name,
    // path and type then follow that entry.
    for (const wchar_t* name :
         {L"pcp_managed_colorprofile", L"pcp_namestring", L"pcp_filepath", L"pcp_type"})
        resolve(name);
    EXPECT_EQ(value(L"pcp_managed_colorprofile"), L"mcp_A");
    EXPECT_EQ(value(L"pcp_namestring"), L"A");
    EXPECT_EQ(value(L"pcp_filepath"), L"C:\\p\\a.qcm");
    EXPECT_EQ(value(L"pcp_type"), L"users");
    EXPECT_TRUE(definition(L"pcp_type")->hidden);

    // A preset has no file, so its path is empty and its type "preset". A managed profile such as
    // "B" brings its own path and the type "users".
    offer(L"pcp_text_colorprofile", L"presentation");
    resolve(L"pcp_text_filepath");
    resolve(L"pcp_text_type");
    EXPECT_EQ(value(L"pcp_text_filepath"), L"");
    EXPECT_EQ(value(L"pcp_text_type"), L"preset");
    offer(L"pcp_text_colorprofile", L"B");
    resolve(L"pcp_text_filepath");
    resolve(L"pcp_text_type");
    EXPECT_EQ(value(L"pcp_text_filepath"), L"C:\\p\\b.qcm");
    EXPECT_EQ(value(L"pcp_text_type"), L"users");

    // In the dialog phase the managed profile neither copies nor selects.
    hook_->colorProfileStore()->select(L"B");
    int32_t status = 0;
    event<HookEvent300>(300)(hook_.get(), &status);
    // The document profile still holds "mcp_A". Outside the dialog phase this resolution would
    // copy it over the offered "B" and select it, as happened above.
    offer(L"pcp_managed_colorprofile", L"B");
    resolve(L"pcp_managed_colorprofile");
    EXPECT_EQ(value(L"pcp_managed_colorprofile"), L"B");
    EXPECT_EQ(hook_->colorProfileStore()->getSelectedName(), L"B");
    event<HookEvent301>(301)(hook_.get());

    hook_->colorProfileStore()->select(L"mcp_A");
    // Removes the very profile the document still names, so the description has to fall back to
    // "automatic".
    ASSERT_TRUE(hook_->colorProfileStore()->deleteEntry());
    EXPECT_EQ(describe(L"pcp_colorprofile"), L"automatic");
}

TEST_F(WatermarkAndProfileFeaturesTest, AProfileStoreWithoutEntries) {
    // Writes a list that names no documents. The two profile documents from the set-up stay on
    // disk but are no longer listed.
    userList(L"managedcolorprofile", {});
    start();
    EXPECT_TRUE(definition(L"pcp_managed_colorprofile")->choices.empty());
    EXPECT_EQ(describe(L"pcp_managed_colorprofile"), L"");
    // The text profile still offers six choices with no managed profile left.
    EXPECT_EQ(definition(L"pcp_text_colorprofile")->choices.size(), 6u);
    for (const wchar_t* type :
         {L"pcp_type", L"pcp_text_type", L"pcp_graphics_type", L"pcp_photo_type"}) {
        // "users" needs an entry behind it; without one every type is resolved to "preset".
        offer(type, L"users");
        resolve(type);
        EXPECT_EQ(value(type), L"preset") << type;
    }
}

TEST_F(WatermarkAndProfileFeaturesTest, ThePatternTypeChoosesTheDensities) {
    // "2" and "1.5" give the short list of densities. Empty or non-numeric text is treated like
    // "1" and gives the long one.
    const struct {
        const wchar_t* type;
        size_t densities;
    } cases[] = {{L"2", 3}, {L"1.5", 3}, {L"1", 5}, {L"", 5}, {L"x", 5}};
    for (const auto& c : cases) {
        // Set before start(), since the number of densities is settled at build.
        host.settings[L"pdcc_preventioncopypattern_type"] = c.type;
        start();
        EXPECT_EQ(definition(L"pdcc_preventioncopypattern_density")->choices.size(), c.densities)
            << c.type;
    }
    host.settings[L"pdcc_preventioncopypattern_type"] = L"2";
    start();
    // This density is not one of the three that type "2" leaves, so the description answers
    // "middle".
    offer(L"pdcc_preventioncopypattern_density", L"verylight");
    EXPECT_EQ(describe(L"pdcc_preventioncopypattern_density"), L"middle");
}

TEST_F(WatermarkAndProfileFeaturesTest, AMonochromePrinterHidesThePatternColourForGood) {
    host.settings[L"colorspec"] = L"color";
    start();
    // Resolved once with a colour printer, to show that resolving alone does not hide the feature.
    resolve(L"pdcc_preventioncopypattern_color");
    EXPECT_FALSE(definition(L"pdcc_preventioncopypattern_color")->hidden);
    host.settings[L"colorspec"] = L"monochrome";
    resolve(L"pdcc_preventioncopypattern_color");
    EXPECT_TRUE(definition(L"pdcc_preventioncopypattern_color")->hidden);
    host.settings[L"colorspec"] = L"color";
    // The hidden mark is set on the definition and is not taken back by a later resolution, even
    // with colour reported again.
    resolve(L"pdcc_preventioncopypattern_color");
    EXPECT_TRUE(definition(L"pdcc_preventioncopypattern_color")->hidden);
}

TEST_F(WatermarkAndProfileFeaturesTest, PatternRenderFontsCopyTheirOwnFontWithAStyle) {
    start(0);
    EXPECT_TRUE(definition(L"pdcc_copyguard_font")->choices.empty());
    EXPECT_EQ(describe(L"pdcc_copyguard_font"), L"");

    start(1);
    EXPECT_EQ(describe(L"pdcc_copyguard_font"), languageDefaultFace());
    offer(L"pdcc_copyguard_font", L"Courier New");
    offer(L"pdcc_preventioncopypattern_font", L"Times New Roman");
    // For these groups the style is a host setting, not an offered feature. An empty one leaves
    // the render font at the language's default face.
    host.settings[L"pdcc_copyguard_fontstyle"] = L"";
    resolve(L"pdcc_copyguard_renderfont");
    EXPECT_EQ(value(L"pdcc_copyguard_renderfont"), languageDefaultFace());
    host.settings[L"pdcc_copyguard_fontstyle"] = L"bold";
    // Reads the changed setting without a new start() and now copies both font and style.
    resolve(L"pdcc_copyguard_renderfont");
    EXPECT_EQ(value(L"pdcc_copyguard_renderfont"), L"Courier New");
    EXPECT_EQ(value(L"pdcc_copyguard_renderfontstyle"), L"bold");
    // The other group was offered a font too, but its render font has not been resolved and still
    // holds the default.
    EXPECT_EQ(value(L"pdcc_preventioncopypattern_renderfont"), languageDefaultFace());
    EXPECT_EQ(value(L"pdcc_preventioncopypattern_renderfontstyle"), L"regular");
    host.settings[L"pdcc_preventioncopypattern_fontstyle"] = L"italic";
    resolve(L"pdcc_preventioncopypattern_renderfont");
    EXPECT_EQ(value(L"pdcc_preventioncopypattern_renderfont"), L"Times New Roman");
    // Resolving the prevention pattern's font must not touch the copy guard's values.
    EXPECT_EQ(value(L"pdcc_copyguard_renderfont"), L"Courier New");
    EXPECT_EQ(value(L"pdcc_copyguard_renderfontstyle"), L"bold");
}

}  // namespace
