// The request lines of the persistent connection and the reading of the relay's heartbeat
// frequency from its answer.
#include "agent/net/persistent/PersistentHeaderHandler.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/ObjectFormatter.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstring>

namespace {

constexpr char frequencyName[] = "x-tarnel-persistent-hb-frequency:";
constexpr std::size_t frequencyNameSize = sizeof(frequencyName) - 1;

bool IsLineEnd(UTF8::Unit c) {
    return c == '\r' || c == '\n' || c == 0;
}

} // namespace

PersistentHeaderHandler::PersistentHeaderHandler(std::uint64_t id)
    : RIDezeviHeaderHandler(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")}),
      computerId(id) {}

void PersistentHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    HeaderHandler::ProcessRequestHeader(headers);
    headers += U8("x-zel-persistent-header: 1\r\n");
    const AutoUString<UTF8> id = Formatted(computerId);
    headers +=
        MakeUString(UFixedFormat("x-tarnel-ridezevi-computerid: {clientid}{_crlf}") + id.Ref())
            .Ref();
    headers += U8("Connection: Keep-Alive\r\n");
}

void PersistentHeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& text) {
    RIDezeviHeaderHandler::ProcessResponseHeader(text);
    const UTF8::Unit* const end = text.end();
    for (const UTF8::Unit* line = text.begin(); line < end;) {
        if (static_cast<std::size_t>(end - line) >= frequencyNameSize &&
            std::memcmp(line, frequencyName, frequencyNameSize) == 0) {
            const UTF8::Unit* p = line + frequencyNameSize;
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            const UTF8::Unit* stop = p;
            while (stop < end && !IsLineEnd(*stop))
                ++stop;
            std::uint32_t value = 0;
            if (TryReadAsciiDecimalNumeral(ConstData(p, stop), value) == ReadNumeralResult::Success)
                heartbeatFrequency = value;
            return;
        }
        while (line < end && *line != '\r' && *line != '\n')
            ++line;
        if (line < end) ++line;
    }
}
