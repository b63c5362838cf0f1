// RIDezeviHeaderHandler: the agent's header handler for relay-control answers. It reads the base
// fields of the head, then captures the values of the header names it was made with and of the
// "date:" header. Registration, report posting and the command poll build on it.
#pragma once

#include "agent/net/relayio/HeaderHandler.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class RIDezeviHeaderHandler : public HeaderHandler {
public:
    // `headerNames` are matched exactly as given (case and any colon included), one slot each.
    RIDezeviHeaderHandler(const UStringRef<UTF8>& applicationName,
                          std::initializer_list<UStringRef<UTF8>> headerNames);

    // The base reading, then GetHeader for each slot and for "date:". A name that does not occur
    // in `text` keeps its slot's earlier value, so that a head and then a body can be given to one
    // handler and a value of either survives.
    void ProcessResponseHeader(const UStringRef<UTF8>& text) override;

    // Sets `value` from the first occurrence of `name` anywhere in `text` (exact case): the text
    // that starts one character after the name (normally the blank after its colon) and ends
    // before the first NUL, CR or LF, with ASCII white space trimmed at both ends. Leaves `value`
    // as it was when the name does not occur.
    static void GetHeader(const UStringRef<UTF8>& name, CopiedUString<UTF8>& value,
                          const UStringRef<UTF8>& text);

    // The value of slot `slot`, counted from 1; empty for a slot that was not made.
    const CopiedUString<UTF8>& HeaderResult(std::size_t slot) const;
    const CopiedUString<UTF8>& HeaderResult2() const { return HeaderResult(2); }
    const CopiedUString<UTF8>& HeaderResult3() const { return HeaderResult(3); }
    const CopiedUString<UTF8>& DateValue() const { return dateValue; }

private:
    struct Slot {
        CopiedUString<UTF8> name;
        CopiedUString<UTF8> value;
    };
    std::vector<Slot> slots;
    CopiedUString<UTF8> dateValue;
};
