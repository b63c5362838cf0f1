// Splitting a string at a delimiter. The iterators keep two cursors into the object's own text:
// a byte offset where the next search starts and the character position of that byte, so a
// piece is cut without counting the text again from its beginning.
#include "relevance/types/strings/WordIterators.h"

#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/textops/TextSearch.h"
#include "relevance/engine/registry/NoSuchObject.h"

namespace {

// Cuts a string into pieces at a delimiter, one piece per Next, with four iterators over one
// shared base. Start calls Reset to take the text and put both cursors at its beginning; the
// variants whose pieces follow a delimiter also skip the first occurrence there. Next searches
// from the byte cursor, and PieceUpTo cuts the piece and moves both cursors together. The
// delimiter given to Next has to be the one given to Start, since its character count is measured
// only there.
std::uint32_t CharacterCount(UStringRef<UTF8> text) {
    return static_cast<std::uint32_t>(CharLength(text));
}

} // namespace

bool word_iterator::Finished(const inspector_string&, Of, const inspector_string&) {
    // A cursor exactly at the end is not finished: after the "a" of "a,", split at ",", one empty
    // piece is still due. The iterators that need a closing delimiter can get false here and then
    // throw NoSuchObject from Next.
    return end < characterCursor || ByteCursorBehindView();
}

void word_iterator::Reset(const inspector_string& delimiter, const inspector_string& object) {
    text = object.GetInspectorString();
    // Positions count from First, not from zero: a text with First 1 and three characters ends at
    // 4.
    end = text.First() + CharacterCount(text.Text());
    byteCursor = 0;
    characterCursor = text.First();
    delimiterLength = CharacterCount(delimiter.Text());
}

const std::uint8_t* word_iterator::Search(const inspector_string& delimiter) const {
    const UStringRef<UTF8> view = text.Text();
    // The cursor may already lie at or behind the end, where nothing is left to search; Occurs
    // reads the returned end as "not found".
    if (byteCursor >= view.SizeInUnits()) return view.end();
    return Find(view.Middle(byteCursor, view.SizeInUnits()), delimiter.Text());
}

std::uint32_t word_iterator::CharactersTo(const std::uint8_t* to) const {
    return CharacterCount(UStringRef<UTF8>(text.begin() + byteCursor, to));
}

void word_iterator::MoveBehind(const std::uint8_t* occurrence, std::uint32_t before,
                               const inspector_string& delimiter) {
    characterCursor = before + delimiterLength;
    byteCursor =
        static_cast<std::size_t>(occurrence - text.begin()) + delimiter.Text().SizeInUnits();
}

substring word_iterator::PieceUpTo(const std::uint8_t* occurrence,
                                   const inspector_string& delimiter) {
    // The old cursors are saved before MoveBehind overwrites them. For "é,b" split at "," the
    // first piece is characters 0 to 1 and bytes 0 to 2, and the cursors move on to character 2
    // and byte 3.
    const std::uint32_t a = characterCursor;
    const std::uint32_t b = a + CharactersTo(occurrence);
    const std::size_t from = byteCursor;
    MoveBehind(occurrence, b, delimiter);
    return Piece(a, b, from, ByteOf(occurrence));
}

void word_iterator::Finish() {
    characterCursor = end + 1;
}

void word_separated_iterator::Start(const inspector_string& delimiter, Of,
                                    const inspector_string& object) {
    Reset(delimiter, object);
}

substring word_separated_iterator::Next(const inspector_string& delimiter, Of,
                                        const inspector_string&) {
    const std::uint32_t a = characterCursor;
    if (end < a) throw NoSuchObject();
    // MoveBehind adds nothing for an empty delimiter, so the cursors would stop at the end without
    // passing it and empty pieces would follow without limit.
    if (delimiterLength == 0) {
        Finish();
        return Piece(a, end, byteCursor, text.Text().SizeInUnits());
    }
    // Without a further occurrence the piece runs to the end and the cursors pass it.
    return PieceUpTo(Search(delimiter), delimiter);
}

void word_before_iterator::Start(const inspector_string& delimiter, Of,
                                 const inspector_string& object) {
    Reset(delimiter, object);
}

substring word_before_iterator::Next(const inspector_string& delimiter, Of,
                                     const inspector_string&) {
    if (end < characterCursor || ByteCursorBehindView()) throw NoSuchObject();
    const std::uint8_t* occurrence = Search(delimiter);
    if (!Occurs(occurrence)) throw NoSuchObject();
    return PieceUpTo(occurrence, delimiter);
}

void word_after_iterator::Start(const inspector_string& delimiter, Of,
                                const inspector_string& object) {
    Reset(delimiter, object);
    // An empty delimiter never occurs, so no piece follows one.
    if (delimiterLength == 0) return Finish();
    const std::uint8_t* occurrence = Search(delimiter);
    // Without an occurrence this passes the end, so Finished holds at once: "ab" with "," puts
    // both cursors at 3 against an end of 2.
    MoveBehind(occurrence, characterCursor + CharactersTo(occurrence), delimiter);
}

substring word_after_iterator::Next(const inspector_string& delimiter, Of,
                                    const inspector_string&) {
    if (end < characterCursor || ByteCursorBehindView()) throw NoSuchObject();
    return PieceUpTo(Search(delimiter), delimiter);
}

void word_between_iterator::Start(const inspector_string& delimiter, Of,
                                  const inspector_string& object) {
    Reset(delimiter, object);
    const std::uint8_t* occurrence = Search(delimiter);
    // This also covers the empty delimiter, which never occurs.
    if (!Occurs(occurrence)) return Finish();
    MoveBehind(occurrence, characterCursor + CharactersTo(occurrence), delimiter);
}

substring word_between_iterator::Next(const inspector_string& delimiter, Of,
                                      const inspector_string&) {
    if (end < characterCursor || byteCursor >= text.Text().SizeInUnits()) throw NoSuchObject();
    const std::uint8_t* occurrence = Search(delimiter);
    if (!Occurs(occurrence)) throw NoSuchObject();
    return PieceUpTo(occurrence, delimiter);
}
