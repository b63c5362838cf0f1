// The UTF-8 guard receiver over real relevance: clause joining, validity and reset.
#include "agent/eval/context/StringGuardReceiver.h"

#include "relevance/engine/registry/InspectorString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds relevance text to the receiver in clauses, closes the joined expression and reads its
// values back as strings. Clause brackets one piece of text with Start and ReceiveEnd; Answers
// then closes, coerces and walks the values, so the clauses have to come first. The tests call
// Reset before they use a receiver for another expression. The remaining tests follow the state
// flags when nothing was started, when the close fails and when receiving fails.
ConstData Bytes(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return ConstData(bytes, bytes + text.size());
}

void Clause(StringGuardReceiver& receiver, const std::string& text) {
    receiver.Start();
    receiver.Receive(Bytes(text));
    receiver.ReceiveEnd();
}

std::vector<std::string> Answers(StringGuardReceiver& receiver) {
    receiver.CloseExpression();
    // Turns a boolean or a number into text, such as True or 5; the cast to inspector_string in
    // the loop relies on it.
    receiver.Evaluator().Coerce("string", "string");
    std::vector<std::string> answers;
    // A null pointer ends the walk. The text is copied by pointer and size before the next value
    // is asked for.
    for (const void* value = receiver.Evaluator().FirstValue(); value != nullptr;
         value = receiver.Evaluator().NextValue()) {
        const auto& text = *static_cast<const inspector_string*>(value);
        answers.emplace_back(reinterpret_cast<const char*>(text.Bytes().begin()),
                             text.Bytes().Size());
    }
    return answers;
}

TEST(StringGuardReceiver, JoinsClausesAsAConjunction) {
    StringGuardReceiver receiver(nullptr);
    Clause(receiver, "true or false");
    Clause(receiver, "1 = 1");
    EXPECT_EQ(Answers(receiver), std::vector<std::string>{"True"});

    receiver.Reset();
    Clause(receiver, "true");
    Clause(receiver, "false or false");
    EXPECT_EQ(Answers(receiver), std::vector<std::string>{"False"});

    // UTF-8 text passes unchanged: "é" is one character of two bytes.
    receiver.Reset();
    Clause(receiver, "length of \"\xC3\xA9\"");
    // An answer of 2 would mean that the two bytes were read as two characters.
    EXPECT_EQ(Answers(receiver), std::vector<std::string>{"1"});
}

TEST(StringGuardReceiver, NeverStartedDoesNothing) {
    StringGuardReceiver receiver(nullptr);
    receiver.CloseExpression();
    EXPECT_FALSE(receiver.IsClosed());
    EXPECT_FALSE(receiver.IsStarted());
    EXPECT_FALSE(receiver.SeemsUnchanged(InspectionFingerprint::Empty()));
}

TEST(StringGuardReceiver, AFailedCloseMakesItInvalidUntilReset) {
    StringGuardReceiver receiver(nullptr);
    Clause(receiver, "1 +");
    // The right operand is missing, which shows when the expression is closed: Clause has to pass
    // and the close has to throw.
    EXPECT_ANY_THROW(receiver.CloseExpression());
    EXPECT_FALSE(receiver.IsValid());
    EXPECT_FALSE(receiver.IsClosed());
    // Invalid: text and ends are ignored, closing does not parse, nothing is unchanged.
    receiver.Receive(Bytes("garbage ((("));
    receiver.ReceiveEnd();
    receiver.CloseExpression();
    EXPECT_FALSE(receiver.IsClosed());
    EXPECT_FALSE(receiver.SeemsUnchanged(InspectionFingerprint::Empty()));

    receiver.Reset();
    EXPECT_TRUE(receiver.IsValid());
    Clause(receiver, "2 + 3");
    EXPECT_EQ(Answers(receiver), std::vector<std::string>{"5"});
}

TEST(StringGuardReceiver, AFailedReceiveMakesLaterTextIgnored) {
    StringGuardReceiver receiver(nullptr);
    receiver.Start();
    // A character the language does not know fails as it arrives.
    EXPECT_ANY_THROW(receiver.Receive(Bytes("1 ` 2 ` 3 ")));
    EXPECT_FALSE(receiver.IsValid());
    EXPECT_NO_THROW(receiver.Receive(Bytes("` ` `")));
    EXPECT_NO_THROW(receiver.ReceiveEnd());
    // The receiver is already invalid, so this close has to return without throwing and without
    // marking it closed.
    receiver.CloseExpression();
    EXPECT_FALSE(receiver.IsClosed());
}

} // namespace
