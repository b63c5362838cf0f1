// Name patterns: "*" and "?" and literal bytes, case-sensitive, with no escapes.
#include "foundation/io/fileio/UnixWildcardMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    std::string name;
    std::string pattern;
    bool matches;
};

TEST(WildcardMatch, MatchesNamesAgainstPatterns) {
    const MatchCase cases[] = {
        {"x.zqv", "*.zqv", true},
        {"x.ZQV", "*.zqv", false},
        {"x.zqvs", "*.zqv", false},
        {".zqv", "*.zqv", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"anything", "*", true},
        {"*star", "*", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"aXbXc", "a*b*c", true},
        {"abcbd", "a*b?", true},
        {"abcbd", "a*bc", false},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"a*c", "a*c", true},
        {"abc", "**c", true},
        {"caf\xC3\xA9", "caf?", false},
        {"caf\xC3\xA9", "caf??", true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(UnixPlatform::Match(ConstData(c.name), ConstData(c.pattern)), c.matches)
            << '"' << c.name << "\" against \"" << c.pattern << '"';
}

TEST(WildcardMatch, ManyStarsOnALongNameStayFast) {
    // A naive recursive matcher takes exponential time on this.
    const std::string name(200, 'a');
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    EXPECT_FALSE(UnixPlatform::Match(ConstData(name), ConstData(pattern)));
}

} // namespace
