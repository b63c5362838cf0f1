// The HTML element inspectors, registered in this order: the seven forms of the generic "html
// tag", then one family per tag (four forms of an element with content, or two world forms of
// an empty element), with the three list aggregates between "del" and "ul". The phrase is the
// tag's text except for "anchor" (a) and "italic" (i); plurals are the phrase and "s".
#include "relevance/inspectors/html/HTMLListConcatenation.h"
#include "relevance/inspectors/html/HTMLTags.h"

namespace {

// The index is split at its first white-space byte: "p class=x" of "a<b" gives "<p
// class=x>a&lt;b</p>", with the attributes in the opening tag only.
const Prop htmlTagOfString("html tag", "html tags", &HTMLTagOfString, DependsOnlyOnParameters);
const Prop htmlTagOfHTML("html tag", "html tags", &HTMLTagOfHTML, DependsOnlyOnParameters);
// From here on the tag comes from a tuple and is not split, so "p class=x" as first item would
// also be repeated in the closing tag. Attributes belong in the attribute list of the forms below.
const Prop htmlTag0S("html tag", "html tags", &HTMLTag0S, DependsOnlyOnParameters);
const Prop htmlTag0H("html tag", "html tags", &HTMLTag0H, DependsOnlyOnParameters);
// The one generic form without content: it builds "<tag/>" through MakeEmptyHTMLTag instead of an
// opening and closing pair.
const Prop htmlTagNE("html tag", "html tags", &HTMLTagNE, DependsOnlyOnParameters);
const Prop htmlTagNS("html tag", "html tags", &HTMLTagNS, DependsOnlyOnParameters);
const Prop htmlTagNH("html tag", "html tags", &HTMLTagNH, DependsOnlyOnParameters);

// The template argument is the text written into the markup, the constructor arguments are the
// words used in expressions. This family shares the word "html" with the world property that takes
// markup; the form tells them apart: html "x" is the markup x, html of "x" is "<html>x</html>".
const HTMLTagRegistration<"html"> htmlTagRegistration("html", "htmls");
const HTMLTagRegistration<"head"> headTagRegistration("head", "heads");
const HTMLTagRegistration<"title"> titleTagRegistration("title", "titles");
const HTMLTagRegistration<"meta"> metaTagRegistration("meta", "metas");
// The plural is part of the expression vocabulary, so respelling it would break expressions that
// use it.
const HTMLTagRegistration<"body"> bodyTagRegistration("body", "bodys");
const HTMLTagRegistration<"div"> divTagRegistration("div", "divs");
const HTMLTagRegistration<"span"> spanTagRegistration("span", "spans");
const HTMLTagRegistration<"address"> addressTagRegistration("address", "addresss");
const HTMLTagRegistration<"h1"> h1TagRegistration("h1", "h1s");
const HTMLTagRegistration<"h2"> h2TagRegistration("h2", "h2s");
const HTMLTagRegistration<"h3"> h3TagRegistration("h3", "h3s");
const HTMLTagRegistration<"h4"> h4TagRegistration("h4", "h4s");
const HTMLTagRegistration<"h5"> h5TagRegistration("h5", "h5s");
const HTMLTagRegistration<"h6"> h6TagRegistration("h6", "h6s");
const HTMLTagRegistration<"em"> emTagRegistration("em", "ems");
const HTMLTagRegistration<"strong"> strongTagRegistration("strong", "strongs");
const HTMLTagRegistration<"dfn"> dfnTagRegistration("dfn", "dfns");
const HTMLTagRegistration<"code"> codeTagRegistration("code", "codes");
const HTMLTagRegistration<"samp"> sampTagRegistration("samp", "samps");
const HTMLTagRegistration<"kbd"> kbdTagRegistration("kbd", "kbds");
const HTMLTagRegistration<"var"> varTagRegistration("var", "vars");
const HTMLTagRegistration<"cite"> citeTagRegistration("cite", "cites");
const HTMLTagRegistration<"abbr"> abbrTagRegistration("abbr", "abbrs");
const HTMLTagRegistration<"acronym"> acronymTagRegistration("acronym", "acronyms");
const HTMLTagRegistration<"blockquote"> blockquoteTagRegistration("blockquote", "blockquotes");
const HTMLTagRegistration<"q"> qTagRegistration("q", "qs");
const HTMLTagRegistration<"sub"> subTagRegistration("sub", "subs");
const HTMLTagRegistration<"sup"> supTagRegistration("sup", "sups");
const HTMLTagRegistration<"p"> pTagRegistration("p", "ps");
// No object and no content here: br alone gives "<br/>", and br "class=x" gives "<br class=x/>".
const EmptyHTMLTagRegistration<"br"> brTagRegistration("br", "brs");
const HTMLTagRegistration<"pre"> preTagRegistration("pre", "pres");
const HTMLTagRegistration<"ins"> insTagRegistration("ins", "inss");
const HTMLTagRegistration<"del"> delTagRegistration("del", "dels");
// Unlike the "ul" property below, which wraps one value and adds no items, this consumes all
// values into one result: "a" and "b" give "<ul><li>a</li><li>b</li></ul>".
const HTMLListConcatenationRegistration<UnorderedListTraits> ulConcatenation("unordered list",
                                                                             "unordered lists");
// With a string index, the attribute text goes into the "ol" tag and not into the items; it is
// read when the first item opens the list.
const HTMLListConcatenationRegistration<OrderedListTraits> olConcatenation("ordered list",
                                                                           "ordered lists");
// Terms and definitions are told apart by position alone: "a", "b", "c" give dt, dd, dt, so an odd
// number of values ends with a term that has no definition.
const HTMLListConcatenationRegistration<DefinitionListTraits> dlConcatenation("definition list",
                                                                              "definition lists");
const HTMLTagRegistration<"ul"> ulTagRegistration("ul", "uls");
const HTMLTagRegistration<"ol"> olTagRegistration("ol", "ols");
// The list aggregates add their own li around html items too, so passing them the results of this
// property nests one li in another.
const HTMLTagRegistration<"li"> liTagRegistration("li", "lis");
const HTMLTagRegistration<"dt"> dtTagRegistration("dt", "dts");
const HTMLTagRegistration<"dd"> ddTagRegistration("dd", "dds");
// Table parts nest through the html forms, which do not escape again: table of tr of td of "1<2"
// gives "<table><tr><td>1&lt;2</td></tr></table>", escaped once at the innermost string.
const HTMLTagRegistration<"table"> tableTagRegistration("table", "tables");
const HTMLTagRegistration<"caption"> captionTagRegistration("caption", "captions");
const HTMLTagRegistration<"thead"> theadTagRegistration("thead", "theads");
const HTMLTagRegistration<"tfoot"> tfootTagRegistration("tfoot", "tfoots");
const HTMLTagRegistration<"tbody"> tbodyTagRegistration("tbody", "tbodys");
const HTMLTagRegistration<"colgroup"> colgroupTagRegistration("colgroup", "colgroups");
const HTMLTagRegistration<"col"> colTagRegistration("col", "cols");
const HTMLTagRegistration<"tr"> trTagRegistration("tr", "trs");
const HTMLTagRegistration<"th"> thTagRegistration("th", "ths");
const HTMLTagRegistration<"td"> tdTagRegistration("td", "tds");
// Phrase and tag differ here: anchor "href=x" of "y" gives "<a href=x>y</a>".
const HTMLTagRegistration<"a"> anchorTagRegistration("anchor", "anchors");
const HTMLTagRegistration<"link"> linkTagRegistration("link", "links");
const HTMLTagRegistration<"base"> baseTagRegistration("base", "bases");
const HTMLTagRegistration<"tt"> ttTagRegistration("tt", "tts");
// Both the opening and the closing tag come from the template argument, so italic of "x" gives
// "<i>x</i>".
const HTMLTagRegistration<"i"> iTagRegistration("italic", "italics");
const HTMLTagRegistration<"b"> bTagRegistration("b", "bs");
const HTMLTagRegistration<"big"> bigTagRegistration("big", "bigs");
const HTMLTagRegistration<"small"> smallTagRegistration("small", "smalls");
const EmptyHTMLTagRegistration<"hr"> hrTagRegistration("hr", "hrs");

} // namespace
