// The item model in the serialised model stream.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DataValue.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using namespace testkinds;

namespace {

using Bytes = std::vector<BYTE>;

SsdStream readable(const Bytes& bytes) {
    SsdStream s;
    s.assign(bytes);
    return s;
}

// The bytes begin with the kind text, so they can be put straight behind the customized byte of a
// model stream.
Bytes storageRecord(const std::wstring& name, const std::wstring& value,
                    const std::wstring& category = L"attribute") {
    SsdStream s;
    StorageItem(name, category, value).writeTo(s);
    return s.bytes();
}

// The start of a storage record up to its value text.
Bytes storageStart(const std::wstring& name, const std::wstring& valueText) {
    SsdStream s;
    // The order is kind, priority, name, current value, two flags and the value text. The record
    // ends there, which is enough for a reader that gives up on the value text.
    s.writeString(L"storage");
    s.writeInt(0);
    s.writeString(name);
    s.writeString(L"");
    s.writeFlag(false);
    s.writeFlag(false);
    s.writeString(valueText);
    return s.bytes();
}

// Puts hand-made pieces and whole records together into one stream. No separators are added,
// because the format has none between its fields.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes text(const std::wstring& t) {
    SsdStream s;
    s.writeString(t);
    return s.bytes();
}

Bytes number(int32_t n) {
    SsdStream s;
    s.writeInt(n);
    return s.bytes();
}

// An item with every base field filled and a constraint that was active when written.
std::unique_ptr<PlainItem> richItem(CapsModel& model) {
    // The model must already hold duplex set to on. Both conditions of the first constraint then
    // hold, the second because no item named gone exists, and the constraint fixes the value to A4
    // and hides the item.
    ConstraintList list;
    ConditionList conditions;
    conditions.push_back(condition(&model, L"duplex", L"==", L"on"));
    conditions.push_back(condition(&model, L"gone", L"is", L"nothing"));
    list.push_back(std::make_unique<Constraint>(&model, nullptr, given(L"A4"), given(L"yes"),
                                                std::move(conditions)));
    // Needs duplex to differ from on, so it is inactive at first. It gives neither a value nor a
    // hidden state, which exercises the absent form of both.
    list.push_back(constraint(&model, absent(), absent(), L"duplex", L"!=", L"on"));
    // The trailing false and 120 are the hidden state as loaded and the priority. The second data
    // info has -1 and an empty text, to cover those values in the record.
    auto item = std::make_unique<PlainItem>(
        L"papersize", L"plugin", L"Letter", std::move(list),
        DataInfoList{DataInfo(1, 8, L"short", 2), DataInfo(2, -1, L"", 0)}, false, 120);
    item->auxText() = L"aux";
    // Evaluates the constraints, so the fixed value, the hidden state and the active marks are
    // settled before a test writes the item.
    item->refresh();
    return item;
}

}  // namespace

// Spells the record out field by field. A round trip alone would not notice a field moved in both
// the writer and the reader, but records already stored would no longer be readable.
TEST(ModelStream, BaseRecordLayout) {
    CapsModel model;
    addPlain(model, L"duplex", L"on");
    std::unique_ptr<PlainItem> item = richItem(model);
    SsdStream s;
    ASSERT_TRUE(item->writeTo(s));

    SsdStream expected;
    // A plain item has no kind text in front, unlike a storage record; it starts with its
    // priority.
    expected.writeInt(120);
    expected.writeString(L"papersize");
    expected.writeString(L"A4");  // fixed by the active constraint
    expected.writeFlag(true);     // disabled
    expected.writeFlag(true);     // value fixed
    expected.writeString(L"Letter");
    expected.writeString(L"aux");
    expected.writeFlag(true);   // hidden by the constraint
    expected.writeFlag(false);  // hidden as loaded
    expected.writeString(L"plugin");
    // The number of data infos, followed by two numbers, a text and a number for each.
    expected.writeInt(2);
    expected.writeInt(1);
    expected.writeInt(8);
    expected.writeString(L"short");
    expected.writeInt(2);
    expected.writeInt(2);
    expected.writeInt(-1);
    expected.writeString(L"");
    expected.writeInt(0);
    // The number of constraints.
    expected.writeInt(2);
    // first constraint
    expected.writeFlag(true);
    // A flag before each text tells whether it is given. Here that is true with A4 and true with
    // yes; the second constraint has false and an empty text twice.
    expected.writeString(L"A4");
    expected.writeFlag(true);
    expected.writeString(L"yes");
    expected.writeInt(2);
    // A condition takes five texts: item name, operator and wanted value, then the name and value
    // it matched at the last evaluation.
    for (const wchar_t* t : {L"duplex", L"==", L"on", L"duplex", L"on"}) {
        expected.writeString(t);
    }
    // No item is named gone, yet the condition holds, so its own name and wanted value stand as
    // the match.
    for (const wchar_t* t : {L"gone", L"is", L"nothing", L"gone", L"nothing"}) {
        expected.writeString(t);
    }
    // Closes the constraint and tells whether it was active at the last evaluation.
    expected.writeFlag(true);
    // second constraint
    expected.writeFlag(false);
    expected.writeString(L"");
    expected.writeFlag(false);
    expected.writeString(L"");
    expected.writeInt(1);
    // This condition did not hold, so its two match texts stay empty.
    for (const wchar_t* t : {L"duplex", L"!=", L"on", L"", L""}) {
        expected.writeString(t);
    }
    expected.writeFlag(false);
    expected.writeString(L"option");
    expected.writeInt(0);
    EXPECT_EQ(s.bytes(), expected.bytes());
}

TEST(ModelStream, BaseRecordReadsBackWithItsEvaluation) {
    CapsModel model;
    addPlain(model, L"duplex", L"on");
    std::unique_ptr<PlainItem> item = richItem(model);
    SsdStream first;
    item->writeTo(first);

    PlainItem back;
    SsdStream in = readable(first.bytes());
    back.readFrom(in, &model, nullptr);
    // The record must be used up exactly. In a model stream the next item starts right behind it,
    // so a byte too many or too few would spoil what follows.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.name(), L"papersize");
    // The written value is kept when an item is read on its own; ReadItemsAreResetToTheirDefault
    // shows the difference for a whole model.
    EXPECT_EQ(back.currentValue(), L"A4");
    EXPECT_EQ(back.defaultValue(), L"Letter");
    EXPECT_EQ(back.category(), L"option");
    EXPECT_EQ(back.optionSource(), L"plugin");
    EXPECT_TRUE(back.isDisabled());
    ASSERT_EQ(back.constraints().size(), 2u);
    // Described as it was when written, without evaluating again.
    std::shared_ptr<ItemInfo> info = back.describe();
    // Two constraints were read but one is described, because the second was not active when
    // written.
    ASSERT_EQ(info->constraintInfos.size(), 1u);
    ASSERT_EQ(info->constraintInfos[0]->conditions.size(), 2u);
    EXPECT_EQ(info->constraintInfos[0]->conditions[1]->matchedName, L"gone");

    SsdStream second;
    back.writeTo(second);
    EXPECT_EQ(second.bytes(), first.bytes());

    // The constraints read back work on the model they were read with.
    model.findItem(L"duplex")->setCurrentValue(L"off", kSetByCaller);
    // With duplex off the two constraints change places. The first lets go of the value and the
    // hidden state, while the second becomes active and keeps the item disabled without touching
    // either.
    back.refresh();
    EXPECT_TRUE(back.isDisabled());
    EXPECT_FALSE(back.isValueFixed());
    EXPECT_FALSE(back.isHidden());
}

TEST(ModelStream, ModelRoundTripIsByteIdentical) {
    CapsModel model;
    model.setCustomized(1);
    model.addItem(new StorageItem(L"psdversion", L"attribute", L"1.2"));
    model.addItem(new StorageItem(L"customerid", L"feature", L""));
    model.addItem(new StorageItem(L"plugged", L"plugin", L"x"));
    SsdStream first;
    ASSERT_TRUE(model.writeSsd(&first));

    SsdStream in = readable(first.bytes());
    std::unique_ptr<CapsModel> back = CapsModel::readSsd(in, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->customized(), 1);
    ASSERT_EQ(back->itemList().size(), 3u);
    CapsItem* feature = back->findItem(L"customerid");
    ASSERT_NE(feature, nullptr);
    // The category given at construction comes back as the kind name, although the record itself
    // starts with the kind text "storage".
    EXPECT_EQ(feature->kindName(), L"feature");
    // The test never hides the item. A storage item is hidden without being told so, and must
    // still be after reading.
    EXPECT_TRUE(feature->isHidden());
    EXPECT_EQ(back->findItem(L"plugged")->optionSource(), L"plugin");

    SsdStream second;
    back->writeSsd(&second);
    EXPECT_EQ(second.bytes(), first.bytes());
}

TEST(ModelStream, EdgeStreams) {
    // The names are expected in stream order, so a case also shows where the reading stopped.
    struct Case {
        const char* what;
        Bytes bytes;
        uint8_t customized;
        std::vector<std::wstring> names;
    };
    // The first byte is the customized value, 0 when the stream is empty. After an unknown kind
    // the next text is taken as a kind again, which works here because "bogus" has no body. With
    // the value text that cannot be resolved, b is dropped and c is never reached, though its
    // record is whole.
    const Case cases[] = {
        {"empty stream", {}, 0, {}},
        {"one byte gives an empty model with that flag", {7}, 7, {}},
        {"flag and a cut length", {1, 9, 0, 0}, 1, {}},
        {"unknown kind is skipped, reading goes on",
         join({{0}, text(L"bogus"), storageRecord(L"a", L"1")}),
         0,
         {L"a"}},
        {"two items",
         join({{0}, storageRecord(L"a", L"1"), storageRecord(L"b", L"2")}),
         0,
         {L"a", L"b"}},
        {"item cut after its name keeps its defaults",
         join({{0}, text(L"storage"), number(5), text(L"cut")}),
         0,
         {L"cut"}},
        {"a value text without value ends the reading, keeping what was read",
         join({{0},
               storageRecord(L"a", L"1"),
               storageStart(L"b", L"@refitem:x"),
               storageRecord(L"c", L"3")}),
         0,
         {L"a"}},
    };
    for (const Case& c : cases) {
        SsdStream in = readable(c.bytes);
        std::unique_ptr<CapsModel> model = CapsModel::readSsd(in, nullptr);
        // Even an empty or cut stream gives a model, never null.
        ASSERT_TRUE(model) << c.what;
        EXPECT_EQ(model->customized(), c.customized) << c.what;
        std::vector<std::wstring> names;
        for (CapsItem* item : model->itemList()) {
            names.push_back(item->name());
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// A storage record made by hand with a value text that cannot be resolved.
TEST(ModelStream, ReadItemsAreResetToTheirDefault) {
    SsdStream s;
    s.writeByte(0);
    s.writeString(L"storage");
    s.writeInt(0);
    s.writeString(L"item");
    // Differs from the value text below, so the check at the end can tell which of the two was
    // taken.
    s.writeString(L"current");
    s.writeFlag(false);
    s.writeFlag(false);
    s.writeString(L"default");
    // The record stops after the value text. The missing fields keep their defaults and the item
    // is still added.
    SsdStream in = readable(s.bytes());
    std::unique_ptr<CapsModel> model = CapsModel::readSsd(in, nullptr);
    ASSERT_EQ(model->itemList().size(), 1u);
    EXPECT_EQ(model->findItem(L"item")->currentValue(), L"default");
}

TEST(ModelStream, CountsLargerThanTheDataReadWhatIsThere) {
    // The largest count, a negative one and one slightly too large. Room reserved or a loop run by
    // the bare count would make the first of them fail or take very long.
    for (int32_t count : {0x7FFFFFFF, -1, 3}) {
        SsdStream s;
        s.writeInt(1);
        s.writeString(L"n");
        s.writeString(L"v");
        s.writeFlag(false);
        s.writeFlag(false);
        s.writeString(L"v");
        s.writeString(L"");
        s.writeFlag(false);
        s.writeFlag(false);
        s.writeString(L"nooption");
        // Only two numbers follow. With a positive count they go to the first data info and the
        // stream is then at its end, so at most one entry comes out.
        s.writeInt(count);  // data infos
        s.writeInt(4);
        s.writeInt(0);
        SsdStream in = readable(s.bytes());
        PlainItem item;
        item.readFrom(in, nullptr, nullptr);
        EXPECT_EQ(item.name(), L"n") << count;
        EXPECT_LE(item.dataInfos().size(), 1u) << count;
        // With -1 the numbers behind the count may be taken for the constraint count instead, so
        // nothing is claimed about constraints in that case.
        if (count >= 0) {
            EXPECT_TRUE(item.constraints().empty()) << count;
        }
        EXPECT_TRUE(in.atEnd()) << count;
    }
}

TEST(ModelStream, NullStreamWritesNothing) {
    CapsModel model;
    // A missing stream counts as success, not as a failed write.
    EXPECT_TRUE(model.writeSsd(nullptr));
}

TEST(ModelStream, DataValueRecord) {
    SsdStream s;
    ASSERT_TRUE(DataValue(-3, L"0x1A").writeTo(s));
    // The record is the id and then the text, with no count or kind in front. The text "0x1A" is
    // stored as written and not turned into a number.
    EXPECT_EQ(s.bytes(), join({number(-3), text(L"0x1A")}));
    DataValue back;
    SsdStream in = readable(s.bytes());
    back.readFrom(in);
    EXPECT_EQ(back.id(), -3);
    EXPECT_EQ(back.valueText(), L"0x1A");
}
