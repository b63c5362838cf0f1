// Encoding validation. Well-formedness is decided by ICU's strict UTF-8 decoder; convertibility
// by converting with converters that stop at the first character they cannot convert. The first
// character that a set cannot hold is read from the stopped conversion's record of the UTF-16
// units it failed on, so a text that merely contains something looking like an escape ("U+41}")
// is never mistaken for one that needs it.
#include "foundation/text/charset/EncodingValidation.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/CharacterSetDescription.h"
#include "foundation/text/charset/NamedNotIANAUTF8Encoding.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/charset/ZQVEncodingRestrictionError.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <string>

namespace {

// An IANANamedTextEncoding holds at most this many bytes of name.
void CheckNameFitsLabel(const std::string& name) {
    if (name.size() > IANANamedTextEncoding::capacity) throw ConstDataCapacityExceeded();
}

UStringRef<UTF8> ViewOf(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

UStringRef<IANANamedTextEncoding> Labelled(const IANANamedTextEncoding& label,
                                           const std::uint8_t* begin, const std::uint8_t* end) {
    return UStringRef<IANANamedTextEncoding>(label, begin, end);
}

// The UTF-16 units of an invalid-input record written as "\x" and four hex digits per unit;
// false for any other record (one of bytes, with two digits each, among them).
bool ReadRecordedUnits(const std::string& record, std::u16string& units) {
    constexpr std::size_t kEscapeSize = 6;
    if (record.empty() || record.size() % kEscapeSize != 0) return false;
    for (std::size_t at = 0; at < record.size(); at += kEscapeSize) {
        if (record.compare(at, 2, "\\x") != 0) return false;
        std::uint32_t unit = 0;
        if (TryReadAsciiHexNumeral(ConstData(record.data() + at + 2, 4), unit) !=
            ReadNumeralResult::Success)
            return false;
        units += static_cast<char16_t>(unit);
    }
    return true;
}

// "'<character>' (U+<at least four upper-case hex digits>)", the way ICU escapes a code point.
AutoUString<UTF8> DescribeCharacter(UChar32 codePoint) {
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(encoded, length, codePoint);
    const std::string hex = Ascii::RaiseCase(MakeAsciiHexNumeral(std::uint32_t(codePoint), 4));
    AutoUString<UTF8> text = MakeUString(U8("'"));
    text += UStringRef<UTF8>(encoded, encoded + length);
    text += U8("' (U+");
    text += ViewOf(hex);
    text += U8(")");
    return text;
}

} // namespace

CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text) {
    const std::uint8_t* bytes = text.begin();
    const std::int64_t length = static_cast<std::int64_t>(text.SizeInUnits());
    std::int64_t next = 0;
    while (next < length) {
        const std::int64_t start = next;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, next, length, codePoint);
        if (codePoint < 0) {
            return CharacterSetResult(ICUResult(U_INVALID_CHAR_FOUND),
                                      reinterpret_cast<const char*>(bytes + start),
                                      static_cast<std::size_t>(next - start));
        }
    }
    return {};
}

CharacterSetResult ValidateEncoding(const UStringRef<IANANamedTextEncoding>& text,
                                    const std::string& targetName) {
    CheckNameFitsLabel(targetName);
    try {
        const CharacterSet source(text.Encoding().Name(), CharacterSet::Stop, true);
        const CharacterSet target(targetName, CharacterSet::Stop, true);
        AutoUString<IANANamedTextEncoding> converted;
        CharacterSetResult result = source.Convert(text, target, converted);
        if (result.IsFailure()) return result;
        if (target.IsUTF8()) return ValidateEncoding(MakeUTF8Ref(converted.Ref()));
        // Text "converted" into its own set is copied unchecked; it must still decode.
        if (source.Name() == target.Name()) {
            AutoUString<UTF8> decoded;
            return source.ConvertToUTF8(text, decoded);
        }
        return result;
    } catch (const ICUResult& failure) {
        return CharacterSetResult(ICUResult(failure.ErrorCode(), failure.Context().c_str()));
    }
}

CharacterSetResult ValidateEncoding(const UStringRef<IANANamedTextEncoding>& text,
                                    const IANANamedTextEncoding& target) {
    return ValidateEncoding(text, MakeString(target.Name()));
}

CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text, const std::string& targetName) {
    return ValidateEncoding(Labelled(GetUTF8Encoding(), text.begin(), text.end()), targetName);
}

CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text,
                                    const IANANamedTextEncoding& target) {
    return ValidateEncoding(text, MakeString(target.Name()));
}

CharacterSetResult ValidateEncoding(const UStringRef<Local8Bit>& text,
                                    const std::string& targetName) {
    const auto begin = reinterpret_cast<const std::uint8_t*>(text.begin());
    return ValidateEncoding(Labelled(GetLocalEncoding(), begin, begin + text.SizeInUnits()),
                            targetName);
}

CharacterSetResult ValidateEncoding(const UStringRef<Local8Bit>& text,
                                    const IANANamedTextEncoding& target) {
    return ValidateEncoding(text, MakeString(target.Name()));
}

AutoUString<UTF8> GetInvalidEncodingMessage(const std::string& setName) {
    const UStringRef<UTF8> key = U8("This text is restricted to the {setName} character set.");
    AutoUString<UTF8> message = MakeUString(UFormat(key, key) + ViewOf(setName));
    const std::string& description = GetIANACharacterSetDescription(setName);
    if (!description.empty()) {
        message += U8(" (");
        message += ViewOf(description);
        message += U8(")");
    }
    return message;
}

AutoUString<UTF8> GetInvalidEncodingMessage(const IANANamedTextEncoding& encoding) {
    return GetInvalidEncodingMessage(MakeString(encoding.Name()));
}

AutoUString<UTF8> GetInvalidEncodingCharacter(const UStringRef<UTF8>& text,
                                              const std::string& setName) {
    std::u16string units;
    try {
        const CharacterSet set(setName, CharacterSet::Stop, true);
        AutoUString<IANANamedTextEncoding> converted;
        const CharacterSetResult result = set.ConvertFromUTF8(text, converted);
        if (result.IsSuccess() || !ReadRecordedUnits(result.InvalidInput(), units))
            return AutoUString<UTF8>();
    } catch (const ICUResult&) {
        return AutoUString<UTF8>();
    }
    std::size_t next = 0;
    UChar32 codePoint = 0;
    U16_NEXT(units.data(), next, units.size(), codePoint);
    if (U_IS_SURROGATE(codePoint)) return AutoUString<UTF8>();
    return DescribeCharacter(codePoint);
}

AutoUString<UTF8> GetInvalidEncodingCharacter(const UStringRef<UTF8>& text,
                                              const IANANamedTextEncoding& encoding) {
    return GetInvalidEncodingCharacter(text, MakeString(encoding.Name()));
}

void ThrowIfNotInCharacterSet(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix,
                              const std::string& setName) {
    if (ValidateEncoding(text, setName).IsSuccess()) return;
    const AutoUString<UTF8> sentence = GetInvalidEncodingMessage(setName);
    const UStringRef<UTF8> key = U8(" {invalidEncodingMessage}");
    const AutoUString<UTF8> tail = MakeUString(UFormat(key, key) + sentence.Ref());
    AutoUString<UTF8> message = MakeUString(prefix);
    message += tail.Ref();
    throw ZQVEncodingRestrictionError(message.Ref());
}

void ThrowIfNotZQV(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix) {
    ThrowIfNotInCharacterSet(text, prefix, GetZQVEncodingName());
}

UStringRef<UTF8> MakeUTF8Ref(const UStringRef<IANANamedTextEncoding>& text) {
    if (!(text.Encoding() == GetUTF8Encoding()) &&
        !NamedPointersWrapUSAscii(text.begin(), text.end()))
        throw NamedNotIANAUTF8Encoding();
    return UStringRef<UTF8>(text.begin(), text.end());
}

bool NamedPointersWrapUSAscii(const std::uint8_t* begin, const std::uint8_t* end) {
    for (const std::uint8_t* p = begin; p < end; ++p) {
        if (*p & 0x80) return false;
    }
    return true;
}
