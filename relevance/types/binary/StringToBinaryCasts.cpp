// The string -> binary_string casts. The UTF-16 bytes are the units in the host's byte order (as
// ToBinary8Bit writes them), so that casting back with "utf16 string" gives the text again.
#include "relevance/types/binary/StringToBinaryCasts.h"

#include "foundation/io/encodings/Binary8BitStrings.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

namespace {

template <class E>
binary_string BinaryOf(const AutoUString<E>& text) {
    static_assert(sizeof(typename E::Unit) == 1);
    auto begin = reinterpret_cast<const std::uint8_t*>(text.begin());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + text.SizeInUnits()));
}

} // namespace

binary_string AsBinaryString(const inspector_string& text) {
    return binary_string(MakeBinary8Bit8Ref(text.Text()));
}

binary_string AsBinaryUTF8String(const inspector_string& text) {
    return AsBinaryString(text);
}

binary_string AsBinaryUTF16String(const inspector_string& text) {
    if (text.Text().IsEmpty()) return binary_string();
    return binary_string(ToBinary8Bit(Transcode<UTF16, UTF8>(text.Text()).Ref()));
}

binary_string AsBinaryLocalString(const inspector_string& text) {
    return BinaryOf(UnixPlatform::ToLocal8Bit(text.Text()));
}

binary_string AsBinaryZqvString(const inspector_string& text) {
    // Each conversion works on its own copy of the label.
    const IANANamedTextEncoding zqv = GetZQVNamedTextEncoding();
    return BinaryOf(Transcoder<IANANamedTextEncoding, UTF8>(zqv)(text.Text(), CharacterSet::Stop));
}
