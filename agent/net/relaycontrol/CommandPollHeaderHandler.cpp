// CommandPollHeaderHandler: the site-version scans of a command-poll answer.
//
// A value is read from its right end: the version is the run of decimal digits there, and the
// site name is what lies before the character that stopped that run (for a flagged header,
// before the blank that precedes the flag digit). The first character of a value always belongs
// to the site name, so a value of digits alone gives an empty name and loses its first digit.
#include "agent/net/relaycontrol/CommandPollHeaderHandler.h"

#include "agent/net/relaycontrol/RelayControlVocabulary.h"
#include "foundation/text/textops/TextSearch.h"

#include <algorithm>

namespace {

constexpr std::uint64_t cLargestVersion = 0xFFFFFFFFu;

bool IsBlankOrTab(UTF8::Unit unit) {
    return unit == ' ' || unit == '\t';
}

bool EndsValue(UTF8::Unit unit) {
    return unit == 0 || unit == '\r' || unit == '\n';
}

struct VersionReading {
    std::uint32_t version = 0; // 0: none, or out of range
    const UTF8::Unit* separator = nullptr;
};

// The digits that end [first, last), never counting `first` itself. A value above 4294967295 is
// 0, however many digits it has.
VersionReading ReadVersionFromTheRight(const UTF8::Unit* first, const UTF8::Unit* last) {
    std::uint64_t sum = 0;
    std::uint64_t scale = 1;
    bool tooLarge = false;
    const UTF8::Unit* p = last - 1;
    for (; p > first && *p >= '0' && *p <= '9'; --p) {
        const unsigned digit = *p - '0';
        if (digit != 0) {
            if (scale > cLargestVersion)
                tooLarge = true;
            else
                sum += digit * scale;
            if (sum > cLargestVersion) tooLarge = true;
        }
        if (scale <= cLargestVersion) scale *= 10;
    }
    VersionReading reading;
    reading.separator = p;
    if (!tooLarge) reading.version = static_cast<std::uint32_t>(sum);
    return reading;
}

} // namespace

CommandPollHeaderHandler::CommandPollHeaderHandler(std::list<GatherCommand>& commands)
    : RIDezeviHeaderHandler(
          U8("Tarnel ZELClient"),
          {cREGISTERCOMMAND_HEADER, cREFRESHCOMMAND_HEADER, cRESENDCOMMAND_HEADER}),
      commands(commands) {}

void CommandPollHeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& text) {
    RIDezeviHeaderHandler::ProcessResponseHeader(text);
    for (bool flagged : {false, true}) {
        const UStringRef<UTF8> name = flagged ? cHASITEVERSION_HEADER : cSITEVERSION_HEADER;
        const UTF8::Unit* from = text.begin();
        for (;;) {
            const UTF8::Unit* at = Find(UStringRef<UTF8>(from, text.end()), name);
            if (at == text.end()) break;
            from = ReadSiteVersion(text, at + name.SizeInUnits(), flagged);
        }
    }
}

const UTF8::Unit* CommandPollHeaderHandler::ReadSiteVersion(const UStringRef<UTF8>& text,
                                                            const UTF8::Unit* afterName,
                                                            bool flagged) {
    // The character after the name is taken for its colon, whatever it is.
    const UTF8::Unit* valueStart = std::min(afterName + 1, text.end());
    while (valueStart < text.end() && IsBlankOrTab(*valueStart))
        ++valueStart;
    const UTF8::Unit* valueEnd = valueStart;
    while (valueEnd < text.end() && !EndsValue(*valueEnd))
        ++valueEnd;
    if (valueEnd == valueStart) return valueStart;
    while (valueEnd > valueStart + 1 && IsBlankOrTab(valueEnd[-1]))
        --valueEnd;

    const VersionReading reading = ReadVersionFromTheRight(valueStart, valueEnd);
    if (reading.version == 0) return reading.separator;
    if (!flagged) {
        commands.push_back(
            GatherCommand{CopiedUString<UTF8>(UStringRef<UTF8>(valueStart, reading.separator)),
                          reading.version, false});
        return reading.separator;
    }
    const UTF8::Unit* flag = reading.separator;
    while (flag > valueStart && IsBlankOrTab(*flag))
        --flag;
    if (*flag != '0' && *flag != '1') return flag;
    const UTF8::Unit* nameEnd = std::max(flag - 1, valueStart);
    commands.push_back(GatherCommand{CopiedUString<UTF8>(UStringRef<UTF8>(valueStart, nameEnd)),
                                     reading.version, *flag == '1'});
    hasSiteVersionSeen = true;
    return flag - 1;
}
