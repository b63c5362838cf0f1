// Fuzz target: arbitrary bytes through the transcoders and the encoding checks. The first byte
// picks a character set, the rest is text.
//
// UTF-8 validation decides; text it accepts normalises to NFC text that is valid, normalised
// already and canonically equal to the input. Text taken as the chosen set converts to valid
// UTF-8 (text said to be UTF-8 is taken as it stands), or fails with the character set's error:
// when stopping at a bad character, and also when substituting for a character cut off at the
// end. Valid UTF-8 converted into the set and back
// is valid UTF-8 again. The line transcoder passes every line break on, whatever the lines hold,
// and the conversion into the local character set either succeeds or leaves its output empty.
#include "agent/eval/context/LineTranscoder.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/UStringNorm.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const sets[] = {"UTF-8",    "ISO-8859-1", "windows-1252", "Shift_JIS",
                            "EUC-JP",   "GB18030",    "UTF-16LE",     "UTF-16BE",
                            "US-ASCII", "Big5",       "KOI8-R",       "ISO-2022-JP"};

std::string Bytes(const UStringRef<UTF8>& text) {
    return Fuzz::Text(ConstData(text.begin(), text.end()));
}

void CheckNormalisation(const UStringRef<UTF8>& text) {
    if (ValidateEncoding(text).IsFailure()) {
        try {
            UStringNorm::CanonicalNFC(text);
        } catch (const InvalidTextEncoding&) {
        }
        return;
    }
    const AutoUString<UTF8> nfc = UStringNorm::CanonicalNFC(text);
    Fuzz::Require(ValidateEncoding(nfc.Ref()).IsSuccess());
    Fuzz::Require(Bytes(UStringNorm::CanonicalNFC(nfc.Ref()).Ref()) == Bytes(nfc.Ref()));
    Fuzz::Require(UStringNorm::CompareNFC(text, nfc.Ref()) == 0);
}

void CheckFromSet(const IANANamedTextEncoding& set, const std::uint8_t* data, std::size_t size) {
    const UStringRef<IANANamedTextEncoding> text(set, data, data + size);
    try {
        const AutoUString<UTF8> substituted = Transcoder<UTF8, IANANamedTextEncoding>()(text);
        // Text said to be UTF-8 already is taken as it stands (a byte copy).
        if (std::string(set.CString()) == "UTF-8") {
            Fuzz::Require(Bytes(substituted.Ref()) == Fuzz::Text(ConstData(data, size)));
            return;
        }
        Fuzz::Require(ValidateEncoding(substituted.Ref()).IsSuccess());
    } catch (const CharacterSetResult&) {
        // A character cut off at the end cannot be substituted: the conversion fails.
    }
    try {
        const AutoUString<UTF8> stopped =
            Transcoder<UTF8, IANANamedTextEncoding>()(text, CharacterSet::Stop);
        Fuzz::Require(ValidateEncoding(stopped.Ref()).IsSuccess());
    } catch (const CharacterSetResult&) {
    }
}

void CheckIntoSet(const IANANamedTextEncoding& set, const UStringRef<UTF8>& text) {
    if (ValidateEncoding(text).IsFailure()) return;
    static_cast<void>(ValidateEncoding(text, set));
    try {
        const AutoUString<IANANamedTextEncoding> converted =
            Transcoder<IANANamedTextEncoding, UTF8>(set)(text, CharacterSet::Stop);
        const AutoUString<UTF8> back = Transcoder<UTF8, IANANamedTextEncoding>()(converted.Ref());
        Fuzz::Require(ValidateEncoding(back.Ref()).IsSuccess());
    } catch (const CharacterSetResult&) {
    }
}

// Counts the line breaks that arrive.
class BreakCounter : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData) override {}
    void ReceiveLineBreak(Range<std::uint64_t>) override { ++breaks; }
    void ReceiveEnd(std::uint64_t) override {}
    using LineReceiver::Receive;

    std::size_t breaks = 0;
};

void CheckLineTranscoder(const char* setName, const std::uint8_t* data, std::size_t size) {
    BreakCounter counter;
    LineTranscoder transcoder(counter, setName, "UTF-8", true);
    transcoder.Start(0);
    std::size_t breaks = 0, lineStart = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        transcoder.Receive(ConstData(data + lineStart, data + i));
        if (i < size) {
            transcoder.ReceiveLineBreak(Range<std::uint64_t>{i, i + 1});
            ++breaks;
        }
        lineStart = i + 1;
    }
    transcoder.ReceiveEnd(size);
    Fuzz::Require(counter.breaks >= breaks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* setName = sets[data[0] % (sizeof sets / sizeof sets[0])];
    const IANANamedTextEncoding set(setName);
    ++data;
    --size;
    const UStringRef<UTF8> text(data, data + size);

    CheckNormalisation(text);
    CheckFromSet(set, data, size);
    CheckIntoSet(set, text);
    CheckLineTranscoder(setName, data, size);

    // A failed hook holds what the converter produced: nothing, for the process encodings.
    std::string local = "stale";
    if (!ClientUTF8ToLocal(text, local, "fuzz")) Fuzz::Require(local.empty());
    return 0;
}
