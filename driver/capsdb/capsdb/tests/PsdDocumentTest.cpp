// Model, inner-data and check documents.
#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/ModelDocumentReader.h"
#include "driver/capsdb/capsdb/PsdHashLoader.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

TEST(InnerPsdLoader, AcceptsReadableRoots) {
    struct Case {
        const char* what;
        const char* xml;
        bool accepted;
    };
    // The version is compared as a whole text, so '1.0 ' with a trailing space fails. A psd root
    // also needs a direct child named model, in lower case, whereas an innerpsd root is taken
    // whatever it holds.
    const Case cases[] = {
        {"psd 1.0", "<psd version='1.0'><model id='a'/></psd>", true},
        {"psd 1.1 after text and a comment",
         "<psd version='1.1'>\n  <!-- c --><info/><model id='a'/></psd>", true},
        {"psd 1.2", "<psd version='1.2'><model/></psd>", true},
        {"psd 2.0 with models", "<psd version='2.0'><model id='a'/></psd>", false},
        {"psd version with a tail", "<psd version='1.0 '><model id='a'/></psd>", false},
        {"psd without version", "<psd><model id='a'/></psd>", false},
        {"psd without model", "<psd version='1.0'><item/></psd>", false},
        {"psd without children", "<psd version='1.0'/>", false},
        {"model only deeper down", "<psd version='1.0'><x><model/></x></psd>", false},
        {"innerpsd", "<innerpsd/>", true},
        {"innerpsd with any attributes", "<innerpsd version='9' a='b'><x/></innerpsd>", true},
        {"PSD in capitals", "<PSD version='1.0'><model/></PSD>", false},
        {"Model in capitals", "<psd version='1.0'><Model/></psd>", false},
        {"other root", "<rcf version='1.0'/>", false},
        {"not XML", "<psd version='1.0'><model>", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<InnerPsdLoader> loader = InnerPsdLoader::create(std::string(c.xml));
        EXPECT_EQ(loader != nullptr, c.accepted) << c.what;
    }
}

TEST(InnerPsdLoader, QueriesAndMerges) {
    std::unique_ptr<InnerPsdLoader> doc = InnerPsdLoader::create(
        std::string("<psd version='1.0'><model id='m1'><item name='a' category='feature'/></model>"
                    "<model id='m2'/></psd>"));
    std::unique_ptr<InnerPsdLoader> inner =
        InnerPsdLoader::create(std::string("<innerpsd><item name='a' extra='1'/><item "
                                           "name='b'/><note/></innerpsd>"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(inner);
    std::vector<XmlNode> models = InnerPsdLoader::selectNodes(*doc, L"/psd/model");
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1].attribute(L"id").text(), L"m2");

    // The last argument names the attribute that pairs elements. Item a exists on both sides, so
    // its extra='1' lands on the existing element; b has no partner and is appended, which gives
    // two items rather than three.
    EXPECT_TRUE(doc->mergeInto(L"/psd/model[@id='m1']", L"/innerpsd", *inner, L"name"));
    std::vector<XmlNode> items = InnerPsdLoader::selectNodes(*doc, L"/psd/model[@id='m1']/item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].attribute(L"extra").text(), L"1");
    EXPECT_EQ(items[1].attribute(L"name").text(), L"b");

    // This merge takes no key attribute: the selected note element simply goes under m2.
    EXPECT_TRUE(doc->mergeFrom(L"/psd/model[@id='m2']", L"/innerpsd/note", *inner));
    EXPECT_EQ(InnerPsdLoader::selectNodes(*doc, L"/psd/model[@id='m2']/note").size(), 1u);

    // A default-constructed loader holds no document. As target or as source it must give false or
    // an empty list, so callers need no check of their own first.
    InnerPsdLoader empty;
    EXPECT_FALSE(empty.mergeInto(L"/psd", L"/innerpsd", *inner, L"name"));
    EXPECT_FALSE(doc->mergeFrom(L"/psd", L"/x", empty));
    EXPECT_TRUE(InnerPsdLoader::selectNodes(empty, L"/psd").empty());
    EXPECT_FALSE(empty.checkRoot());
}

namespace {

// Gives null only when the text does not open as XML; the root is not judged here. The loader
// takes over the document.
std::unique_ptr<PsdHashLoader> hashLoader(const char* xml) {
    std::unique_ptr<XmlDocument> document = XmlDocument::open(std::string(xml));
    return document ? std::make_unique<PsdHashLoader>(std::move(document)) : nullptr;
}

}  // namespace

TEST(PsdHashLoader, FindKey) {
    struct Case {
        const char* what;
        const char* xml;
        bool found;
        const wchar_t* value;  // null: "value" absent
    };
    // The first direct child named key wins, so 'ff' is read and 'second' is not. A key without a
    // value still counts as found.
    const Case cases[] = {
        {"key first", "<psdhash version='1.0'><key value='1A2B'/></psdhash>", true, L"1A2B"},
        {"key after other elements and text",
         "<psdhash version='1.0'>text<other value='no'/><!-- c --><key value='ff'/><key "
         "value='second'/></psdhash>",
         true, L"ff"},
        {"key without value", "<psdhash version='1.0'><key/></psdhash>", true, nullptr},
        {"no version", "<psdhash><key value='1'/></psdhash>", false, nullptr},
        {"version with a tail", "<psdhash version='1.0.1'><key value='1'/></psdhash>", false,
         nullptr},
        {"key not a direct child", "<psdhash version='1.0'><x><key value='1'/></x></psdhash>",
         false, nullptr},
        {"no children", "<psdhash version='1.0'/>", false, nullptr},
        {"other root", "<psd version='1.0'><key value='1'/></psd>", false, nullptr},
        {"Key in capitals", "<psdhash version='1.0'><Key value='1'/></psdhash>", false, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PsdHashLoader> loader = hashLoader(c.xml);
        // Holds for the refused roots too, because the version and root rules are applied by
        // findKey.
        ASSERT_TRUE(loader) << c.what;
        EXPECT_EQ(loader->findKey(), c.found) << c.what;
        if (c.found) {
            ConditionValue value = loader->attribute(L"value");
            // present() tells a missing attribute from an empty one; text() is empty for both.
            EXPECT_EQ(value.present(), c.value != nullptr) << c.what;
            EXPECT_EQ(value.text(), c.value ? c.value : L"") << c.what;
        }
    }
}

namespace {

// Records what loadFromPsd hands over, adds one item and returns the result chosen at
// construction.
class FakeReader : public ModelDocumentReader {
  public:
    explicit FakeReader(bool ok) : ok_(ok) {}
    bool readModel(const std::wstring& modelName, InnerPsdLoader& modelDocument,
                   InnerPsdLoader& innerDocument, CapsModel& model) override {
        name = modelName;
        // One model plus one innerpsd root gives 2. Documents passed in swapped order would give
        // 0, since neither path would match.
        documents = InnerPsdLoader::selectNodes(modelDocument, L"/psd/model").size() +
                    InnerPsdLoader::selectNodes(innerDocument, L"/innerpsd").size();
        model.addItem(new StorageItem(L"psdversion", L"attribute", L"1.2"));
        return ok_;
    }
    std::wstring name;
    size_t documents = 0;

  private:
    bool ok_;
};

}  // namespace

TEST(CapsModel, LoadFromPsdRunsTheReader) {
    std::unique_ptr<InnerPsdLoader> doc =
        InnerPsdLoader::create(std::string("<psd version='1.2'><model id='M1'/></psd>"));
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(std::string("<innerpsd/>"));
    ASSERT_TRUE(doc && inner);

    FakeReader good(true);
    std::unique_ptr<CapsModel> model = CapsModel::loadFromPsd(L"M1", *doc, *inner, good, 1);
    ASSERT_TRUE(model);
    EXPECT_EQ(good.name, L"M1");
    EXPECT_EQ(good.documents, 2u);
    EXPECT_EQ(model->customized(), 1);
    EXPECT_NE(model->findItem(L"psdversion"), nullptr);

    // The reader has already added its item when it returns false, yet the caller gets null and no
    // half-filled model.
    FakeReader bad(false);
    EXPECT_EQ(CapsModel::loadFromPsd(L"M1", *doc, *inner, bad, 0), nullptr);
}
