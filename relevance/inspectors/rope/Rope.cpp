// The rope's walks, all in text order over an explicit stack, and its constructors.
#include "relevance/inspectors/rope/Rope.h"

#include "foundation/core/search/PatternMatcher.h"

std::uint64_t rope::Length() const {
    std::uint64_t length = 0;
    ForEachPiece(*this, [&](ConstData piece) {
        length += piece.Size();
        return false;
    });
    return length;
}

rope rope_of(const inspector_string& text) {
    return rope{nullptr, text, nullptr};
}

rope Concatenate(const rope& text, const inspector_string& after) {
    return rope{&text, after, nullptr};
}

rope Concatenate(const inspector_string& before, const rope& text) {
    return rope{nullptr, before, &text};
}

rope Concatenate(const rope& first, const rope& second) {
    return rope{&first, inspector_string(), &second};
}

integer length_of(const rope& text) {
    return integer(static_cast<std::int64_t>(text.Length()));
}

bool Scan(ConstData piece, MatchLoop& loop) {
    loop.Continue(piece);
    return loop.Found();
}

bool Scan(const rope* text, MatchLoop& loop) {
    if (text == nullptr) return false;
    return ForEachPiece(*text, [&](ConstData piece) { return Scan(piece, loop); });
}

boolean Contains(const rope& text, const inspector_string& pattern) {
    if (pattern.Bytes().IsEmpty()) return boolean(true);
    const PatternMatcher matcher(pattern.Bytes());
    MatchLoop loop(matcher);
    return boolean(Scan(&text, loop));
}

CopiedUString<UTF8>& operator<<(CopiedUString<UTF8>& out, const rope& text) {
    ForEachPiece(text, [&](ConstData piece) {
        out += UStringRef<UTF8>(piece.begin(), piece.end());
        return false;
    });
    return out;
}

Buffer& operator<<(Buffer& out, const rope& text) {
    ForEachPiece(text, [&](ConstData piece) {
        out << piece;
        return false;
    });
    return out;
}

inspector_string AsString(const rope& text) {
    CopiedUString<UTF8> gathered;
    gathered << text;
    return InspectorStringOver(std::move(gathered));
}
