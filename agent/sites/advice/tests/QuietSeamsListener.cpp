// Test programs whose content store runs without the agent's managers link this file: before
// each test suite and each test it installs the quiet manager and background services for every
// one of them that is not installed, so that a test which takes its own double away again leaves
// the next one the quiet answers rather than none.
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"

#include <gtest/gtest.h>

namespace {

class QuietSeamsListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestSuiteStart(const ::testing::TestSuite&) override { InstallMissing(); }
    void OnTestStart(const ::testing::TestInfo&) override { InstallMissing(); }

private:
    void InstallMissing() {
        if (!ActionManagerServices::IsInstalled()) ActionManagerServices::Install(&actions);
        if (!OfferManagerServices::IsInstalled()) OfferManagerServices::Install(&offers);
        if (!AdviceControlServices::IsInstalled()) AdviceControlServices::Install(&control);
        if (!BackgroundServices::IsInstalled()) BackgroundServices::Install(&background);
    }

    QuietActionManagerServices actions;
    QuietOfferManagerServices offers;
    QuietAdviceControlServices control;
    QuietBackgroundServices background;
};

// Registered while the program starts, before any test runs; the listener list owns it.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuietSeamsListener);
    return true;
}();

} // namespace
