// Ropes, html values, attribute lists, html concatenations, HTML elements and HTML lists from
// relevance text to the answer a query shows, under the "C" and the "C.UTF-8" locale (a service
// runs without LANG). Rope and html values point at the operand values of the "&" that made
// them and attribute lists into their aggregate's state: the cases that hold such values in
// tuples, filters, casts, aggregates and bars run under AddressSanitizer like every test.
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string text;
    std::string answer;
};

class HTMLAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << "no locale " << GetParam();
    }
    void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }

    Testing::ScopedLocale locale;
};

const std::string e = "\xC3\xA9";

TEST_P(HTMLAnswers, RopesJoinWithoutCopyingAndCountBytes) {
    Expect({
        {R"(rope "ab" & "cd")", "abcd"},
        {R"(rope "ab" & "cd" contains "bc")", "True"},
        {R"(rope "ab" & "cd" contains "abcd")", "True"},
        {R"(rope "ab" & "cd" contains "ca")", "False"},
        {R"(rope "" contains "")", "True"},
        {R"(rope "ab" & "cd" contains "")", "True"},
        {R"((rope "xa" & "" & "b" & rope "" & "c" & "" & "d") contains "abcd")", "True"},
        {R"((rope "xa" & "" & "b" & rope "" & "c" & "" & "d") contains "abd")", "False"},
        {"length of rope \"" + e + "\"", "2"},
        {"rope \"" + e + "\" as string", e},
        {"length of (rope \"" + e + "\" as string)", "1"},
        {R"("x" & rope "y")", "xy"},
        {R"(rope "y" & "x")", "yx"},
        {R"(rope "a" & rope "b" & "c")", "abc"},
        {R"(length of (rope "ab" & rope "cde"))", "5"},
        {R"(length of rope "")", "0"},
        {R"(rope "" as string = "")", "True"},
        {R"(rope "a" = rope "a")", "bind: OperationNotDefined"},
        {R"("a" as rope)", "bind: OperationNotDefined"},
    });
    EXPECT_EQ(RelevanceType(R"("a" & "b")"), "string");
    EXPECT_EQ(RelevanceType(R"("a" & rope "b")"), "rope");
}

TEST_P(HTMLAnswers, HtmlValuesEscapeStringsWhereTheyEnter) {
    Expect({
        {R"(html "a<b")", "a<b"},
        {R"(html "a<b" as string)", "a<b"},
        {R"("a<b" as html)", "a&lt;b"},
        {R"("a<b" as html as decoded string)", "a<b"},
        {R"(html "p" & "x&y")", "px&amp;y"},
        {R"(html "p" & "&#65;")", "p&#65;"},
        {R"((html "p" & "&#65;") as decoded string)", "pA"},
        {R"("<" & html "<")", "&lt;<"},
        {R"(html "<" & html "&")", "<&"},
        {R"(html "<" as html)", "<"},
        {R"(html "" as string = "")", "True"},
        {R"(html of "a<b")", "<html>a&lt;b</html>"},
        {R"(html "&#55296;" as decoded string)", "evaluate: InvalidTextEncoding"},
        {R"(html "a" contains "a")", "bind: OperationNotDefined"},
        {R"(length of html "a")", "bind: OperationNotDefined"},
    });
    EXPECT_EQ(RelevanceType(R"(html "a" & "b")"), "html");
    EXPECT_EQ(RelevanceType(R"("a" as html)"), "html");
}

TEST_P(HTMLAnswers, AttributeListsAndConcatenations) {
    Expect({
        {R"(html tag ("a", attr list of (("k", "v"); ("l", "w")) whose (false)))", "<a/>"},
        {R"(html tag ("a", attr list of ("k", "v%22<"), "t"))", "<a k=\"v&quot;&lt;\">t</a>"},
        {R"(html tag ("a", attr list of (("k", "v"); ("l", "w"))))", "<a k=\"v\" l=\"w\"/>"},
        {R"(html tag ("a", attr list of ("n m%22<", "&#38;&")))", "<a n m\"<=\"&#38;&amp;\"/>"},
        {R"(concatenation of (html "<i>"; html "&"))", "<i>&"},
        {R"(concatenation of (html "a"; html "b") whose (false) as string = "")", "True"},
        {R"(number of concatenations of (html "a"; html "b") whose (false))", "1"},
        {R"(concatenation "<br>" of (html "a"; html "b"))", "a<br>b"},
        {R"(concatenation (html "<br>") of ("a<"; "b"))", "a&lt;<br>b"},
        {R"(concatenation (html "<br>") of (html "a<"; html "b"))", "a<<br>b"},
        {R"(concatenation "-" of html "a")", "a"},
        {R"(html concatenation of (html "x"; html "<"))", "x<"},
        {R"(html concatenation "&" of (html "x"; html "<"))", "x&<"},
        {R"(concatenation "<" of ("a"; "&"))", "a<&"},
    });
    EXPECT_EQ(RelevanceType(R"(concatenation "<" of ("a"; "b"))"), "string");
    EXPECT_EQ(RelevanceType(R"(concatenation of ("a"; "b"))"), "string");
    EXPECT_EQ(RelevanceType(R"(concatenation "<" of (html "a"; html "b"))"), "html");
}

TEST_P(HTMLAnswers, ElementsOfTheTagFamilies) {
    Expect({
        {R"(b of "a<b")", "<b>a&lt;b</b>"},
        {R"(b of html "a<b")", "<b>a<b</b>"},
        {R"(b "" of "x")", "<b>x</b>"},
        {R"(anchor "href=x" of html "t")", "<a href=x>t</a>"},
        {R"(italic of "x")", "<i>x</i>"},
        {R"(meta of "x")", "<meta>x</meta>"},
        {R"(link of "")", "<link></link>"},
        {R"(br)", "<br/>"},
        {R"(hr "size=2")", "<hr size=2/>"},
        {R"(hr "")", "<hr/>"},
        {R"(td of (html "<i>" & "&"))", "<td><i>&amp;</td>"},
        {R"(tbodys of ("a"; "b"))", "<tbody>a</tbody>; <tbody>b</tbody>"},
        {R"(addresss of "a")", "<address>a</address>"},
        {R"(html "x" of "y")", "<html x>y</html>"},
        {"p of \"" + e + "\"", "<p>" + e + "</p>"},
    });
}

TEST_P(HTMLAnswers, TheGenericHtmlTag) {
    Expect({
        {R"(html tag "b" of "a<b")", "<b>a&lt;b</b>"},
        {R"(html tag "b%09class=x" of "y")", "<b class=x>y</b>"},
        {R"(html tag "b  x" of "y")", "<b  x>y</b>"},
        {R"(html tag "b " of "y")", "<b>y</b>"},
        {R"(html tag "b" of html "<i>")", "<b><i></b>"},
        // a singular property without a value is a failure of the expression; the plural shows
        // that there is no value
        {R"(html tag "" of "y")", "evaluate: ArgumentDoesNotExist"},
        {R"(html tags "" of "y")", "<none>"},
        {R"(html tags " b" of "y")", "<none>"},
        {R"(html tags "%09b" of html "y")", "<none>"},
        {"html tag \"" + e + "t" + e + " x\" of \"y\"",
         "<" + e + "t" + e + " x>y</" + e + "t" + e + ">"},
        {R"(html tag ("a b", "t"))", "<a b>t</a b>"},
        {R"(html tag ("b", html "<i>"))", "<b><i></b>"},
        {R"(html tags ("", "t"))", "<none>"},
        {R"(html tags ("", html "t"))", "<none>"},
        {R"(html tags ("", attr list of ("k", "v")))", "<none>"},
        {R"(html tags ("", attr list of ("k", "v"), "t"))", "<none>"},
        {R"(html tags ("", attr list of ("k", "v"), html "t"))", "<none>"},
        {R"(html tag ("a", attr list of ("href", "x"), "t<"))", "<a href=\"x\">t&lt;</a>"},
        {R"(html tag ("a", attr list of ("href", "x"), html "<t>"))", "<a href=\"x\"><t></a>"},
        {R"(html tag ("br", attr list of (("k", "v"); ("l", "w")) whose (false)))", "<br/>"},
    });
}

TEST_P(HTMLAnswers, Lists) {
    Expect({
        {R"(unordered list of ("a"; "b"))", "<ul><li>a</li><li>b</li></ul>"},
        {R"(ordered list of "a")", "<ol><li>a</li></ol>"},
        {R"(unordered list of ("a"; "b") whose (false) as string = "")", "True"},
        {R"(number of unordered lists of ("a"; "b") whose (false))", "1"},
        {R"(definition list of ("a"; "b"; "c"))", "<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>"},
        {R"(unordered list "class=x" of ("a"; "b"))", "<ul class=x><li>a</li><li>b</li></ul>"},
        {R"(unordered list "" of "a")", "<ul><li>a</li></ul>"},
        {R"(ordered list of ("<"; "&"))", "<ol><li>&lt;</li><li>&amp;</li></ol>"},
        {R"(ordered list of (html "<"; html "&"))", "<ol><li><</li><li>&</li></ol>"},
        {R"(ordered list "id=1" of (html "<"))", "<ol id=1><li><</li></ol>"},
        {R"(unordered list of "")", "<ul><li></li></ul>"},
    });
}

TEST_P(HTMLAnswers, ADefinitionListStartsAgainWithDtAtEveryEvaluation) {
    const ExpressionPtr expression = Bound(R"(definition list of ("a"; "b"; "c"))");
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    for (int evaluation = 0; evaluation < 2; ++evaluation) {
        const void* value = First_Value_Of_Inspector_Expression(expression.get());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(MakeString(static_cast<const inspector_string*>(value)->Bytes()),
                  "<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>");
        EXPECT_EQ(Next_Value_Of_Inspector_Expression(expression.get()), nullptr);
    }
}

TEST_P(HTMLAnswers, ValuesThatPointIntoOperandsOutliveNothingTheyPointAt) {
    Expect({
        // tuples
        {R"((rope "ab" & "cd", html "x" & "<"))", "abcd, x&lt;"},
        {R"((rope "a" & "b", (html "c"; html "d" & "e")))", "ab, c; ab, de"},
        {R"(item 0 of (rope "a" & "b", 1))", "ab"},
        {R"(html tags (("a"; "b"), attr list of (("k", "v"); ("l", "w")), (html "x"; html "y" & "z")))",
         "<a k=\"v\" l=\"w\">x</a>; <a k=\"v\" l=\"w\">yz</a>; <b k=\"v\" l=\"w\">x</b>; "
         "<b k=\"v\" l=\"w\">yz</b>"},
        // computed properties
        {R"((it & "c") of rope "ab")", "abc"},
        {R"((item 0 of it & "z") of (rope "a" & "b", 2))", "abz"},
        // filters and "it"
        {R"((rope "ab" & "cd") whose (it contains "bc"))", "abcd"},
        {R"((rope "a" & "b"; rope "c" & "d") whose (it contains "d"))", "cd"},
        {R"((rope "ab") whose ((it & it) contains "ba"))", "ab"},
        {R"((html "a" & "<") whose (it as string = "a&lt;"))", "a&lt;"},
        {R"(exists (rope "x" & "y") whose ((it & it & it) as string = "xyxyxy"))", "True"},
        // casts
        {R"(((html "a" & "<") as html) as string)", "a&lt;"},
        {R"((rope "a" & "b"; rope "c") as string)", "ab; c"},
        {R"(((html "a" & "b") as html & html "c") as decoded string)", "abc"},
        // aggregates
        {R"(concatenation of (html "a" & "b"; html "c" & html "d"))", "abcd"},
        {R"(unordered list of (html "a" & "b"; html "c"))", "<ul><li>ab</li><li>c</li></ul>"},
        {R"(html tag ("a", attr list of (("k", "v"); ("l", "w")), html "t" & "u"))",
         "<a k=\"v\" l=\"w\">tu</a>"},
        {R"(concatenation ", " of ((rope "a" & "b") as string; "c"))", "ab, c"},
        {R"(html tag ("a", attr list of ("k", "v"), html "t" & "u") & )"
         R"(html tag ("b", attr list of ("x", "y"), "z"))",
         "<a k=\"v\">tu</a><b x=\"y\">z</b>"},
        // bars
        {R"((rope "a" & "b") | rope "c")", "ab"},
        {R"((rope "a" & ("b" whose (false))) | (rope "c" & "d"))", "cd"},
        {R"((html "a" & ("b" whose (false))) | (html "c" & "d"))", "cd"},
        {R"(((html "a" & "b") | (html "c" & "d")) as string)", "ab"},
        // conditionals
        {R"(if true then (rope "a" & "b") else rope "c")", "ab"},
        {R"((rope "a"; rope "b") whose ((it & "x") contains "bx"))", "b"},
        {R"(number of (rope "a" & "b"; rope "c") whose (length of it > 1))", "1"},
    });
}

TEST_P(HTMLAnswers, FingerprintedEvaluationKeepsTheOperandsAsWell) {
    const ExpressionPtr expression =
        Bound(R"((b of (html "a" & "<")) as string = "<b>a&lt;</b>" and )"
              R"(unordered list of (html "x" & "y"; html "z") as string contains "xy</li>" and )"
              R"(rope "p" & rope "q" & "r" contains "pqr")");
    for (int evaluation = 0; evaluation < 2; ++evaluation) {
        InspectionFingerprint fingerprint = InspectionFingerprint::Empty();
        const void* value =
            First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(*static_cast<const bool*>(value));
        // the answer depends on nothing but the expression's own text
        EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, HTMLAnswers, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
