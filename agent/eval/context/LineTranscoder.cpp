// LineTranscoder: buffer a line, convert it at its break.
#include "agent/eval/context/LineTranscoder.h"

#include "foundation/text/charset/ICUResult.h"

#include <cstring>

namespace {

ConstData Bytes(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return ConstData(bytes, bytes + std::strlen(text));
}

} // namespace

LineTranscoder::LineTranscoder(LineReceiver& downstream_, const std::string& sourceEncoding,
                               const std::string& targetEncoding, bool showErrors_)
    : downstream(downstream_), source(sourceEncoding, CharacterSet::Stop, true),
      target(targetEncoding, CharacterSet::Stop, true), sourceName(sourceEncoding),
      targetName(targetEncoding), showErrors(showErrors_) {}

void LineTranscoder::Start(std::uint64_t position) {
    line.clear();
    downstream.Start(position);
}

void LineTranscoder::Receive(ConstData bytes) {
    line.insert(line.end(), bytes.begin(), bytes.end());
}

void LineTranscoder::FlushLine() {
    if (line.empty()) return;
    const UStringRef<IANANamedTextEncoding> text(IANANamedTextEncoding(Bytes(sourceName.c_str())),
                                                 line.data(), line.data() + line.size());
    AutoUString<IANANamedTextEncoding> converted;
    CharacterSetResult result;
    try {
        result = source.Convert(text, target, converted);
    } catch (const ICUResult& failure) {
        result = CharacterSetResult(failure);
        if (result.IsSuccess()) result.SetErrorCode(U_INVALID_CHAR_FOUND);
    }
    line.clear();
    if (result.IsSuccess()) {
        downstream.Receive(ConstData(converted.Ref().begin(), converted.Ref().end()));
        return;
    }
    if (!showErrors) return;
    downstream.Receive(Bytes("E: Transcoding error - "));
    downstream.Receive(Bytes(result.what()));
}

void LineTranscoder::ReceiveLineBreak(Range<std::uint64_t> range) {
    FlushLine();
    downstream.ReceiveLineBreak(range);
}

void LineTranscoder::ReceiveEnd(std::uint64_t position) {
    if (!line.empty()) {
        FlushLine();
        downstream.ReceiveLineBreak(Range<std::uint64_t>());
    }
    downstream.ReceiveEnd(position);
}
