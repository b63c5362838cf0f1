// Escaping and unescaping tables, what comes back shared, the failures of unescaping and its
// cost on text full of "&#".
#include "relevance/inspectors/html/HTMLEscaping.h"
#include "relevance/inspectors/html/tests/HTMLTestText.h"

#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using htmltest::Str;
using htmltest::Text;

struct Case {
    std::string text;
    std::string result;
};

TEST(EscapedHTML, ReplacesTheSpecialCharactersOnly) {
    const Case cases[] = {
        {"a<b>\"c'", "a&lt;b&gt;&quot;c'"},
        {"x&", "x&amp;"},
        {"&", "&amp;"},
        {"&#38;", "&#38;"},
        {"&#", "&#"},
        {"&a&#&&", "&amp;a&#&amp;&amp;"},
        {"caf\xC3\xA9 \xE2\x82\xAC<", "caf\xC3\xA9 \xE2\x82\xAC&lt;"},
        {"tab\tnul" + std::string(1, '\0') + "'", "tab\tnul" + std::string(1, '\0') + "'"},
        {"", ""},
        {"\"\"", "&quot;&quot;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(EscapedHTML(Str(c.text))), c.result) << c.text;
}

TEST(EscapedHTML, CountsCharactersOfTheNewText) {
    const inspector_string escaped = EscapedHTML(Str("\xC3\xA9<"));
    EXPECT_EQ(escaped.Last(), 5u);
}

TEST(HTMLEscaping, TextWithNothingToChangeComesBackSharingItsBody) {
    // Longer than the inline body, so that a shared body shows in the addresses.
    const inspector_string plain = Str(std::string(100, 'p') + "'#;\xC3\xA9");
    const inspector_string escaped = EscapedHTML(plain);
    EXPECT_EQ(escaped.begin(), plain.begin());
    EXPECT_EQ(escaped.Last(), plain.Last());
    const inspector_string unescaped = HTMLUnescaped(plain);
    EXPECT_EQ(unescaped.begin(), plain.begin());
    // a view into a body keeps its range
    const inspector_string part(plain.Body(), 3, 50);
    EXPECT_EQ(EscapedHTML(part).begin(), part.begin());
    EXPECT_EQ(Text(EscapedHTML(part)), std::string(47, 'p'));
}

TEST(HTMLUnescaped, DecodesTheKnownEntitiesAndNumericReferences) {
    const Case cases[] = {
        {"&#65;", "A"},
        {"&#0065;", "A"},
        {"&#41H;", "A"},
        {"&#4aH;", "J"},
        {"&#4AH;", "J"},
        {"&#233;", "\xC3\xA9"},
        {"&#20ACH;", "\xE2\x82\xAC"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"&#0;", std::string(1, '\0')},
        {"&#x41;", "&#x41;"},
        {"&#65", "&#65"},
        {"&#;", "&#;"},
        {"&#H;", "&#H;"},
        {"&#-1;", "&#-1;"},
        {"&#+1;", "&#+1;"},
        {"&# 65;", "&# 65;"},
        {"&#65h;", "&#65h;"},
        {"&#4294967296;", "&#4294967296;"},
        {"&#100000000H;", "&#100000000H;"},
        {"&nbsp;", "&nbsp;"},
        {"&apos;", "&apos;"},
        {"&AMP;", "&AMP;"},
        {"&amp;lt;", "&lt;"},
        {"&lt;&gt;&quot;&amp;", "<>\"&"},
        {"&quot", "&quot"},
        {"&", "&"},
        {"a&", "a&"},
        {"&&amp;", "&&"},
        // the stretch up to the first ";" is read as a whole and fails
        {"&#65 and more;", "&#65 and more;"},
        {"&#65&#66;", "&#65B"},
        {"x&#65;y&#66;z", "xAyBz"},
        // decoded text is not decoded again
        {"&#38;amp;", "&amp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(HTMLUnescaped(Str(c.text))), c.result) << c.text;
}

TEST(HTMLUnescaped, AReferenceUTF8CannotCarryFailsTheWholeText) {
    for (const char* text : {"&#55296;", "&#57343;", "&#D800H;", "&#1114112;", "&#110000H;",
                             "&#4294967295;", "ok &#65; then &#55296; and &#66;"})
        EXPECT_THROW(HTMLUnescaped(Str(text)), InvalidTextEncoding) << text;
}

TEST(HTMLEscaping, UnescapingTheEscapedTextGivesItBackUnlessItHeldAReference) {
    for (const char* text : {"a<b>\"c'&d", "&amp;", "&&", "", "\xC3\xA9&lt;", "&#", "x&#"})
        EXPECT_EQ(Text(HTMLUnescaped(EscapedHTML(Str(text)))), text) << text;
    EXPECT_EQ(Text(EscapedHTML(Str("&#65;"))), "&#65;");
    EXPECT_EQ(Text(HTMLUnescaped(EscapedHTML(Str("&#65;")))), "A");
}

TEST(HTMLUnescaped, AMebibyteOfReferenceStartsWithOneSemicolonComesBackUnchanged) {
    // Each "&#" reads up to the one ";" at the end and fails. Searching for that ";" afresh
    // from every "&#" would take on the order of 10^11 steps here.
    const std::string text = [] {
        std::string built;
        while (built.size() < 1024 * 1024)
            built += "&#";
        return built + ";";
    }();
    const inspector_string unescaped = HTMLUnescaped(Str(text));
    EXPECT_EQ(Text(unescaped), text);
    // and the same with digits, which are read up to the next "&"
    std::string digits;
    while (digits.size() < 1024 * 1024)
        digits += "&#12";
    EXPECT_EQ(Text(HTMLUnescaped(Str(digits + "3;"))), digits.substr(0, digits.size() - 4) + "{");
}

TEST(AsHTML, IsOnePieceHoldingTheEscapedText) {
    const html_rope markup = AsHTML(Str("<p>"));
    EXPECT_EQ(markup.left, nullptr);
    EXPECT_EQ(markup.right, nullptr);
    EXPECT_EQ(Text(markup.piece), "&lt;p&gt;");
}

} // namespace
