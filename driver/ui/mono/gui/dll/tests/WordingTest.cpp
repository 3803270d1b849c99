/*
 * Checks how texts are looked up in a language database, with a map of wordings in its place.
 * WordingResolver reaches the wordings through the metadata object, and the double records the key
 * and flags of each request. The second part passes the same kind of metadata to real components
 * and reads the captions they end up with.
 */
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/include/LangDB.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"

namespace {

// Wordings by key; a key of "!" fails as the database does after an exception (null).
class Wordings : public LangDB {
  public:
    const wchar_t* getText(const wchar_t* key, int flags) override {
        asked.emplace_back(key, flags);
        // A missing key gives an empty string and only this key gives null, so the resolver meets
        // both kinds of failure.
        if (std::wstring(key) == L"!")
            return nullptr;
        auto found = texts.find(key);
        return found == texts.end() ? L"" : found->second.c_str();
    }
    // The joined key goes through getText() and is recorded there too. With the group duplex, !
    // becomes duplex_! and is merely missing; only the key on its own gives null.
    const wchar_t* getOptionText(const wchar_t* group, const wchar_t* key, int flags) override {
        return getText((std::wstring(group) + L"_" + key).c_str(), flags);
    }
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }

    std::map<std::wstring, std::wstring> texts;
    std::vector<std::pair<std::wstring, int>> asked;
};

class WordingMetaData : public guitest::FakeMetaData {
  public:
    LangDB* getLangDB() override { return &wordings; }
    Wordings wordings;
};

TEST(Wording, OptionTextThenKeyTextThenTheKey) {
    WordingMetaData metaData;
    metaData.wordings.texts = {{L"duplex_off", L"Off"}, {L"on", L"On"}, {L"staple", L"Staple"}};
    WordingResolver resolver(&metaData);
    // off is found as duplex_off. There is no duplex_on, so the wording of on itself is used.
    // sideways has neither and comes back as the key.
    const struct {
        const wchar_t *group, *key, *text;
    } cases[] = {
        {L"duplex", L"off", L"Off"},
        {L"duplex", L"on", L"On"},
        {L"duplex", L"sideways", L"sideways"},
        {L"duplex", L"!", L"!"},  // a failed lookup reads as no text
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolver.textFor(c.group, c.key), c.text) << c.key;
    EXPECT_EQ(resolver.textFor(L"staple"), L"Staple");
    EXPECT_EQ(resolver.textFor(L"punch"), L"punch");
    EXPECT_EQ(WordingResolver(nullptr).textFor(L"g", L"k"), L"k");
}

class Captions : public guitest::ControlMachine {
  protected:
    WordingMetaData wordingData;
};

TEST_F(Captions, ButtonsAskForLabelsAndGivenCaptionsStay) {
    wordingData.wordings.texts = {{L"apply", L"&Apply"}};
    auto apply = PushButtonComponent::create(L"apply", GeometryRecord{5, 5, 50, 14}, window(), {},
                                             ids, &wordingData, GuiComponent::kNoId);
    auto other = PushButtonComponent::create(L"other", GeometryRecord{5, 25, 50, 14}, window(), {},
                                             ids, &wordingData, GuiComponent::kNoId);
    // The group box is named apply, which has a wording, so Mine can only come from the caption
    // passed in.
    auto group = GuiContainer::createGroupBox(L"apply", GeometryRecord{0, 0, 100, 50}, window(),
                                              ids, &wordingData, GuiContainer::GroupBox, L"Mine");
    apply->show();
    other->show();
    group->show();
    EXPECT_EQ(apply->caption(), L"&Apply");
    EXPECT_EQ(other->caption(), L"other");
    EXPECT_EQ(group->caption(), L"Mine");
    EXPECT_EQ(wordingData.wordings.asked.front(), std::make_pair(std::wstring(L"apply"), 2));
}

}  // namespace
