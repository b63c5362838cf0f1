// The URL byte sets and the percent-encoding filter.
#include "foundation/formats/url/URLEncoder.h"

#include "foundation/core/bytes/Ascii.h"

namespace {

constexpr ByteSet unreserved = ByteSet::Range('A', 'Z') | ByteSet::Range('a', 'z') |
                               ByteSet::Range('0', '9') | ByteSet::Of("-._~");
constexpr ByteSet subDelims = ByteSet::Of("!$&'()*+,;=");
constexpr ByteSet genDelims = ByteSet::Of("#/:?@[]");
constexpr ByteSet reserved = genDelims | subDelims;
constexpr ByteSet pchar = unreserved | subDelims | ByteSet::Of(":@%");
constexpr ByteSet query = pchar | ByteSet::Of("/?");
constexpr ByteSet segmentNc = pchar - ByteSet::Of(":");
constexpr ByteSet regname = unreserved | subDelims | ByteSet::Of("%");
constexpr ByteSet userInfo = unreserved | subDelims | ByteSet::Of(":%");
constexpr ByteSet plainTextNoPercent = ByteSet::Range(0x20, 0x7E) - ByteSet::Of("%");

} // namespace

const ByteSet& URLEncoder::Unreserved() {
    return unreserved;
}
const ByteSet& URLEncoder::SubDelims() {
    return subDelims;
}
const ByteSet& URLEncoder::GenDelims() {
    return genDelims;
}
const ByteSet& URLEncoder::Reserved() {
    return reserved;
}
const ByteSet& URLEncoder::PChar() {
    return pchar;
}
const ByteSet& URLEncoder::Query() {
    return query;
}
const ByteSet& URLEncoder::Fragment() {
    return query;
}
const ByteSet& URLEncoder::SegmentNc() {
    return segmentNc;
}
const ByteSet& URLEncoder::Regname() {
    return regname;
}
const ByteSet& URLEncoder::UserInfo() {
    return userInfo;
}
const ByteSet& URLEncoder::PlainTextNoPercent() {
    return plainTextNoPercent;
}

bool URLEncoder::PayOwedDigits(Buffer& out) {
    if (state_ == bothDigitsOwed && !out.IsFull()) {
        out.Put(Ascii::HexDigit(escaped_ >> 4));
        state_ = lowDigitOwed;
    }
    if (state_ == lowDigitOwed && !out.IsFull()) {
        out.Put(Ascii::HexDigit(escaped_ & 0x0F));
        state_ = nothingOwed;
    }
    return state_ == nothingOwed;
}

void URLEncoder::operator()(ConstBuffer& in, Buffer& out) {
    while (PayOwedDigits(out) && !in.IsEmpty() && !out.IsFull()) {
        const std::uint8_t byte = in.Get();
        if (set_->Contains(byte)) {
            out.Put(byte);
            continue;
        }
        out.Put('%');
        escaped_ = byte;
        state_ = bothDigitsOwed;
    }
}

void URLEncoder::Flush(Buffer& out) {
    PayOwedDigits(out);
}

std::uint32_t URLEncoder::EncodedLength(const UStringRef<UTF8>& text, const ByteSet& set) {
    std::uint32_t length = 0;
    for (const std::uint8_t* p = text.begin(); p < text.end(); ++p)
        length += set.Contains(*p) ? 1 : 3;
    return length;
}

bool URLEncoder::IsEncoded(const UStringRef<UTF8>& text, const ByteSet& set) {
    for (const std::uint8_t* p = text.begin(); p < text.end(); ++p)
        if (*p != '%' && !set.Contains(*p)) return false;
    return true;
}
