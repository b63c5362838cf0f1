// Hexadecimal text of integers, strings and byte strings, both ways. Digits are read in either
// case and written in lower case. Text passes between relevance strings and raw bytes through the
// process's local character set, with characters that set cannot hold replaced by the
// converter's substitution character.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/Integer.h"

// Reads hexadecimal digits (no sign, no "0x"; leading zeros allowed) as a non-negative integer.
// Empty text, any other character and values above the greatest integer throw NoSuchObject.
integer integer_of_hexadecimal(const inspector_string& text);
// Reads pairs of hexadecimal digits, first digit high, as bytes in the local character set and
// returns them as text. An odd length or a non-digit throws NoSuchObject; bytes that do not
// convert into text throw NotValidHEX with the conversion's failure. Empty text gives "".
inspector_string string_of_hexadecimal(const inspector_string& text);

// The value's 64 bits as an unsigned number without leading zeros: 0 gives "0", -1 gives
// "ffffffffffffffff".
inspector_string AsHexadecimalString(const integer& value);
// The text's bytes in the local character set, two digits each, high nibble first.
inspector_string AsHexadecimalString(const inspector_string& text);
// The bytes, two digits each, high nibble first.
inspector_string AsHexadecimalString(const binary_string& bytes);
