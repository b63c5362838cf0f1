// Cutting substrings out of strings. Positions are characters counted by UTF-8 lead byte; a
// piece is made from T's body and two positions, and finds its bytes itself.
#include "relevance/types/strings/SubstringFunctions.h"

#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/textops/TextSearch.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <limits>

namespace {

std::uint32_t CharacterCount(UStringRef<UTF8> text) {
    return static_cast<std::uint32_t>(CharLength(text));
}

std::uint32_t CharactersBetween(const std::uint8_t* begin, const std::uint8_t* end) {
    return CharacterCount(UStringRef<UTF8>(begin, end));
}

// The piece of `text`'s body from a to b (characters counted from T's first character).
substring PieceOf(const inspector_string& text, std::uint32_t a, std::uint32_t b) {
    return substring(text.Body(), text.First() + a, text.First() + b);
}

// The same for a caller that knows the byte offsets of a and b in T's view.
substring PieceAt(const inspector_string& text, std::uint32_t a, std::uint32_t b, std::size_t aByte,
                  std::size_t bByte) {
    return substring(text.Body(), text.First() + a, text.First() + b, text.FirstByte() + aByte,
                     text.FirstByte() + bByte);
}

// The piece of T at the occurrence found at `at`, which holds `pattern`.
substring OccurrenceAt(const inspector_string& text, const std::uint8_t* at,
                       const inspector_string& pattern) {
    const std::uint32_t before = CharactersBetween(text.begin(), at);
    return PieceOf(text, before, before + CharacterCount(pattern.Text()));
}

using Search = const UTF8::Unit* (*)(UStringRef<UTF8>, UStringRef<UTF8>);

substring Match(Search search, const inspector_string& pattern, const inspector_string& object) {
    const inspector_string text = object.GetInspectorString();
    if (text.Text().SizeInUnits() < pattern.Text().SizeInUnits()) throw NoSuchObject();
    const std::uint8_t* found = search(text.Text(), pattern.Text());
    if (found == text.End()) throw NoSuchObject();
    return OccurrenceAt(text, found, pattern);
}

const UTF8::Unit* FindFirst(UStringRef<UTF8> text, UStringRef<UTF8> pattern) {
    return Find(text, pattern);
}

} // namespace

substring first_characters(std::uint64_t n, const inspector_string& object) {
    const inspector_string text = object.GetInspectorString();
    const std::uint32_t count = CharacterCount(text.Text());
    if (n > count) throw NoSuchObject();
    return PieceOf(text, 0, static_cast<std::uint32_t>(n));
}

substring last_characters(std::uint64_t n, const inspector_string& object) {
    const inspector_string text = object.GetInspectorString();
    const std::uint32_t count = CharacterCount(text.Text());
    if (n > count) throw NoSuchObject();
    return PieceOf(text, count - static_cast<std::uint32_t>(n), count);
}

substring Substring(const StartAndLength& range, Of, const inspector_string& object) {
    const std::int64_t start = range.Start();
    const std::int64_t length = range.Length();
    if (start < 0 || length < 0) throw NoSuchObject();
    if (start > std::numeric_limits<std::int64_t>::max() - length) throw NoSuchObject();
    const inspector_string text = object.GetInspectorString();
    if (start + length > CharacterCount(text.Text())) throw NoSuchObject();
    return PieceOf(text, static_cast<std::uint32_t>(start),
                   static_cast<std::uint32_t>(start + length));
}

substring first_match(const inspector_string& pattern, const inspector_string& object) {
    return Match(&FindFirst, pattern, object);
}

substring last_match(const inspector_string& pattern, const inspector_string& object) {
    return Match(&RFind, pattern, object);
}

substring character(std::uint64_t n, const inspector_string& object) {
    const inspector_string text = object.GetInspectorString();
    if (n >= CharacterCount(text.Text())) throw NoSuchObject();
    const auto at = static_cast<std::uint32_t>(n);
    return PieceOf(text, at, at + 1);
}

substring preceding_text(const substring& piece) {
    return substring(piece.Body(), 0, piece.First());
}

substring following_text(const substring& piece) {
    return substring(piece.Body(), piece.Last(), CharacterCount(piece.FullText().Text()));
}

inspector_string AsString(const substring& piece) {
    return piece.GetInspectorString();
}

substring AsSubString(const substring& piece) {
    return piece;
}

void character_iterator::Start(Of, const inspector_string& object) {
    text = object.GetInspectorString();
    count = CharacterCount(text.Text());
    produced = 0;
    byte = 0;
}

bool character_iterator::Finished(Of, const inspector_string&) {
    return produced >= count;
}

substring character_iterator::Next(Of, const inspector_string&) {
    if (produced >= count) throw NoSuchObject();
    const std::uint32_t at = produced++;
    const std::size_t start = byte;
    byte += CharBytePosition(UStringRef<UTF8>(text.begin() + start, text.End()), 1);
    return PieceAt(text, at, at + 1, start, byte);
}

void substring_iterator::Start(const inspector_string&, Of, const inspector_string& object) {
    text = object.GetInspectorString();
    searchPosition = 0;
    searchByte = 0;
}

bool substring_iterator::Finished(const inspector_string& pattern, Of, const inspector_string&) {
    return text.Text().SizeInUnits() - searchByte < pattern.Text().SizeInUnits();
}

substring substring_iterator::Next(const inspector_string& pattern, Of, const inspector_string&) {
    const UStringRef<UTF8> view = text.Text();
    const std::uint8_t* from = view.begin() + searchByte;
    const std::uint8_t* found = Find(view.Middle(searchByte, view.SizeInUnits()), pattern.Text());
    if (found == view.end() || found == nullptr) throw NoSuchObject();
    const std::uint32_t before = searchPosition + CharactersBetween(from, found);
    const std::uint32_t after = before + CharacterCount(pattern.Text());
    const auto foundByte = static_cast<std::size_t>(found - view.begin());
    searchPosition = after;
    searchByte = foundByte + pattern.Text().SizeInUnits();
    return PieceAt(text, before, after, foundByte, searchByte);
}
