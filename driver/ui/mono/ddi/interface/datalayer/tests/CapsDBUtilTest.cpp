/*
 * Checks the CapsDBUtil helpers and the file time comparisons on data built by hand, without a
 * printer or a capability module. Current values come from a Values table that a DummyCapsDB
 * client reads through callbacks, while item, option and name records are linked in memory and
 * passed to the helpers directly. FactoryDefault plays the device database where a helper starts
 * from stored fields. The records and callbacks hold plain pointers into data owned by the tests,
 * so that data must outlive the calls that use it.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include <boost/lexical_cast.hpp>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"

namespace {

using Values = std::map<std::wstring, std::wstring>;

// An item that is not in the table gives null, which is how the tests produce a missing value. A
// found text is duplicated, because releaseValue will free what is returned here.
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
    // The client keeps working on the caller's map through this address, so the map must live as
    // long as the client. The struct itself ends with this function, so its members have to be
    // taken over during the attach call.
    HostCallbacks callbacks{&values, &valueOf, &releaseValue};
    client->attachDataCallback(&callbacks);
    return client;
}

TEST(CapsDBUtilTest, DevmodeFieldsFollowTheCurrentValues) {
    // Starting from 0x2F0F, a switch that reads exactly "on" adds its bit: 0x1000 for duplex,
    // 0x8000 for collate, 0x10 for zoom, so all three give 0xBF1F. "On" with a capital adds
    // nothing. A colorspec other than monochrome, or none, adds 0x3800000, which makes the empty
    // table 0x3802F0F.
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
    // Taken by copy because the table is const and clientOver needs a map it can refer to as
    // non-const.
    for (auto c : cases) {
        auto client = clientOver(c.values);
        EXPECT_EQ(CapsDBUtil::getDevmodeFields(client.get(), nullptr, L"supportduplex",
                                               L"supportcollate", L"applicationzoom"),
                  c.fields)
            << "case with " << c.values.size() << " values, duplex "
            << (c.values.count(L"supportduplex") ? "set" : "unset");
    }
    // Having no client differs from having an empty table: no value is looked up, so the missing
    // colorspec does not add 0x3800000 and the bare 0x2F0F comes back.
    EXPECT_EQ(CapsDBUtil::getDevmodeFields(nullptr, nullptr, L"supportduplex", L"supportcollate",
                                           L"applicationzoom"),
              0x2F0Fu);
}

// A device database whose factory default has the given fields, or none at all.
class FactoryDefault : public DeviceDBIF {
  public:
    FactoryDefault(bool available, DWORD fields) : available_(available), fields_(fields) {}
    // The same size is cleared in getFactoryDefaultDevmode, so the two numbers have to change
    // together.
    DWORD getDevmodeSize() override { return 4840; }
    bool getPrinterDevmode(BYTE*) override { return false; }
    // The buffer must hold at least 4840 bytes. Only dmFields is filled in, at its real offset in
    // DEVMODEW, and the other bytes are zero. When no default is available the buffer stays
    // untouched.
    bool getFactoryDefaultDevmode(BYTE* buffer) override {
        if (!available_)
            return false;
        std::memset(buffer, 0, 4840);
        std::memcpy(buffer + offsetof(DEVMODEW, dmFields), &fields_, sizeof fields_);
        return true;
    }

  private:
    bool available_;
    DWORD fields_;
};

TEST(CapsDBUtilTest, DevmodeFieldsStartFromTheFactoryDefault) {
    Values values{{L"colorspec", L"monochrome"}, {L"supportduplex", L"on"}};
    auto client = clientOver(values);
    FactoryDefault stored(true, 0x0103);
    // Carries the same fields as stored but refuses to hand them over, so a result containing
    // 0x0103 alone would show that a failed read was ignored.
    FactoryDefault missing(false, 0x0103);
    // The stored fields replace the usual start value instead of being merged with it: 0x0103 plus
    // the duplex bit is 0x1103. With the missing default the start is 0x2F0F again, giving 0x3F0F.
    EXPECT_EQ(CapsDBUtil::getDevmodeFields(client.get(), &stored, L"supportduplex",
                                           L"supportcollate", L"applicationzoom"),
              0x0103u | 0x1000u);
    EXPECT_EQ(CapsDBUtil::getDevmodeFields(client.get(), &missing, L"supportduplex",
                                           L"supportcollate", L"applicationzoom"),
              0x2F0Fu | 0x1000u);
    // Without a client the factory default still counts, and nothing is added to it.
    EXPECT_EQ(CapsDBUtil::getDevmodeFields(nullptr, &stored, L"supportduplex", L"supportcollate",
                                           L"applicationzoom"),
              0x0103u);
}

TEST(CapsDBUtilTest, LimitTextsOfRangesAndStrings) {
    // The separator is asked for at run time, so the expected texts match whatever the machine's
    // regional settings use.
    const std::wstring point(1, StringUtil::getDecimalSeparator());
    // Writable arrays are used because the record fields are non-const wchar_t pointers, which
    // cannot point at literals.
    wchar_t range[] = L"range", string[] = L"string", pickone[] = L"pickone";
    // The last number gives the decimal places: with 1, the limits 50 and 4000 read as 5.0 and
    // 400.0, while with 0, as in whole, -3 and 250 are printed as they are.
    CDB_Range_S tenths{kCdbTagRange, 50, 4000, 1, 1};
    CDB_Range_S whole{kCdbTagRange, -3, 250, 1, 0};
    CDB_String_S text{};
    text.minLength = 0;
    text.maxLength = 63;
    // The kind decides how the record is read, so a pickone gives empty texts even with a string
    // record attached. A missing record or a missing kind gives empty texts as well.
    const struct {
        wchar_t* kind;
        void* record;
        std::wstring min, max;
    } cases[] = {
        {range, &tenths, L"5" + point + L"0", L"400" + point + L"0"},
        {range, &whole, L"-3", L"250"},
        {string, &text, L"0", L"63"},
        {pickone, &text, L"", L""},
        {range, nullptr, L"", L""},
        {nullptr, &tenths, L"", L""},
    };
    for (const auto& c : cases) {
        CDB_Item_S item{};
        item.kind = c.kind;
        item.kindRecord = c.record;
        const std::wstring kind = c.kind ? c.kind : L"<null>";
        EXPECT_EQ(CapsDBUtil::getMinText(&item), c.min) << kind << " expected " << c.min.size();
        EXPECT_EQ(CapsDBUtil::getMaxText(&item), c.max) << kind << " expected " << c.max.size();
    }
    EXPECT_EQ(CapsDBUtil::getMinText(nullptr), L"");
}

// A pickone item of static information whose options carry the given data values.
class OptionChain {
  public:
    // The strings are moved in and both vectors get their final size before an address is taken.
    // Nothing resizes them later, which keeps the pointers between the records valid.
    OptionChain(const wchar_t* itemName,
                std::vector<std::pair<std::wstring, std::vector<std::wstring>>> options)
        : itemName_(itemName), kind_(L"pickone"), options_(std::move(options)) {
        values_.resize(options_.size());
        entries_.resize(options_.size());
        // Counts down with an unsigned index: the test happens before the decrement, so three
        // options give 2, 1, 0 and an empty list skips the loop without wrapping.
        for (size_t i = options_.size(); i-- > 0;) {
            auto& values = values_[i];
            values.resize(options_[i].second.size());
            for (size_t v = values.size(); v-- > 0;) {
                values[v].value = options_[i].second[v].data();
                values[v].next = v + 1 < values.size() ? &values[v + 1] : nullptr;
            }
            // An empty name in the test data becomes a null pointer in the record, which is how a
            // test asks for an unnamed option.
            entries_[i].name = options_[i].first.empty() ? nullptr : options_[i].first.data();
            entries_[i].dataValues = values.empty() ? nullptr : values.data();
            entries_[i].next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
        }
        info_.name = itemName_.data();
        info_.kind = kind_.data();
        info_.options = entries_.empty() ? nullptr : entries_.data();
    }
    // A copy would keep pointers into the vectors of the original, so copying is ruled out. This
    // also leaves the class without a move constructor.
    OptionChain(const OptionChain&) = delete;
    CDB_ItemInfo_S* info() { return &info_; }
    // Assigning to kind_ may move its characters, so the record is pointed at them again
    // afterwards.
    void setKind(const wchar_t* kind) { kind_ = kind, info_.kind = kind_.data(); }

  private:
    std::wstring itemName_, kind_;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> options_;
    std::vector<std::vector<CDB_DataValue_S>> values_;
    std::vector<CDB_PickOneEntryInfo_S> entries_;
    CDB_ItemInfo_S info_{};
};

TEST(CapsDBUtilTest, OptionsAreFoundByTheirFirstDataValue) {
    // The option without data sits first, so a search has to step past it. The name a4 appears
    // twice, and looking it up gives 9, not 99: the first match wins.
    OptionChain paper(L"papersize", {{L"nodata", {}},
                                     {L"a4", {L"9", L"210"}},
                                     {L"a3", {L"8"}},
                                     {L"a4", {L"99"}},
                                     {L"", {L"77"}}});
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(paper.info(), 9), L"a4");
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(paper.info(), 8), L"a3");
    // 210 is a4's second data value, and only the first one counts for the search.
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(paper.info(), 210), L"");
    // A match on an unnamed option gives the same empty text as no match, so the caller cannot
    // tell the two apart.
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(paper.info(), 77), L"");
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), L"a4"), 9);
    // Names are compared with regard to case. A result of 0 stands for no such option as well as
    // for an option without data values.
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), L"A4"), 0);
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), L"nodata"), 0);
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), L""), 0);
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), nullptr), 0);
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(nullptr, L"a4"), 0);
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(nullptr, 9), L"");
    // The options stay linked, so the empty results that follow come from the kind alone.
    paper.setKind(L"range");
    EXPECT_EQ(CapsDBUtil::getOptionNameByDataValue(paper.info(), 9), L"");
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(paper.info(), L"a4"), 0);
}

TEST(CapsDBUtilTest, ADataValueThatIsNoNumberReachesTheCaller) {
    OptionChain bad(L"papersize", {{L"a4", {L"9x"}}, {L"a3", {L"8"}}});
    // The chain is searched in order, so 9x is converted before the entry with 8 is reached, and
    // the exception passes through to the caller.
    EXPECT_THROW(CapsDBUtil::getOptionNameByDataValue(bad.info(), 8), boost::bad_lexical_cast);
    EXPECT_THROW(CapsDBUtil::getDataValueOfOption(bad.info(), L"a4"), boost::bad_lexical_cast);
    // A lookup by name converts only the option it found, so the bad value of a4 does no harm
    // here.
    EXPECT_EQ(CapsDBUtil::getDataValueOfOption(bad.info(), L"a3"), 8);
}

TEST(CapsDBUtilTest, ResolutionOptionsMatchBothResolutions) {
    using Names = std::vector<std::wstring>;
    // The first two data values are compared with the horizontal and the vertical resolution.
    // Later ones are not converted, so junk does not spoil extra, and short, with a single value,
    // is never a match.
    OptionChain resolution(L"resolution", {{L"600dpi", {L"600", L"600", L"1"}},
                                           {L"600x1200", {L"600", L"1200"}},
                                           {L"fine", {L"600", L"600"}},
                                           {L"short", {L"600"}},
                                           {L"extra", {L"600", L"600", L"2", L"junk"}}});
    // Matches keep the order of the chain. The pair 1200 by 600 finds nothing although 600x1200
    // exists, because the axes are not swapped, and 600 by 0 shows that the value missing from
    // short is not taken as 0.
    const struct {
        int16_t horizontal, vertical;
        Names names;
    } cases[] = {
        {600, 600, {L"600dpi", L"fine", L"extra"}},
        {600, 1200, {L"600x1200"}},
        {1200, 600, {}},
        {600, 0, {}},
        {0, 600, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CapsDBUtil::getResolutionOptionNames(resolution.info(), c.horizontal, c.vertical),
                  c.names)
            << c.horizontal << "x" << c.vertical;
    }
    // The option would match, but the item is not named resolution, so it is not searched.
    OptionChain named(L"quality", {{L"600dpi", {L"600", L"600"}}});
    EXPECT_EQ(CapsDBUtil::getResolutionOptionNames(named.info(), 600, 600), Names{});
    // 70000 does not fit in an int16_t. That one value empties the whole result, even though
    // 600dpi matches before it; unlike the paper size lookups, no exception reaches the caller.
    OptionChain bad(L"resolution", {{L"600dpi", {L"600", L"600"}}, {L"big", {L"70000", L"1"}}});
    EXPECT_EQ(CapsDBUtil::getResolutionOptionNames(bad.info(), 600, 600), Names{});
    resolution.setKind(L"string");
    EXPECT_EQ(CapsDBUtil::getResolutionOptionNames(resolution.info(), 600, 600), Names{});
}

TEST(CapsDBUtilTest, ReadsValuesAndNames) {
    Values values{{L"orientation", L"landscape"}};
    auto client = clientOver(values);
    EXPECT_EQ(CapsDBUtil::getCurrentValue(client.get(), L"orientation"), L"landscape");
    // A value that is missing and a client that is null both read as an empty text.
    EXPECT_EQ(CapsDBUtil::getCurrentValue(client.get(), L"missing"), L"");
    EXPECT_EQ(CapsDBUtil::getCurrentValue(nullptr, L"orientation"), L"");

    wchar_t a[] = L"a", b[] = L"b";
    // Built from the back so that each node can point at its successor: first, gap, second. The
    // null name of gap is left out of the result.
    CDB_Name_S second{kCdbTagName, nullptr, b};
    CDB_Name_S gap{kCdbTagName, &second, nullptr};
    CDB_Name_S first{kCdbTagName, &gap, a};
    std::vector<std::wstring> names{L"x"};
    // Names are appended, so x stays in front. A null list counts as success and adds nothing.
    EXPECT_TRUE(CapsDBUtil::collectNames(&first, names));
    EXPECT_TRUE(CapsDBUtil::collectNames(nullptr, names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"x", L"a", L"b"}));
}

TEST(CapsDBUtilTest, PickoneOptionNamesLeaveOutUnnamedAndOnRequestDisabledOptions) {
    wchar_t portrait[] = L"portrait", landscape[] = L"landscape", pickone[] = L"pickone",
            range[] = L"range";
    // The chain runs portrait, unnamed, landscape, with landscape disabled. The unnamed option in
    // the middle also proves that the walk goes on after skipping one.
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
    // The record is still attached, so the empty result shows that the kind is checked before the
    // chain is read.
    item.kind = range;
    EXPECT_TRUE(CapsDBUtil::pickoneOptionNames(&item, false).empty());
    EXPECT_TRUE(CapsDBUtil::pickoneOptionNames(nullptr, false).empty());
}

TEST(CapsDBUtilTest, FileTimesCompareYearFirst) {
    const DateTime base{2026, 6, 15, 12, 30, 30};
    // The later year has a smaller month, day and time than base, so a comparison that gave those
    // fields more weight than the year would fail. laterSecond covers the other end, differing
    // only in the last field.
    const DateTime laterYear{2027, 1, 1, 0, 0, 0};
    const DateTime laterSecond{2026, 6, 15, 12, 30, 31};
    // Newer is strict: equal times are the same and neither counts as newer.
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
