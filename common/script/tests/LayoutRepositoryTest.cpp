/*
 * Tests how a layout repository chooses a loader, caches layouts and shares its component
 * registry. The fixture puts layout files into a sample package, opens it as a storage and adds
 * one scripted loader for the extension dil; JSON layouts load without the tests adding anything.
 * Layouts come either from stored files through load or from a given text through loadFromText,
 * and are compared by the dumped items of their containers. The scripted loader refuses its first
 * call in each test, so the order of loads within a test decides which of them succeed.
 */
#include "common/script/LayoutRepository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "common/script/DIContainer.h"
#include "common/script/tests/ContainerDoubles.h"

using namespace descriptiontest;

namespace {

// A loader of its own extension that writes down its calls, describes a page with the text it
// was given (or the file's name) and answers as scripted (true once the answers are used up).
class ScriptedLoader : public DefinitionLoader {
  public:
    // Both kinds of load take their answer from the same list, one per call, starting at the
    // front.
    ScriptedLoader(std::wstring extension, std::vector<bool> answers = {})
        : extension_(std::move(extension)), answers_(std::move(answers)) {}

    bool loadText(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
                  const std::string& text) override {
        // Recorded before the answer is known, so a refused call appears in the journal too.
        calls.push_back("text " + StringUtil::wideToUtf8(name) + " " + text);
        return describe(*target, name, StringUtil::utf8ToWide(text));
    }
    bool loadFile(const std::shared_ptr<DIContainer>& target, const std::wstring& folder,
                  const std::wstring& name) override {
        calls.push_back("file " + StringUtil::wideToUtf8(folder + L" " + name));
        return describe(*target, name, L"from file");
    }
    std::wstring extension() const override { return extension_; }

    Journal calls;

  private:
    bool describe(DIContainer& target, const std::wstring& name, const std::wstring& text) {
        // The item is described even when the answer will be false. A refused load therefore
        // leaves a filled container behind, and the repository has to go by the returned value,
        // not by the container's content.
        target.beginRootItem(name, L"Page");
        target.addString(DI::String(text), L"source");
        target.endRootItem();
        if (answers_.empty())
            return true;
        const bool answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }

    std::wstring extension_;
    std::vector<bool> answers_;
};

class Repository : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        // The entries go into data before the base set-up and the opening, so that the storage
        // under test contains them.
        data.set("gui/layout/both.dij", R"({"type": "Page", "params": {"source": "json"}})");
        // Empty content is enough for the dil files, because the scripted loader describes its
        // page without reading them.
        data.set("gui/layout/both.dil", "");
        data.set("gui/layout/script.dil", "");
        SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        repository = std::make_unique<LayoutRepository>(storage, L"gui/layout");
        // One false, then the list is empty: the first call is refused and later ones are
        // accepted.
        lua = std::make_shared<ScriptedLoader>(L"dil", std::vector<bool>{false});
        repository->addLoader(lua);
        repository->registerFactory(L"Page", recordingFactory(journal));
    }
    // The page's source parameter, "null" without a layout.
    static std::string source(const std::shared_ptr<Layout>& layout) {
        if (!layout)
            return "null";
        // The page is the last item dumped; a container without items is told apart from a missing
        // layout by "empty" instead of "null".
        auto items = dumpItems(*layout->getContainer());
        return items.empty() ? "empty" : items.back();
    }

    Journal journal;
    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<LayoutRepository> repository;
    std::shared_ptr<ScriptedLoader> lua;
};

TEST_F(Repository, TheJsonLoaderReadsALayoutThatBothFormatsDescribe) {
    auto layout = repository->load(L"both");
    EXPECT_EQ(source(layout), "both:Page {@children: [], source: \"json\"}");
    // An empty journal shows that the dil loader was not even asked, rather than asked and
    // overruled.
    EXPECT_TRUE(lua->calls.empty());
}

TEST_F(Repository, ALoadedLayoutIsCachedARejectedOneIsNot) {
    // This load uses up the scripted false. The next one reaches the loader again and is accepted,
    // and the third gets the same object from the cache, so the journal ends with two entries for
    // three loads.
    EXPECT_EQ(repository->load(L"script"), nullptr);
    auto layout = repository->load(L"script");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(repository->load(L"script"), layout);
    EXPECT_EQ(lua->calls, (Journal{"file gui/layout script", "file gui/layout script"}));

    repository->remove(L"script");
    auto again = repository->load(L"script");
    // The first layout is still held here, so a new object cannot reuse its address and the
    // comparison of pointers is reliable.
    EXPECT_NE(again, layout);
    EXPECT_EQ(lua->calls.size(), 3u);
    // By now the scripted loader would accept what it is asked, so this null does not come from a
    // refusal: no file of that name is stored.
    EXPECT_EQ(repository->load(L"nothing"), nullptr);
}

// An empty extension is read as JSON, just like dij. The match is case-sensitive, so DIJ finds no
// loader, and neither does txt; both give no layout.
TEST_F(Repository, TextLayoutsAreReadByTheLoaderOfExactlyTheirExtension) {
    struct Case {
        const wchar_t* extension;
        const char* text;
        const char* page;
    } cases[] = {
        {L"", R"({"type": "Page", "params": {"source": "one"}})",
         "page:Page {@children: [], source: \"one\"}"},
        {L"dij", R"({"type": "Page", "params": {"source": "two"}})",
         "page:Page {@children: [], source: \"two\"}"},
        {L"dil", "lua text", "page:Page {@children: [], source: \"lua text\"}"},
        {L"txt", "{}", "null"},
        {L"DIJ", "{}", "null"},
    };
    for (const auto& c : cases) {
        // The cases share one name, so without the removal a cached page from the case before
        // would be returned instead of the new text.
        repository->remove(L"page");
        // The scripted loader refuses its first text; the second is taken.
        auto layout = repository->loadFromText(L"page", c.text, c.extension);
        // Only dil gets a second try. A null for txt or DIJ has to stand, since it is the expected
        // result.
        if (!layout && std::wstring(c.extension) == L"dil")
            layout = repository->loadFromText(L"page", c.text, c.extension);
        EXPECT_EQ(source(layout), c.page) << StringUtil::wideToUtf8(c.extension);
    }
}

TEST_F(Repository, ACachedNameIgnoresANewTextUntilRemoved) {
    // The name alone is the cache key: the second call returns the layout with v 1 although its
    // text says 2, and load finds the same object. After the removal the text with v 3 is read.
    auto first = repository->loadFromText(L"page", R"({"type": "Page", "params": {"v": 1}})", L"");
    auto second = repository->loadFromText(L"page", R"({"type": "Page", "params": {"v": 2}})", L"");
    EXPECT_EQ(first, second);
    EXPECT_EQ(repository->load(L"page"), first);
    repository->remove(L"page");
    auto third = repository->loadFromText(L"page", R"({"type": "Page", "params": {"v": 3}})", L"");
    EXPECT_EQ(source(third), "page:Page {@children: [], v: 3}");
}

TEST_F(Repository, ContainersShareTheRegistryOfTheRepository) {
    // No factory has been registered with this repository, so it has no registry. Its layouts
    // still load, but building them creates no component.
    LayoutRepository empty(storage, L"gui/layout");
    EXPECT_EQ(empty.getRegistry(), nullptr);
    auto unbuilt = empty.loadFromText(L"page", R"({"type": "Page"})", L"");
    ASSERT_NE(unbuilt, nullptr);
    unbuilt->getContainer()->startBuild();
    EXPECT_EQ(unbuilt->getComponent(L"page"), nullptr);

    ASSERT_NE(repository->getRegistry(), nullptr);
    // Registering here, after the repository was set up but before the layout is built, is early
    // enough for the module's component to be created.
    repository->registerFactory(L"Gui::EditBox::Feature", recordingFactory(journal));
    auto layout = repository->loadFromText(
        L"page", R"({"type": "Page", "modules": [{"type": "Gui::EditBox::Feature", "name": "e"}]})",
        L"");
    layout->getContainer()->startBuild();
    EXPECT_EQ(componentName(layout->getComponent(L"page")), "page");
    EXPECT_EQ(componentName(layout->getComponent(L"e")), "e");
    // The module is listed by name and type as an edit box feature, while the page itself is not.
    EXPECT_EQ(
        layout->getEditBoxFeatures().items,
        (std::vector<std::pair<std::wstring, std::wstring>>{{L"e", L"Gui::EditBox::Feature"}}));

    // A layout without a container answers with null and an empty list, so callers may query it
    // without checking first.
    Layout none(nullptr);
    EXPECT_EQ(none.getComponent(L"page"), nullptr);
    EXPECT_TRUE(none.getEditBoxFeatures().items.empty());
}

}  // namespace
