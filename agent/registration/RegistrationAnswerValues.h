// The values of a registration answer as text: the computer-id value with the listen port and
// the optional report sequence, the server's identity, a version text, the persistent-connection
// command and the answer's date. Each reader takes any bytes: what does not read is refused or
// gets the stated default, never an exception.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string>
#include <string_view>

// "{id},{n},{port}" and optionally ",{flag},{sequence}[,{partial}]".
struct ComputerIdValue {
    std::uint64_t id = 0;
    std::uint32_t port = 0;
    // The report part came: a flag "0" or "1" followed by "," and a sequence number.
    bool reportPart = false;
    bool reportFlag = false;
    std::uint32_t sequence = 0;
    std::uint32_t partialStart = 0;
};

// False when the id is empty, 0 or too large, a "," is missing after the id or the second number,
// or the port is not in 1..65534.
bool ReadComputerIdValue(std::string_view text, ComputerIdValue& value);

struct ServerIdentity {
    std::uint32_t id = 0;
    std::string name;
};
// "{id};{name}" after trimming ASCII white space; id 0 and no name unless the first piece reads as
// an unsigned 32-bit number.
ServerIdentity ReadServerIdentity(std::string_view text);

// Without leading ASCII white space, cut before the first blank.
std::string VersionText(std::string_view text);

// The persistent-connection command: the decimal number after leading white space; 1 when the
// value does not read as one.
std::uint64_t PersistentConnectionValue(std::string_view text);

// The answer's "date:" value; false (and `date` unchanged) when it does not read or lies at or
// before 1 January 1970.
bool ReadServerDate(std::string_view text, Instant& date);

// The text with ASCII white space trimmed at both ends.
std::string TrimAsciiSpace(std::string_view text);
