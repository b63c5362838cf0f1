// The pieces of a string around a delimiter D. The occurrences of D, searched from the first
// byte and each search starting right behind the previous occurrence, cut the object's own text
// T into pieces P0 .. Pk (k occurrences, any piece may be empty); every piece is a substring of
// T's body in T's positions. An empty D never occurs.
//   word_separated_iterator: P0 .. Pk (with an empty D, T itself);
//   word_before_iterator: P0 .. P(k-1), the pieces a delimiter follows;
//   word_after_iterator: P1 .. Pk, the pieces a delimiter precedes;
//   word_between_iterator: P1 .. P(k-1), the pieces with a delimiter on both sides.
// Each offers Start (once), Finished (before every Next) and Next, which throws NoSuchObject
// when there is no further piece.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/strings/Substring.h"

#include <cstddef>
#include <cstdint>

class word_iterator {
public:
    bool Finished(const inspector_string& delimiter, Of, const inspector_string& object);

protected:
    // Takes T and D's length, with both cursors at T's beginning.
    void Reset(const inspector_string& delimiter, const inspector_string& object);
    // The occurrence of D at or behind the byte cursor; the end of T's view when there is none.
    const std::uint8_t* Search(const inspector_string& delimiter) const;
    bool Occurs(const std::uint8_t* occurrence) const { return occurrence != text.End(); }
    // The characters from the byte cursor up to `to`.
    std::uint32_t CharactersTo(const std::uint8_t* to) const;
    // Moves both cursors behind D at `occurrence` (or behind the end of the view when D does not
    // occur there); `before` is the character position of `occurrence`.
    void MoveBehind(const std::uint8_t* occurrence, std::uint32_t before,
                    const inspector_string& delimiter);
    // The piece from the cursors up to `occurrence` (the end of T's view when D does not occur),
    // moving the cursors behind it.
    substring PieceUpTo(const std::uint8_t* occurrence, const inspector_string& delimiter);
    // Sets the cursors so that the iteration is over.
    void Finish();
    // The piece of characters a to b (T's positions), which begin at byte offsets `from` and `to`
    // of T's view.
    substring Piece(std::uint32_t a, std::uint32_t b, std::size_t from, std::size_t to) const {
        return substring(text.Body(), a, b, text.FirstByte() + from, text.FirstByte() + to);
    }
    // The byte offset of `at` in T's view.
    std::size_t ByteOf(const std::uint8_t* at) const {
        return static_cast<std::size_t>(at - text.begin());
    }
    bool ByteCursorBehindView() const { return byteCursor > text.Text().SizeInUnits(); }

    inspector_string text;
    // end(T).
    std::uint32_t end = 0;
    // Byte offset into T's view.
    std::size_t byteCursor = 0;
    // In T's positions.
    std::uint32_t characterCursor = 0;
    std::uint32_t delimiterLength = 0;
};

class word_separated_iterator : public word_iterator {
public:
    void Start(const inspector_string& delimiter, Of, const inspector_string& object);
    substring Next(const inspector_string& delimiter, Of, const inspector_string& object);
};

class word_before_iterator : public word_iterator {
public:
    void Start(const inspector_string& delimiter, Of, const inspector_string& object);
    substring Next(const inspector_string& delimiter, Of, const inspector_string& object);
};

class word_after_iterator : public word_iterator {
public:
    void Start(const inspector_string& delimiter, Of, const inspector_string& object);
    substring Next(const inspector_string& delimiter, Of, const inspector_string& object);
};

class word_between_iterator : public word_iterator {
public:
    void Start(const inspector_string& delimiter, Of, const inspector_string& object);
    substring Next(const inspector_string& delimiter, Of, const inspector_string& object);
};
