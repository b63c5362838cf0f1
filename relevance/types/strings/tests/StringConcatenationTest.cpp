// The concatenation state called directly, in each target character set: the local set is
// US-ASCII (the "C" locale's) and the content exchange set ISO-8859-1, which has "é" but not
// "€". The plain concatenation follows the running action, which test contexts play.
#include "relevance/types/strings/StringConcatenation.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/strings/tests/ConcatenationTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives string_concatenation through an Initialize call, one call per value and FirstFinal, and
// compares the resulting bytes. The helpers take the Initialize function as a member pointer, so
// the same loop serves each target set. Each helper call builds a new state; only the test of
// starting afresh reuses one. The fixture fixes the character sets, and a context installed around
// a call decides what InitializeWithOverride keeps.
const std::string e = "\xC3\xA9";
const std::string euro = "\xE2\x82\xAC";

inspector_string Str(const std::string& text) {
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Text().SizeInUnits());
}

using Start = void (string_concatenation::*)();

std::string Joined(Start start, const std::vector<std::string>& values) {
    string_concatenation state;
    (state.*start)();
    for (const std::string& value : values)
        state.Concatenate(Of{}, Str(value));
    return Text(state.FirstFinal());
}

// The delimiter reaches the state only along with a value, so an empty list never presents it.
std::string Delimited(Start start, const std::string& delimiter,
                      const std::vector<std::string>& values) {
    string_concatenation state;
    (state.*start)();
    for (const std::string& value : values)
        state.ConcatenateWithDelimiter(Str(delimiter), Of{}, Str(value));
    return Text(state.FirstFinal());
}

using StringConcatenation = ConcatenationTargets;

TEST_F(StringConcatenation, TargetsLeaveOutWhatTheirSetLacks) {
    const Start local = &string_concatenation::InitializeLocal;
    const Start zqv = &string_concatenation::InitializeZQV;
    // No context is installed in this test, so InitializeWithOverride keeps all the text here.
    const Start utf8 = &string_concatenation::InitializeWithOverride;
    EXPECT_EQ(Joined(utf8, {"a", e, euro, "b"}), "a" + e + euro + "b");
    EXPECT_EQ(Joined(local, {"a", e, "b"}), "ab");
    EXPECT_EQ(Joined(zqv, {"a", e, euro, "b"}), "a" + e + "b");
    EXPECT_EQ(Joined(local, {}), "");
    EXPECT_EQ(Delimited(utf8, ", ", {"a", "b", "c"}), "a, b, c");
    // A value that is left out takes its delimiter with it, so the result is "a-b" and not "a--b".
    EXPECT_EQ(Delimited(local, "-", {"a", e, "b"}), "a-b");
    // the first value is never left out, and comes without a delimiter
    EXPECT_EQ(Delimited(local, "-", {e, "a"}), e + "-a");
    // The content exchange set has "é", so it can delimit, while the value "€" disappears together
    // with its delimiter.
    EXPECT_EQ(Delimited(zqv, e, {"a", euro, "b"}), "a" + e + "b");
    EXPECT_EQ(Delimited(utf8, "", {"a", "b"}), "ab");
}

TEST_F(StringConcatenation, AnUnrepresentableDelimiterFailsAtTheFirstValue) {
    // Without values there is nothing to join, and even a delimiter the set lacks goes unnoticed.
    EXPECT_EQ(Delimited(&string_concatenation::InitializeLocal, e, {}), "");
    EXPECT_EQ(Delimited(&string_concatenation::InitializeZQV, euro, {}), "");
    EXPECT_THROW(Delimited(&string_concatenation::InitializeLocal, e, {"a"}),
                 DelimiterUnrepresentable);
    EXPECT_THROW(Delimited(&string_concatenation::InitializeZQV, euro, {"a", "b"}),
                 DelimiterUnrepresentable);
    EXPECT_EQ(Delimited(&string_concatenation::InitializeZQV, e, {"a", "b"}), "a" + e + "b");
}

TEST_F(StringConcatenation, InitializeStartsAfresh) {
    string_concatenation state;
    state.InitializeLocal();
    state.ConcatenateWithDelimiter(Str("-"), Of{}, Str("a"));
    EXPECT_EQ(Text(state.FirstFinal()), "a");
    // The concatenation has exactly one result, so asking for a second ends the iteration.
    EXPECT_THROW(state.NextFinal(), NoSuchObject);
    state.InitializeWithOverride();
    // "é" would be refused as a delimiter if the local set were still in force, and the "a" of the
    // first round would show up in the result.
    state.ConcatenateWithDelimiter(Str(e), Of{}, Str("b"));
    EXPECT_EQ(Text(state.FirstFinal()), "b");
}

std::string JoinedIn(const InspectorContext* context) {
    // The maintainer has to be a named local: an unnamed temporary would be gone before Joined
    // runs.
    const InspectorContextMaintainer maintainer(context);
    return Joined(&string_concatenation::InitializeWithOverride, {"a", e, "b"});
}

TEST_F(StringConcatenation, PlainConcatenationFollowsTheRunningAction) {
    const RunningActions actions;
    EXPECT_EQ(JoinedIn(&actions.writingFile), "ab");
    for (const InspectorContext* context : actions.NotWritingAFile())
        EXPECT_EQ(JoinedIn(context), "a" + e + "b");

    const InspectorContextMaintainer maintainer(&actions.writingFile);
    // The set of the running action applies to the delimiter as well as to the values.
    EXPECT_THROW(Delimited(&string_concatenation::InitializeWithOverride, e, {"a"}),
                 DelimiterUnrepresentable);
}

TEST_F(StringConcatenation, AFailingActionQueryIsNotHidden) {
    const FailingContext failing;
    // The exception of the query has to come through unchanged; falling back to keeping all the
    // text would hide the failure.
    EXPECT_THROW(JoinedIn(&failing), ActionQueryFailed);
}

} // namespace
