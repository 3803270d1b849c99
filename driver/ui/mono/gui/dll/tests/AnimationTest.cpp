// The animation component and its agent over the stand-in video window: the local copy of the
// sample's movie, the three play modes and the loop timer on the platform clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <mmsystem.h>
#include <vfw.h>
#include <windows.h>

#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/AnimationAgents.h"
#include "driver/ui/mono/gui/dll/controls/AnimationComponent.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "platform/testing/Clock.h"
#include "platform/testing/SystemModules.h"
#include "platform/testing/Video.h"

namespace {

using Params = std::shared_ptr<DI::Set::Hash>;

// Provides a controlled clock, the sample storage and a context wired to both the metadata and the
// control identifiers. Tests get an animation either through the agent with build(), or directly
// with movie() when only the movie name matters.
class Animations : public guitest::ControlMachine {
  protected:
    void SetUp() override {
        // The clock is fixed before the base set-up so that work done there already runs on
        // controlled time.
        platform::clock::fix(SYSTEMTIME{2026, 5, 0, 4, 9, 0, 0, 0});
        ControlMachine::SetUp();
        context->window = window();
        context->metaData = &metaData;
        context->controlIds = ids;
        context->localStorage = storage;
        // The local copy carries the movie's name without an extension.
        copyPath = storage->getCommonFolder() + L"welcome";
    }
    void TearDown() override {
        // Agents hold their components, so they are released while the base fixture is still set
        // up. Left to the destructor, the components would outlive its TearDown.
        agents.clear();
        ControlMachine::TearDown();
    }

    // The agent's component, built from the mode and movie name given (null: absent).
    std::shared_ptr<AnimationComponent> build(const wchar_t* mode, const wchar_t* movie,
                                              const wchar_t* name = L"welcome") {
        Params p = std::make_shared<DI::Set::Hash>();
        p->add(std::make_shared<DI::InstanceValue>(context, L"ScreenContext"), L"context");
        p->add(std::make_shared<DI::Integer>(10), L"x");
        p->add(std::make_shared<DI::Integer>(10), L"y");
        p->add(std::make_shared<DI::Integer>(120), L"width");
        p->add(std::make_shared<DI::Integer>(80), L"height");
        if (mode)
            p->add(std::make_shared<DI::String>(mode), L"mode");
        if (movie)
            p->add(std::make_shared<DI::String>(movie), L"movie_name");
        auto agent = AnimationAgentFactory::createComponent(name, p);
        if (!agent)
            return nullptr;
        // Keeping the agent also keeps its component alive, so a test that wants the component
        // destroyed must clear this list as well as drop its own pointer.
        agents.push_back(agent);
        // The component is first cast back to GuiComponent, and the dynamic cast then gives null
        // for an empty component or another kind of control.
        return std::dynamic_pointer_cast<AnimationComponent>(
            std::static_pointer_cast<GuiComponent>(agent->getComponent()));
    }
    std::shared_ptr<AnimationComponent> movie(const std::wstring& name) {
        return AnimationComponent::create(L"movie", GeometryRecord{0, 0, 60, 40, 0}, window(), ids,
                                          &metaData, storage, name, AnimationComponent::Normal);
    }
    static platform::testing::MovieWindowState stateOf(
        const std::shared_ptr<AnimationComponent>& a) {
        platform::testing::MovieWindowState state;
        EXPECT_TRUE(platform::testing::movieWindowState(a->videoWindow(), state));
        return state;
    }
    // The style flag is negative: a set bit means that there is no play bar, so the bar is present
    // when the bit is clear.
    static bool hasPlayBar(const std::shared_ptr<AnimationComponent>& a) {
        return (GetWindowLongPtrW(a->videoWindow(), GWL_STYLE) & MCIWNDF_NOPLAYBAR) == 0;
    }
    DateTime archiveTime() { return storage->getReadOnly()->getArchiveTime(); }
    static std::vector<unsigned char> bytesOf(const std::wstring& path) {
        std::vector<unsigned char> bytes;
        StorageFileAccess::readFile(path, bytes);
        return bytes;
    }

    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<AgentFactory>> agents;
    std::wstring copyPath;
};

TEST_F(Animations, TheMovieHeldWithItsExtensionIsCopiedUnderItsName) {
    LocalStorage::Bytes archived, plain;
    // The storage knows the movie only with its extension, so the plain name fails here. The
    // component has to find it all the same.
    EXPECT_FALSE(storage->readFile(plain, L"gui/movie", L"welcome", 2));
    ASSERT_TRUE(storage->readFile(archived, L"gui/movie", L"welcome.avi", 2));

    EXPECT_EQ(movie(L"welcome")->getMoviePath(), copyPath);
    EXPECT_EQ(bytesOf(copyPath), archived);
    // The copy takes over the archive's time, which is what later decides whether it may be used
    // again.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(copyPath), archiveTime());
    // A "local:" address names the folder and the file in the storage.
    StorageFileAccess::remove(copyPath);
    EXPECT_EQ(movie(L"local:gui/movie/welcome")->getMoviePath(), copyPath);
    EXPECT_EQ(bytesOf(copyPath), archived);
}

// Only the time is compared, not the content: three stale bytes with the archive's time are used
// as they are.
TEST_F(Animations, ACopyIsUsedOnlyWhileItHasTheArchivesTime) {
    const std::vector<unsigned char> stale{'o', 'l', 'd'};
    ASSERT_TRUE(StorageFileAccess::writeFile(copyPath, stale));
    ASSERT_TRUE(StorageFileAccess::setFileTime(copyPath, archiveTime()));
    EXPECT_EQ(movie(L"welcome")->getMoviePath(), copyPath);
    EXPECT_EQ(bytesOf(copyPath), stale);

    DateTime other = archiveTime();
    // The remainder keeps the second within 0 to 59 (59 becomes 0), so the time is still valid but
    // differs from the archive's.
    other.second = static_cast<uint16_t>((other.second + 1) % 60);
    ASSERT_TRUE(StorageFileAccess::setFileTime(copyPath, other));
    EXPECT_EQ(movie(L"welcome")->getMoviePath(), copyPath);
    // The stale copy had 3 bytes, so a size above 1000 shows that it was replaced.
    EXPECT_GT(bytesOf(copyPath).size(), 1000u);
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(copyPath), archiveTime());
}

TEST_F(Animations, ANameThatIsNoPlainFileGivesNoMovieAndWritesNothing) {
    const std::wstring folder = storage->getCommonFolder();
    // The names cover parent folders with both separators, a subfolder, a drive prefix, an empty
    // name, a movie that is not stored, and both address prefixes. Each still gives a component,
    // but with an empty path and no window after show().
    for (const wchar_t* name : {L"..\\welcome", L"../welcome", L"sub\\welcome", L"C:welcome", L"..",
                                L"", L"missing", L"temp:.movie", L"local:../welcome"}) {
        auto animation = movie(name);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->getMoviePath(), L"") << name;
        animation->show();
        EXPECT_EQ(animation->getHandle(), nullptr) << name;
    }
    EXPECT_FALSE(StorageFileAccess::exists(folder + L"..\\welcome"));
    EXPECT_FALSE(StorageFileAccess::exists(copyPath));
    // Having no storage at all is handled in the same way as an unknown movie.
    EXPECT_EQ(AnimationComponent::create(L"movie", GeometryRecord{}, window(), ids, &metaData,
                                         nullptr, L"welcome", 0)
                  ->getMoviePath(),
              L"");
}

// Modes are matched exactly, including case and spaces: "Repert", " repert" and "PlayBar" all fall
// back to playing once without a bar, as a missing mode does.
TEST_F(Animations, ThePlayBarWaitsForTheUserTheOtherModesPlayAtOnce) {
    const struct {
        const wchar_t* mode;
        bool bar;
        bool plays;
        bool loops;
    } cases[] = {{L"playbar", true, false, false}, {L"normal", false, true, false},
                 {nullptr, false, true, false},    {L"repert", false, true, true},
                 {L"Repert", false, true, false},  {L" repert", false, true, false},
                 {L"PlayBar", false, true, false}};
    for (const auto& c : cases) {
        const std::wstring label = c.mode ? c.mode : L"(none)";
        auto animation = build(c.mode, L"welcome");
        ASSERT_NE(animation, nullptr) << label;
        animation->show();
        ASSERT_NE(animation->videoWindow(), nullptr) << label;
        EXPECT_EQ(GetParent(animation->videoWindow()), animation->getHandle());
        EXPECT_EQ(hasPlayBar(animation), c.bar) << label;
        const platform::testing::MovieWindowState state = stateOf(animation);
        EXPECT_EQ(state.file, copyPath);
        EXPECT_TRUE(state.open);
        EXPECT_EQ(state.playing, c.plays) << label;
        EXPECT_EQ(animation->loopTimer() != 0, c.loops) << label;
        if (c.plays) {
            // The zoom is a percentage taken from the larger of the two scale factors.
            EXPECT_EQ(state.zoom, std::max(DialogUnits::scaleX(100), DialogUnits::scaleY(100)));
            EXPECT_EQ(state.dest.right - state.dest.left, DialogUnits::scaleX(120));
        }
        // Four frames at five a second: over after 800 ms, started again only in a loop.
        for (int i = 0; i < 85; ++i)
            platform::clock::advance(10);
        // The loop above advances 85 * 10 = 850 ms, just past the 800 ms of one run. A looping
        // movie is then in its second run and still playing, a normal one has stopped after its
        // first, and one with a play bar was never started.
        EXPECT_EQ(stateOf(animation).plays, c.loops ? 2 : (c.plays ? 1 : 0)) << label;
        EXPECT_EQ(stateOf(animation).playing, c.loops) << label;
        agents.clear();
    }
}

TEST_F(Animations, WithoutAMovieNameTheItemNamesTheMovie) {
    auto named = build(L"normal", nullptr, L"welcome");
    named->show();
    ASSERT_NE(named->videoWindow(), nullptr);
    EXPECT_EQ(stateOf(named).file, copyPath);

    // The item's name is used as the movie name, and the storage has no movie called "farewell",
    // so no window appears.
    auto other = build(L"normal", nullptr, L"farewell");
    ASSERT_NE(other, nullptr);
    other->show();
    EXPECT_EQ(other->getHandle(), nullptr);
}

TEST_F(Animations, WithoutTheVideoLibraryTheAreaStaysEmpty) {
    // The library is removed before the component is built. Even the looping mode must then start
    // no timer, while the component itself stays active.
    platform::removeSystemModule(L"msvfw32.dll");
    auto animation = build(L"repert", L"welcome");
    ASSERT_NE(animation, nullptr);
    animation->show();
    EXPECT_EQ(animation->getHandle(), nullptr);
    EXPECT_EQ(animation->videoWindow(), nullptr);
    EXPECT_EQ(animation->loopTimer(), 0u);
    EXPECT_TRUE(animation->isActive());
}

TEST_F(Animations, AMissingCreateFunctionLeavesTheAreaEmptyToo) {
    // Here the library still loads but lacks the one function that is needed, so a successful load
    // alone is not enough.
    platform::removeSystemExport(L"msvfw32.dll", "MCIWndCreateW");
    auto animation = build(L"normal", L"welcome");
    animation->show();
    EXPECT_EQ(animation->getHandle(), nullptr);
}

TEST_F(Animations, ALoopingMovieStopsItsTimerBeforeItsWindowGoes) {
    auto animation = build(L"repert", L"welcome");
    animation->show();
    // A second show() must not leave an additional timer behind, since only one identifier is kept
    // for stopping it.
    animation->show();
    // The identifier and handles are saved now because the component can no longer be asked for
    // them once it is released.
    const UINT timer = animation->loopTimer();
    HWND video = animation->videoWindow();
    HWND host = animation->getHandle();
    ASSERT_NE(timer, 0u);
    animation.reset();
    agents.clear();
    EXPECT_FALSE(IsWindow(video));
    EXPECT_FALSE(IsWindow(host));
    // Stopping a timer that no longer exists returns an error, so anything but MMSYSERR_NOERROR
    // shows that the component had already stopped it.
    EXPECT_NE(timeKillEvent(timer), MMSYSERR_NOERROR);
    // A timer left running would fire during this second and call into the destroyed component.
    platform::clock::advance(1000);
}

// A null hash is accepted: the agent is created, but its component is null.
TEST_F(Animations, AnItemWithoutContextBuildsNothing) {
    auto agent = AnimationAgentFactory::createComponent(L"welcome", nullptr);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->getComponent(), nullptr);
}

}  // namespace
