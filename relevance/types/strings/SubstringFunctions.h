// The phrases that cut substrings out of strings: the first or last N characters, a range by
// start and length, the first or last occurrence of a text, one character, every character,
// every occurrence of a text, the text before and after a substring, and the casts of a
// substring.
//
// Every getter that takes a string object works on the object's own text T (its
// GetInspectorString: for a substring object, a copy of the piece alone); the pieces it makes
// share T's body and count their positions in T. Searches compare exact bytes. A getter that has
// no value throws NoSuchObject.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/StartAndLength.h"
#include "relevance/types/strings/Substring.h"

#include <cstddef>
#include <cstdint>

// The first and last n characters; no value when T has fewer.
substring first_characters(std::uint64_t n, const inspector_string& object);
substring last_characters(std::uint64_t n, const inspector_string& object);
// `length` characters from character `start` (from 0); no value for a negative start or length
// or a range that ends behind T.
substring Substring(const StartAndLength& range, Of, const inspector_string& object);
// The first and last occurrence of `text`; no value when there is none or `text` is empty.
substring first_match(const inspector_string& text, const inspector_string& object);
substring last_match(const inspector_string& text, const inspector_string& object);
// Character n (from 0).
substring character(std::uint64_t n, const inspector_string& object);
// The text of the whole body before and behind the piece, in the positions of that body.
substring preceding_text(const substring& piece);
substring following_text(const substring& piece);
// The cast to "string": a plain string of the piece's characters alone.
inspector_string AsString(const substring& piece);
// The cast to "substring": the same piece.
substring AsSubString(const substring& piece);

// The characters of a string, one substring each, in text order. Like the iterator below, it
// keeps its place in T as a byte offset too, so each step costs the same wherever it stands.
class character_iterator {
public:
    void Start(Of, const inspector_string& object);
    bool Finished(Of, const inspector_string& object);
    substring Next(Of, const inspector_string& object);

private:
    inspector_string text;
    std::uint32_t count = 0;
    std::uint32_t produced = 0;
    // Where the next character begins in T's view.
    std::size_t byte = 0;
};

// The occurrences of a text in a string from left to right, without overlap: each search starts
// right behind the previous occurrence.
class substring_iterator {
public:
    void Start(const inspector_string& pattern, Of, const inspector_string& object);
    bool Finished(const inspector_string& pattern, Of, const inspector_string& object);
    substring Next(const inspector_string& pattern, Of, const inspector_string& object);

private:
    inspector_string text;
    // Counted from T's first character, and the same place as a byte offset into T's view.
    std::uint32_t searchPosition = 0;
    std::size_t searchByte = 0;
};
