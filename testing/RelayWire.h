// The text form of the loopback relay's state file and control protocol: a value is one
// blank-free token in which every byte outside "!" to "~", and "%" itself, is written as "%" and
// two hexadecimal digits; a record is a line of "key=value" tokens separated by blanks.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Testing {

// The token of any bytes.
std::string EncodeRelayToken(std::string_view bytes);
// The bytes of a token; throws std::runtime_error for a bad escape or character.
std::string DecodeRelayToken(std::string_view token);
// The decoded key -> value pairs of a record line; throws std::runtime_error for a token that is
// not key=value.
std::map<std::string, std::string> ParseRelayRecord(std::string_view line);

} // namespace Testing
