/*
 * Checks which help topic is opened for a screen or an item, given a table of keys and patterns.
 * Each test installs its own table, builds the metadata from it, calls the launcher and compares
 * the topics recorded from the HTML Help calls.
 */
#include "driver/ui/mono/gui/dll/HelpLauncher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "platform/testing/Recorder.h"

namespace {

// The help of the sample printer, with the topics a test names.
class Help : public datalayertest::MetaDataMachine {
  protected:
    // The topics must be in the data before the base class is set up, so the set-up runs here,
    // from the test body, and not from SetUp.
    void install(const std::string& topics) {
        data.set("metadata/help/help.json", topics);
        MetaDataMachine::SetUp();
        if (HasFatalFailure())
            return;
        metaData.reset(MetaData::create(module, &lock, printer.get(), &context, nullptr));
        ASSERT_NE(metaData, nullptr);
    }
    // Left empty so that the framework does not set the machine up before the test has named its
    // topics.
    void SetUp() override {}
    void TearDown() override {
        metaData.reset();
        MetaDataMachine::TearDown();
    }
    // The topics the viewer was asked for, after "::".
    static std::vector<std::wstring> shown() {
        std::vector<std::wstring> topics;
        for (const auto& call : platform::recordedHtmlHelp())
            topics.push_back(call.file.substr(call.file.find(L"::") + 2));
        return topics;
    }

    std::unique_ptr<MetaDataIF> metaData;
};

// The exact "P" beats the pattern "S*" that fits "Sub", and "P_C" beats "C". For Q there is no
// joint key, so "C" answers; "Dial" fits "D*", and "none" opens nothing, leaving four topics from
// five calls.
TEST_F(Help, ExactKeysComeBeforePatterns) {
    install(R"({"P": "p.htm", "S*": "s.htm", "P_C": "pc.htm", "C": "c.htm", "D*": "d.htm"})");
    HWND owner = reinterpret_cast<HWND>(0x1234);
    HelpLauncher help(metaData.get(), owner);
    help.showScreenHelp(L"P", L"Sub");
    help.showItemHelp(L"P", L"C");
    help.showItemHelp(L"Q", L"C");
    help.showItemHelp(L"Q", L"Dial");
    help.showItemHelp(L"Q", L"none");
    EXPECT_EQ(shown(), (std::vector<std::wstring>{L"p.htm", L"pc.htm", L"c.htm", L"d.htm"}));
    EXPECT_EQ(platform::recordedHtmlHelp().front().owner, owner);
}

// The last call has neither an exact "P" nor a fitting pattern, so it adds no topic.
TEST_F(Help, APatternAnswersWhenNoExactTopicDoes) {
    install(R"({"S*": "s.htm", "X": "x.htm"})");
    HelpLauncher help(metaData.get(), nullptr);
    help.showScreenHelp(L"P", L"Sub");
    // Without a sub-screen the empty key finds nothing and the screen's own name is asked.
    help.showScreenHelp(L"X", L"");
    help.showScreenHelp(L"P", L"");
    EXPECT_EQ(shown(), (std::vector<std::wstring>{L"s.htm", L"x.htm"}));
}

}  // namespace
