// The states of the html aggregates called directly, as the engine calls them: attribute lists,
// html concatenations and the HTML lists, each reset between evaluations and walking items of
// any depth.
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/html/HTMLAttributeList.h"
#include "relevance/inspectors/html/HTMLConcatenation.h"
#include "relevance/inspectors/html/HTMLListConcatenation.h"
#include "relevance/inspectors/html/tests/HTMLTestText.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

using htmltest::Str;
using htmltest::Text;

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Attributes(html_attribute_list_maker& maker, const Pairs& pairs) {
    maker.Initialize();
    for (const auto& [name, value] : pairs) {
        const inspector_string n = Str(name), v = Str(value);
        maker.Collect(Of{}, InspectorTuple2<inspector_string, inspector_string>(n, v));
    }
    return MakeString(maker.FirstFinal().Bytes());
}

TEST(HTMLAttributeList, NamesAsTheyAreValuesEscapedOneBlankBetween) {
    struct Case {
        Pairs pairs;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"k", "v\"<"}}, "k=\"v&quot;&lt;\""},
        {{{"href", "x"}, {"class", "a b"}}, "href=\"x\" class=\"a b\""},
        {{{"a b\"<", "&#38;&"}}, "a b\"<=\"&#38;&amp;\""},
        {{{"", ""}, {"", ""}}, "=\"\" =\"\""},
    };
    html_attribute_list_maker maker;
    for (const Case& c : cases)
        EXPECT_EQ(Attributes(maker, c.pairs), c.text) << c.text;
    EXPECT_THROW(maker.NextFinal(), NoSuchObject);
}

// Runs one concatenation state through the engine's stages; each given item is added with
// `add`, which must give no value.
template <class Add>
std::string Joined(html_concatenation& state, std::size_t count, Add add) {
    EXPECT_THROW(state.FirstInitial(), NoSuchObject);
    EXPECT_THROW(state.NextInitial(), NoSuchObject);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_THROW(add(i), NoSuchObject);
    EXPECT_THROW(state.NextFinal(), NoSuchObject);
    return Text(state.FirstFinal());
}

TEST(HTMLConcatenation, JoinsItemsWithSeparatorsBetweenEscapingOnlyStringItems) {
    html_concatenation state;
    const std::vector<html_rope> items = {html_rope_of(Str("<i>")), html_rope_of(Str("")),
                                          html_rope_of(Str("&b"))};
    const inspector_string texts[] = {Str("a<"), Str("&#1;&")};
    const html_rope htmlSeparator = html_rope_of(Str("<br/>"));
    const inspector_string textSeparator = Str(" <&> ");

    auto plain = [&](std::size_t i) { state.First(Of{}, items[i]); };
    EXPECT_EQ(Joined(state, 3, plain), "<i>&b");
    EXPECT_EQ(Joined(state, 0, plain), "");
    auto withText = [&](std::size_t i) { state.FirstStringOfHTML(textSeparator, Of{}, items[i]); };
    EXPECT_EQ(Joined(state, 3, withText), "<i> <&>  <&> &b");
    EXPECT_EQ(Joined(state, 1, withText), "<i>");
    auto ofTexts = [&](std::size_t i) { state.FirstHTMLOfString(htmlSeparator, Of{}, texts[i]); };
    EXPECT_EQ(Joined(state, 2, ofTexts), "a&lt;<br/>&#1;&amp;");
    auto ofHTML = [&](std::size_t i) { state.FirstHTMLOfHTML(htmlSeparator, Of{}, items[i]); };
    EXPECT_EQ(Joined(state, 2, ofHTML), "<i><br/>");
    // the next forms of each stage give nothing and add nothing
    EXPECT_THROW(state.Next(Of{}, items[0]), NoSuchObject);
    EXPECT_THROW(state.NextHTMLOfHTML(htmlSeparator, Of{}, items[0]), NoSuchObject);
    EXPECT_THROW(state.NextHTMLOfString(htmlSeparator, Of{}, texts[0]), NoSuchObject);
    EXPECT_THROW(state.NextStringOfHTML(textSeparator, Of{}, items[0]), NoSuchObject);
    EXPECT_EQ(Text(state.FirstFinal()), "<i><br/>");
}

template <class Traits>
std::string List(html_list_concatenation<Traits>& list, const std::string& attributes,
                 const std::vector<std::string>& items) {
    list.Initialize();
    for (const std::string& item : items)
        list.ConcatenateTextWithAttributes(Str(attributes), Of{}, Str(item));
    return Text(list.FirstFinal());
}

TEST(HTMLListConcatenation, WritesTheListTagOnceAndEachItemInItsTag) {
    html_list_concatenation<UnorderedListTraits> ul;
    EXPECT_EQ(List(ul, "", {"a", "b"}), "<ul><li>a</li><li>b</li></ul>");
    EXPECT_EQ(List(ul, "", {}), "");
    EXPECT_EQ(List(ul, "class=x", {"a<", ""}), "<ul class=x><li>a&lt;</li><li></li></ul>");
    html_list_concatenation<OrderedListTraits> ol;
    EXPECT_EQ(List(ol, "", {"one"}), "<ol><li>one</li></ol>");
    html_list_concatenation<DefinitionListTraits> dl;
    EXPECT_EQ(List(dl, "", {"t", "d", "t2"}), "<dl><dt>t</dt><dd>d</dd><dt>t2</dt></dl>");
    // a new evaluation starts again with the first item tag
    EXPECT_EQ(List(dl, "", {"t", "d", "t2", "d2"}),
              "<dl><dt>t</dt><dd>d</dd><dt>t2</dt><dd>d2</dd></dl>");
    EXPECT_THROW(dl.NextFinal(), NoSuchObject);

    // only the first item's attributes open the list; html items are not escaped
    dl.Initialize();
    dl.ConcatenateHTMLWithAttributes(Str("id=1"), Of{}, html_rope_of(Str("<b>x</b>")));
    dl.ConcatenateHTMLWithAttributes(Str("id=2"), Of{}, html_rope_of(Str("&")));
    dl.ConcatenateText(Of{}, Str("&"));
    dl.ConcatenateHTML(Of{}, html_rope_of(Str("<")));
    EXPECT_EQ(Text(dl.FirstFinal()),
              "<dl id=1><dt><b>x</b></dt><dd>&</dd><dt>&amp;</dt><dd><</dd></dl>");
}

TEST(HTMLAggregates, ItemsAHundredThousandNodesDeepAreWalkedWithoutRecursion) {
    std::deque<html_rope> kept;
    kept.push_back(html_rope_of(Str("<")));
    for (int i = 0; i < 100000; ++i) {
        kept.push_back(Concatenate(kept.back(), Str("a")));
        kept.push_back(Concatenate(Str("b"), kept.back()));
    }
    const html_rope& deep = kept.back();
    const std::string text = Text(deep);
    ASSERT_EQ(text.size(), 200001u);

    html_concatenation joined;
    EXPECT_THROW(joined.FirstInitial(), NoSuchObject);
    joined.AddRope(deep);
    EXPECT_EQ(Text(joined.FirstFinal()), text);

    html_list_concatenation<UnorderedListTraits> ul;
    ul.Initialize();
    ul.ConcatenateHTML(Of{}, deep);
    EXPECT_EQ(Text(ul.FirstFinal()), "<ul><li>" + text + "</li></ul>");
}

} // namespace
