// The exports of the real module, over a stand-in printer of the sample model.
#include <cstring>

#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"

namespace cdbtest {
namespace {

// An absent name gives list.size(), past the position of each present one. So a less-than check
// fails when its left-hand name is missing but holds when only its right-hand name is, which is
// why presence is asserted apart from order.
size_t indexOf(const std::vector<std::wstring>& list, const std::wstring& name) {
    return std::find(list.begin(), list.end(), name) - list.begin();
}

TEST_F(CdbModuleTest, CreatesAnObjectForTheSampleModelAndNoneForAnUnknownOne) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(text(cdb->GetModelName(object)), L"QIVS 4536");
    EXPECT_EQ(create(L"QIVS 9999"), nullptr);
    // There is no result to compare here: releasing a null handle passes by returning normally.
    cdb->ReleaseObject(nullptr);
}

// Null arguments answer each export's failure value, as the queries' do.
TEST_F(CdbModuleTest, NullArgumentsAnswerTheFailureValue) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(cdb->GetModelName(nullptr), nullptr);
    EXPECT_EQ(cdb->GetExtendDLLFileNameList(nullptr), nullptr);
    // 6 is also the answer when no route to the device opens, so this code alone does not tell a
    // caller that the handle was null.
    EXPECT_EQ(cdb->DoUpdateNow(nullptr, 1), 6);
    // Of the three refused sets, each nulls one argument and keeps the other two usable, so no
    // refusal can hide behind another. 0 means refused; an accepted set answers 1.
    EXPECT_EQ(cdb->SetItemCurrentValue(nullptr, L"copies", L"2", 0), 0);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, nullptr, L"2", 0), 0);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"copies", nullptr, 0), 0);
    // The resets return nothing. They pass by coming back, and by the model name still reading the
    // same at the end of the test.
    cdb->ResetItemCurrentValue(nullptr, L"copies");
    cdb->ResetItemCurrentValue(object, nullptr);
    // Again one null at a time: first the model name, then the fourth argument with a model name
    // that is known to work.
    EXPECT_EQ(cdb->CreateObject(nullptr, &data, &info, L"alice", 0, 0, nullptr), nullptr);
    EXPECT_EQ(cdb->CreateObject(sampleprinter::kSampleModel.c_str(), &data, &info, nullptr, 0, 0,
                                nullptr),
              nullptr);
    EXPECT_EQ(text(cdb->GetModelName(object)), L"QIVS 4536") << "the object is untouched";
}

TEST_F(CdbModuleTest, ListsNamesByCategoryInPriorityOrder) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    const std::vector<std::wstring> features = names(cdb->GetFeatureNameList(object));
    // The inner document adds reverseorder last, with a priority between these two.
    ASSERT_TRUE(contains(features, L"reverseorder"));
    EXPECT_LT(indexOf(features, L"outputtray"), indexOf(features, L"reverseorder"));
    EXPECT_LT(indexOf(features, L"reverseorder"), indexOf(features, L"jobtype"));
    // An item is listed under its own category only: the finisher is missing from the features and
    // present in the options of the same object.
    EXPECT_FALSE(contains(features, L"option_finisher"));
    EXPECT_TRUE(contains(names(cdb->GetOptionNameList(object)), L"option_finisher"));
    const std::vector<std::wstring> attributes = names(cdb->GetAttributeNameList(object));
    EXPECT_TRUE(contains(attributes, L"pdl"));
    // This attribute marks a model without a valid check. The plain sample archive must not show
    // it; AModelWithoutAValidCheckIsMarkedCustomised covers the opposite case.
    EXPECT_FALSE(contains(attributes, L"customize_enable"));
    // The handle is valid here, so null stands for a list with no entries. The next line gets the
    // same null for a null handle, so callers cannot tell the two apart.
    EXPECT_EQ(cdb->GetExtendDLLFileNameList(object), nullptr);
    EXPECT_EQ(cdb->GetFeatureNameList(nullptr), nullptr);
}

// Every model has generated features, so an empty list is shown with the options.
TEST_F(CdbModuleTest, AModelWithoutOptionsGivesNullNotAnEmptyRecord) {
    // The inner data adds items to every model, so it goes too.
    replaceArchive(
        testsupport::SampleModelArchive()
            .set("baremodel.psd",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psd version=\"1.2\"><model "
                 "id=\"Bare Model\"><item name=\"tag\" category=\"attribute\" "
                 "default=\"on\"/></model></psd>\n")
            .set("innerdata.psd", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<innerpsd/>\n"));
    // Bare Model exists only in the replaced archive, so the replacement has to come before the
    // object is created.
    CDB_ObjectHandle object = create(L"Bare Model");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(cdb->GetOptionNameList(object), nullptr);
    // Finding the attribute proves that the model was loaded, so the null above means an empty
    // category and not a failed object.
    EXPECT_TRUE(contains(names(cdb->GetAttributeNameList(object)), L"tag"));
}

// Both models carry the same colorspec item with the default "color" and differ only in the
// colorbw feature, so a difference in the current value can come from nothing else.
TEST_F(CdbModuleTest, TheColourKindFollowsTheColourFeature) {
    const std::string colorspec =
        "<item name=\"colorspec\" category=\"attribute\" type=\"pickone\" default=\"color\">"
        "<pickone name=\"color\"/><pickone name=\"monochrome\"/></item>";
    const std::string colorbw =
        "<item name=\"colorbw\" category=\"feature\" type=\"pickone\" default=\"auto\">"
        "<pickone name=\"auto\"/><pickone name=\"color\"/></item>";
    // Wraps the items in a complete document with one model, so that each archive entry can be
    // parsed on its own.
    auto model = [](const std::string& id, const std::string& items) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psd version=\"1.2\"><model id=\"" +
               id + "\">" + items + "</model></psd>\n";
    };
    replaceArchive(testsupport::SampleModelArchive()
                       .set("mono.psd", model("Mono Model", colorspec))
                       .set("colour.psd", model("Colour Model", colorspec + colorbw)));
    CDB_ObjectHandle mono = create(L"Mono Model");
    ASSERT_NE(mono, nullptr);
    // The declared default is "color"; reading "monochrome" shows that the missing colour feature
    // overrides the default.
    EXPECT_EQ(currentValue(mono, L"colorspec"), L"monochrome");
    CDB_ObjectHandle colour = create(L"Colour Model");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(currentValue(colour, L"colorspec"), L"color");
}

TEST_F(CdbModuleTest, APickOneItemCarriesItsOptionsWithTheCurrentValue) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    // The record belongs to the caller until it is handed to ReleaseList, and its strings and
    // sub-records must not be read after that.
    CDB_Item_S* item = cdb->GetItem(object, L"orientation");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tag, kCdbTagItem);
    EXPECT_STREQ(item->name, L"orientation");
    EXPECT_STREQ(item->reserved, L"");
    EXPECT_STREQ(item->currentValue, L"portrait");
    EXPECT_STREQ(item->defaultValue, L"portrait");
    EXPECT_STREQ(item->kind, L"pickone");
    EXPECT_EQ(item->choiceCount, 2);
    EXPECT_EQ(optionNames(*item), (std::vector<std::wstring>{L"portrait", L"landscape"}));
    // kindRecord is untyped. The kind string decides the cast, "pickone" meaning CDB_PickOne_S,
    // and the tag confirms it. The record is also the head of the option chain, so it is portrait,
    // the first option.
    auto* first = static_cast<CDB_PickOne_S*>(item->kindRecord);
    EXPECT_EQ(first->tag, kCdbTagPickOne);
    // A sub-record is never released on its own.
    cdb->ReleaseList(first);
    // Reading first again is valid only because ReleaseList ignores a sub-record: it still belongs
    // to item, and goes when item is released.
    EXPECT_EQ(first->tag, kCdbTagPickOne);
    EXPECT_STREQ(first->name, L"portrait");
    cdb->ReleaseList(item);
    EXPECT_EQ(cdb->GetItem(object, L"nosuchitem"), nullptr);
}

TEST_F(CdbModuleTest, TheKindRecordFollowsTheKind) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    CDB_Item_S* copies = cdb->GetItem(object, L"copies");
    ASSERT_NE(copies, nullptr);
    EXPECT_STREQ(copies->kind, L"range");
    auto* range = static_cast<CDB_Range_S*>(copies->kindRecord);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->tag, kCdbTagRange);
    EXPECT_EQ(range->min, 1);
    EXPECT_EQ(range->max, 999);
    EXPECT_EQ(range->step, 1);
    cdb->ReleaseList(copies);

    CDB_Item_S* usercode = cdb->GetItem(object, L"usercode");
    ASSERT_NE(usercode, nullptr);
    // A usercode has a length limit in place of choices, so its kind record is a CDB_String_S; the
    // tag check below guards this cast.
    auto* limit = static_cast<CDB_String_S*>(usercode->kindRecord);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->tag, kCdbTagString);
    EXPECT_EQ(limit->maxLength, 8);
    EXPECT_NE(limit->charType, nullptr);
    cdb->ReleaseList(usercode);

    CDB_Item_S* pdl = cdb->GetItem(object, L"pdl");
    ASSERT_NE(pdl, nullptr);
    // Some items have no kind record at all, so code that walks or casts kindRecord has to test it
    // for null first.
    EXPECT_EQ(pdl->kindRecord, nullptr);
    EXPECT_EQ(pdl->choiceCount, 0);
    cdb->ReleaseList(pdl);
}

// The sample model starts with option_finisher at "notinstalled". That makes the condition
// option_finisher == notinstalled true, so the constraint is active and staple is disabled.
TEST_F(CdbModuleTest, ActiveConstraintsComeWithTheItemAndItsOptions) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    CDB_Item_S* staple = cdb->GetItem(object, L"staple");
    ASSERT_NE(staple, nullptr);
    EXPECT_EQ(staple->disabled, 1);
    ASSERT_NE(staple->constraints, nullptr);
    EXPECT_EQ(staple->constraints->tag, kCdbTagConstraint);
    EXPECT_EQ(staple->constraints->active, 1);
    // The condition is part of the staple record, so it is read before that record is released.
    const CDB_Condition_S* condition = staple->constraints->conditions;
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->tag, kCdbTagCondition);
    EXPECT_STREQ(condition->name, L"option_finisher");
    EXPECT_STREQ(condition->op, L"==");
    EXPECT_STREQ(condition->value, L"notinstalled");
    cdb->ReleaseList(staple);

    CDB_Item_S* tray = cdb->GetItem(object, L"standardpages_inputtray");
    ASSERT_NE(tray, nullptr);
    bool sawDisabledTray3 = false;
    // Walks the chain up to its null end. The flag stays false when tray3 is missing as well as
    // when it is enabled or carries no conditions, so each of these fails the test.
    for (auto* option = static_cast<CDB_PickOne_S*>(tray->kindRecord); option;
         option = option->next) {
        if (std::wstring(option->name) == L"tray3") {
            sawDisabledTray3 =
                option->disabled == 1 && option->constraints && option->constraints->conditions;
        }
    }
    EXPECT_TRUE(sawDisabledTray3);
    cdb->ReleaseList(tray);
}

TEST_F(CdbModuleTest, OptionsDisabledOnlyByGeneratedInnerItemsAreLeftOut) {
    CDB_ObjectHandle object = create(L"Velmo Printer");
    ASSERT_NE(object, nullptr);
    CDB_Item_S* tray = cdb->GetItem(object, L"standardpages_inputtray");
    ASSERT_NE(tray, nullptr);
    const std::vector<std::wstring> listed = optionNames(*tray);
    EXPECT_TRUE(contains(listed, L"tray1"));  // geneinneritem_inputtray_tray1 is "on"
    // Compare tray3 of the sample model, which stays in the list with disabled set to 1. Here the
    // option is dropped from the list, so a caller never sees it.
    EXPECT_FALSE(contains(listed, L"tray2"));
    cdb->ReleaseList(tray);
}

TEST_F(CdbModuleTest, ValueAndDisplayStringQueries) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    // The helper shows a null pointer as "<null>", which keeps an existing item with an empty
    // value apart from an unknown item.
    EXPECT_EQ(currentValue(object, L"usercode"), L"");
    EXPECT_EQ(currentValue(object, L"nosuchitem"), L"<null>");
    EXPECT_EQ(currentValue(object, nullptr), L"<null>");
    // A null option and an empty one must give the same string, whatever that string is.
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"orientation", nullptr)),
              text(cdb->GetDisplayString(object, L"orientation", L"")));
    // An unknown option of a known item gives an empty string; only an unknown item gives null.
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"orientation", L"nosuchoption")), L"");
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"nosuchitem", nullptr)), L"<null>");
}

TEST_F(CdbModuleTest, StaticInfoAndDataItems) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    CDB_ItemInfo_S* info = cdb->GetItemStaticInfo(object, L"orientation");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->tag, kCdbTagItemInfo);
    EXPECT_STREQ(info->kind, L"pickone");
    ASSERT_NE(info->options, nullptr);
    EXPECT_EQ(info->options->tag, kCdbTagPickOneEntryInfo);
    EXPECT_STREQ(info->options->name, L"portrait");
    // The chain is portrait, one more entry, then null: two entries, matching the choiceCount of 2
    // that GetItem reports for orientation.
    ASSERT_NE(info->options->next, nullptr);
    EXPECT_EQ(info->options->next->next, nullptr);
    ASSERT_NE(info->dataInfos, nullptr);
    EXPECT_EQ(info->dataInfos->tag, kCdbTagDataInfo);
    EXPECT_EQ(info->dataInfos->offset, -1);
    // Only the head record is released; options and dataInfos hang from it and are not released on
    // their own.
    cdb->ReleaseList(info);
    EXPECT_EQ(cdb->GetItemStaticInfo(object, L"nosuchitem"), nullptr);

    CDB_DataItem_S* items = cdb->GetDataItemList(object, L"orientation");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->tag, kCdbTagDataItem);
    EXPECT_EQ(items->id, -1);
    EXPECT_NE(items->value, nullptr);
    cdb->ReleaseList(items);
    EXPECT_EQ(cdb->GetDataItemList(object, L"nosuchitem"), nullptr);
}

TEST_F(CdbModuleTest, SetsAndResets) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"nosuchitem", L"on", 0), 0);
    // The item exists but has no such option, so the set is refused just like one for an unknown
    // item.
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"orientation", L"sideways", 0), 0);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"orientation", L"landscape", 0), 1);
    EXPECT_EQ(currentValue(object, L"orientation"), L"landscape");
    // The value was moved to landscape first, so reading portrait afterwards shows that the reset
    // restored the default.
    cdb->ResetItemCurrentValue(object, L"orientation");
    EXPECT_EQ(currentValue(object, L"orientation"), L"portrait");
    cdb->ResetItemCurrentValue(object, L"nosuchitem");

    // A forced set waits for the next query's refresh, which lifts the finisher's constraint.
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"option_finisher", L"finisher1000", 1), 1);
    // This GetItem is the query that brings the refresh. Staple starts out disabled while the
    // finisher is "notinstalled", so 0 shows that the condition was evaluated again with
    // finisher1000.
    CDB_Item_S* staple = cdb->GetItem(object, L"staple");
    ASSERT_NE(staple, nullptr);
    EXPECT_EQ(staple->disabled, 0);
    cdb->ReleaseList(staple);
}

TEST_F(CdbModuleTest, MultipleSetsTakeOnlyStringMembers) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    // Members are taken one by one: the number given for tonersaving is skipped, and orientation
    // in the same text is still set.
    cdb->SetMultiItemCurrentValue(object, L"{\"orientation\": \"landscape\", \"tonersaving\": 1}");
    EXPECT_EQ(currentValue(object, L"orientation"), L"landscape");
    EXPECT_EQ(currentValue(object, L"tonersaving"), L"off");
    // An array, a text that is not JSON and a null pointer are all ignored without a result;
    // orientation keeping landscape is the evidence.
    cdb->SetMultiItemCurrentValue(object, L"[\"orientation\"]");
    cdb->SetMultiItemCurrentValue(object, L"not json");
    cdb->SetMultiItemCurrentValue(object, nullptr);
    EXPECT_EQ(currentValue(object, L"orientation"), L"landscape");

    // Layout is moved off its default first, since otherwise the reset below would prove nothing.
    cdb->SetItemCurrentValue(object, L"layout", L"2pagespersheet", 0);
    // The reset takes an array of names, not an object. The 5 is skipped without ending the work,
    // so layout after it is still reset.
    cdb->ResetMultiItemCurrentValue(object, L"[\"orientation\", 5, \"layout\"]");
    EXPECT_EQ(currentValue(object, L"orientation"), L"portrait");
    EXPECT_EQ(currentValue(object, L"layout"), L"1pagepersheet");
}

// A text set before answers from its kept members: each object it is set on takes them, and
// texts that differ by one character, or that are no object, are read for themselves.
TEST_F(CdbModuleTest, TheSameSetTextGivesEveryObjectItsMembers) {
    CDB_ObjectHandle first = create();
    CDB_ObjectHandle second = create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const wchar_t* landscape = L"{\"orientation\": \"landscape\"}";
    cdb->SetMultiItemCurrentValue(first, landscape);
    // The same text a second time, now on another object: it must change this object too, not just
    // the one that set it first.
    cdb->SetMultiItemCurrentValue(second, landscape);
    EXPECT_EQ(currentValue(first, L"orientation"), L"landscape");
    EXPECT_EQ(currentValue(second, L"orientation"), L"landscape");
    cdb->SetMultiItemCurrentValue(second, L"{\"orientation\": \"portrait\"}");
    EXPECT_EQ(currentValue(second, L"orientation"), L"portrait");
    // Only the opening bracket differs from the portrait text set just before. Had it been taken
    // for that text, first would turn to portrait; it stays at landscape.
    cdb->SetMultiItemCurrentValue(first, L"[\"orientation\": \"portrait\"}");
    EXPECT_EQ(currentValue(first, L"orientation"), L"landscape");
    // Returns to the first text after others were set in between, so its members must still be its
    // own.
    cdb->SetMultiItemCurrentValue(second, landscape);
    EXPECT_EQ(currentValue(second, L"orientation"), L"landscape");
}

TEST_F(CdbModuleTest, AModelWithoutAValidCheckIsMarkedCustomised) {
    replaceArchive(testsupport::SampleModelArchive().withoutChecks());
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(contains(names(cdb->GetAttributeNameList(object)), L"customize_enable"));
    EXPECT_EQ(currentValue(object, L"customize_enable"), L"on");
}

TEST_F(CdbModuleTest, DeviceAndArchiveUpdatesWithoutDeviceOrArchive) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    // This test describes no printer, so the update ends with 6, as it does when no route opens.
    EXPECT_EQ(cdb->DoUpdateNow(object, 1), 6);
    // No raw extension archive: nothing to prepare, done. No driver name, no archive.
    EXPECT_EQ(cdb->UpdateExtPSZ(nullptr, L"QIVS 4536 PCL"), 1);
    EXPECT_EQ(cdb->UpdateExtPSZ(nullptr, nullptr), 0);
    // The test creates neither of these archives. The answer is the same 0 as for null paths, so
    // it does not say which of the two was the reason.
    EXPECT_EQ(cdb->UpdateSSD(L"C:\\a.psz", L"C:\\b.psz"), 0);
    EXPECT_EQ(cdb->UpdateSSD(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace cdbtest
