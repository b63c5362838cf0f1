// string_position: the relevance "string position", a character position inside a string (0 is
// before the first character, the character count behind the last). It is an integer first (the
// value the parent type "integer" reads), and carries the substring it is a position of. The
// phrases that make positions and turn them back into text are here too.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/strings/Substring.h"

#include <cstdint>

class string_position : public integer {
public:
    static constexpr const char* inspectorTypeName = "string position";

    string_position(std::int64_t value, const substring& text) : integer(value), text(text) {}

    // The string the position belongs to.
    const substring& Text() const { return text; }

private:
    substring text;
};

// Position n of the object's text, holding a copy of that text; no value behind its end.
string_position position(std::uint64_t n, const inspector_string& object);
// The start and end of a piece, as positions in the whole text it was cut from.
string_position start(const substring& piece);
string_position end(const substring& piece);
// A new copy of the text before and behind the position in the whole text it belongs to.
substring preceding_text(const string_position& at);
substring following_text(const string_position& at);

// The positions 0 .. c of a string of c characters.
class string_position_iterator {
public:
    string_position First(const inspector_string& object);
    string_position Next(const inspector_string& object);

private:
    substring text;
    std::uint32_t current = 0;
    std::uint32_t count = 0;
};

// The whole body of the position's text, then the low 32 bits of the position.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const string_position& at);
