// UStringNorm: comparison through unorm_compare and NFC through ICU's NFC normaliser. The
// normaliser's quick check finds the leading span that is certainly NFC already; only the rest is
// normalised and appended behind a copy of that span.
#include "foundation/text/charset/UStringNorm.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ICUUnits.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <unicode/unorm2.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace {

using ICUUnits::kLargestICULength;
using ICUUnits::UChars;

// The length of `text` as ICU's count; throws ICUResult for a text ICU cannot measure.
std::int32_t ICULength(const UStringRef<UTF16>& text, const char* context) {
    // The check must come before the cast: a size above 2147483647 would turn negative as a 32-bit
    // count, and ICU reads a length of -1 as a zero-terminated text.
    if (text.SizeInUnits() > kLargestICULength) throw ICUResult(U_INDEX_OUTOFBOUNDS_ERROR, context);
    return static_cast<std::int32_t>(text.SizeInUnits());
}

// Both public orderings end here; `options` alone separates them, 0 for the plain one and
// U_COMPARE_IGNORE_CASE for the folding one.
int Compare(const UStringRef<UTF16>& a, const UStringRef<UTF16>& b, std::uint32_t options) {
    ICUResult result;
    const int order = unorm_compare(UChars(a.begin()), ICULength(a, nullptr), UChars(b.begin()),
                                    ICULength(b, nullptr), options, result.Status());
    // On failure the returned number says nothing about the texts, so the status is looked at
    // before the order is handed out.
    if (result.IsFailure()) throw result;
    return order;
}

} // namespace

int UStringNorm::CompareNFC(const UStringRef<UTF16>& a, const UStringRef<UTF16>& b) {
    return Compare(a, b, 0);
}

int UStringNorm::CompareNFC(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    // The transcoded temporaries live until the end of the full expression, so both views stay
    // valid during the call.
    return CompareNFC(Transcode<UTF16, UTF8>(a).Ref(), Transcode<UTF16, UTF8>(b).Ref());
}

int UStringNorm::CompareIgnoreCaseNFC(const UStringRef<UTF16>& a, const UStringRef<UTF16>& b) {
    return Compare(a, b, U_COMPARE_IGNORE_CASE);
}

int UStringNorm::CompareIgnoreCaseNFC(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return CompareIgnoreCaseNFC(Transcode<UTF16, UTF8>(a).Ref(), Transcode<UTF16, UTF8>(b).Ref());
}

AutoUString<UTF16> UStringNorm::CanonicalNFC(const UStringRef<UTF16>& text) {
    ICUResult result;
    // ICU owns this shared instance; it must not be closed here.
    const UNormalizer2* nfc = unorm2_getNFCInstance(result.Status());
    if (result.IsFailure()) throw result;
    const std::int32_t length = ICULength(text, nullptr);
    const std::int32_t span =
        unorm2_spanQuickCheckYes(nfc, UChars(text.begin()), length, result.Status());
    if (result.IsFailure()) throw result;
    // An empty text also leaves here, with 0 == 0, so the code below has at least one unit to
    // normalise.
    if (span == length) return MakeUString(text);

    // Normalising never makes a unit more than three units long.
    const std::size_t capacity = 3 * std::size_t(length) - 2 * std::size_t(span);
    // The span counts once and the rest three times: length 10 and span 4 give 30 - 8 = 22, that
    // is 4 + 3 * 6. The bound also keeps the cast of `capacity` below from overflowing.
    if (capacity > kLargestICULength) throw ICUResult(U_INDEX_OUTOFBOUNDS_ERROR);
    UStringBody<UTF16> body(UTF16{}, 0, capacity);
    // ICU appends to what the buffer already holds and may change the units at the join, so the
    // span has to be in place before the call.
    UStringBody<UTF16>::CopyUnits(body.Get(), text.begin(), static_cast<std::size_t>(span));
    const std::int32_t written = unorm2_normalizeSecondAndAppend(
        nfc, UChars(body.Get()), span, static_cast<std::int32_t>(capacity),
        UChars(text.begin() + span), length - span, result.Status());
    if (result.IsFailure()) throw result;
    if (written < 0 || static_cast<std::size_t>(written) > capacity)
        throw ICUResult(U_INTERNAL_PROGRAM_ERROR);
    // `written` counts from the start of the buffer, the copied span included, so it is the end
    // offset as it stands.
    body.SetEnd(body.begin() + written);
    return AutoUString<UTF16>(std::move(body));
}

AutoUString<UTF8> UStringNorm::CanonicalNFC(const UStringRef<UTF8>& text) {
    return Transcode<UTF8, UTF16>(CanonicalNFC(Transcode<UTF16, UTF8>(text).Ref()));
}

AutoUString<UTF8> UStringNorm::Local8BitCanonicalNFC(const UStringRef<Local8Bit>& text) {
    return Transcode<UTF8, UTF16>(CanonicalNFC(Transcode<UTF16, Local8Bit>(text).Ref()));
}
