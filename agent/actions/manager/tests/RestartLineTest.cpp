// The restart or shutdown of a "post-action-shutdown" line: the command type, the delay and its
// cap, and lines that ask for neither.
#include "agent/actions/manager/RestartLine.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Runs GetRestartTypeAndDelay over a table of lines, trying each under the C and the C.UTF-8
// locale. A case holds the line and the three outputs expected. Where hasDelay is false the
// expected delay is 77, the value the test stores before the call, so such a case proves that the
// delay was left untouched.
struct RestartCase {
    const char* line;
    std::uint32_t type;
    std::uint32_t delay;
    bool hasDelay;
};

class RestartLineTest : public ::testing::TestWithParam<std::tuple<RestartCase, const char*>> {};

TEST_P(RestartLineTest, GivesTheCommandTypeAndItsDelay) {
    const auto& [c, localeName] = GetParam();
    Testing::ScopedLocale locale;
    ASSERT_TRUE(locale.Use(localeName));
    ActionShellParser::CommandType type = 0;
    // No line in the table gives 77 as a delay. "shutdown" must leave it standing while "Shutdown
    // 0" must overwrite it, which keeps a delay of 0 apart from none.
    std::uint32_t delay = 77;
    bool hasDelay = false;
    GetRestartTypeAndDelay(c.line, type, delay, hasDelay);
    EXPECT_EQ(type, c.type) << c.line;
    EXPECT_EQ(delay, c.delay) << c.line;
    EXPECT_EQ(hasDelay, c.hasDelay) << c.line;
}

// Twelve lines under two locales make 24 tests. 4000000000 fits an unsigned 32-bit number and the
// run of nines not even a 64-bit one, yet both must end at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Lines, RestartLineTest,
    ::testing::Combine(::testing::Values(RestartCase{"restart 300", 28, 300, true},
                                         RestartCase{"shutdown", 29, 77, false},
                                         RestartCase{"Shutdown 0", 29, 0, true},
                                         RestartCase{"restart 4000000000", 28, 2147483647u, true},
                                         RestartCase{"restart 2147483647", 28, 2147483647u, true},
                                         RestartCase{"restart 99999999999999999999999999", 28,
                                                     2147483647u, true},
                                         RestartCase{"restart 12 more words", 28, 12, true},
                                         // An argument that is no number asks for no delay.
                                         RestartCase{"restart soon", 28, 77, false},
                                         RestartCase{"restart -5", 28, 77, false},
                                         RestartCase{"wait /bin/true", 0, 77, false},
                                         RestartCase{"no such command", 0, 77, false},
                                         RestartCase{"", 0, 77, false}),
                       ::testing::Values("C", "C.UTF-8")));

} // namespace
