// RIDezeviHeaderHandler: capturing named values from a relay-control answer.
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"

#include "foundation/text/textops/TextSearch.h"
#include "foundation/text/textops/TextTrimming.h"

#include <algorithm>

RIDezeviHeaderHandler::RIDezeviHeaderHandler(const UStringRef<UTF8>& applicationName,
                                             std::initializer_list<UStringRef<UTF8>> headerNames)
    : HeaderHandler(applicationName) {
    for (const UStringRef<UTF8>& name : headerNames)
        slots.push_back(Slot{CopiedUString<UTF8>(name), CopiedUString<UTF8>()});
}

void RIDezeviHeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& text) {
    HeaderHandler::ProcessResponseHeader(text);
    for (Slot& slot : slots)
        GetHeader(slot.name.Ref(), slot.value, text);
    GetHeader(U8("date:"), dateValue, text);
}

void RIDezeviHeaderHandler::GetHeader(const UStringRef<UTF8>& name, CopiedUString<UTF8>& value,
                                      const UStringRef<UTF8>& text) {
    const UTF8::Unit* at = Find(text, name);
    if (at == text.end()) return;
    const UTF8::Unit* start = std::min(at + name.SizeInUnits() + 1, text.end());
    const UTF8::Unit* stop = start;
    while (stop < text.end() && *stop != 0 && *stop != '\r' && *stop != '\n')
        ++stop;
    value = TrimAsciiWhitespace(UStringRef<UTF8>(start, stop));
}

const CopiedUString<UTF8>& RIDezeviHeaderHandler::HeaderResult(std::size_t slot) const {
    static const CopiedUString<UTF8> none;
    if (slot == 0 || slot > slots.size()) return none;
    return slots[slot - 1].value;
}
