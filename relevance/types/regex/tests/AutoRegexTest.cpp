// The regular expression wrapper: failure codes and their texts, ownership of compiled
// expressions, the range form of matching, and the locale patterns are compiled and matched
// under (which follows the content-exchange encoding, never the process locale).
#include "relevance/types/regex/AutoRegex.h"

#include "relevance/types/regex/tests/RegexTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

AutoRegex Compiled(const char* pattern, int flags = REG_EXTENDED) {
    return RegComp(EncodingCast<UStringRef<UTF8>>(pattern), flags);
}

bool WholeMatch(const char* pattern, const char* subject) {
    const AutoRegex expression = Compiled(pattern);
    const auto text = RegexText(EncodingCast<UStringRef<UTF8>>(subject));
    regmatch_t record{};
    return RegExec(expression, reinterpret_cast<const char*>(text.begin()), 0, 1, &record) &&
           record.rm_so == 0 && record.rm_eo == static_cast<regoff_t>(text.SizeInUnits());
}

} // namespace

TEST(AutoRegex, FailureTextsFollowThePlatformsCodes) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {2, "Invalid pattern."},
        {8, "Parenthesis imbalance."},
        {13, "No preceding re for repetition op."},
        {15, "Expression too big."},
        {16, "Unknown error."},
        {17, "Empty expression."},
        {19, "Out of stack space."},
        {0, "Unknown error."},
        {1, "Unknown error."},
        {20, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(Regex_Failed::getErrorMsg(c.code)), c.text) << c.code;
        EXPECT_EQ(Text(RegExec_Failed(c.code).uwhat()), std::string("Regex Error - ") + c.text);
    }
}

TEST(AutoRegex, PatternsThatDoNotCompile) {
    const struct {
        const char* pattern;
        int code;
    } cases[] = {
        {"(", REG_EPAREN},          {"(a", REG_EPAREN},    {"[a", REG_EBRACK},
        {"a{1", REG_EBRACE},        {"\\", REG_EESCAPE},   {"a{2,1}", REG_BADBR},
        {"[[:nope:]]", REG_ECTYPE}, {"[b-a]", REG_ERANGE}, {"*a", REG_BADRPT},
    };
    for (const auto& c : cases) {
        try {
            Compiled(c.pattern);
            ADD_FAILURE() << c.pattern;
        } catch (const RegComp_Failed& failure) {
            EXPECT_EQ(failure.Code(), c.code) << c.pattern;
            EXPECT_EQ(Text(failure.uwhat()),
                      "Regex Error - " + Text(Regex_Failed::getErrorMsg(c.code)))
                << c.pattern;
        }
    }
    // On this platform "(" is code 8.
    EXPECT_EQ(REG_EPAREN, 8);
    try {
        Compiled("(");
        ADD_FAILURE() << "(";
    } catch (const RegComp_Failed& failure) {
        EXPECT_EQ(Text(failure.uwhat()), "Regex Error - Parenthesis imbalance.");
    }
    EXPECT_FALSE(RegError(REG_EPAREN).IsEmpty());
    const AutoRegex expression = Compiled("a");
    EXPECT_FALSE(RegError(REG_NOMATCH, expression.Expression()).IsEmpty());
}

// The platform copies a repeated part once for each repetition it must be able to match, so
// stacked or nested repetitions grow a pattern's compiled size exponentially; and it works out,
// for each part, every part that can follow it without consuming a character, which grows with
// the square of a run of optional parts. Patterns that would grow beyond bounds are refused as
// too big before the platform sees them, instead of compiling for minutes or hours.
TEST(AutoRegex, PatternsThatWouldGrowBeyondBoundsAreRefused) {
    const std::string tooBig[] = {
        "]aa" + std::string(34, '+'),
        "(((a{100}){100}){100})",
        "((a|b){1000}c){1000}",
        "(a+)+" + std::string(30, '+'),
        "a{1,1000}{1,1000}",
        "6??" + std::string(8, '+'),
        "(x??++++){1000}",
        "((a?)+){300}",
        "((a?)*){500}",
        "(a*){2000}",
        "(a|b?){2000}",
        "()" + std::string(12, '+'),
        "(()*)*{500}",
    };
    for (const std::string& pattern : tooBig) {
        try {
            Compiled(pattern.c_str(), REG_EXTENDED | REG_ICASE);
            ADD_FAILURE() << pattern;
        } catch (const RegComp_Failed& failure) {
            EXPECT_EQ(failure.Code(), REG_ESIZE) << pattern;
        }
    }
    const std::string fine[] = {
        "a{1000}",
        "[0-9]{1,3}(\\.[0-9]{1,3}){3}",
        "((a+)+)+",
        "(ab|cd){1,20}[{]x+",
        "\\{1000000}",
        "[a{}+]{2}",
        "(a?b?){300}",
        "x{0,500}",
        "(-?[0-9]+(\\.[0-9]*)?,?)*",
        "((a|b)?c*)+",
        "(a*)*",
    };
    for (const std::string& pattern : fine)
        EXPECT_NO_THROW(Compiled(pattern.c_str())) << pattern;
}

TEST(AutoRegex, OwnershipMovesWithTheExpression) {
    AutoRegex first = Compiled("a(b)c");
    EXPECT_TRUE(first.Owned());
    EXPECT_EQ(first.Groups(), 1u);
    AutoRegex second(std::move(first));
    EXPECT_FALSE(first.Owned());
    EXPECT_TRUE(second.Owned());
    AutoRegex third = Compiled("x");
    third = std::move(second);
    EXPECT_TRUE(third.Owned());
    EXPECT_EQ(third.Groups(), 1u);
    std::vector<regmatch_t> records;
    EXPECT_TRUE(RegExec(third, "xabc", 0, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].rm_so, 2);
    third.swap(first);
    EXPECT_FALSE(third.Owned());
}

TEST(AutoRegex, RangesCountOffsetsFromTheBase) {
    const AutoRegex expression = Compiled("(x)|(b)");
    const char text[] = "abab";
    std::vector<regmatch_t> records;
    ASSERT_TRUE(RegExec(expression, text, text + 2, text + 4, REG_NOTBOL, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].rm_so, 3);
    EXPECT_EQ(records[0].rm_eo, 4);
    // A group that took no part keeps the platform's marker.
    EXPECT_EQ(records[1].rm_so, -1);
    EXPECT_EQ(records[2].rm_so, 3);
    EXPECT_FALSE(RegExec(expression, text, text, text + 1, 0, records));
    // Not at the beginning of a line: "^" cannot match at the start of the range.
    const AutoRegex anchored = Compiled("^b");
    EXPECT_FALSE(RegExec(anchored, text, text + 1, text + 4, REG_NOTBOL, 0, nullptr));
    EXPECT_TRUE(RegExec(anchored, text, text + 1, text + 4, 0, 0, nullptr));
}

// With a UTF-8 content-exchange encoding "." takes a whole character; otherwise characters the
// encoding lacks arrive as one substitute byte. The process locale makes no difference.
TEST(AutoRegex, CharactersFollowTheContentExchangeEncoding) {
    for (const RegexEnvironment& environment : regexEnvironments) {
        const PinnedRegexEncoding pinned(environment.zqv, environment.locale);
        ASSERT_TRUE(pinned.LocaleActive()) << Describe(environment);
        EXPECT_TRUE(WholeMatch("^.$", "\xC3\xA9")) << Describe(environment);
        EXPECT_TRUE(WholeMatch("^a.b$", "a\xE2\x82\xAC"
                                        "b"))
            << Describe(environment);
        EXPECT_TRUE(WholeMatch("\xC3\xA9", "\xC3\xA9")) << Describe(environment);
        EXPECT_FALSE(WholeMatch("^..$", "\xC3\xA9")) << Describe(environment);
        EXPECT_EQ(RegexTextIsUTF8(), std::string(environment.zqv) == "UTF-8");
    }
}

// A character that the content-exchange encoding lacks stands for itself in a pattern: it
// matches the substitute that the same character becomes in a subject, and never turns into an
// operator of the pattern.
TEST(AutoRegex, CharactersTheEncodingLacksStandForThemselvesInPatterns) {
    for (const RegexEnvironment& environment : regexEnvironments) {
        const PinnedRegexEncoding pinned(environment.zqv, environment.locale);
        EXPECT_TRUE(WholeMatch("caf\xC3\xA9", "caf\xC3\xA9")) << Describe(environment);
        EXPECT_FALSE(WholeMatch("caf\xC3\xA9", "caf")) << Describe(environment);
        EXPECT_FALSE(WholeMatch("caf\xC3\xA9", "ca")) << Describe(environment);
        EXPECT_TRUE(WholeMatch("\xE2\x82\xAC+", "\xE2\x82\xAC\xE2\x82\xAC"))
            << Describe(environment);
        EXPECT_TRUE(WholeMatch("[\xC3\xA9x]", "\xC3\xA9")) << Describe(environment);
        EXPECT_TRUE(WholeMatch("a?\xC3\xA9", "\xC3\xA9")) << Describe(environment);
    }
}
