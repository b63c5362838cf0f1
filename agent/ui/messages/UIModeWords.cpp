// The mode words' tables and their parsers, and the compliance kinds' words.
#include "agent/ui/messages/UIModeWords.h"

#include "foundation/core/bytes/Ascii.h"

#include <span>

namespace {

// Maps setting words to mode values through constant tables that share one lookup, and maps
// compliance kinds back to words. Each public parser supplies its table and its own default, so
// unknown text yields a usable mode, not an error.
template <class Value>
struct ModeWord {
    const char* word;
    Value value;
};

constexpr ModeWord<TrayMode> cTrayWords[] = {
    {"NoTray", TrayMode::NoTray},
    {"ActionsTray", TrayMode::ActionsTray},
    {"OffersTray", TrayMode::OffersTray},
    {"AlwaysTray", TrayMode::AlwaysTray},
};

constexpr ModeWord<BalloonMode> cBalloonWords[] = {
    {"NoBalloon", BalloonMode::NoBalloon},
    {"HalfBalloon", BalloonMode::HalfBalloon},
    {"AlwaysBalloon", BalloonMode::AlwaysBalloon},
};

constexpr ModeWord<std::uint32_t> cVUPv2Words[] = {
    {"VUPV2UINone", 0},
    {"VUPV2UIAll", 1},
    {"VUPV2UIDashboard", 2},
};

// The value of the word that `text` is, ignoring ASCII case; `otherwise` when it is none.
template <class Value>
Value Parse(const UStringRef<UTF8>& text, std::span<const ModeWord<Value>> words, Value otherwise) {
    const ConstData bytes(reinterpret_cast<const std::uint8_t*>(text.begin()), text.SizeInUnits());
    // For "alwaystray" the first three tray words fail and the fourth gives AlwaysTray; an empty
    // text equals no word and gives the default.
    for (const ModeWord<Value>& word : words)
        if (Ascii::EqualIgnoringCase(bytes, ConstData(word.word))) return word.value;
    return otherwise;
}

} // namespace

TrayMode GetTrayModeFromString(const UStringRef<UTF8>& text) {
    // The template argument is spelled out because deduction does not convert an array to a span.
    return Parse<TrayMode>(text, cTrayWords, TrayMode::OffersTray);
}

BalloonMode GetBalloonModeFromString(const UStringRef<UTF8>& text) {
    return Parse<BalloonMode>(text, cBalloonWords, BalloonMode::HalfBalloon);
}

std::uint32_t GetVUPv2ModeFromString(const UStringRef<UTF8>& text) {
    // The default equals the value of "VUPV2UINone", so callers cannot tell that word from an
    // unknown one.
    return Parse<std::uint32_t>(text, cVUPv2Words, 0);
}

std::optional<UStringRef<UTF8>> ClientComplianceTypeWord(ClientComplianceType type) {
    switch (type) {
    case ClientComplianceType::Open:
        return xDatClientComplianceTypeOpen;
    case ClientComplianceType::Close:
        return xDatClientComplianceTypeClose;
    case ClientComplianceType::Progress:
        return xDatClientComplianceTypeProgress;
    }
    // Reached when the enum holds a number without an enumerator, such as 3.
    return std::nullopt;
}
