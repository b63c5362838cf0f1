// "json value" and "json key" from relevance text to the answer a query shows: kinds, casts,
// members, elements, paths, equality and malformed input, under the C and a UTF-8 locale.
#include "relevance/tests/PortableAnswers.h"

#include <gtest/gtest.h>

namespace {

using portableanswers::Case;
using portableanswers::LocaleAnswers;

// Runs tables of relevance expressions over JSON text and compares the shown answer with an exact
// string. The class adds nothing to its base; it gives the tests below a suite name and takes a
// locale name as parameter. A row that fails while evaluating is written as "evaluate: " and the
// error's name, so the kind of failure is checked as strictly as a value. Rows in raw strings pass
// their backslashes on unchanged, and %22 and %5c stand for a quote and a backslash inside a
// relevance string.
class JSONAnswers : public LocaleAnswers {};

// U+00E9 as its two UTF-8 bytes. Raw strings would not read these escapes, so rows that need the
// character are joined from pieces.
const std::string e = "\xC3\xA9";

TEST_P(JSONAnswers, KindsAndCastsNeverConvertBetweenKinds) {
    Expect({
        {R"(type of (json of "1"))", "json integer"},
        {R"(type of (json of "1.5"))", "json float"},
        {R"(type of (json of "1e5"))", "json float"},
        {R"(type of (json of "true"))", "json bool"},
        {R"(type of (json of "null"))", "json null"},
        {R"(type of (json of "{}"))", "json object"},
        {R"(type of (json of "[]"))", "json array"},
        {R"(type of (json of "%22a%22"))", "json string"},
        // the parser keeps 2^63 and above as unsigned integers, which have no relevance kind; a
        // singular expression without a value is an error of the engine
        {R"(type of (json of "9223372036854775808"))", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "9223372036854775808") as integer)", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "-9223372036854775808") as integer)", "-9223372036854775808"},
        {R"((json of "1") as integer)", "1"},
        {R"((json of "1.0") as integer)", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "1") as float)", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "1.5") as float)", "1.50000000000000"},
        {R"((json of "true") as boolean)", "True"},
        {R"((json of "%22true%22") as boolean)", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "%225%22") as integer)", "evaluate: ArgumentDoesNotExist"},
        {R"((json of "%22a%22") as string)", "a"},
        {R"((json of "[%22a%22]") as string)", "[\"a\"]"},
        {R"((json of "[1, 2]"))", "[1,2]"},
        // floats are written to a resolution of 0.001, whole ones with ".0"
        {R"((json of "[1.25, true, null]"))", "[1.250,true,null]"},
        {R"((json of "[1.25, true, null]") as string)", "[1.250,true,null]"},
        {R"((json of "{%22a%22: 1.23456, %22b%22: -2}"))", "{\"a\":1.235,\"b\":-2}"},
        {R"((json of "[1.0, 0.0004]"))", "[1.0,0.000]"},
        {R"((json of " {%22b%22 : 1, %22a%22 : null} "))", "{\"a\":null,\"b\":1}"},
        {R"((json of "%22\u00e9\t%22") as string)", e + "\t"},
        {R"((json of "[%22\u00e9\t%22]") as string)", "[\"" + e + "\\t\"]"},
        {"(json of \"%22" + e + "%22\") as string", e},
        {R"((json of "[%22%5c%5c%22, %22%5c%22%22]") as string)", R"(["\\","\""])"},
    });
}

TEST_P(JSONAnswers, ElementsAndKeys) {
    // Elements count from 0, so element 1 of [1,2] is 2. An index must fit 32 unsigned bits:
    // 4294967295 is looked up and not found, while 4294967296 and -1 are refused before that. A
    // missing element or key gives InvalidJSONPath, the wrong kind of container JSONTypeMismatch,
    // even for the plural forms that answer nothing on an empty container. When a key is repeated
    // the last value wins and it counts once.
    Expect({
        {R"(element 1 of (json of "[1,2]"))", "2"},
        {R"(element 2 of (json of "[1,2]"))", "evaluate: InvalidJSONPath"},
        {R"(element (-1) of (json of "[1,2]"))", "evaluate: RequiredValueWouldOverflow"},
        {R"(element 4294967295 of (json of "[1,2]"))", "evaluate: InvalidJSONPath"},
        {R"(element 4294967296 of (json of "[1,2]"))", "evaluate: RequiredValueWouldOverflow"},
        {R"(element 0 of (json of "{}"))", "evaluate: JSONTypeMismatch"},
        {R"(elements of (json of "[1,2]"))", "1; 2"},
        {R"(elements of (json of "[]"))", "<none>"},
        {R"(elements of (json of "{}"))", "evaluate: JSONTypeMismatch"},
        {R"(keys of (json of "{%22b%22:1,%22a%22:2}"))", "a : 2; b : 1"},
        {R"(names of keys of (json of "{%22b%22:1,%22a%22:2}"))", "a; b"},
        {R"(keys of (json of "{}"))", "<none>"},
        {R"(keys of (json of "[1]"))", "evaluate: JSONTypeMismatch"},
        {R"(value of key "a" of (json of "{%22a%22:1,%22a%22:2}"))", "2"},
        {R"(number of keys of (json of "{%22a%22:1,%22a%22:2}"))", "1"},
        {R"(key "a" of (json of "{%22a%22: [1, 2]}") as string)", "a : [1,2]"},
        {R"(key "a" of (json of "{%22a%22: [1, 2]}"))", "a : [1,2]"},
        {R"(key "b" of (json of "{%22a%22: 1}"))", "evaluate: InvalidJSONPath"},
        {R"(key "A" of (json of "{%22a%22: 1}"))", "evaluate: InvalidJSONPath"},
        {R"(key "a" of (json of "[1]"))", "evaluate: JSONTypeMismatch"},
        {"name of key \"" + e + "\" of (json of \"{%22" + e + "%22: 1}\")", e},
        {R"(element 1 of value of key "a" of (json of "{%22a%22:[5,6]}"))", "6"},
    });
}

TEST_P(JSONAnswers, Paths) {
    // A path starts with $, and a dot after it may stand alone, but not after a member or an
    // index. A quoted name in brackets is one member, so ['x.y'] finds 1 where .x.y walks through
    // x and finds 2. Blanks around an index are accepted. The index 99999999999 gives
    // NumeralTooLarge, not the overflow error that "element" reports.
    Expect({
        {R"(path "$" of (json of "[1]"))", "[1]"},
        {R"(path "$." of (json of "[1]"))", "[1]"},
        {R"(path "" of (json of "[1]"))", "evaluate: InvalidJSONPath"},
        {R"(path "a" of (json of "{%22a%22:1}"))", "evaluate: InvalidJSONPath"},
        {R"(path "$.a." of (json of "{%22a%22:{}}"))", "evaluate: InvalidJSONPath"},
        {R"(path "$.a[1]" of (json of "{%22a%22:[5,6]}"))", "6"},
        {R"(path "$.a[1]." of (json of "{%22a%22:[5,6]}"))", "evaluate: InvalidJSONPath"},
        {R"(path "$.a[ 1 ]" of (json of "{%22a%22:[5,6]}"))", "6"},
        {R"(path "$.a[2]" of (json of "{%22a%22:[5,6]}"))", "evaluate: InvalidJSONPath"},
        {R"(path "$['x.y']" of (json of "{%22x.y%22:1,%22x%22:{%22y%22:2}}"))", "1"},
        {R"(path "$.x.y" of (json of "{%22x.y%22:1,%22x%22:{%22y%22:2}}"))", "2"},
        {R"(path "$['it\'s']" of (json of "{%22it's%22:3}"))", "3"},
        {R"(path "$['x" of (json of "{%22x%22:1}"))", "evaluate: InvalidJSONPath"},
        {R"(path "$[x]" of (json of "[1]"))", "evaluate: NotANumeral"},
        {R"(path "$[99999999999]" of (json of "[1]"))", "evaluate: NumeralTooLarge"},
        {R"(path "$.a" of (json of "[1]"))", "evaluate: JSONTypeMismatch"},
        {R"(path "$[0]" of (json of "{}"))", "evaluate: JSONTypeMismatch"},
    });
}

TEST_P(JSONAnswers, EqualityIsDeepAndIgnoresLayout) {
    // Array order counts and blanks do not. 1 and 1.0 differ because their kinds differ. Two keys
    // are equal when both name and value are equal; the other members of their objects play no
    // part.
    Expect({
        {R"((json of "[1,2]") = (json of "[1, 2]"))", "True"},
        {R"((json of "1") = (json of "1.0"))", "False"},
        {R"((json of "{%22a%22:[1,{}]}") = (json of "{ %22a%22 : [ 1 , { } ] }"))", "True"},
        {R"((json of "[1,2]") = (json of "[2,1]"))", "False"},
        {R"(key "a" of (json of "{%22a%22:1}") = key "a" of (json of "{%22a%22:1,%22b%22:2}"))",
         "True"},
        {R"(key "a" of (json of "{%22a%22:1}") = key "b" of (json of "{%22b%22:1}"))", "False"},
        {R"(key "a" of (json of "{%22a%22:1}") = key "a" of (json of "{%22a%22:2}"))", "False"},
    });
}

TEST_P(JSONAnswers, MalformedTextIsRefusedWithItsError) {
    Expect({
        {R"((json of ""))", "evaluate: InvalidJSON"},
        {R"((json of "[1,"))", "evaluate: InvalidJSON"},
        {R"((json of "{%22a%22}"))", "evaluate: InvalidJSON"},
        {R"((json of "[1] [2]"))", "evaluate: InvalidJSON"},
        {R"((json of "01"))", "evaluate: InvalidJSON"},
        {R"((json of "%22\x%22"))", "evaluate: InvalidJSON"},
        {R"(path "$['\u12']" of (json of "{}"))", "evaluate: InvalidJSON"},
        {R"((json of "[%22%5c%22]") as string)", "evaluate: InvalidJSON"},
        {R"((json of "1e999") as string)", "evaluate: InvalidJSON"},
        // a number longer than the parser holds (128 bytes) is refused as such
        {"(json of \"" + std::string(200, '1') + "\") as string", "evaluate: DataOverflow"},
        // the text that failed is still there to be asked about
        {R"(exists (json of "[1,") | true)", "True"},
    });
}

// Both locales share one set of expected answers, so an answer that changes with the local
// character set fails in one of the runs.
INSTANTIATE_TEST_SUITE_P(Locales, JSONAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
