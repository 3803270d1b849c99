/*
 * Drives the component container by hand, with the calls a description reader would make, and
 * checks which items, parameters and objects result. A test opens a root item, adds items, sets,
 * references and functions, closes the root, and then compares a text dump of the items or starts
 * the build. The factories and command handlers write into a shared journal, so the journal shows
 * the exact order in which agents are created, read their parameters and are linked. Objects can
 * be found only once the root item was closed.
 */
#include "common/script/DIContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/tests/ContainerDoubles.h"

using namespace descriptiontest;

namespace {

// What a parameter refers to: an instance's object taken out of its box.
std::shared_ptr<void> objectOf(const std::shared_ptr<DI::Value>& value) {
    if (!value)
        return nullptr;
    // An instance's value points to a shared_ptr that holds the object, so one more step is needed
    // than for other values. Without it the box itself would be taken for a component.
    if (dynamic_cast<DI::InstanceValue*>(value.get()))
        return *std::static_pointer_cast<std::shared_ptr<void>>(value->getValue());
    return value->getValue();
}

// The journal is declared first because the factories and handlers refer to it; it is destroyed
// last, after the container and the registry.
class Container : public ::testing::Test {
  protected:
    void SetUp() override {
        registry = std::make_shared<ComponentRegistry>();
        // Only these types have a factory at the start. Tests use other type names on purpose to
        // get items that cannot be made.
        for (const wchar_t* type : {L"Page", L"Ctl", L"Other"})
            registry->addFactory(type, recordingFactory(journal));
        container = std::make_unique<DIContainer>(registry);
    }

    // Registers a type whose agents read the parameter through its value while they build.
    void addReadingType(const wchar_t* type, const wchar_t* parameter) {
        // The callback runs while the agent is being built, after its "build" entry. Reading a
        // value there can cause another component to be built, which then shows up in the journal
        // between the two entries.
        registry->addFactory(type, recordingFactory(journal, [this, parameter](const auto& params) {
                                 auto value = params ? params->getMember(parameter) : nullptr;
                                 journal.push_back(" read " + StringUtil::wideToUtf8(parameter) +
                                                   ": " + componentName(objectOf(value)));
                             }));
    }
    std::vector<std::string> items() const { return dumpItems(*container); }

    Journal journal;
    std::shared_ptr<ComponentRegistry> registry;
    std::unique_ptr<DIContainer> container;
};

TEST_F(Container, StructureCallsWhileASetIsOpenDoNothing) {
    container->beginRootItem(L"page", L"Page");
    container->beginItem(L"a", L"Ctl");
    container->beginSet(L"DI::Set::Hash", L"options");
    // From here to endSet only addInteger works, and it goes into the set. Had this endItem closed
    // a, or the endRootItem below closed the page, b or the later calls would have changed the
    // dump.
    container->endItem();
    container->beginItem(L"b", L"Ctl");
    container->endRootItem();
    container->addInstance({L"x", L"X", std::make_shared<int>(1)});
    container->addInteger(DI::Integer(1), L"n");
    container->endSet();
    container->endItem();
    container->endRootItem();
    EXPECT_EQ(container->state(), DIContainer::Loaded);
    EXPECT_EQ(items(), (std::vector<std::string>{"a:Ctl {@children: [], options: {n: 1}}",
                                                 "page:Page {@children: [<a:Ctl>]}"}));
    // The instance was offered while the set was open and was dropped, not kept for later.
    EXPECT_EQ(container->findObject(L"x"), nullptr);
}

TEST_F(Container, ASecondDefinitionOfANameKeepsTheFirstTypeAndValues) {
    container->beginRootItem(L"page", L"Page");
    container->beginItem(L"a", L"Ctl");
    container->addInteger(DI::Integer(1), L"x");
    container->endItem();
    // Opens the existing a again. The type stays Ctl and x stays 1, while y is new and is added.
    // The page lists a as a child only once, and c becomes an item of its own that neither a nor
    // the page lists as a child.
    container->beginItem(L"a", L"Other");
    container->addInteger(DI::Integer(2), L"x");
    container->addString(DI::String(L"later"), L"y");
    container->beginItem(L"c", L"Ctl");
    container->endItem();
    container->endItem();
    container->endRootItem();
    EXPECT_EQ(items(), (std::vector<std::string>{"a:Ctl {@children: [], x: 1, y: \"later\"}",
                                                 "c:Ctl {@children: []}",
                                                 "page:Page {@children: [<a:Ctl>]}"}));
    container->startBuild();
    EXPECT_EQ(journal,
              (Journal{"build a", "build c", "build page", "link a", "link c", "link page"}));
}

TEST_F(Container, AReferenceBeforeItsDefinitionSeesTheCompleteItem) {
    container->beginRootItem(L"page", L"Page");
    // b is not defined yet, so the reference stands for a name that the later definition fills in;
    // the dump shows it with type Ctl. A name that is never defined stays as an undefined item and
    // gives no object. References add nothing to the page's children.
    container->addReference(DI::ComponentItem(L"b"), L"target");
    container->beginItem(L"b", L"Ctl");
    container->addInteger(DI::Integer(4), L"x");
    container->endItem();
    container->addReference(DI::ComponentItem(L"missing"), L"lost");
    container->endRootItem();
    EXPECT_EQ(items(), (std::vector<std::string>{
                           "b:Ctl {@children: [], x: 4}", "missing:#Undefined# -",
                           "page:Page {@children: [<b:Ctl>], lost: <missing:#Undefined#>, "
                           "target: <b:Ctl>}"}));
    container->startBuild();
    EXPECT_EQ(componentName(container->findObject(L"missing")), "none");
}

// Values in a reopened set follow the same rule as parameters: the first a stays 1, b is added and
// the nested list is kept.
TEST_F(Container, BeginSetReopensASetParameterOfThatName) {
    container->beginRootItem(L"page", L"Page");
    container->beginSet(L"DI::Set::Hash", L"options");
    container->addInteger(DI::Integer(1), L"a");
    container->beginSet(L"DI::Set::Array", L"list");
    container->addInteger(DI::Integer(7), L"0");
    container->endSet();
    container->endSet();
    // The requested kind is not compared with the set that is reopened.
    container->beginSet(L"DI::Set::Array", L"options");
    container->addInteger(DI::Integer(2), L"a");
    container->addInteger(DI::Integer(3), L"b");
    container->endSet();
    // A parameter that is no set: a new set collects, unattached.
    container->addInteger(DI::Integer(5), L"plain");
    // The name is taken by the number 5, which stays. The 6 goes into a set that nothing refers
    // to, but endSet still closes that set, so "after" lands on the page again.
    container->beginSet(L"DI::Set::Hash", L"plain");
    container->addInteger(DI::Integer(6), L"dropped");
    container->endSet();
    container->addInteger(DI::Integer(8), L"after");
    container->endRootItem();
    EXPECT_EQ(items(), (std::vector<std::string>{"page:Page {@children: [], after: 8, options: {a: "
                                                 "1, b: 3, list: [7]}, plain: 5}"}));
}

TEST_F(Container, AnUnknownSetTypeOpensNothing) {
    container->beginRootItem(L"page", L"Page");
    container->beginSet(L"DI::Set::Hash", L"outer");
    container->beginSet(L"DI::Set::Bag", L"inner");
    container->addInteger(DI::Integer(1), L"n");
    // Closes the outer set: the unknown one was never opened.
    container->endSet();
    container->addInteger(DI::Integer(2), L"m");
    // No set is open by now, so this call changes nothing and k becomes a parameter of the page,
    // as m did.
    container->endSet();
    container->addInteger(DI::Integer(3), L"k");
    container->endRootItem();
    EXPECT_EQ(items(),
              (std::vector<std::string>{"page:Page {@children: [], k: 3, m: 2, outer: {n: 1}}"}));
}

TEST_F(Container, AnArrayMemberOfALetterNameReopensNothing) {
    container->beginRootItem(L"page", L"Page");
    container->beginSet(L"DI::Set::Array", L"list");
    container->addInteger(DI::Integer(1), L"0");
    // A letter is no array position. The 2 ends up as the second element of the list itself, and
    // no nested set appears in the dump. That the state is Loaded shows that endRootItem took
    // effect, so no set was left open.
    container->beginSet(L"DI::Set::Hash", L"x");
    container->addInteger(DI::Integer(2), L"y");
    container->endSet();
    container->endSet();
    container->endRootItem();
    EXPECT_EQ(items(), (std::vector<std::string>{"page:Page {@children: [], list: [1, 2]}"}));
    EXPECT_EQ(container->state(), DIContainer::Loaded);
}

// Without a factory for its type the root gives no item, and its parameter goes with it. The item
// inside is still kept and built, and endRootItem still completes the loading, without which the
// build and the lookups would find nothing.
TEST_F(Container, ARootWithoutFactoryLeavesItsItemsWithoutParent) {
    container->beginRootItem(L"page", L"Unknown");
    container->addInteger(DI::Integer(1), L"dropped");
    container->beginItem(L"a", L"Ctl");
    container->endItem();
    container->endRootItem();
    EXPECT_EQ(items(), (std::vector<std::string>{"a:Ctl {@children: []}"}));
    container->startBuild();
    EXPECT_EQ(componentName(container->findObject(L"page")), "none");
    EXPECT_EQ(componentName(container->findObject(L"a")), "a");
}

TEST_F(Container, BuildAddsInstancesResolvesFunctionsThenCreatesAndLinks) {
    registry->addCommand(L"Application", L"setValue",
                         std::make_shared<RecordingHandler>(journal, "setValue"));
    registry->addCommand(L"Ctl", L"press", std::make_shared<RecordingHandler>(journal, "press"));
    addReadingType(L"Reader", L"app");
    container->beginRootItem(L"page", L"Page");
    container->beginItem(L"first", L"Reader");
    // This parameter has the same name as an instance added later. The dump below shows that it
    // keeps its 3, while app, which was free, receives the instance.
    container->addInteger(DI::Integer(3), L"application");
    container->endItem();
    // Three kinds of target: an instance, an item defined only further down, and a name that
    // nobody has.
    container->addFunction(DI::Function(L"application", L"setValue"), L"set");
    container->addFunction(DI::Function(L"button", L"press"), L"press");
    container->addFunction(DI::Function(L"nobody", L"press"), L"lost");
    container->beginItem(L"button", L"Ctl");
    container->endItem();
    container->endRootItem();
    auto application = std::make_shared<Component>(Component{L"application", 0});
    // The same object goes in under two names, one that collides with the parameter of first and
    // one that does not.
    container->addInstance({L"application", L"Application", application});
    container->addInstance({L"app", L"Application", application});
    container->startBuild();
    // The function target "button" is made while functions are resolved, ahead of its turn.
    EXPECT_EQ(journal, (Journal{"build button", "build first", " read app: application",
                                "build page", "link first", "link button", "link page"}));
    EXPECT_EQ(items()[0],
              "first:Reader {@children: [], app: instance(Application), application: 3}");

    // The root item is the last of the named items, after the items inside it, so back() is the
    // page.
    auto page = container->namedItems().back();
    journal.clear();
    for (const wchar_t* name : {L"set", L"press", L"lost"}) {
        // The unknown target does not stop the build; its function parameter just has no command.
        auto command = std::static_pointer_cast<Command>(page->getParameter(name)->getValue());
        if (command)
            command->execute();
        else
            journal.push_back("no command");
    }
    EXPECT_EQ(journal, (Journal{"setValue() on application", "press() on button", "no command"}));
    container->finishBuild();
    // Finishing the build lets go of the commands, so a caller that needs one afterwards must have
    // kept its own handle.
    EXPECT_EQ(page->getParameter(L"set")->getValue(), nullptr);
}

TEST_F(Container, FindObjectPrefersTheItemAndCreatesAnewAfterTheBuild) {
    container->beginRootItem(L"page", L"Page");
    container->beginItem(L"shared", L"Ctl");
    container->endItem();
    container->beginItem(L"plain", L"Unregistered");
    container->endItem();
    container->endRootItem();
    // Each name is also given an instance: shared is an item with a factory, plain an item without
    // one, and alone no item at all. The instance is found only where no component can be made.
    for (const wchar_t* name : {L"shared", L"plain", L"alone"})
        container->addInstance(
            {name, L"Object", std::make_shared<Component>(Component{L"instance", 0})});
    EXPECT_EQ(componentName(container->findObject(L"alone")), "instance");
    container->startBuild();
    auto built = container->findObject(L"shared");
    EXPECT_EQ(componentName(built), "shared");
    EXPECT_EQ(componentName(container->findObject(L"plain")), "instance");
    EXPECT_EQ(container->findObject(L"nothing"), nullptr);
    container->finishBuild();
    // After finishBuild the container no longer has the built component. The lookup makes a new
    // one, which its different serial number proves.
    auto again = container->findObject(L"shared");
    EXPECT_EQ(componentName(again), "shared");
    EXPECT_NE(static_cast<Component*>(again.get())->serial,
              static_cast<Component*>(built.get())->serial);
}

TEST_F(Container, NothingIsFoundBeforeTheDescriptionIsLoaded) {
    container->addInstance({L"x", L"Object", std::make_shared<Component>(Component{L"x", 0})});
    EXPECT_EQ(container->findObject(L"x"), nullptr);
    container->beginDocument();
    EXPECT_EQ(container->findObject(L"x"), nullptr);
    // No root item was begun, yet this call ends the loading. The instance added before the
    // document started has been kept and can now be found.
    container->endRootItem();
    EXPECT_EQ(componentName(container->findObject(L"x")), "x");
}

TEST_F(Container, ASecondInstanceOfANameReplacesTheObjectAndKeepsTheType) {
    container->beginRootItem(L"page", L"Page");
    container->endRootItem();
    container->addInstance(
        {L"screen", L"Screen::PropertyPage", std::make_shared<Component>(Component{L"one", 0})});
    // Only the object is exchanged. Anyone who asks for the type name still gets that of the first
    // instance.
    container->addInstance(
        {L"screen", L"Screen::Dialog", std::make_shared<Component>(Component{L"two", 0})});
    EXPECT_EQ(componentName(container->findObject(L"screen")), "two");
    // The page is the only item, so front() is it. No build has run, and the instance can already
    // be read as its parameter.
    auto value = container->namedItems().front()->getParameter(L"screen");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getTypeName(), L"Screen::PropertyPage");
    auto boxed = std::static_pointer_cast<std::shared_ptr<void>>(value->getValue());
    EXPECT_EQ(componentName(*boxed), "two");
}

TEST_F(Container, EditBoxFeaturesAreTheThreeFeatureTypes) {
    for (const wchar_t* type : {L"Gui::EditBox::Feature", L"Gui::EditBox::Range::Feature",
                                L"Gui::EditBox::Confirm::Feature", L"Gui::EditBox::Util"})
        registry->addFactory(type, recordingFactory(journal));
    container->beginRootItem(L"page", L"Page");
    // The result keeps the order of definition. Util is left out although it has a factory;
    // Other::Feature has a similar name but neither a factory here nor a place in the result.
    for (auto item : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
             {L"util", L"Gui::EditBox::Util"},
             {L"confirm", L"Gui::EditBox::Confirm::Feature"},
             {L"unknown", L"Gui::EditBox::Other::Feature"},
             {L"plain", L"Gui::EditBox::Feature"},
             {L"range", L"Gui::EditBox::Range::Feature"}}) {
        container->beginItem(item.first, item.second);
        container->endItem();
    }
    EXPECT_EQ(container->getEditBoxFeatures(), (std::vector<std::pair<std::wstring, std::wstring>>{
                                                   {L"confirm", L"Gui::EditBox::Confirm::Feature"},
                                                   {L"plain", L"Gui::EditBox::Feature"},
                                                   {L"range", L"Gui::EditBox::Range::Feature"}}));
}

TEST_F(Container, AReferenceToItselfReadDuringItsCreationIsEmpty) {
    addReadingType(L"Self", L"self");
    addReadingType(L"Pair", L"other");
    container->beginRootItem(L"page", L"Page");
    container->beginItem(L"loop", L"Self");
    container->addReference(DI::ComponentItem(L"loop"), L"self");
    container->endItem();
    container->beginItem(L"a", L"Pair");
    container->addReference(DI::ComponentItem(L"b"), L"other");
    container->endItem();
    container->beginItem(L"b", L"Pair");
    container->addReference(DI::ComponentItem(L"a"), L"other");
    container->endItem();
    container->endRootItem();
    container->startBuild();
    // Reading a starts the creation of b in the middle of a's own. b then asks for a, which is not
    // finished, and gets nothing, so "none" comes first; after that a receives the complete b.
    // Without this rule the two would create each other without end.
    EXPECT_EQ(journal, (Journal{"build loop", " read self: none", "build a", "build b",
                                " read other: none", " read other: b", "build page", "link loop",
                                "link a", "link b", "link page"}));
    // The empty answer holds only during the creation; afterwards the component is found as usual.
    EXPECT_EQ(componentName(container->findObject(L"loop")), "loop");
}

TEST_F(Container, ABuildStopsAtAPatternThatDoesNotCompile) {
    // The type given to addCommand is used as a pattern, and a lone open parenthesis is not a
    // valid one. It comes to light only when the build looks for the command.
    registry->addCommand(L"(", L"go", std::make_shared<RecordingHandler>(journal, "go"));
    container->beginRootItem(L"page", L"Page");
    container->addFunction(DI::Function(L"page", L"go"), L"go");
    container->endRootItem();
    container->startBuild();
    // The target was made while the function was resolved; creation and links never came.
    EXPECT_EQ(journal, Journal{"build page"});
}

// A missing registry acts like one that knows no type: the root is dropped, the inner item stays
// with an undefined type, and the build runs through without making an object.
TEST(ContainerWithoutRegistry, CreatesNothing) {
    DIContainer container(nullptr);
    container.beginRootItem(L"page", L"Page");
    container.beginItem(L"a", L"Ctl");
    container.endItem();
    container.endRootItem();
    container.startBuild();
    EXPECT_EQ(dumpItems(container), (std::vector<std::string>{"a:#Undefined# {@children: []}"}));
    EXPECT_EQ(container.findObject(L"a"), nullptr);
}

}  // namespace
