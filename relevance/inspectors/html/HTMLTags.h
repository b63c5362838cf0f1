// HTML elements around content: the element builders, the getters of the generic "html tag"
// inspector (whose tag, and attributes, the expression gives) and the registration templates of
// the fixed tag families ("b", "table", "anchor" for a, ...). Content given as a string is
// escaped; html content, the tag and the attribute text are copied into the markup unchanged.
// Every result is one new piece holding the whole element. Markup is compact: no line breaks,
// no blanks but the one between the tag and its attributes.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/inspectors/html/HTMLAttributeList.h"
#include "relevance/inspectors/html/HTMLEscaping.h"
#include "relevance/inspectors/html/HTMLRope.h"

#include <algorithm>
#include <cstddef>

// "<tag attributes>content</tag>", with no blank when there are no attributes. Throws
// NoSuchObject for an empty tag. The element is assembled in scratch memory of the running
// evaluation.
html_rope MakeTaggedHTML(ConstData tag, ConstData attributes, const html_rope& content);
// "<tag attributes/>", with no blank when there are no attributes. Throws NoSuchObject for an
// empty tag.
html_rope MakeEmptyHTMLTag(ConstData tag, ConstData attributes);

// The generic "html tag", whose index holds the tag and the attributes. The index's bytes up to
// its first white-space byte (TAB, LF, CR or blank) are the tag, everything after that byte the
// attributes; an index that is empty or starts with white space has no value.
html_rope HTMLTagOfString(const inspector_string& tagWithAttributes, Of,
                          const inspector_string& content);
html_rope HTMLTagOfHTML(const inspector_string& tagWithAttributes, Of, const html_rope& content);
// The tuple forms take their first item whole as the tag, also when it holds blanks.
html_rope HTMLTag0S(const InspectorTuple2<inspector_string, inspector_string>& tagAndContent);
html_rope HTMLTag0H(const InspectorTuple2<inspector_string, html_rope>& tagAndContent);
html_rope HTMLTagNE(const InspectorTuple2<inspector_string, html_attribute_list>& tagAndAttributes);
html_rope
HTMLTagNS(const InspectorTuple3<inspector_string, html_attribute_list, inspector_string>& element);
html_rope
HTMLTagNH(const InspectorTuple3<inspector_string, html_attribute_list, html_rope>& element);

// A tag's text as a template argument: HTMLTagRegistration<"small">.
template <std::size_t N>
struct TagText {
    constexpr TagText(const char (&literal)[N]) { std::copy_n(literal, N, text); }
    ConstData Bytes() const { return ConstData(text, N - 1); }
    char text[N];
};

// The four forms of an element with content, under the tag's phrase: of a string, of html, and
// the same two with a string index as the attribute text (taken whole, never split).
template <TagText tag>
class HTMLTagRegistration {
public:
    HTMLTagRegistration(const char* singular, const char* plural)
        : ofString(singular, plural, &HTMLTagOfString, DependsOnlyOnParameters),
          ofHTML(singular, plural, &HTMLTagOfHTML, DependsOnlyOnParameters),
          withAttributesOfString(singular, plural, &HTMLTagWithAttributesOfString,
                                 DependsOnlyOnParameters),
          withAttributesOfHTML(singular, plural, &HTMLTagWithAttributesOfHTML,
                               DependsOnlyOnParameters) {}

    static html_rope HTMLTagOfString(Of, const inspector_string& content) {
        return MakeTaggedHTML(tag.Bytes(), ConstData(), AsHTML(content));
    }
    static html_rope HTMLTagOfHTML(Of, const html_rope& content) {
        return MakeTaggedHTML(tag.Bytes(), ConstData(), content);
    }
    static html_rope HTMLTagWithAttributesOfString(const inspector_string& attributes, Of,
                                                   const inspector_string& content) {
        return HTMLTagWithAttributesOfHTML(attributes, Of{}, AsHTML(content));
    }
    static html_rope HTMLTagWithAttributesOfHTML(const inspector_string& attributes, Of,
                                                 const html_rope& content) {
        return MakeTaggedHTML(tag.Bytes(), attributes.Bytes(), content);
    }

private:
    PropertyOfObject<html_rope, inspector_string> ofString;
    PropertyOfObject<html_rope, html_rope> ofHTML;
    PropertyByIndexOfObject<html_rope, inspector_string, inspector_string> withAttributesOfString;
    PropertyByIndexOfObject<html_rope, inspector_string, html_rope> withAttributesOfHTML;
};

// The two forms of an empty element, properties of the world: alone, and with a string index as
// the attribute text.
template <TagText tag>
class EmptyHTMLTagRegistration {
public:
    EmptyHTMLTagRegistration(const char* singular, const char* plural)
        : alone(singular, plural, &EmptyHTMLTag, DependsOnlyOnParameters),
          withAttributes(singular, plural, &EmptyHTMLTagWithAttributes, DependsOnlyOnParameters) {}

    static html_rope EmptyHTMLTag() { return MakeEmptyHTMLTag(tag.Bytes(), ConstData()); }
    static html_rope EmptyHTMLTagWithAttributes(const inspector_string& attributes) {
        return MakeEmptyHTMLTag(tag.Bytes(), attributes.Bytes());
    }

private:
    PropertyOfWorld<html_rope> alone;
    PropertyByIndexOfWorld<html_rope, inspector_string> withAttributes;
};
