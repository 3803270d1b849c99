// The main of every test program. It lies in a file of its own so that a program with its own
// main (a benchmark) can link the testing library without pulling this one in.
#include <gtest/gtest.h>

#include "platform/testing/TempRoot.h"

namespace platform::testing {
namespace {

// Gives every test of every test program its own machine.
class RootPerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override { root_ = new TempRoot; }
    void OnTestEnd(const ::testing::TestInfo&) override {
        delete root_;
        root_ = nullptr;
    }

  private:
    TempRoot* root_ = nullptr;
};

}  // namespace
}  // namespace platform::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new platform::testing::RootPerTest);
    return RUN_ALL_TESTS();
}
