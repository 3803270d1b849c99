#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"

namespace {

using Values = std::map<std::wstring, std::wstring>;

wchar_t* valueOf(void* context, const wchar_t* item) {
    const Values& values = *static_cast<Values*>(context);
    auto found = values.find(item);
    return found == values.end() ? nullptr : StringUtil::duplicateWide(found->second.c_str());
}
void releaseValue(void* text) {
    delete[] static_cast<wchar_t*>(text);
}

// A client that answers current values from a table.
std::unique_ptr<DummyCapsDB> clientOver(Values& values) {
    std::unique_ptr<DummyCapsDB> client(DummyCapsDB::create(L"QIVS 4536"));
    HostCallbacks callbacks{&values, &valueOf, &releaseValue};
    client->attachDataCallback(&callbacks);
    return client;
}

TEST(CapsDBUtilTest, DevmodeFieldsFollowTheCurrentValues) {
    const struct {
        Values values;
        DWORD fields;
    } cases[] = {
        {{{L"colorspec", L"monochrome"},
          {L"supportduplex", L"off"},
          {L"supportcollate", L"off"},
          {L"applicationzoom", L"off"}},
         0x2F0F},
        {{{L"colorspec", L"monochrome"}}, 0x2F0F},
        {{}, 0x2F0F | 0x3800000},
        {{{L"colorspec", L"color"}}, 0x2F0F | 0x3800000},
        {{{L"colorspec", L"monochrome"},
          {L"supportduplex", L"on"},
          {L"supportcollate", L"on"},
          {L"applicationzoom", L"on"}},
         0x2F0F | 0x1000 | 0x8000 | 0x10},
        {{{L"colorspec", L"monochrome"}, {L"supportduplex", L"On"}}, 0x2F0F},
    };
    for (auto c : cases) {
        auto client = clientOver(c.values);
        EXPECT_EQ(CapsDBUtil::getDevmodeFields(client.get(), L"supportduplex", L"supportcollate",
                                               L"applicationzoom"),
                  c.fields)
            << "case with " << c.values.size() << " values, duplex "
            << (c.values.count(L"supportduplex") ? "set" : "unset");
    }
    EXPECT_EQ(CapsDBUtil::getDevmodeFields(nullptr, L"supportduplex", L"supportcollate",
                                           L"applicationzoom"),
              0x2F0Fu);
}

TEST(CapsDBUtilTest, ReadsValuesAndNames) {
    Values values{{L"orientation", L"landscape"}};
    auto client = clientOver(values);
    EXPECT_EQ(CapsDBUtil::getCurrentValue(client.get(), L"orientation"), L"landscape");
    EXPECT_EQ(CapsDBUtil::getCurrentValue(client.get(), L"missing"), L"");
    EXPECT_EQ(CapsDBUtil::getCurrentValue(nullptr, L"orientation"), L"");

    wchar_t a[] = L"a", b[] = L"b";
    CDB_Name_S second{kCdbTagName, nullptr, b};
    CDB_Name_S gap{kCdbTagName, &second, nullptr};
    CDB_Name_S first{kCdbTagName, &gap, a};
    std::vector<std::wstring> names{L"x"};
    EXPECT_TRUE(CapsDBUtil::collectNames(&first, names));
    EXPECT_TRUE(CapsDBUtil::collectNames(nullptr, names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"x", L"a", L"b"}));
}

TEST(CapsDBUtilTest, PickoneOptionNamesLeaveOutUnnamedAndOnRequestDisabledOptions) {
    wchar_t portrait[] = L"portrait", landscape[] = L"landscape", pickone[] = L"pickone",
            range[] = L"range";
    CDB_PickOne_S third{};
    third.name = landscape;
    third.disabled = 1;
    CDB_PickOne_S unnamed{};
    unnamed.next = &third;
    CDB_PickOne_S first{};
    first.name = portrait;
    first.next = &unnamed;
    CDB_Item_S item{};
    item.kind = pickone;
    item.kindRecord = &first;
    EXPECT_EQ(CapsDBUtil::pickoneOptionNames(&item, false),
              (std::vector<std::wstring>{L"portrait", L"landscape"}));
    EXPECT_EQ(CapsDBUtil::pickoneOptionNames(&item, true),
              (std::vector<std::wstring>{L"portrait"}));
    item.kind = range;
    EXPECT_TRUE(CapsDBUtil::pickoneOptionNames(&item, false).empty());
    EXPECT_TRUE(CapsDBUtil::pickoneOptionNames(nullptr, false).empty());
}

TEST(CapsDBUtilTest, FileTimesCompareYearFirst) {
    const DateTime base{2026, 6, 15, 12, 30, 30};
    const DateTime laterYear{2027, 1, 1, 0, 0, 0};
    const DateTime laterSecond{2026, 6, 15, 12, 30, 31};
    EXPECT_FALSE(isNewerFileTime(base, base));
    EXPECT_TRUE(isSameFileTime(base, base));
    EXPECT_FALSE(isDifferentFileTime(base, base));
    EXPECT_TRUE(isNewerFileTime(laterYear, base));
    EXPECT_FALSE(isNewerFileTime(base, laterYear));
    EXPECT_TRUE(isNewerFileTime(laterSecond, base));
    EXPECT_TRUE(isDifferentFileTime(laterSecond, base));
    EXPECT_FALSE(isSameFileTime(laterSecond, base));
}

}  // namespace
