// HTML lists made of all values of a plural expression: "unordered list" (ul of li items),
// "ordered list" (ol of li items) and "definition list" (dl whose items alternate dt and dd).
// String values are escaped, html values taken as they are; a string index is the attribute
// text of the list's opening tag. The result is one html value; a list of no values is the
// empty markup, without tags.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/inspectors/html/HTMLEscaping.h"
#include "relevance/inspectors/html/HTMLRope.h"
#include "relevance/inspectors/html/MarkupBuffer.h"

#include <string>

struct UnorderedListTraits {
    static constexpr char listTag[] = "ul";
    static constexpr char firstItemTag[] = "li";
    static constexpr char secondItemTag[] = "li";
};
struct OrderedListTraits {
    static constexpr char listTag[] = "ol";
    static constexpr char firstItemTag[] = "li";
    static constexpr char secondItemTag[] = "li";
};
struct DefinitionListTraits {
    static constexpr char listTag[] = "dl";
    static constexpr char firstItemTag[] = "dt";
    static constexpr char secondItemTag[] = "dd";
};

// The state of one list evaluation, reset by Initialize.
template <class Traits>
class html_list_concatenation {
public:
    html_list_concatenation() = default;
    // The current item tag refers to a field of the state itself.
    html_list_concatenation(const html_list_concatenation&) = delete;
    html_list_concatenation& operator=(const html_list_concatenation&) = delete;

    void Initialize() {
        buffer.Clear();
        opened = false;
        currentItemTag = &firstItemTag;
    }
    void ConcatenateText(Of, const inspector_string& item) {
        ConcatenateHTMLWithAttributes(inspector_string(), Of{}, AsHTML(item));
    }
    void ConcatenateTextWithAttributes(const inspector_string& attributes, Of,
                                       const inspector_string& item) {
        ConcatenateHTMLWithAttributes(attributes, Of{}, AsHTML(item));
    }
    void ConcatenateHTML(Of, const html_rope& item) {
        ConcatenateHTMLWithAttributes(inspector_string(), Of{}, item);
    }
    // Appends one item, opening the list first; the attributes of later items are not looked at.
    void ConcatenateHTMLWithAttributes(const inspector_string& attributes, Of,
                                       const html_rope& item) {
        if (!opened) Open(attributes.Bytes());
        opened = true;
        Tag("<", *currentItemTag);
        buffer.Append(item);
        Tag("</", *currentItemTag);
        currentItemTag = currentItemTag == &firstItemTag ? &secondItemTag : &firstItemTag;
    }

    html_rope FirstFinal() {
        if (!buffer.IsEmpty()) Tag("</", listTag);
        return buffer.Markup();
    }
    // One result only.
    [[noreturn]] html_rope NextFinal() { throw NoSuchObject(); }

private:
    void Open(ConstData attributes) {
        buffer.Append(ConstData("<"));
        buffer.Append(ConstData(listTag, std::char_traits<char>::length(listTag)));
        if (!attributes.IsEmpty()) {
            buffer.Append(ConstData(" "));
            buffer.Append(attributes);
        }
        buffer.Append(ConstData(">"));
    }
    // `opening` ("<" or "</"), the tag and ">".
    void Tag(const char* opening, const char* tag) {
        buffer.Append(ConstData(opening, std::char_traits<char>::length(opening)));
        buffer.Append(ConstData(tag, std::char_traits<char>::length(tag)));
        buffer.Append(ConstData(">"));
    }

    MarkupBuffer buffer;
    bool opened = false;
    const char* listTag = Traits::listTag;
    const char* firstItemTag = Traits::firstItemTag;
    const char* secondItemTag = Traits::secondItemTag;
    const char* const* currentItemTag = &firstItemTag;
};

// The four forms of one list: of strings and of html, each without and with the attribute
// index.
template <class Traits>
class HTMLListConcatenationRegistration {
    using List = html_list_concatenation<Traits>;
    using Text = inspector_string;

public:
    HTMLListConcatenationRegistration(const char* singular, const char* plural)
        : ofText(singular, plural, &List::Initialize, &List::ConcatenateText, &List::FirstFinal,
                 &List::NextFinal, DependsOnlyOnParameters),
          ofTextWithAttributes(singular, plural, &List::Initialize,
                               &List::ConcatenateTextWithAttributes, &List::FirstFinal,
                               &List::NextFinal, DependsOnlyOnParameters),
          ofHTML(singular, plural, &List::Initialize, &List::ConcatenateHTML, &List::FirstFinal,
                 &List::NextFinal, DependsOnlyOnParameters),
          ofHTMLWithAttributes(singular, plural, &List::Initialize,
                               &List::ConcatenateHTMLWithAttributes, &List::FirstFinal,
                               &List::NextFinal, DependsOnlyOnParameters) {}

private:
    AggregatePropertyOfObject<List, html_rope, Text> ofText;
    AggregatePropertyByIndexOfObject<List, html_rope, Text, Text> ofTextWithAttributes;
    AggregatePropertyOfObject<List, html_rope, html_rope> ofHTML;
    AggregatePropertyByIndexOfObject<List, html_rope, Text, html_rope> ofHTMLWithAttributes;
};
