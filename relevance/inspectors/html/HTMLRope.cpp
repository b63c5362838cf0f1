// The html value's constructors, casts and concatenations.
#include "relevance/inspectors/html/HTMLRope.h"

#include "relevance/inspectors/html/HTMLEscaping.h"

html_rope html_rope_of(const inspector_string& markup) {
    return html_rope(rope_of(markup));
}

inspector_string AsString(const html_rope& markup) {
    // The cast to rope picks the rope overload; without it this function would call itself without
    // end.
    return AsString(static_cast<const rope&>(markup));
}

inspector_string AsDecodedString(const html_rope& markup) {
    // Flattening comes before decoding, so an entity split between two joined pieces, "&l" and
    // "t;", is still decoded to "<".
    return HTMLUnescaped(AsString(markup));
}

html_rope HTMLAsHTML(const html_rope& markup) {
    return markup;
}

html_rope Concatenate(const html_rope& markup, const inspector_string& text) {
    // Only the string side is escaped. The cast selects the rope overload, since an html_rope
    // argument would lead back here.
    return html_rope(Concatenate(static_cast<const rope&>(markup), EscapedHTML(text)));
}

html_rope Concatenate(const inspector_string& text, const html_rope& markup) {
    return html_rope(Concatenate(EscapedHTML(text), static_cast<const rope&>(markup)));
}

html_rope Concatenate(const html_rope& first, const html_rope& second) {
    return html_rope(
        Concatenate(static_cast<const rope&>(first), static_cast<const rope&>(second)));
}
