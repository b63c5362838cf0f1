// The locale conversions. Outside a UTF-8 locale, text goes to and from wide characters (32 bits
// on this platform, taken as Unicode code points) with the restartable C library conversions, so
// that no conversion state is shared between calls or threads. Each conversion runs twice: once to
// measure, once into storage of exactly that size.
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include "foundation/text/strings/AutoNullTerminated.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <langinfo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>

namespace UnixPlatform {

namespace {

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// Converts `text` piece by piece between its NUL units with `convert`, joining the results with
// NUL units: the C library conversions stop at the first NUL and would drop the rest.
template <class Out, class In, class Convert>
AutoUString<Out> ConvertBetweenNuls(UStringRef<In> text, Convert convert) {
    using InUnit = typename In::Unit;
    const InUnit* piece = text.begin();
    const InUnit* const end = piece + text.SizeInUnits();
    const InUnit* nul = std::find(piece, end, InUnit{});
    if (nul == end) return convert(UStringRef<In>(piece, end));
    AutoUString<Out> result;
    for (;;) {
        result += convert(UStringRef<In>(piece, nul)).Ref();
        if (nul == end) return result;
        const typename Out::Unit zero{};
        result += UStringRef<Out>(&zero, &zero + 1);
        piece = nul + 1;
        nul = std::find(piece, end, InUnit{});
    }
}

// One NUL-free piece of local text as wide characters.
AutoUString<UTF32> WideOf(UStringRef<Local8Bit> piece) {
    const AutoNullTerminated<Local8Bit> terminated(piece);
    const char* source = terminated.begin();
    std::mbstate_t state{};
    const std::size_t count = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (count == failed) throw MultiByteToWideConvertError();
    const std::unique_ptr<wchar_t[]> wide(new wchar_t[count + 1]);
    source = terminated.begin();
    state = std::mbstate_t{};
    if (std::mbsrtowcs(wide.get(), &source, count + 1, &state) != count)
        throw MultiByteToWideConvertError();
    UStringBody<UTF32> body(UTF32{}, count, 0);
    std::transform(wide.get(), wide.get() + count, body.Get(),
                   [](wchar_t c) { return static_cast<std::uint32_t>(c); });
    return AutoUString<UTF32>(std::move(body));
}

// One NUL-free piece of wide characters as local text.
AutoUString<Local8Bit> LocalOf(UStringRef<UTF32> piece) {
    const std::size_t length = piece.SizeInUnits();
    const std::unique_ptr<wchar_t[]> wide(new wchar_t[length + 1]);
    std::transform(piece.begin(), piece.begin() + length, wide.get(),
                   [](std::uint32_t c) { return static_cast<wchar_t>(c); });
    wide[length] = L'\0';
    const wchar_t* source = wide.get();
    std::mbstate_t state{};
    const std::size_t count = std::wcsrtombs(nullptr, &source, 0, &state);
    if (count == failed) throw WideToMultiByteConvertError();
    UStringBody<Local8Bit> body(Local8Bit{}, count, 0);
    source = wide.get();
    state = std::mbstate_t{};
    if (std::wcsrtombs(body.Get(), &source, count, &state) != count)
        throw WideToMultiByteConvertError();
    return AutoUString<Local8Bit>(std::move(body));
}

// A view of the same bytes under another 8-bit encoding tag; nothing is copied.
template <class To, class From>
UStringRef<To> ViewAs(UStringRef<From> text) {
    const auto* begin = reinterpret_cast<const typename To::Unit*>(text.begin());
    return UStringRef<To>(begin, begin + text.SizeInUnits());
}

// A copy of the same bytes under another 8-bit encoding tag.
template <class To, class From>
AutoUString<To> Relabelled(UStringRef<From> text) {
    return MakeUString(ViewAs<To>(text));
}

} // namespace

IANANamedTextEncoding IANAEncodingName(Local8Bit) {
    return IANANamedTextEncoding(nl_langinfo(CODESET));
}

bool NamesUTF8(const IANANamedTextEncoding& name) {
    return name == IANANamedTextEncoding("UTF-8") || name == IANANamedTextEncoding("UTF8");
}

bool Local8BitIsUTF8() {
    return NamesUTF8(IANAEncodingName(Local8Bit{}));
}

AutoUString<UTF32> ToNativeUnicode(const UStringRef<Local8Bit>& text) {
    return ConvertBetweenNuls<UTF32>(text, WideOf);
}

AutoUString<Local8Bit> FromNativeUnicode(const UStringRef<UTF32>& text) {
    return ConvertBetweenNuls<Local8Bit>(text, LocalOf);
}

AutoUString<UTF8> ToUTF8(const UStringRef<Local8Bit>& text) {
    if (Local8BitIsUTF8()) return Relabelled<UTF8>(text);
    return Transcode<UTF8, UTF32>(ToNativeUnicode(text));
}

AutoUString<UTF16> ToUTF16(const UStringRef<Local8Bit>& text) {
    if (Local8BitIsUTF8()) return Transcode<UTF16, UTF8>(ViewAs<UTF8>(text));
    return Transcode<UTF16, UTF32>(ToNativeUnicode(text));
}

AutoUString<UTF32> ToUTF32(const UStringRef<Local8Bit>& text) {
    if (Local8BitIsUTF8()) return Transcode<UTF32, UTF8>(ViewAs<UTF8>(text));
    return ToNativeUnicode(text);
}

AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF8>& text) {
    if (Local8BitIsUTF8()) return Relabelled<Local8Bit>(text);
    return FromNativeUnicode(Transcode<UTF32, UTF8>(text));
}

AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF16>& text) {
    if (Local8BitIsUTF8()) return Relabelled<Local8Bit>(Transcode<UTF8, UTF16>(text).Ref());
    return FromNativeUnicode(Transcode<UTF32, UTF16>(text));
}

AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF32>& text) {
    if (Local8BitIsUTF8()) return Relabelled<Local8Bit>(Transcode<UTF8, UTF32>(text).Ref());
    return FromNativeUnicode(text);
}

} // namespace UnixPlatform
