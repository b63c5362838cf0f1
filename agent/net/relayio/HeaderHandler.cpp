// The base request lines and the base reading of a response head. A field is read only where its
// name starts a line, so that a value holding another field's name changes nothing; the status is
// read from the first line only.
#include "agent/net/relayio/HeaderHandler.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/ObjectFormatter.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstring>

namespace {

bool IsAsciiWhite(std::uint8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first line of `head` that starts with `name` (a line starts the head or follows CR or LF);
// the head's end when there is none.
const UTF8::Unit* FieldStart(const UStringRef<UTF8>& head, const UStringRef<UTF8>& name) {
    const std::size_t size = name.SizeInUnits();
    for (const UTF8::Unit* line = head.begin(); line < head.end();) {
        if (static_cast<std::size_t>(head.end() - line) >= size &&
            std::memcmp(line, name.begin(), size) == 0)
            return line;
        while (line < head.end() && *line != '\r' && *line != '\n')
            ++line;
        if (line < head.end()) ++line;
    }
    return head.end();
}

// The value of the field `name` with leading white space dropped, cut at the first of `stops`
// (or at NUL); empty when the field is absent, with `found` telling which.
ConstData ValueAfter(const UStringRef<UTF8>& head, const UStringRef<UTF8>& name, const char* stops,
                     bool& found) {
    const UTF8::Unit* at = FieldStart(head, name);
    found = at != head.end();
    if (!found) return {};
    const UTF8::Unit* p = at + name.SizeInUnits();
    while (p < head.end() && IsAsciiWhite(*p))
        ++p;
    const UTF8::Unit* stop = p;
    while (stop < head.end() && *stop != 0 && !std::strchr(stops, *stop))
        ++stop;
    return ConstData(p, stop);
}

} // namespace

HeaderHandler::HeaderHandler(const UStringRef<UTF8>& name) : applicationName(name) {}

void HeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& head) {
    bool found = false;
    const ConstData length = ValueAfter(head, U8("content-length:"), "\r\n", found);
    if (found) {
        std::uint64_t value = 0;
        if (TryReadAsciiDecimalNumeral(length, value) == ReadNumeralResult::Success && value != 0) {
            contentLength = value;
            if (contentLengthCallback) contentLengthCallback(value);
        } else {
            contentLength = 0;
            contentLengthMissing = true;
        }
    }

    const UStringRef<UTF8> version = U8("http/");
    if (head.SizeInUnits() >= version.SizeInUnits() &&
        std::memcmp(head.begin(), version.begin(), version.SizeInUnits()) == 0) {
        const UTF8::Unit* at = head.begin();
        const UTF8::Unit* p = at + 5;
        while (p < head.end() && *p != ' ' && *p != '\t' && *p != 0)
            ++p;
        while (p < head.end() && IsAsciiWhite(*p))
            ++p;
        const UTF8::Unit* stop = p;
        while (stop < head.end() && *stop != ' ' && *stop != '\r' && *stop != '\n')
            ++stop;
        long status = 0;
        if (TryReadAsciiDecimalNumeral(ConstData(p, stop), status) == ReadNumeralResult::Success)
            httpStatus = status;
    }

    sendBackChannel = FieldStart(head, U8("x-zel-sendbackchannel:")) != head.end();
}

void HeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    if (downloadRate != 0) {
        const AutoUString<UTF8> rate = Formatted(downloadRate);
        headers +=
            MakeUString(UFixedFormat("x-zel-download-bytespersecond:{r}{_crlf}") + rate.Ref())
                .Ref();
        if (!throttleGroup.IsEmpty())
            headers += MakeUString(UFixedFormat("x-zel-download-throttlegroup:{g}{_crlf}") +
                                   throttleGroup.Ref())
                           .Ref();
    }
    if (dynamicThrottling) {
        const AutoUString<UTF8> max = Formatted(dynamicMaximum);
        const AutoUString<UTF8> min = Formatted(dynamicMinimum);
        const AutoUString<UTF8> per = Formatted(dynamicPercentage);
        headers += MakeUString(UFixedFormat("x-zel-dynamic-enabled: 1{_crlf}"
                                            "x-zel-dynamic-maxbytespersecond:{max}{_crlf}"
                                            "x-zel-dynamic-minbytespersecond:{min}{_crlf}"
                                            "x-zel-dynamic-percentage:{per}{_crlf}") +
                               max.Ref() + min.Ref() + per.Ref())
                       .Ref();
    }
    const AutoUString<UTF8> agent =
        MakeUString(UFixedFormat("({appname} {version})") + applicationName.Ref() +
                    EncodingCast<UStringRef<UTF8>>(agentVersion));
    headers += U8("User-Agent: ");
    headers += agent.Ref();
    headers += U8("\r\n");
}

void HeaderHandler::AddSocketAddress(CopiedUString<UTF8>&, int) {}
