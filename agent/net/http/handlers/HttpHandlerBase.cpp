// Finding fields in a received head.
#include "agent/net/http/handlers/HttpHandlerBase.h"

#include "agent/net/http/handlers/HeaderSearch.h"
#include "foundation/text/textops/TextOps.h"

std::atomic<bool> HttpHandlerBase::m_fatalCommunicationsError{false};

namespace {

const UTF8::Unit* FindLineEnd(const UTF8::Unit* from, const UTF8::Unit* end) {
    while (from < end && *from != '\r' && *from != '\n')
        ++from;
    return from;
}

// The trimmed name with a colon at its end.
AutoUString<UTF8> HeaderKey(UStringRef<UTF8> trimmed) {
    if (EndsWith(trimmed, U8(":"))) return MakeUString(trimmed);
    return trimmed + U8(":");
}

} // namespace

UStringRef<UTF8> HttpHandlerBase::ExtractHeaderLine(const UStringRef<UTF8>& head,
                                                    const UStringRef<UTF8>& name) {
    const AutoUString<UTF8> key = HeaderKey(TrimAsciiWhitespace(name));
    const UTF8::Unit* start = FindAtLineStart(head, key.Ref());
    if (!start) return {};
    const UTF8::Unit* end = head.end();
    const UTF8::Unit* lineEnd = FindLineEnd(start + key.SizeInUnits(), end);
    for (;;) {
        if (lineEnd >= end) break;
        // A CR LF pair is one line end.
        const bool pair = *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n';
        const UTF8::Unit* next = lineEnd + (pair ? 2 : 1);
        if (next >= end || (*next != ' ' && *next != '\t')) break;
        lineEnd = FindLineEnd(next, end);
    }
    return UStringRef<UTF8>(start, lineEnd);
}

UStringRef<UTF8> HttpHandlerBase::ExtractHeaderValue(const UStringRef<UTF8>& head,
                                                     const UStringRef<UTF8>& name) {
    const UStringRef<UTF8> line = ExtractHeaderLine(head, name);
    if (line.IsEmpty()) return {};
    const UStringRef<UTF8> trimmed = TrimAsciiWhitespace(name);
    const std::size_t skip = trimmed.SizeInUnits() + (EndsWith(trimmed, U8(":")) ? 0 : 1);
    if (skip >= line.SizeInUnits()) return {};
    return UStringRef<UTF8>(line.begin() + skip, line.end());
}
