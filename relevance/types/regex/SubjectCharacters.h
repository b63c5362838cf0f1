// SubjectCharacters: turns the byte offsets that the platform's matching reports in a subject's
// text (in the content-exchange encoding) into counts of characters, which is how relevance
// strings are indexed. In a single-byte encoding the two agree. In UTF-8 the characters are
// counted by lead byte, continuing from the last offset asked when the offsets grow (as those of
// successive matches do), so walking every match stays linear. In other encodings the bytes
// before the offset are decoded and their characters counted; a character that cannot be decoded
// counts as one. An offset inside a character counts that character.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstddef>
#include <memory>

class SubjectCharacters {
public:
    SubjectCharacters() = default;
    // Counts in `text`, which is in the current content-exchange encoding.
    explicit SubjectCharacters(UStringRef<IANANamedTextEncoding> text);

    // The number of characters before byte `offset` (at most the text's length).
    std::size_t Before(std::size_t offset);

private:
    enum class Kind { singleByte, utf8, decoded };

    UStringRef<IANANamedTextEncoding> text;
    Kind kind = Kind::singleByte;
    std::shared_ptr<const CharacterSet> decoder;
    // Where the UTF-8 count stopped: a character boundary and the characters before it.
    std::size_t countedBytes = 0;
    std::size_t countedCharacters = 0;
};
