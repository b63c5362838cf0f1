// StopRequest can be copied out of its handler and raised again (as when it is carried from a
// worker thread).
#include "agent/eval/evaluator/Interruptor.h"

#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

namespace {

TEST(InterruptorTest, StopRequestKeepsItsClassWhenCopied) {
    AutoPtr<CaughtException> copy;
    try {
        throw StopRequest();
    } catch (...) {
        copy = CopyCurrentException();
    }
    ASSERT_TRUE(copy.get() != nullptr);
    EXPECT_STREQ(copy->what(), "StopRequest");
    EXPECT_THROW(copy->ThrowACopy(), StopRequest);
}

} // namespace
