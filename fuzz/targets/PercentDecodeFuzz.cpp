// Fuzz target: arbitrary bytes percent-decoded as bytes, as UTF-8 text and as text in a named
// character set. Decoding never fails and never grows the text; its length is the one
// PercentDecodedLength announces; encoding the result and decoding it again gives it back; and
// decoding into UTF-8 through another character set either gives well-formed text or fails with
// the character set's own error (text said to be UTF-8 already is taken as it stands).
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/formats/url/PercentCoding.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData bytes(data, size);
    const std::string decoded = PercentDecode(bytes);
    Fuzz::Require(decoded.size() <= size);
    Fuzz::Require(decoded.size() == PercentDecodedLength(data, data + size));
    Fuzz::Require(PercentDecode(ConstData(PercentEncode(ConstData(decoded)))) == decoded);

    const UStringRef<UTF8> text(data, data + size);
    const AutoUString<UTF8> utf8 = PercentDecodeUTF8(text);
    Fuzz::Require(Fuzz::Text(ConstData(utf8.Ref().begin(), utf8.Ref().end())) == decoded);

    const IANANamedTextEncoding latin1("ISO-8859-1");
    const AutoUString<IANANamedTextEncoding> named =
        PercentDecodeNamed(UStringRef<IANANamedTextEncoding>(latin1, data, data + size));
    Fuzz::Require(Fuzz::Text(ConstData(named.Ref().begin(), named.Ref().end())) == decoded);

    // Text already in UTF-8 is taken as it stands (a byte copy).
    const AutoUString<UTF8> asUTF8 =
        PercentDecodeToUTF8WithEncoding(text, IANANamedTextEncoding("UTF-8"), CharacterSet::Stop);
    Fuzz::Require(Fuzz::Text(ConstData(asUTF8.Ref().begin(), asUTF8.Ref().end())) == decoded);
    for (const char* name : {"ISO-8859-1", "Shift_JIS", "UTF-16LE"}) {
        try {
            const AutoUString<UTF8> converted = PercentDecodeToUTF8WithEncoding(
                text, IANANamedTextEncoding(name), CharacterSet::Stop);
            Fuzz::Require(ValidateEncoding(converted.Ref()).IsSuccess());
        } catch (const CharacterSetResult&) {
        }
    }
    return 0;
}
