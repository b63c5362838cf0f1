// Elements built directly, in the scratch memory of an evaluation: the builders, the splitting
// of the generic tag's index, the tuple forms, the fixed families' getters and deep content.
#include "relevance/inspectors/html/HTMLTags.h"
#include "relevance/engine/arena/EvaluationArena.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/html/tests/HTMLTestText.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using htmltest::Str;
using htmltest::Text;

class HTMLTags : public testing::Test {
protected:
    EvaluationArena arena;
    InspectorAllocatorProvider running{arena};
};

std::string Tagged(const std::string& tag, const std::string& attributes,
                   const std::string& markup) {
    return Text(MakeTaggedHTML(ConstData(tag), ConstData(attributes), html_rope_of(Str(markup))));
}

TEST_F(HTMLTags, ElementsAreCompactWithOneBlankBeforeAttributes) {
    EXPECT_EQ(Tagged("b", "", "a<b"), "<b>a<b</b>");
    EXPECT_EQ(Tagged("b", "", ""), "<b></b>");
    EXPECT_EQ(Tagged("a", "href=x", "t"), "<a href=x>t</a>");
    EXPECT_EQ(Tagged("a b", " x ", "\xC3\xA9"), "<a b  x >\xC3\xA9</a b>");
    EXPECT_EQ(Text(MakeEmptyHTMLTag(ConstData("br"), ConstData())), "<br/>");
    EXPECT_EQ(Text(MakeEmptyHTMLTag(ConstData("hr"), ConstData("size=2"))), "<hr size=2/>");
    EXPECT_THROW(Tagged("", "x", "y"), NoSuchObject);
    EXPECT_THROW(MakeEmptyHTMLTag(ConstData(), ConstData("x")), NoSuchObject);
    // the result counts its characters
    EXPECT_EQ(
        MakeTaggedHTML(ConstData("i"), ConstData(), html_rope_of(Str("\xC3\xA9"))).piece.Last(),
        8u);
}

TEST_F(HTMLTags, TheGenericIndexSplitsAtItsFirstWhiteSpaceByteOnly) {
    struct Case {
        std::string tagWithAttributes;
        std::string element; // "" for no value
    };
    const Case cases[] = {
        {"b", "<b>a&lt;b</b>"},
        {"b\tclass=x", "<b class=x>a&lt;b</b>"},
        {"b\nx", "<b x>a&lt;b</b>"},
        {"b\rx", "<b x>a&lt;b</b>"},
        {"b  x", "<b  x>a&lt;b</b>"},
        {"b ", "<b>a&lt;b</b>"},
        {"b \t", "<b \t>a&lt;b</b>"},
        {"b\x0B"
         "x",
         "<b\x0B"
         "x>a&lt;b</b\x0B"
         "x>"},
        {"\xC3\xA9t\xC3\xA9 x", "<\xC3\xA9t\xC3\xA9 x>a&lt;b</\xC3\xA9t\xC3\xA9>"},
        {"\xC2\xA0 x", "<\xC2\xA0 x>a&lt;b</\xC2\xA0>"},
        {"", ""},
        {" b", ""},
        {"\tb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagWithAttributes);
        if (c.element.empty()) {
            EXPECT_THROW(HTMLTagOfString(Str(c.tagWithAttributes), Of{}, Str("a<b")), NoSuchObject);
            continue;
        }
        EXPECT_EQ(Text(HTMLTagOfString(Str(c.tagWithAttributes), Of{}, Str("a<b"))), c.element);
        // html content is not escaped
        EXPECT_EQ(Text(HTMLTagOfHTML(Str(c.tagWithAttributes), Of{}, AsHTML(Str("a<b")))),
                  c.element);
    }
}

TEST_F(HTMLTags, TupleFormsTakeTheirFirstItemWhole) {
    const inspector_string ab = Str("a b"), t = Str("t<"), empty;
    const html_rope markup = html_rope_of(Str("<i>"));
    const html_attribute_list none;
    const std::string hrefText = "href=\"x\"";
    const html_attribute_list href{reinterpret_cast<const std::uint8_t*>(hrefText.data()),
                                   reinterpret_cast<const std::uint8_t*>(hrefText.data()) +
                                       hrefText.size()};
    using SS = InspectorTuple2<inspector_string, inspector_string>;
    using SH = InspectorTuple2<inspector_string, html_rope>;
    using SA = InspectorTuple2<inspector_string, html_attribute_list>;
    using SAS = InspectorTuple3<inspector_string, html_attribute_list, inspector_string>;
    using SAH = InspectorTuple3<inspector_string, html_attribute_list, html_rope>;
    EXPECT_EQ(Text(HTMLTag0S(SS(ab, t))), "<a b>t&lt;</a b>");
    EXPECT_EQ(Text(HTMLTag0H(SH(ab, markup))), "<a b><i></a b>");
    EXPECT_EQ(Text(HTMLTagNE(SA(ab, none))), "<a b/>");
    EXPECT_EQ(Text(HTMLTagNE(SA(ab, href))), "<a b href=\"x\"/>");
    EXPECT_EQ(Text(HTMLTagNS(SAS(Str("a"), href, t))), "<a href=\"x\">t&lt;</a>");
    EXPECT_EQ(Text(HTMLTagNH(SAH(Str("a"), none, markup))), "<a><i></a>");
    EXPECT_THROW(HTMLTag0S(SS(empty, t)), NoSuchObject);
    EXPECT_THROW(HTMLTag0H(SH(empty, markup)), NoSuchObject);
    EXPECT_THROW(HTMLTagNE(SA(empty, href)), NoSuchObject);
    EXPECT_THROW(HTMLTagNS(SAS(empty, href, t)), NoSuchObject);
    EXPECT_THROW(HTMLTagNH(SAH(empty, href, markup)), NoSuchObject);
}

TEST_F(HTMLTags, FamilyGettersUseTheirTagAndTheIndexWhole) {
    using Anchor = HTMLTagRegistration<"a">;
    using Rule = EmptyHTMLTagRegistration<"hr">;
    EXPECT_EQ(Text(Anchor::HTMLTagOfString(Of{}, Str("<"))), "<a>&lt;</a>");
    EXPECT_EQ(Text(Anchor::HTMLTagOfHTML(Of{}, html_rope_of(Str("<")))), "<a><</a>");
    EXPECT_EQ(Text(Anchor::HTMLTagWithAttributesOfString(Str("href=x"), Of{}, Str("t"))),
              "<a href=x>t</a>");
    EXPECT_EQ(Text(Anchor::HTMLTagWithAttributesOfString(Str(""), Of{}, Str("t"))), "<a>t</a>");
    EXPECT_EQ(Text(Anchor::HTMLTagWithAttributesOfHTML(Str(" b\tc"), Of{}, AsHTML(Str("&")))),
              "<a  b\tc>&amp;</a>");
    EXPECT_EQ(Text(Rule::EmptyHTMLTag()), "<hr/>");
    EXPECT_EQ(Text(Rule::EmptyHTMLTagWithAttributes(Str("size=2"))), "<hr size=2/>");
    EXPECT_EQ(Text(Rule::EmptyHTMLTagWithAttributes(Str(""))), "<hr/>");
}

TEST_F(HTMLTags, ContentAHundredThousandNodesDeepIsWrittenWithoutRecursion) {
    std::deque<html_rope> kept;
    kept.push_back(html_rope_of(Str("<")));
    for (int i = 0; i < 100000; ++i) {
        kept.push_back(Concatenate(kept.back(), Str("a")));
        kept.push_back(Concatenate(kept.back(), kept.front()));
    }
    const html_rope& deep = kept.back();
    const std::string text = Text(deep);
    ASSERT_EQ(text.size(), 200001u);
    EXPECT_EQ(Text(MakeTaggedHTML(ConstData("p"), ConstData(), deep)), "<p>" + text + "</p>");
}

} // namespace

namespace {

TEST_F(HTMLTags, AnElementBeyondFourGibibytesIsAnInternalErrorNotACutElement) {
    // Content that refers to one operand twice doubles: 12 doublings of a mebibyte.
    std::deque<html_rope> kept;
    kept.push_back(html_rope_of(Str(std::string(1 << 20, 'x'))));
    for (int i = 0; i < 12; ++i)
        kept.push_back(Concatenate(kept.back(), kept.back()));
    try {
        MakeTaggedHTML(ConstData("p"), ConstData(), kept.back());
        ADD_FAILURE() << "an element of more than 4 GiB was made";
    } catch (const InspectorInternalError& e) {
        EXPECT_NE(MakeString(e.Message()).find("Inspector internal error (file: "),
                  std::string::npos);
    }
}

} // namespace
