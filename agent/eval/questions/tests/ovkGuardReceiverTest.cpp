// ovkGuardReceiver: clauses joined into one parenthesised conjunction, transcoding of content
// exchange text in arrival order, invalidation on failure, and the interrupter port it finds.
#include "agent/eval/questions/ovkGuardReceiver.h"

#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/eval/questions/tests/EncodingScope.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/syntax/SyntaxErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Answers(ovkGuardReceiver& guard) {
    guard.CloseExpression();
    RawInspectorEvaluator& evaluator = guard.Evaluator();
    evaluator.Coerce("string", "string");
    std::string answers;
    for (const void* value = evaluator.FirstValue(); value != nullptr;
         value = evaluator.NextValue()) {
        if (!answers.empty()) answers += "; ";
        const ConstData bytes = static_cast<const inspector_string*>(value)->Bytes();
        answers.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    return answers;
}

void Clause(ovkGuardReceiver& guard, const std::vector<std::string>& pieces) {
    guard.Start();
    for (const std::string& piece : pieces)
        guard.Receive(ConstData(piece));
    guard.ReceiveEnd();
}

TEST(ovkGuardReceiverTest, ClausesAreParenthesisedAndJoinedByAnd) {
    ovkGuardReceiver guard(nullptr, true);
    // Without the parentheses "and" would bind tighter and the answer would be True.
    Clause(guard, {"true or true"});
    Clause(guard, {"false"});
    EXPECT_EQ(Answers(guard), "False");

    guard.Reset();
    Clause(guard, {"1 = ", "1"});
    EXPECT_EQ(Answers(guard), "True");
}

// The opener of a clause goes ahead of the clause's first text however that text comes: empty,
// short, longer than the piece the opener is joined to, or as UTF-8 after an earlier clause.
TEST(ovkGuardReceiverTest, EveryClauseIsOpenedBeforeItsFirstText) {
    ovkGuardReceiver guard(nullptr, true);
    Clause(guard, {"", "1 = 1"});
    Clause(guard, {"2 = 2"});
    EXPECT_EQ(Answers(guard), "True");

    std::string sum = "0";
    for (int i = 0; i < 200; ++i)
        sum += " + 1";
    ASSERT_GT(sum.size(), 256u);
    for (const std::string& piece : {sum, std::string(300, ' ') + "200"}) {
        guard.Reset();
        Clause(guard, {"true"});
        Clause(guard, {piece, " = 200"});
        EXPECT_EQ(Answers(guard), "True");
    }

    guard.Reset();
    Clause(guard, {"true or true"});
    guard.Start();
    guard.ReceiveUTF8(U8("false"));
    guard.ReceiveEnd();
    EXPECT_EQ(Answers(guard), "False");

    // A clause without text is "()", which is no expression.
    guard.Reset();
    Clause(guard, {"1"});
    Clause(guard, {});
    EXPECT_THROW(guard.CloseExpression(), ParsingFailure);
}

TEST(ovkGuardReceiverTest, Utf8TextIsAddedAsItIs) {
    ovkGuardReceiver guard(nullptr, true);
    guard.Start();
    guard.ReceiveUTF8(U8("\"caf\xC3\xA9\""));
    guard.ReceiveEnd();
    EXPECT_EQ(Answers(guard), "caf\xC3\xA9");
}

TEST(ovkGuardReceiverTest, ContentExchangeTextIsTranscodedInArrivalOrder) {
    EncodingScope scope("C.UTF-8", "ISO-8859-1");
    ovkGuardReceiver guard(nullptr, true);
    // The ASCII piece after the pending Latin-1 piece must not overtake it.
    Clause(guard, {"\"caf\xE9", "s\""});
    EXPECT_EQ(Answers(guard), "caf\xC3\xA9s");
}

TEST(ovkGuardReceiverTest, BytesInvalidInTheEncodingAreSubstituted) {
    EncodingScope scope("C.UTF-8", "US-ASCII");
    ovkGuardReceiver guard(nullptr, true);
    Clause(guard, {"\"a\xE9\""});
    EXPECT_TRUE(guard.IsValid());
    EXPECT_EQ(Answers(guard), "a\xEF\xBF\xBD"); // U+FFFD
}

TEST(ovkGuardReceiverTest, CloseWithoutAClauseDoesNothing) {
    ovkGuardReceiver guard(nullptr, true);
    guard.Reset();
    EXPECT_NO_THROW(guard.CloseExpression());
    EXPECT_FALSE(guard.IsClosed());
    EXPECT_FALSE(guard.IsStarted());
}

TEST(ovkGuardReceiverTest, FailureWhileReceivingIgnoresTextUntilReset) {
    ovkGuardReceiver guard(nullptr, true);
    guard.Start();
    EXPECT_THROW(guard.Receive(ConstData("1 $ 2")), UnexpectedCharacter);
    EXPECT_FALSE(guard.IsValid());
    EXPECT_NO_THROW(guard.Receive(ConstData("$$$")));
    EXPECT_NO_THROW(guard.ReceiveEnd());
    EXPECT_NO_THROW(guard.CloseExpression());
    EXPECT_FALSE(guard.IsClosed());

    guard.Reset();
    EXPECT_TRUE(guard.IsValid());
    Clause(guard, {"2"});
    EXPECT_EQ(Answers(guard), "2");
}

TEST(ovkGuardReceiverTest, FailureWhileEndingAClauseInvalidates) {
    ovkGuardReceiver guard(nullptr, true);
    guard.Start();
    guard.Receive(ConstData("1 ) 2"));
    EXPECT_TRUE(guard.IsValid());
    EXPECT_ANY_THROW(guard.ReceiveEnd());
    EXPECT_FALSE(guard.IsValid());
    EXPECT_NO_THROW(guard.Receive(ConstData("more")));
    EXPECT_NO_THROW(guard.CloseExpression());
    EXPECT_FALSE(guard.IsClosed());
}

TEST(ovkGuardReceiverTest, ParseErrorsSurfaceWhenTheExpressionIsClosed) {
    ovkGuardReceiver guard(nullptr, true);
    Clause(guard, {"(1"});
    EXPECT_THROW(guard.CloseExpression(), ParsingFailure);
    EXPECT_FALSE(guard.IsValid());
    EXPECT_FALSE(guard.IsClosed());
}

class QuietHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t) override { return 0; }
    bool GetStopRequest() const override { return false; }
    void ThrowIfMessage() override {}
    [[noreturn]] void ThrowControlAction() override { throw 0; }
};

class PacedContext : public InspectorContext, public TimingInspectorInterrupterPort {
public:
    explicit PacedContext(TimingInspectorInterrupterPortHelper& helper)
        : TimingInspectorInterrupterPort(helper) {}
};

TEST(ovkGuardReceiverTest, SleepTimeComesFromTheContextsPort) {
    ovkGuardReceiver plain(nullptr, true);
    EXPECT_EQ(plain.SleepTime(), TimeInterval::Zero());

    QuietHelper helper;
    PacedContext context(helper);
    ovkGuardReceiver paced(&context, false);
    context.Sleep(0);
    EXPECT_EQ(&paced.SleepTime(), &context.SleepTime());
    Clause(paced, {"3"});
    EXPECT_EQ(Answers(paced), "3");
}

} // namespace
