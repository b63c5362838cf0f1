// Regular expressions and their matches: the registrations, the relations with strings, the
// escape, the compiled expression that a phrase's state caches, the walk over the matches, the
// parenthesized parts, and positions that count characters of the subject.
#include "relevance/types/regex/RegularExpression.h"
#include "relevance/types/regex/RegularExpressionMatch.h"

#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "relevance/types/regex/tests/RegexTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace corevocabulary;

namespace {

// A match seen from outside: its text and its character positions in the subject's body.
struct SeenMatch {
    std::string text;
    // The positions are half-open: "an" in "banana" is 1..3.
    std::uint32_t first;
    std::uint32_t last;
    // Compares the positions too, so the right text found at the wrong place still fails a test.
    friend bool operator==(const SeenMatch&, const SeenMatch&) = default;
};

// GoogleTest prints the values of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const SeenMatch& match) {
    return out << '"' << match.text << "\" " << match.first << ".." << match.last;
}

// Takes the base type, so it serves whole matches and parenthesized parts alike.
SeenMatch Seen(const substring& piece) {
    return SeenMatch{BytesOf(piece), piece.First(), piece.Last()};
}

// Walks the matches in the order the iterator needs: Start once, then a Finished before each Next.
// With firstOnly the end test is FirstFinished while Start and Next stay the same, which is how
// the "first match" phrase is registered.
std::vector<SeenMatch> Matches(const char* pattern, const inspector_string& subject,
                               bool firstOnly = false) {
    regular_expression_iterator phrase;
    const regular_expression expression = phrase.FirstCaseSensitive(Literal(pattern));
    regular_expression_match_iterator matches;
    std::vector<SeenMatch> seen;
    matches.Start(expression, Of{}, subject);
    // Ends only when the end test reports true, so the walk relies on each search beginning
    // further on than the last one.
    for (;;) {
        const bool finished = firstOnly ? matches.FirstFinished(expression, Of{}, subject)
                                        : matches.Finished(expression, Of{}, subject);
        if (finished) break;
        seen.push_back(Seen(matches.Next(expression, Of{}, subject)));
    }
    return seen;
}

std::vector<SeenMatch> Matches(const char* pattern, const char* subject, bool firstOnly = false) {
    return Matches(pattern, Literal(subject), firstOnly);
}

// The match carries its own copy of the records, so it can be returned although the iterator that
// found it ends here.
regular_expression_match FirstMatchOf(regular_expression_iterator& phrase, const char* pattern,
                                      const inspector_string& subject) {
    const regular_expression expression = phrase.FirstCaseSensitive(Literal(pattern));
    regular_expression_match_iterator matches;
    matches.Start(expression, Of{}, subject);
    // This call is more than a check: it runs the search that fills the records Next reads.
    EXPECT_FALSE(matches.FirstFinished(expression, Of{}, subject)) << pattern;
    return matches.Next(expression, Of{}, subject);
}

// Collects the groups from 1 on, without the whole match; the list is empty for a pattern without
// parentheses.
std::vector<std::string> Parts(const regular_expression_match& match) {
    regular_expression_match_part_iterator parts;
    std::vector<std::string> seen;
    parts.Start(Of{}, match);
    while (!parts.Finished(Of{}, match))
        seen.push_back(BytesOf(parts.Next(Of{}, match)));
    return seen;
}

// Turns NoSuchObject into nullopt, so a group that does not exist can be told from one whose text
// is empty. Other exceptions pass through and fail the test.
std::optional<std::string> Part(std::int64_t n, const regular_expression_match& match) {
    try {
        return BytesOf(MatchPart(integer(n), Of{}, match));
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

enum class Relation { contains, equals, startsWith, endsWith };

// The text is a std::string and not a C string, so that a subject can contain a NUL byte.
bool Holds(Relation relation, const std::string& text, const char* pattern,
           bool caseInsensitive = false) {
    regular_expression_iterator phrase;
    const regular_expression expression = caseInsensitive
                                              ? phrase.FirstCaseInsensitive(Literal(pattern))
                                              : phrase.FirstCaseSensitive(Literal(pattern));
    const inspector_string subject = Literal(text);
    switch (relation) {
    case Relation::contains:
        return Contains(subject, expression);
    case Relation::equals:
        // Each operand order is an overload of its own, so the two are compared before one of them
        // is returned.
        EXPECT_EQ(subject == expression, expression == subject);
        return subject == expression;
    case Relation::startsWith:
        return StartsWith(subject, expression);
    case Relation::endsWith:
        return EndsWith(subject, expression);
    }
    // Reached only by a value outside the enumeration.
    return false;
}

} // namespace

TEST(RegularExpressionVocabulary, EveryPhraseIsRegisteredWithItsTypes) {
    const auto pure = DependsOnlyOnParameters;
    // The registered parents mirror the C++ classes: a match derives from substring, an expression
    // from nothing.
    EXPECT_EQ(TypeNamed("regular expression match").Parent(), &TypeNamed("substring"));
    EXPECT_EQ(TypeNamed("regular expression").Parent(), nullptr);
    // A row gives the object's type, the singular and plural phrase, the index's type, the
    // result's type and the fingerprint function. "parenthesized part" has two rows because the
    // list and the form with a number are separate registrations.
    ExpectProperties({
        {"", "regex", "regexes", "string", "regular expression", pure},
        {"", "regular expression", "regular expressions", "string", "regular expression", pure},
        {"", "case insensitive regex", "case insensitive regexes", "string", "regular expression",
         pure},
        {"", "case insensitive regular expression", "case insensitive regular expressions",
         "string", "regular expression", pure},
        {"string", "regex escape", "regex escapes", "", "string", pure},
        {"string", "match", "matches", "regular expression", "regular expression match", pure},
        {"string", "first match", "first matches", "regular expression", "regular expression match",
         pure},
        {"regular expression match", "parenthesized part", "parenthesized parts", "", "substring",
         pure},
        {"regular expression match", "parenthesized part", "parenthesized parts", "integer",
         "substring", pure},
    });
    // Only equality is registered in both operand orders; the other relations take the string on
    // the left.
    ExpectOperators({
        {BinaryOperatorID::contains, "string", "regular expression", "boolean", pure},
        {BinaryOperatorID::equal, "string", "regular expression", "boolean", pure},
        {BinaryOperatorID::equal, "regular expression", "string", "boolean", pure},
        {BinaryOperatorID::startsWith, "string", "regular expression", "boolean", pure},
        {BinaryOperatorID::endsWith, "string", "regular expression", "boolean", pure},
    });
    // An expression has no cast to a string.
    EXPECT_ANY_THROW(CastOf("regular expression", "string"));
}

TEST(RegularExpression, Relations) {
    // The rows depend on the longest match being taken: "a|abc" equals "abc", although its first
    // alternative would stop at 1. "a|b$" shows why EndsWith searches repeatedly: in "ab" the
    // first match is 0..1, and only the search from offset 1 finds one that ends at 2. "x*" ends
    // "ab" through an empty match at the very end.
    const struct {
        Relation relation;
        const char* text;
        const char* pattern;
        bool holds;
        // Rows that leave this out are compiled case-sensitively.
        bool caseInsensitive = false;
    } cases[] = {
        {Relation::contains, "abc", "b", true},     {Relation::contains, "abc", "^b", false},
        {Relation::contains, "ABC", "b", false},    {Relation::contains, "ABC", "b", true, true},
        {Relation::contains, "", "", true},         {Relation::equals, "abc", "a.c", true},
        {Relation::equals, "abcd", "a.c", false},   {Relation::equals, "abc", "a|abc", true},
        {Relation::equals, "", "x*", true},         {Relation::startsWith, "abc", "b", false},
        {Relation::startsWith, "abc", "a|b", true}, {Relation::endsWith, "abab", "ab", true},
        {Relation::endsWith, "ab", "a|b$", true},   {Relation::endsWith, "ab", "^b", false},
        {Relation::endsWith, "ab", "x*", true},     {Relation::endsWith, "", "x*", true},
        {Relation::endsWith, "aab", "ab$", true},   {Relation::endsWith, "abc", "b", false},
    };
    for (const RegexEnvironment& environment : regexEnvironments) {
        // Declared inside the loop so that the encoding is pinned before the patterns and subjects
        // are converted, and put back before the next round pins its own.
        const PinnedRegexEncoding pinned(environment.zqv, environment.locale);
        for (const auto& c : cases)
            EXPECT_EQ(Holds(c.relation, c.text, c.pattern, c.caseInsensitive), c.holds)
                << static_cast<int>(c.relation) << " \"" << c.text << "\" \"" << c.pattern << "\" "
                << Describe(environment);
        // The platform sees a subject up to its first NUL byte.
        EXPECT_FALSE(Holds(Relation::contains, std::string("a\0b", 3), "b"));
        // The pattern matches all that the platform sees, the single "a", but the subject has
        // three bytes, so the two are not equal.
        EXPECT_FALSE(Holds(Relation::equals, std::string("a\0b", 3), "a"));
    }
}

TEST(RegularExpression, EscapeQuotesTheSpecialCharacters) {
    // The row of specials covers the whole set that regex_escape quotes, and the last row shows
    // that the bytes of a multi-byte character pass through unchanged.
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"1+1", "1\\+1"},
        {"x,y-z", "x\\,y\\-z"},
        {"abc", "abc"},
        {"", ""},
        {".[]{}()\\*+?|^$,-", "\\.\\[\\]\\{\\}\\(\\)\\\\\\*\\+\\?\\|\\^\\$\\,\\-"},
        {"\xC3\xA9.", "\xC3\xA9\\."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesOf(regex_escape(Of{}, Literal(c.text))), c.escaped) << c.text;
        // The escaped text matches exactly the original.
        EXPECT_TRUE(Holds(Relation::equals, c.text, c.escaped)) << c.text;
    }
    // The set is a C string, and its terminating NUL must not count as a member.
    EXPECT_FALSE(IsSpecialRegexCharacter(0, ".-"));
}

TEST(RegularExpression, PhraseCompilesOncePerPatternAndFlags) {
    regular_expression_iterator phrase;
    const regular_expression first = phrase.FirstCaseSensitive(Literal("a"));
    const regular_expression again = phrase.FirstCaseSensitive(Literal("a"));
    // Equal addresses prove that the second call did not compile. The first value is still alive,
    // so a new expression could not have taken over its address.
    EXPECT_EQ(&first.Compiled(), &again.Compiled());
    EXPECT_THROW(phrase.Next(Literal("a")), NoSuchObject);
    // Other flags compile anew.
    const regular_expression insensitive = phrase.FirstCaseInsensitive(Literal("a"));
    // The pattern is "a" again, so this holds only if the changed flags led to a new compilation.
    EXPECT_TRUE(Contains(Literal("A"), insensitive));
    // A pattern that does not compile leaves the state as it was.
    EXPECT_THROW(phrase.FirstCaseInsensitive(Literal("(")), RegComp_Failed);
    const regular_expression kept = phrase.FirstCaseInsensitive(Literal("a"));
    // The state still holds "a" with the case-insensitive flags from before the failure, so the
    // same request finds the same expression.
    EXPECT_EQ(&kept.Compiled(), &insensitive.Compiled());
}

// A value may be kept while its phrase compiles another pattern (the engine keeps values across
// evaluations, and the same phrase may be asked again before they are used).
TEST(RegularExpression, ValueKeptAcrossARecompileStillMatchesItsPattern) {
    regular_expression_iterator phrase;
    const regular_expression a = phrase.FirstCaseSensitive(Literal("^a$"));
    // Replaces the expression cached in the phrase; the value a keeps the earlier one alive
    // through its own share.
    const regular_expression b = phrase.FirstCaseSensitive(Literal("^b$"));
    EXPECT_TRUE(Contains(Literal("a"), a));
    EXPECT_FALSE(Contains(Literal("b"), a));
    EXPECT_TRUE(Contains(Literal("b"), b));
    {
        regular_expression_iterator gone;
        const regular_expression outlived = gone.FirstCaseSensitive(Literal("x"));
        const regular_expression copy = outlived;
        // The fresh state drops the old one's share, which leaves outlived and copy as the only
        // holders of the expression.
        gone = regular_expression_iterator();
        EXPECT_TRUE(Contains(Literal("x"), copy));
    }
}

TEST(RegularExpressionMatch, MatchesFromLeftToRight) {
    using M = SeenMatch;
    // Matches may overlap, since a search begins one byte after the last match's start: "nan" is
    // found in "nanan" at 0 and again at 2. An empty subject is searched once, so "a*" gives one
    // empty match there and "x" gives none.
    const struct {
        const char* pattern;
        const char* subject;
        std::vector<SeenMatch> all;
    } cases[] = {
        {"a", "banana", {M{"a", 1, 2}, M{"a", 3, 4}, M{"a", 5, 6}}},
        {"aa", "aaaa", {M{"aa", 0, 2}, M{"aa", 1, 3}, M{"aa", 2, 4}}},
        {"a*", "ba", {M{"", 0, 0}, M{"a", 1, 2}}},
        {"a*", "", {M{"", 0, 0}}},
        {"x", "", {}},
        {"^a", "aaa", {M{"a", 0, 1}}},
        {"n.n", "banana", {M{"nan", 2, 5}}},
        {"n.n", "nanan", {M{"nan", 0, 3}, M{"nan", 2, 5}}},
        {"x", "banana", {}},
    };
    for (const RegexEnvironment& environment : regexEnvironments) {
        const PinnedRegexEncoding pinned(environment.zqv, environment.locale);
        for (const auto& c : cases) {
            EXPECT_EQ(Matches(c.pattern, c.subject), c.all)
                << c.pattern << " in " << c.subject << ", " << Describe(environment);
            // The first match has to be the head of the full list. When the list is empty both
            // iterators are equal, so nothing is expected and begin is not moved past the end.
            const std::vector<SeenMatch> first(c.all.begin(),
                                               c.all.begin() + (c.all.empty() ? 0 : 1));
            EXPECT_EQ(Matches(c.pattern, c.subject, true), first)
                << c.pattern << " in " << c.subject << ", " << Describe(environment);
        }
    }
}

TEST(RegularExpressionMatch, ParenthesizedParts) {
    // One phrase compiles several patterns in this test, while the earlier matches stay in use
    // with their own records.
    regular_expression_iterator phrase;
    const inspector_string banana = Literal("banana");
    const regular_expression_match an = FirstMatchOf(phrase, "(a)(n)", banana);
    EXPECT_EQ(Seen(an), (SeenMatch{"an", 1, 3}));
    EXPECT_EQ(Parts(an), (std::vector<std::string>{"a", "n"}));
    EXPECT_EQ(Part(2, an), "n");
    // Record 0 exists and holds the whole match, but it cannot be reached as a group number.
    EXPECT_EQ(Part(0, an), std::nullopt);
    EXPECT_EQ(Part(3, an), std::nullopt);
    EXPECT_EQ(Part(-1, an), std::nullopt);
    // A part's position counts from the start of "banana" and not from the start of the match,
    // where "n" would be at 1..2.
    EXPECT_EQ(Seen(MatchPart(integer(2), Of{}, an)), (SeenMatch{"n", 2, 3}));
    // A pattern without groups leaves only record 0, so there are no parts to list.
    EXPECT_EQ(Parts(FirstMatchOf(phrase, "nan", banana)), std::vector<std::string>{});
    // A group that took no part is empty, at the match's start.
    const regular_expression_match other = FirstMatchOf(phrase, "(x)|(n)", banana);
    EXPECT_EQ(Parts(other), (std::vector<std::string>{"", "n"}));
    // The match "n" begins at 2, so the group that took no part becomes 2..2.
    EXPECT_EQ(Seen(MatchPart(integer(1), Of{}, other)), (SeenMatch{"", 2, 2}));
    // A match made without records is a state that cannot happen.
    EXPECT_THROW(regular_expression_match(banana, {}), InspectorInternalError);
}

// Positions count characters of the subject's body: after a character of several bytes, and in
// a subject that is itself a piece of a longer text.
TEST(RegularExpressionMatch, PositionsCountCharactersOfTheSubjectsBody) {
    for (const RegexEnvironment& environment : regexEnvironments) {
        const PinnedRegexEncoding pinned(environment.zqv, environment.locale);
        // The first character takes two bytes in UTF-8 and one substitute byte in US-ASCII, so the
        // platform finds "a" at byte 2 or at byte 1. The character position is 1 either way.
        EXPECT_EQ(Matches("a", "\xC3\xA9"
                               "a"),
                  (std::vector<SeenMatch>{{"a", 1, 2}}))
            << Describe(environment);
        // In UTF-8 the first two characters take 3 and 2 bytes, so "bb" lies at bytes 5..7 but at
        // characters 2..4. The next search begins inside that match and finds its second "b" at
        // 3..4. The four-byte character counts as one, which puts the last "b" at 5.
        EXPECT_EQ(Matches("b+", "\xE2\x82\xAC\xC3\xA9"
                                "bb\xF0\x9F\x98\x80"
                                "b"),
                  (std::vector<SeenMatch>{{"bb", 2, 4}, {"b", 3, 4}, {"b", 5, 6}}))
            << Describe(environment);
        const inspector_string whole = Literal("xx\xC3\xA9yay");
        // The piece is characters 2 to 6 of the body. Its "a" has two characters before it within
        // the piece, and adding the piece's start of 2 gives position 4.
        const substring piece(whole.Body(), 2, 6);
        EXPECT_EQ(Matches("a", piece), (std::vector<SeenMatch>{{"a", 4, 5}}))
            << Describe(environment);
        regular_expression_iterator phrase;
        // The parts are cut from the whole body, so their texts are right only if the positions
        // include the piece's start. Without it "y" would be read at 1..2, which is an "x".
        EXPECT_EQ(Parts(FirstMatchOf(phrase, "(y)(a)", piece)),
                  (std::vector<std::string>{"y", "a"}))
            << Describe(environment);
    }
    // Encodings of one byte per character, and of one or two.
    for (const char* zqv : {"ISO-8859-1", "windows-1252", "Shift_JIS", "windows-936"}) {
        const PinnedRegexEncoding pinned(zqv, "C");
        // The first character takes two bytes in Shift_JIS and windows-936, where a count of bytes
        // would put the first "a" at 2. The single-byte encodings lack that character and receive
        // one substitute byte for it, so the positions come out the same in all four.
        EXPECT_EQ(Matches("a", "\xE6\x97\xA5"
                               "a\xC3\xA9"
                               "a"),
                  (std::vector<SeenMatch>{{"a", 1, 2}, {"a", 3, 4}}))
            << zqv;
    }
}
