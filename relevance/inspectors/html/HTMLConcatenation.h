// The state of one "concatenation" or "html concatenation" of html values: the items' markup
// joined in the order the values come, with the separator (when there is one) between two
// items. String items are escaped; separators are taken as markup, also a string one. The only
// result is the joined markup, given by the final stage; every other stage gives no value
// (NoSuchObject).
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/html/HTMLRope.h"
#include "relevance/inspectors/html/MarkupBuffer.h"

class html_concatenation {
public:
    // Appends the text of the rope, in text order.
    void AddRope(const rope& text);

    // Empties the markup; no value.
    [[noreturn]] html_rope FirstInitial();
    [[noreturn]] html_rope NextInitial();
    // Appends the item; no value.
    [[noreturn]] html_rope First(Of, const html_rope& item);
    [[noreturn]] html_rope Next(Of, const html_rope& item);
    // Appends the separator (from the second item on), then the item; no value.
    [[noreturn]] html_rope FirstHTMLOfHTML(const html_rope& separator, Of, const html_rope& item);
    [[noreturn]] html_rope NextHTMLOfHTML(const html_rope& separator, Of, const html_rope& item);
    // The same with the item escaped.
    [[noreturn]] html_rope FirstHTMLOfString(const html_rope& separator, Of,
                                             const inspector_string& item);
    [[noreturn]] html_rope NextHTMLOfString(const html_rope& separator, Of,
                                            const inspector_string& item);
    // The same with the separator taken as markup.
    [[noreturn]] html_rope FirstStringOfHTML(const inspector_string& separator, Of,
                                             const html_rope& item);
    [[noreturn]] html_rope NextStringOfHTML(const inspector_string& separator, Of,
                                            const html_rope& item);

    // The joined markup as one piece (empty when there were no items).
    html_rope FirstFinal();
    [[noreturn]] html_rope NextFinal();

private:
    // Appends the separator unless this is the first item, then the item.
    void AddItem(const rope& separator, const rope& item);

    MarkupBuffer bytes;
    bool started = false;
};
