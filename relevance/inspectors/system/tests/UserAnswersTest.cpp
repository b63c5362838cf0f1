// The users of the current logins and "pending login" as relevance answers them, over a fixture
// machine's login records, under "C" and "C.UTF-8".
#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Testing;

class UserAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    ScopedLocale locale;
    logintests::FixtureMachine machine;
};

TEST_P(UserAnswers, OneUserPerLoginOfAKnownName) {
    machine.WriteRecords({{7, "root", "pts/1", "", 11, "", 0},
                          {8, "daemon", "pts/2", "", 12, "", 0},
                          {7, "nosuchaccountzq", "pts/3", "", 13, "", 0},
                          {7, "root", "pts/4", "", 14, "", 0}});
    EXPECT_EQ(RelevanceAnswer("(name of it, tty of it, id of it) of users"),
              "root, pts/1, 0; root, pts/4, 0");
    EXPECT_EQ(RelevanceAnswer("ttys of users \"ROOT\""), "pts/1; pts/4");
    EXPECT_EQ(RelevanceAnswer("names of users \"ROOT\""), "root; root");
    EXPECT_EQ(RelevanceAnswer("number of users \"nosuchaccountzq\""), "0");
    EXPECT_EQ(RelevanceAnswer("(user id of it = id of it) of users"), "True; True");
    EXPECT_EQ(RelevanceAnswer("pending login"), "False");
}

TEST_P(UserAnswers, NoLoginsNoUsers) {
    machine.WriteRecords({});
    EXPECT_EQ(RelevanceAnswer("number of users"), "0");
    EXPECT_EQ(RelevanceAnswer("exists user \"root\""), "False");
}

INSTANTIATE_TEST_SUITE_P(Locales, UserAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
