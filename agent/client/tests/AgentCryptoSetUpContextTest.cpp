// The agent's side of the crypto set-up.
#include "agent/client/AgentCryptoSetUpContext.h"

#include "agent/crypto/names/tests/SubjectTableRequest.h"

#include <gtest/gtest.h>

namespace {

// Once it has entered FIPS mode the set-up asks for the table of equivalent certificate subjects
// at once: the agent makes it then, so that a table that cannot be read fails the set-up instead
// of the first verification.
TEST(AgentCryptoSetUpContextTest, TheSetUpsRequestMakesTheEquivalentSubjectTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AgentCryptoSetUpContext context;
    EXPECT_EXIT(ExitZeroWhenItMakesTheSubjectTable(context), ::testing::ExitedWithCode(0), "");
}

} // namespace
