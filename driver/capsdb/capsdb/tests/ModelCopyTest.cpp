// Copies of a model as the model stream made it: a copy is what a read of the same stream
// gives, bound to its own model and context, and shares nothing with the model it was made of.
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/DataValue.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/ReferenceContext.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/tests/EveryKindModel.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using namespace testkinds;

namespace {

using Bytes = std::vector<BYTE>;

// Carries nothing but a user name, so two of them with different names show which context a
// model's constraints resolve with.
class NamedUser : public ReferenceContext {
  public:
    explicit NamedUser(std::wstring name) : name_(std::move(name)) {}
    std::wstring userName() const override { return name_; }

  private:
    std::wstring name_;
};

// Gives the bytes by which two models are compared: equal bytes mean equal streamed content,
// though they say nothing about which objects the pointers inside a model lead to.
Bytes written(CapsModel& model) {
    SsdStream stream;
    model.writeSsd(&stream);
    return stream.bytes();
}

std::unique_ptr<CapsModel> readBack(const Bytes& bytes, ReferenceContext* context) {
    SsdStream in;
    in.assign(bytes);
    return CapsModel::readSsd(in, context);
}

// A pick-one record under the kind that keeps its value on a reset.
Bytes noResetRecord() {
    // Builds an ordinary pick-one item first, whose record is then reused under the other keyword.
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        L"auto", std::vector<int32_t>{1}, std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    PickOneItem tray(L"tray", L"feature", L"auto", false, 6, DataInfoList(), ConstraintList(),
                     std::move(options));
    SsdStream record;
    tray.writeTo(record);
    SsdStream renamed;
    renamed.writeString(L"pickonenoreset");
    // Written only to learn how many bytes the keyword "pickone" takes at the start of the record.
    // Those bytes are skipped and the rest is put behind the new keyword, so the splice does not
    // depend on how strings are encoded.
    SsdStream keyword;
    keyword.writeString(L"pickone");
    Bytes all = renamed.bytes();
    all.insert(all.end(), record.bytes().begin() + keyword.bytes().size(), record.bytes().end());
    return all;
}

// Every kind the stream holds, with constraints and their conditions, data values, string
// and row limits, a custom media type's base option and a fix value naming the user.
Bytes everyKindStream() {
    CapsModel model;
    kindfixtures::addOneItemOfEachKind(model);
    PoeItemList options;
    DataValueList values;
    values.push_back(std::make_unique<DataValue>(3, L"thick"));
    // This option's constraint holds while "copies" is 2. The copy test sets that value in the
    // copy alone to see whose items the condition looks at.
    options.push_back(std::make_unique<PoeItem>(
        L"plain", std::vector<int32_t>{7}, std::vector<int32_t>{8}, std::vector<std::wstring>{L"p"},
        AttributePairList{{L"k", L"v"}}, std::move(values),
        constraints(constraint(&model, absent(), absent(), L"copies", L"==", L"2"))));
    // Follows "plain" in the list; the copy test expects its base() to be the "plain" option of
    // the same model.
    options.push_back(std::make_unique<OrbisPoeItem>(
        L"+custom", std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    model.addItem(new PickOneItem(
        L"paper_mediatype", L"feature", L"plain", false, 4,
        DataInfoList{DataInfo(1, 8, L"short", 2)},
        constraints(constraint(&model, given(L"plain"), given(L"yes"), L"duplex", L"==", L"on")),
        std::move(options)));
    model.addItem(new StorageItem(L"psdversion", L"attribute", L"1.2"));
    StringLimitList limits;
    limits.push_back(std::make_unique<StringLimit>(
        0, 32, L"", false, constraints(constraint(&model, absent(), absent(), L"duplex"))));
    // The item's constraint has an empty condition name and so no conditions: its fix value
    // applies whatever the other items hold. "@loginname" resolves to the context's user name,
    // here "alice" or "bob".
    model.addItem(new StringItem(
        L"owner", L"feature", L"", false, 5, DataInfoList(),
        constraints(constraint(&model, given(L"@loginname"), absent(), L"")), std::move(limits)));
    Bytes stream = written(model);
    const Bytes record = noResetRecord();
    // The record goes behind the finished model, where a read carries on and takes it as one more
    // item; the count of eight in the copy test includes it.
    stream.insert(stream.end(), record.begin(), record.end());
    return stream;
}

// Null both when the item is missing and when it is of another kind, since a dynamic_cast of null
// is null.
PickOneItem* pickOne(CapsModel& model, const std::wstring& name) {
    return dynamic_cast<PickOneItem*>(model.findItem(name));
}

}  // namespace

TEST(ModelCopy, ACopyHoldsWhatTheReadHoldsInItemsOfItsOwn) {
    // Declared ahead of the models, so the contexts are destroyed after the models that were given
    // them.
    NamedUser alice(L"alice"), bob(L"bob");
    std::unique_ptr<CapsModel> read = readBack(everyKindStream(), &alice);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->itemList().size(), 8u);
    std::unique_ptr<CapsModel> copy = CapsModel::copyRead(*read, &bob);
    ASSERT_TRUE(copy);
    // Compared before the copy is changed further down. Equal bytes cover the streamed content
    // only, so the loop below checks the objects themselves.
    EXPECT_EQ(written(*copy), written(*read));
    ASSERT_EQ(copy->itemList().size(), read->itemList().size());
    for (size_t i = 0; i < read->itemList().size(); ++i) {
        CapsItem* original = read->itemList()[i];
        CapsItem* made = copy->itemList()[i];
        EXPECT_NE(made, original);
        // typeid on the dereferenced pointers compares the dynamic types, so an item copied as its
        // base class would be caught even if its name and value agree.
        EXPECT_EQ(typeid(*made), typeid(*original)) << i;
        // The lookup by name must lead to the copy's own item, not back to the model it was made
        // of.
        EXPECT_EQ(copy->findItem(original->name()), made) << i;
        EXPECT_EQ(made->currentValue(), original->currentValue()) << i;
    }

    // The current and base options are the copy's own.
    PickOneItem* media = pickOne(*copy, L"paper_mediatype");
    ASSERT_TRUE(media);
    const std::vector<PoeItem*> options = media->copyOptions();
    ASSERT_EQ(options.size(), 2u);
    // The current option is a pointer into the option list. Had the copy taken over the old
    // pointer, it would be left dangling once the read model is destroyed.
    EXPECT_EQ(media->currentOption(), options[0]);
    EXPECT_EQ(media->findOption(L"plain"), options[0]);
    auto* custom = dynamic_cast<OrbisPoeItem*>(options[1]);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->base(), options[0]);
    // The base needs the same rebinding: it has to be the copy's "plain" option, not the equally
    // named one of the read model.
    EXPECT_NE(custom->base(), pickOne(*read, L"paper_mediatype")->copyOptions()[0]);

    // Constraints resolve with the copy's context and test the copy's items.
    EXPECT_EQ(copy->findItem(L"owner")->constraints()[0]->fixValues().at(0), L"bob");
    EXPECT_EQ(read->findItem(L"owner")->constraints()[0]->fixValues().at(0), L"alice");
    // Makes "copies == 2" true in the copy only. Its "plain" option becomes constrained, while the
    // read model keeps "copies" at 1 and its own "plain" stays free, so each condition looks in
    // its own model.
    ASSERT_TRUE(copy->findItem(L"copies")->setCurrentValue(L"2", kSetForced));
    EXPECT_TRUE(options[0]->isConstrained());
    EXPECT_FALSE(pickOne(*read, L"paper_mediatype")->findOption(L"plain")->isConstrained());
    EXPECT_EQ(read->findItem(L"copies")->currentValue(), L"1");

    // What a copy's option is given stays its own.
    PoeItem* readPlain = pickOne(*read, L"paper_mediatype")->findOption(L"plain");
    DataValueList values;
    values.push_back(std::make_unique<DataValue>(4, L"thin"));
    // The new list holds only id 4. The read model's option must still answer "thick" for 3 and an
    // empty text for 4, which would fail if both options shared one list.
    options[0]->setDataValues(std::move(values));
    OptionInfo text;
    text.displayText = L"Plain paper";
    options[0]->setDisplayText(text);
    EXPECT_EQ(options[0]->dataValueText(4), L"thin");
    EXPECT_EQ(readPlain->dataValueText(4), L"");
    EXPECT_EQ(readPlain->dataValueText(3), L"thick");
    EXPECT_EQ(readPlain->displayText(), L"");
}

TEST(ModelCopy, AModelWithItemsTheStreamDoesNotMakeIsNotCopied) {
    // Adds nothing to PickOneItem, so only its dynamic type differs. A dynamic_cast to PickOneItem
    // would accept it; the refusal expected below needs the exact type.
    class DerivedPickOne : public PickOneItem {
      public:
        using PickOneItem::PickOneItem;
    };
    CapsModel plain;
    kindfixtures::addOneItemOfEachKind(plain);
    // The other items are of kinds the stream makes, so this single plain item is what makes
    // copyRead refuse the whole model.
    addPlain(plain, L"extra", L"x");
    EXPECT_FALSE(CapsModel::copyRead(plain, nullptr));

    CapsModel derived;
    derived.addItem(new DerivedPickOne(L"derived", L"feature", L"", false, 1, DataInfoList(),
                                       ConstraintList(), PoeItemList()));
    EXPECT_FALSE(CapsModel::copyRead(derived, nullptr));

    std::unique_ptr<CapsModel> locked = readBack(everyKindStream(), nullptr);
    // The same model is copied successfully first, so the refusal after attachLock can only come
    // from the lock.
    ASSERT_TRUE(CapsModel::copyRead(*locked, nullptr));
    locked->findItem(L"pin")->attachLock(new FeatureLock(true, L"0000", {}));
    EXPECT_FALSE(CapsModel::copyRead(*locked, nullptr));
}
