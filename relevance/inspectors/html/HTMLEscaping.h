// Plain text into HTML text and back. EscapedHTML replaces "&", "<", ">" and the double quote by
// entities, except an "&" directly followed by "#", which is taken as the start of a numeric
// reference and left alone. HTMLUnescaped decodes "&amp;", "&lt;", "&gt;", "&quot;" and numeric
// references, decimal ("&#65;") or hexadecimal with a capital H after the digits ("&#41H;");
// every other "&" sequence is copied through. Both work on UTF-8 bytes; no byte of a multi-byte
// character can match what they look for.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/html/HTMLRope.h"

// The escaped text; text with nothing to escape comes back as a copy sharing its body.
inspector_string EscapedHTML(const inspector_string& text);
// The decoded text; text without "&" comes back as a copy sharing its body. A numeric reference
// to a surrogate (U+D800-U+DFFF) or to U+110000 and beyond throws InvalidTextEncoding, with no
// partial result. A numeral of more than 32 bits is no reference and is copied through.
inspector_string HTMLUnescaped(const inspector_string& text);
// A one-piece html value holding the escaped text.
html_rope AsHTML(const inspector_string& text);
