#include "driver/capsdb/capsdb/CapsModel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using namespace testkinds;

namespace {

// Counts its refreshes in a log shared by all items of a test.
class LoggingItem : public PlainItem {
  public:
    LoggingItem(const std::wstring& name, int32_t priority, std::vector<std::wstring>& log)
        : PlainItem(name, L"feature", L"v", ConstraintList(), DataInfoList(), false, priority),
          log_(log) {}
    bool refresh() override {
        log_.push_back(name());
        return PlainItem::refresh();
    }

  private:
    std::vector<std::wstring>& log_;
};

// A filter: wraps an item and owns it.
class WrappingItem : public PlainItem {
  public:
    explicit WrappingItem(CapsItem* inner) : PlainItem(inner->name()), inner_(inner) {}
    CapsItem* asItemAlt() override { return inner_.get(); }
    CapsItem* asItem() override { return inner_->asItem(); }

  private:
    std::unique_ptr<CapsItem> inner_;
};

}  // namespace

TEST(CapsModel, AddFindAndDuplicateNames) {
    CapsModel model;
    model.addItem(nullptr);
    EXPECT_TRUE(model.itemList().empty());

    std::vector<std::wstring> log;
    auto* first = new LoggingItem(L"dup", 1, log);
    auto* second = new LoggingItem(L"dup", 2, log);
    model.addItem(first);
    model.addItem(second);
    EXPECT_EQ(model.findItem(L"dup"), first);
    EXPECT_EQ(model.findItem(L"Dup"), nullptr);
    EXPECT_EQ(model.findItem(L"none"), nullptr);
    EXPECT_EQ(model.itemList().size(), 2u);

    model.refreshAll();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"dup", L"dup"}));
}

// Names are matched by their UTF-16 units: a code point above U+FFFF and its surrogate pair
// are one name, near names (a prefix, another case, one unit off) are others.
TEST(CapsModel, FindMatchesNamesByTheirUtf16Units) {
    const wchar_t high = wchar_t(0xD83D), low = wchar_t(0xDDA8), printer = wchar_t(0x1F5A8);
    const std::wstring stored = std::wstring(L"tray_") + printer;
    // A character of two units early in a long name, one stored as two units, and one
    // beyond the last code point (its low 16 bits are its unit).
    const std::wstring early = std::wstring(L"ab") + printer + L"cdefghij";
    const std::wstring split = std::wstring(L"media") + high + low + L"_type";
    const std::wstring wide = std::wstring(L"xy") + wchar_t(0x110041) + L"zzzz";
    CapsModel model;
    std::vector<CapsItem*> items;
    for (const std::wstring& name : {stored, early, split, wide}) {
        items.push_back(new PlainItem(name));
        model.addItem(items.back());
    }
    for (int i = 0; i < 300; ++i)
        model.addItem(new PlainItem(L"item" + std::to_wstring(i)));

    struct Case {
        std::wstring name;
        CapsItem* found;
    };
    const Case cases[] = {
        {stored, items[0]},
        {std::wstring(L"tray_") + high + low, items[0]},
        {std::wstring(L"tray_") + high, nullptr},
        {std::wstring(L"tray_") + wchar_t(0x1F5A9), nullptr},
        {L"tray_", nullptr},
        {L"Tray_", nullptr},
        {L"", nullptr},
        {early, items[1]},
        {std::wstring(L"ab") + high + low + L"cdefghij", items[1]},
        {std::wstring(L"ab") + high + low + L"cdefghi", nullptr},
        {split, items[2]},
        {std::wstring(L"media") + printer + L"_type", items[2]},
        {std::wstring(L"medi") + printer + L"_type", nullptr},
        {wide, items[3]},
        {L"xyAzzzz", items[3]},
        {L"xyBzzzz", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(model.findItem(cases[i].name), cases[i].found)
            << "case " << i << ": " << cases[i].name;
    }
    EXPECT_EQ(model.findItem(L"item299")->name(), L"item299");
}

TEST(CapsModel, RefreshWalksInPriorityOrderAndAdditionsResort) {
    CapsModel model;
    std::vector<std::wstring> log;
    model.addItem(new LoggingItem(L"c", 30, log));
    model.addItem(new LoggingItem(L"none", -1, log));
    model.addItem(new LoggingItem(L"a", 10, log));
    model.addItem(new LoggingItem(L"b", 10, log));
    EXPECT_FALSE(model.isSorted());
    model.refreshAll();
    EXPECT_TRUE(model.isSorted());
    EXPECT_EQ(log, (std::vector<std::wstring>{L"none", L"a", L"b", L"c"}));

    model.addItem(new LoggingItem(L"first", -5, log));
    EXPECT_FALSE(model.isSorted());
    log.clear();
    model.refreshAll();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"none", L"a", L"b", L"c"}));
}

TEST(CapsModel, ReplaceItemInstallsFilterInPlace) {
    CapsModel model;
    PlainItem* plain = addPlain(model, L"p", L"1");
    addPlain(model, L"q", L"2");
    auto* filter = new WrappingItem(plain);
    model.replaceItem(filter);
    EXPECT_EQ(model.findItem(L"p"), filter);
    ASSERT_EQ(model.itemList().size(), 2u);
    EXPECT_EQ(model.itemList()[0], filter);

    // A filter over an item that was never registered is added.
    auto* loose = new WrappingItem(new PlainItem(L"r"));
    model.replaceItem(loose);
    EXPECT_EQ(model.findItem(L"r"), loose);
    EXPECT_EQ(model.itemList().size(), 3u);

    // A registered name whose item is another one: the filter is added, the first stays.
    auto* other = new WrappingItem(new PlainItem(L"q"));
    CapsItem* registered = model.findItem(L"q");
    model.replaceItem(other);
    EXPECT_EQ(model.findItem(L"q"), registered);
    EXPECT_EQ(model.itemList().size(), 4u);
}
