// html_rope: the relevance "html", a fragment of markup with the representation of a rope. Plain
// strings are escaped on their way in (cast to "html", or joined to html with "&"); markup given
// to the "html" world property or made by other html values is taken as it stands. Like a rope,
// an html value owns only its piece and refers to the operand values of the "&" that made it.
// To the engine "html" is not a "rope": the rope vocabulary does not apply to it.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/rope/Rope.h"

struct html_rope : rope {
    static constexpr const char* inspectorTypeName = "html";

    html_rope() = default;
    // The same references and a shared copy of the piece.
    explicit html_rope(const rope& text) : rope(text) {}
};

// The string as markup, not escaped: one piece.
html_rope html_rope_of(const inspector_string& markup);
// The markup text, unchanged.
inspector_string AsString(const html_rope& markup);
// The markup text with its entities decoded (HTMLUnescaped); throws InvalidTextEncoding for a
// numeric reference that UTF-8 cannot carry.
inspector_string AsDecodedString(const html_rope& markup);
// The value itself: the same references, a shared piece.
html_rope HTMLAsHTML(const html_rope& markup);
// The markup followed by the escaped string.
html_rope Concatenate(const html_rope& markup, const inspector_string& text);
// The escaped string followed by the markup.
html_rope Concatenate(const inspector_string& text, const html_rope& markup);
// Both markups, nothing escaped.
html_rope Concatenate(const html_rope& first, const html_rope& second);
