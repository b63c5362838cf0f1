// The concatenation state called directly, in each target character set: the local set is
// US-ASCII (the "C" locale's) and the content exchange set ISO-8859-1, which has "é" but not
// "€". The plain concatenation follows the running action, which test contexts play.
#include "relevance/types/strings/StringConcatenation.h"
#include "foundation/charset/ProcessEncodings.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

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

std::string Delimited(Start start, const std::string& delimiter,
                      const std::vector<std::string>& values) {
    string_concatenation state;
    (state.*start)();
    for (const std::string& value : values)
        state.ConcatenateWithDelimiter(Str(delimiter), Of{}, Str(value));
    return Text(state.FirstFinal());
}

class StringConcatenation : public testing::Test {
protected:
    void SetUp() override {
        savedLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
        InitializeEncoding("ISO-8859-1", false);
        ASSERT_FALSE(GetLocalEncoding() == GetUTF8Encoding());
    }
    void TearDown() override {
        // The labels a process starts with.
        InitializeEncoding("US-ASCII", false);
        std::setlocale(LC_ALL, savedLocale.c_str());
    }

private:
    std::string savedLocale;
};

TEST_F(StringConcatenation, TargetsLeaveOutWhatTheirSetLacks) {
    const Start local = &string_concatenation::InitializeLocal;
    const Start zqv = &string_concatenation::InitializeZQV;
    const Start utf8 = &string_concatenation::InitializeWithOverride;
    EXPECT_EQ(Joined(utf8, {"a", e, euro, "b"}), "a" + e + euro + "b");
    EXPECT_EQ(Joined(local, {"a", e, "b"}), "ab");
    EXPECT_EQ(Joined(zqv, {"a", e, euro, "b"}), "a" + e + "b");
    EXPECT_EQ(Joined(local, {}), "");
    EXPECT_EQ(Delimited(utf8, ", ", {"a", "b", "c"}), "a, b, c");
    EXPECT_EQ(Delimited(local, "-", {"a", e, "b"}), "a-b");
    // the first value is never left out, and comes without a delimiter
    EXPECT_EQ(Delimited(local, "-", {e, "a"}), e + "-a");
    EXPECT_EQ(Delimited(zqv, e, {"a", euro, "b"}), "a" + e + "b");
    EXPECT_EQ(Delimited(utf8, "", {"a", "b"}), "ab");
}

TEST_F(StringConcatenation, AnUnrepresentableDelimiterFailsAtTheFirstValue) {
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
    EXPECT_THROW(state.NextFinal(), NoSuchObject);
    state.InitializeWithOverride();
    state.ConcatenateWithDelimiter(Str(e), Of{}, Str("b"));
    EXPECT_EQ(Text(state.FirstFinal()), "b");
}

// A context that plays the running action.
class ActionContext : public InspectorContext, public InspectorActionContext {
public:
    ActionContext(bool active, std::uint8_t localEncoding)
        : active(active), localEncoding(localEncoding) {}
    bool GetCurrentActionData(InspectorActionData& data) const override {
        data.localEncoding = active ? localEncoding : 0;
        return active;
    }

private:
    bool active;
    std::uint8_t localEncoding;
};

// An action context that cannot name its action.
class ContextWithoutQuery : public InspectorContext, public InspectorActionContext {};

class ActionQueryFailed : public DebuggableException {};

class FailingContext : public InspectorContext, public InspectorActionContext {
public:
    bool GetCurrentActionData(InspectorActionData&) const override { throw ActionQueryFailed(); }
};

std::string JoinedIn(const InspectorContext* context) {
    const InspectorContextMaintainer maintainer(context);
    return Joined(&string_concatenation::InitializeWithOverride, {"a", e, "b"});
}

TEST_F(StringConcatenation, PlainConcatenationFollowsTheRunningAction) {
    const ActionContext writingFile(true, 1);
    const ActionContext otherCommand(true, 0);
    const ActionContext noAction(false, 1);
    const ContextWithoutQuery withoutQuery;
    const InspectorContext plain;
    EXPECT_EQ(JoinedIn(&writingFile), "ab");
    for (const InspectorContext* context : {static_cast<const InspectorContext*>(nullptr), &plain,
                                            static_cast<const InspectorContext*>(&otherCommand),
                                            static_cast<const InspectorContext*>(&noAction),
                                            static_cast<const InspectorContext*>(&withoutQuery)})
        EXPECT_EQ(JoinedIn(context), "a" + e + "b");

    const InspectorContextMaintainer maintainer(&writingFile);
    EXPECT_THROW(Delimited(&string_concatenation::InitializeWithOverride, e, {"a"}),
                 DelimiterUnrepresentable);
}

TEST_F(StringConcatenation, AFailingActionQueryIsNotHidden) {
    const FailingContext failing;
    EXPECT_THROW(JoinedIn(&failing), ActionQueryFailed);
}

} // namespace
