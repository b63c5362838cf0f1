// The user-defined error: "error" applied to a string raises UserDefinedInspectionError carrying
// at most the first 1,024 bytes of the string, never a part of a UTF-8 character.
#include "relevance/engine/errors/UserDefinedInspectionError.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

std::string Text(ConstData bytes) {
    return MakeString(bytes);
}

// `count` copies of `piece`.
std::string Repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct ShorteningCase {
    const char* name;
    std::string text;
    std::size_t kept;
};

// Texts of 2,000 bytes or more whose character at byte 1,024 lies in various ways.
std::vector<ShorteningCase> ShorteningCases() {
    const std::string a1023 = Repeated("a", 1023);
    const std::string a1022 = Repeated("a", 1022);
    const std::string tail = Repeated("z", 1000);
    return {
        {"ascii", Repeated("m", 2000), 1024},
        {"two-byte character across the limit", a1023 + "\xC3\xA9" + tail, 1023},
        {"two-byte character ending at the limit", a1022 + "\xC3\xA9" + tail, 1024},
        {"three-byte character, one byte inside", a1023 + "\xE2\x82\xAC" + tail, 1023},
        {"three-byte character, two bytes inside", a1022 + "\xE2\x82\xAC" + tail, 1022},
        {"four-byte character, three bytes inside", Repeated("a", 1021) + "\xF0\x9F\x98\x80" + tail,
         1021},
        {"only three-byte characters", Repeated("\xE2\x82\xAC", 700), 1023},
        {"only four-byte characters", Repeated("\xF0\x9F\x98\x80", 500), 1024},
        // Bytes that are no UTF-8 are cut at the limit.
        {"stray continuation bytes", Repeated("\x80", 2000), 1024},
        {"complete character then stray continuation", a1022 + "\xC3\xA9\x80" + tail, 1024},
    };
}

TEST(UserDefinedInspectionError, KeepsAtMost1024BytesOfWholeCharacters) {
    for (const ShorteningCase& c : ShorteningCases()) {
        SCOPED_TRACE(c.name);
        const UserDefinedInspectionError error{ConstData(c.text)};
        EXPECT_EQ(Text(error.Message()), c.text.substr(0, c.kept));
        EXPECT_EQ(std::string(error.MessageCString()), c.text.substr(0, c.kept));
    }
}

TEST(UserDefinedInspectionError, KeepsAShortMessageWhole) {
    for (const std::string& text : {std::string(), std::string("my error"),
                                    Repeated("\xE2\x82\xAC", 341), Repeated("b", 1024)}) {
        const UserDefinedInspectionError error{ConstData(text)};
        EXPECT_EQ(Text(error.Message()), text);
    }
}

// The error that evaluating `text` raises.
UserDefinedInspectionError ErrorOf(const std::string& text) {
    const ExpressionPtr expression = Bound(text);
    try {
        First_Value_Of_Inspector_Expression(expression.get());
    } catch (const UserDefinedInspectionError& error) {
        return error;
    }
    ADD_FAILURE() << "no user-defined error from " << text;
    return UserDefinedInspectionError(ConstData());
}

TEST(UserDefinedInspectionError, TheErrorPhraseCarriesWholeCharactersOfALongString) {
    // 2,000 bytes joined from literals: 1,022 ASCII bytes, then three-byte characters, so that
    // one of them covers bytes 1,022 to 1,024.
    const std::string ascii = Repeated("e", 511);
    const std::string euros = Repeated("\xE2\x82\xAC", 130);
    const std::string expression = "error (\"" + ascii + "\" & \"" + ascii + "\" & \"" + euros +
                                   "\" & \"" + euros + "\" & \"" + Repeated("f", 198) + "\")";
    const std::string message = ascii + ascii + euros + euros + Repeated("f", 198);
    ASSERT_EQ(message.size(), 2000u);

    const UserDefinedInspectionError error = ErrorOf(expression);
    EXPECT_EQ(Text(error.Message()), message.substr(0, 1022));
    EXPECT_EQ(RelevanceAnswer(expression), "evaluate: UserDefinedInspectionError");
    EXPECT_EQ(Text(ErrorOf("error \"short\"").Message()), "short");
}

} // namespace
