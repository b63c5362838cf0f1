// regular_expression: the relevance "regular expression", a compiled POSIX extended expression
// made from a pattern by "regex", "regular expression" and their case-insensitive forms. The
// relations "contains", "=", "starts with" and "ends with" match it against strings (converted
// like patterns, AutoRegex.h), and "regex escape" quotes the characters that are special in a
// pattern.
//
// Each phrase's iteration state caches the expression it compiled last with its pattern and
// flags, and compiles again only when they change. A value shares the compiled expression with
// that state, so it stays usable after the state has compiled another pattern or is gone; the
// last holder frees the expression.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/regex/AutoRegex.h"

#include <memory>
#include <string>
#include <utility>

class regular_expression {
public:
    static constexpr const char* inspectorTypeName = "regular expression";

    explicit regular_expression(std::shared_ptr<const AutoRegex> compiled)
        : compiled(std::move(compiled)) {}

    const AutoRegex& Compiled() const { return *compiled; }

private:
    std::shared_ptr<const AutoRegex> compiled;
};

// The expression matches somewhere in the text.
bool Contains(const inspector_string& text, const regular_expression& expression);
// The first match begins at the start of the text.
bool StartsWith(const inspector_string& text, const regular_expression& expression);
// Some match ends at the end of the text: the searches from each offset in turn ("^" matches
// only at the start) until one finds nothing or ends there.
bool EndsWith(const inspector_string& text, const regular_expression& expression);
// The (leftmost-longest) match covers the whole text.
bool operator==(const inspector_string& text, const regular_expression& expression);
bool operator==(const regular_expression& expression, const inspector_string& text);

// Whether the byte is one of `set`'s characters.
bool IsSpecialRegexCharacter(unsigned char byte, const char* set);
// The text with a backslash before each byte of `set`; a copy when it has none.
inspector_string internal_regex_escape(const inspector_string& text, const char* set);
// The text with a backslash before each of . [ ] { } ( ) \ * + ? | ^ $ , -
inspector_string regex_escape(Of, const inspector_string& text);

// The state of the expression phrases.
class regular_expression_iterator {
public:
    // The pattern compiled with the flags, unless it is the one compiled last with the same
    // flags. A pattern that does not compile throws RegComp_Failed and leaves the state as it was.
    regular_expression First(const inspector_string& pattern, int flags);
    regular_expression FirstCaseSensitive(const inspector_string& pattern);
    regular_expression FirstCaseInsensitive(const inspector_string& pattern);
    // Always NoSuchObject: a phrase has one value.
    regular_expression Next(const inspector_string& pattern);

private:
    std::shared_ptr<const AutoRegex> compiled;
    std::string pattern;
    int flags = 0;
};
