// The built-in option tree's builders over a database double: the OPTITEMs they make from the
// items' records, the values they write back and the refresh of the other items.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/CpsuiGui.h"
#include "driver/ui/mono/ddi/interface/Gui.h"
#include "driver/ui/mono/ddi/interface/OptItemBuilder.h"
#include "driver/ui/mono/ddi/interface/OptionFactory.h"
#include "driver/ui/mono/ddi/interface/tests/OptionTreeDoubles.h"

namespace interface_test {
namespace {

// The builders of a few items made as the sheet makes them, and their OPTITEMs.
class OptionTree : public ::testing::Test {
  protected:
    // Makes each builder from a fresh record, then releases the record before the builder is used.
    // Builders must therefore copy what they need later, and the tests would read freed memory if
    // one kept a pointer into the record.
    void build(const std::vector<std::wstring>& names) {
        names_ = names;
        // Given its final size first, because every builder receives the address of its own
        // element; resizing afterwards would leave those addresses dangling.
        items_.assign(names.size(), OPTITEM{});
        set_.setNames(names);
        for (size_t i = 0; i < names.size(); ++i) {
            CDB_Item_S* record = caps_.getItem(names[i].c_str());
            ASSERT_NE(record, nullptr) << names[i].c_str();
            auto builder = makeOptItemBuilder(*record, &caps_, &wording_, names[i], &items_[i]);
            builder->initialise(*record);
            builder->setup(*record);
            caps_.releaseList(record);
            ASSERT_TRUE(set_.add(names[i], std::move(builder)));
        }
        // Drops the reads made while building, so a test sees just the calls its own actions
        // cause.
        caps_.log.clear();
    }
    OPTITEM& item(size_t i) { return items_[i]; }
    // Follows pOptType, which is null for items without a type, so it may be used only on an item
    // that has one.
    const OPTPARAM& param(size_t i, size_t p) { return items_[i].pOptType->pOptParam[p]; }
    // A missing text becomes a visible marker, which keeps it apart from an empty one and avoids
    // building a string from null.
    std::wstring optionText(size_t i, size_t p) {
        return param(i, p).pData ? param(i, p).pData : L"(null)";
    }
    // Plays the property sheet's report that the user changed item i. The test sets Sel or edits
    // pSel beforehand, as the sheet would. The answer expected is the same whether the database
    // took the value, refused it or was not asked.
    void choose(size_t i) {
        CPSUICBPARAM param{};
        param.cbSize = sizeof param;
        param.Reason = CPSUICB_REASON_SEL_CHANGED;
        param.pCurItem = &items_[i];
        param.UserData = reinterpret_cast<ULONG_PTR>(&callbackData_);
        EXPECT_EQ(CpsuiGui::onSheetCallback(&param), CPSUICB_ACTION_OPTIF_CHANGED);
    }

    TreeCapsDB caps_;
    TreeWording wording_;
    RecordingDelegate delegate_;
    OptItemBuilderSet set_;
    // What the sheet carries through UserData: the callback reaches the builders and the delegate
    // only through this object.
    CpsuiCallbackData callbackData_{&set_, &delegate_, &forwardToDelegate};
    std::vector<std::wstring> names_;
    std::vector<OPTITEM> items_;
};

TEST_F(OptionTree, APickOneListsItsOptionsWithTheirTextsAndSelectsTheCurrentOne) {
    caps_.items[L"duplex"] = {L"pickone", L"longedgeleftortop", {{L"off"}, {L"longedgeleftortop"}}};
    wording_.texts = {{L"duplex", L"2-sided"}, {L"duplex_off", L"Off"}};
    build({L"duplex"});
    // 88, and 48 for the type and parameter records below, are the structure sizes of a 64-bit
    // build.
    EXPECT_EQ(item(0).cbSize, 88);
    EXPECT_EQ(item(0).Level, 1);
    EXPECT_STREQ(item(0).pName, L"2-sided");
    // UserData holds the item's name, so an OPTITEM can be traced back to its database item.
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(item(0).UserData), L"duplex");
    EXPECT_EQ(item(0).Flags, OPTIF_CALLBACK);
    ASSERT_NE(item(0).pOptType, nullptr);
    EXPECT_EQ(item(0).pOptType->cbSize, 48);
    EXPECT_EQ(item(0).pOptType->Type, TVOT_LISTBOX);
    EXPECT_EQ(item(0).pOptType->Count, 2);
    EXPECT_EQ(param(0, 0).cbSize, 48);
    EXPECT_EQ(optionText(0, 0), L"Off");
    // Without a text the option's own name is shown.
    EXPECT_EQ(optionText(0, 1), L"longedgeleftortop");
    // The current value is the second option, and Sel counts from 0.
    EXPECT_EQ(item(0).Sel, 1);
    // Building must have returned every record it asked for.
    EXPECT_EQ(caps_.outstanding(), 0u);
}

TEST_F(OptionTree, APickOneWhoseValueMatchesNoOptionSelectsTheFirst) {
    // The value is in neither option, so the selection falls back to index 0 and stays within the
    // list.
    caps_.items[L"duplex"] = {L"pickone", L"unknown", {{L"off"}, {L"on"}}};
    build({L"duplex"});
    EXPECT_EQ(item(0).Sel, 0);
}

// The walk stops at the shorter of the record's option list and its stated count.
TEST_F(OptionTree, APickOneTakesNoMoreOptionsThanItsCountOrItsList) {
    // Three options but a stated count of 2: "c", the current value, lies at index 2 and is not
    // reached, so Sel becomes 0.
    caps_.items[L"short"] = {L"pickone", L"c", {{L"a"}, {L"b"}, {L"c"}}, 2};
    // Two options but a stated count of 4: the type still announces 4 parameters, and those at
    // index 2 and 3 have no text because the chain ended after "b".
    caps_.items[L"long"] = {L"pickone", L"a", {{L"a"}, {L"b"}}, 4};
    build({L"short", L"long"});
    EXPECT_EQ(item(0).pOptType->Count, 2);
    EXPECT_EQ(item(0).Sel, 0);
    EXPECT_EQ(item(1).pOptType->Count, 4);
    EXPECT_EQ(optionText(1, 1), L"b");
    EXPECT_EQ(optionText(1, 3), L"(null)");
    // A selection the builder has no name for writes nothing.
    item(1).Sel = 3;
    choose(1);
    EXPECT_EQ(caps_.items[L"long"].current, L"a");
}

TEST_F(OptionTree, FlagsFollowTheRecordsStates) {
    // The numbers after an option's name are its disabled and locked states, so "b" is disabled
    // and "c" is locked.
    caps_.items[L"disabled"] = {L"pickone", L"a", {{L"a"}, {L"b", 1}, {L"c", 0, 1}}};
    caps_.items[L"disabled"].disabled = 1;
    caps_.items[L"locked"] = {L"table"};
    caps_.items[L"locked"].locked = 1;
    caps_.items[L"hidden"] = {L"table"};
    caps_.items[L"hidden"].hidden = 1;
    build({L"disabled", L"locked", L"hidden"});
    // A disabled item gets the warning icon and is marked changed as soon as it is built; a locked
    // one gets the stop icon without that mark.
    EXPECT_EQ(item(0).Flags,
              OPTIF_CALLBACK | OPTIF_DISABLED | OPTIF_OVERLAY_WARNING_ICON | OPTIF_CHANGED);
    EXPECT_EQ(item(1).Flags, OPTIF_CALLBACK | OPTIF_DISABLED | OPTIF_OVERLAY_STOP_ICON);
    EXPECT_EQ(item(2).Flags, OPTIF_CALLBACK | OPTIF_HIDE);
    EXPECT_EQ(param(0, 0).Flags, 0);
    EXPECT_EQ(param(0, 1).Flags, OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON);
    // A locked option is disabled like "b" but carries no warning icon.
    EXPECT_EQ(param(0, 2).Flags, OPTPF_DISABLED);
}

TEST_F(OptionTree, ARangeShowsItsLimitsAndWritesEveryChoiceZeroToo) {
    caps_.items[L"shift"] = {L"range", L"3"};
    caps_.items[L"shift"].min = -5;
    caps_.items[L"shift"].max = 5;
    build({L"shift"});
    ASSERT_NE(item(0).pOptType, nullptr);
    EXPECT_EQ(item(0).pOptType->Type, TVOT_UDARROW);
    EXPECT_EQ(item(0).pOptType->Count, 2);
    EXPECT_EQ(item(0).Sel, 3);
    // An up-down item keeps its lower limit in the second parameter's IconID and its upper limit
    // in lParam. IconID is unsigned, so it is cast back to read -5.
    EXPECT_EQ(static_cast<LONG_PTR>(param(0, 1).IconID), -5);
    EXPECT_EQ(param(0, 1).lParam, 5);
    EXPECT_EQ(param(0, 1).pData, nullptr);
    // Zero is a real choice in a range from -5 to 5 and must be written as "0", not taken for an
    // unset selection.
    item(0).Sel = 0;
    choose(0);
    EXPECT_EQ(caps_.items[L"shift"].current, L"0");
    EXPECT_TRUE(item(0).Flags & OPTIF_CHANGED);
}

TEST_F(OptionTree, ARangeWhoseValueIsNoNumberHasNoType) {
    // The digit at the front is not enough: the whole text has to be a number, otherwise the item
    // is left without a control type.
    caps_.items[L"shift"] = {L"range", L"3x"};
    build({L"shift"});
    EXPECT_EQ(item(0).pOptType, nullptr);
}

TEST_F(OptionTree, AStringGetsABufferOfItsMaximumAndACutValue) {
    caps_.items[L"code"] = {L"string", L"1234"};
    // An edit box's second parameter gives the buffer length with the terminator, so a maximum of
    // 31 is reported as 32.
    caps_.items[L"code"].maxLength = 31;
    caps_.items[L"long"] = {L"string", L"abcdefgh"};
    caps_.items[L"long"].maxLength = 5;
    build({L"code", L"long"});
    ASSERT_NE(item(0).pOptType, nullptr);
    EXPECT_EQ(item(0).pOptType->Type, TVOT_EDITBOX);
    EXPECT_EQ(param(0, 1).IconID, 32u);
    EXPECT_STREQ(item(0).pSel, L"1234");
    // The buffer holds 32 characters: the last one stays the end of the text.
    std::wcsncpy(item(0).pSel, L"0123456789012345678901234567890", 31);
    EXPECT_EQ(std::wcslen(item(0).pSel), 31u);
    // Eight characters against a maximum of 5: the first five are kept.
    EXPECT_STREQ(item(1).pSel, L"abcde");
}

// A cleared text goes to the database; its refusal leaves the item unmarked.
TEST_F(OptionTree, AClearedStringIsWrittenAndTheDatabaseDecides) {
    caps_.items[L"code"] = {L"string", L"1234"};
    caps_.items[L"code"].maxLength = 8;
    caps_.items[L"kept"] = {L"string", L"5678"};
    caps_.items[L"kept"].maxLength = 8;
    caps_.items[L"kept"].refuses = true;
    build({L"code", L"kept"});
    // Clears the text in the item's own buffer, as an edit box does; the empty value must be
    // written rather than skipped as missing.
    item(0).pSel[0] = L'\0';
    choose(0);
    EXPECT_EQ(caps_.items[L"code"].current, L"");
    EXPECT_TRUE(item(0).Flags & OPTIF_CHANGED);
    item(1).pSel[0] = L'\0';
    // Any mark left from before is removed, so a mark found after the refused write could only
    // come from that write.
    item(1).Flags &= ~OPTIF_CHANGED;
    choose(1);
    EXPECT_FALSE(item(1).Flags & OPTIF_CHANGED);
    EXPECT_EQ(caps_.items[L"kept"].current, L"5678");
}

TEST_F(OptionTree, AnItemOfAnotherKindHasNoTypeAndIsNeverWritten) {
    caps_.items[L"table"] = {L"table", L"x"};
    caps_.items[L"duplex"] = {L"pickone", L"off", {{L"off"}, {L"on"}}};
    build({L"table", L"duplex"});
    EXPECT_EQ(item(0).pOptType, nullptr);
    choose(0);
    item(1).Sel = 1;
    // This change refreshes the other items, which gives the untyped one a second chance to be
    // read or written.
    choose(1);
    // The search covers reads as well as writes, so the item must be passed over entirely once it
    // is built.
    for (const std::wstring& call : caps_.log)
        EXPECT_EQ(call.find(L"table"), std::wstring::npos) << call.c_str();
}

// The items before the changed one read their states before its write, the later ones after.
TEST_F(OptionTree, AChangeRefreshesTheOtherItemsAroundItsWrite) {
    caps_.items[L"a"] = {L"string", L"x"};
    caps_.items[L"a"].maxLength = 4;
    caps_.items[L"b"] = {L"pickone", L"off", {{L"off"}, {L"on"}}};
    caps_.items[L"c"] = {L"range", L"1"};
    caps_.items[L"d"] = {L"pickone", L"off", {{L"off"}, {L"on"}}};
    build({L"a", L"b", L"c", L"d"});
    // Changes the second of four items, so the log can show one item before the write and two
    // after it.
    item(1).Sel = 1;
    choose(1);
    // "a" is read, "b" is written, then "c" and "d" are read. The pick-one "d" is read twice in a
    // refresh, the string and the range once, and the changed item itself not at all.
    const std::vector<std::wstring> expected = {L"get a", L"set b=on", L"get c", L"get d",
                                                L"get d"};
    EXPECT_EQ(caps_.log, expected);
    // Starts a new log for the second change, which is made on the first item, so that all the
    // other reads follow the write.
    caps_.log.clear();
    // Changed behind the builders' backs: only a refresh that reads the record again can bring
    // this state into the flags of "d".
    caps_.items[L"d"].disabled = 1;
    item(0).pSel[0] = L'y';
    choose(0);
    const std::vector<std::wstring> first = {L"set a=y", L"get b", L"get b",
                                             L"get c",   L"get d", L"get d"};
    EXPECT_EQ(caps_.log, first);
    // The mask leaves out the other bits, such as the callback flag and the icon, which are not
    // the point here.
    EXPECT_EQ(item(3).Flags & (OPTIF_DISABLED | OPTIF_CHANGED), OPTIF_DISABLED | OPTIF_CHANGED);
    // Refreshing takes records too, and each one must have been given back.
    EXPECT_EQ(caps_.outstanding(), 0u);
}

TEST_F(OptionTree, ApplyNowNotifiesTheDelegateAndOtherReasonsDoNothing) {
    // pCurItem stays null throughout, so none of these paths may look at an item.
    CPSUICBPARAM param{};
    param.Reason = CPSUICB_REASON_APPLYNOW;
    param.UserData = reinterpret_cast<ULONG_PTR>(&callbackData_);
    EXPECT_EQ(CpsuiGui::onSheetCallback(&param), 0);
    EXPECT_EQ(delegate_.values, std::vector<int>{1});
    param.Reason = 3;
    EXPECT_EQ(CpsuiGui::onSheetCallback(&param), 0);
    // Without callback data there is neither a builder set nor a delegate to reach, so even an
    // apply is answered with 0. A null parameter block is treated the same way.
    param.UserData = 0;
    param.Reason = CPSUICB_REASON_APPLYNOW;
    EXPECT_EQ(CpsuiGui::onSheetCallback(&param), 0);
    EXPECT_EQ(CpsuiGui::onSheetCallback(nullptr), 0);
    // Still the single 1 from the first call, which shows that none of the later calls notified
    // the delegate.
    EXPECT_EQ(delegate_.values, std::vector<int>{1});
}

// Accepting depends on the last group alone, while the groups returned are those that list at
// least one item. The two results are therefore checked separately.
TEST(OptionTreeDescription, IsAcceptedOnlyWhenItsLastGroupListsItems) {
    struct Case {
        const char* text;
        bool accepted;
        size_t groups;
    };
    // In the first case "a" is kept but the last group is empty, so the text is refused with 1
    // group read. In the second the empty "a" is dropped and "b" decides. In the fourth the
    // numbers 1 and 2 are no item names, which leaves "b" empty. A document that is not an object
    // gives no groups.
    const Case cases[] = {
        {R"({"a": {"items": ["duplex"]}, "b": {"items": []}})", false, 1},
        {R"({"a": {"items": []}, "b": {"items": ["duplex"]}})", true, 1},
        // Members are read in name order, not in the order they are written.
        {R"({"b": {"items": ["duplex"]}, "a": {"items": ["copies"]}})", true, 2},
        {R"({"a": {"items": ["duplex"]}, "b": {"items": [1, 2]}})", false, 1},
        {R"({})", false, 0},
        {R"([])", false, 0},
    };
    for (const Case& c : cases) {
        Json::Value document;
        ASSERT_TRUE(Json::Reader().parse(c.text, document)) << c.text;
        std::vector<OptionGroup> groups;
        // A refused description may still have filled the list, so a caller must go by the return
        // value and not by whether groups is empty.
        EXPECT_EQ(OptionFactory::readGroups(document, groups), c.accepted) << c.text;
        EXPECT_EQ(groups.size(), c.groups) << c.text;
    }
}

TEST(OptionTreeDescription, ReadsEachGroupsNumbersAndItems) {
    Json::Value document;
    // The 5 in the item list is not a string and is skipped, while "a" and "b" around it keep
    // their order. The icon is read as a signed number, so -1 survives.
    ASSERT_TRUE(Json::Reader().parse(
        R"({"1.paper": {"order": 3, "level": 2, "icon": -1, "items": ["a", 5, "b"]}})", document));
    std::vector<OptionGroup> groups;
    ASSERT_TRUE(OptionFactory::readGroups(document, groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, L"1.paper");
    EXPECT_EQ(groups[0].order, 3);
    EXPECT_EQ(groups[0].level, 2);
    EXPECT_EQ(groups[0].icon, -1);
    EXPECT_EQ(groups[0].items, (std::vector<std::wstring>{L"a", L"b"}));
}

}  // namespace
}  // namespace interface_test
