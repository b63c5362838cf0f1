// Counting the characters before the platform's byte offsets in a subject.
#include "relevance/types/regex/SubjectCharacters.h"

#include "foundation/text/textops/CharPositions.h"
#include "relevance/types/regex/AutoRegex.h"

#include <algorithm>

namespace {

// The encoding in force when a counter is made decides how it counts: bytes as they are, UTF-8
// characters, or characters of the decoded prefix. Only the UTF-8 way keeps a running count
// between calls, so ascending offsets save work, but a smaller one is still answered by starting
// again from zero. The counter holds a view, so the text must outlive it.
UStringRef<UTF8> AsUTF8(UStringRef<IANANamedTextEncoding> text) {
    return UStringRef<UTF8>(text.begin(), text.end());
}

} // namespace

SubjectCharacters::SubjectCharacters(UStringRef<IANANamedTextEncoding> text) : text(text) {
    if (RegexTextIsUTF8()) {
        kind = Kind::utf8;
        return;
    }
    auto set = std::make_shared<const CharacterSet>(text.Encoding().Name(),
                                                    CharacterSet::Substitute, false);
    // The kind stays singleByte and no decoder is kept.
    if (set->MaxCharSize() == 1) return;
    kind = Kind::decoded;
    decoder = std::move(set);
}

std::size_t SubjectCharacters::Before(std::size_t offset) {
    offset = std::min(offset, text.SizeInUnits());
    switch (kind) {
    case Kind::singleByte:
        return offset;
    case Kind::utf8: {
        if (offset < countedBytes) countedBytes = countedCharacters = 0;
        const UStringRef<UTF8> rest = AsUTF8(text).Middle(countedBytes, text.SizeInUnits());
        const std::size_t characters = CharPosFromOffset(rest, offset - countedBytes);
        // Moves to the end of the last character counted, which may lie past the offset: offset 1
        // in a two-byte character counts 1 and stops at byte 2.
        countedBytes += CharBytePosition(rest, characters);
        countedCharacters += characters;
        return countedCharacters;
    }
    case Kind::decoded: {
        AutoUString<UTF8> decoded;
        const UStringRef<IANANamedTextEncoding> before(text.Encoding(), text.begin(),
                                                       text.begin() + offset);
        // When the prefix cannot be converted, the byte offset stands in for the count.
        if (decoder->ConvertToUTF8(before, decoded).IsFailure()) return offset;
        return CharLength(decoded.Ref());
    }
    }
    return offset;
}
