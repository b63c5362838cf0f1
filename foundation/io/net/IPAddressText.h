// IP addresses as text: the printer IPAddressToText with its five IPv6 layouts, and the parser
// (TextToIPAddress and its non-throwing and UTF-8 forms), which accepts dotted IPv4, IPv6 groups
// with one "::", an IPv4 tail, and a zone after '%'.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>

// The layout of an IPv6 address in IPAddressToText.
enum class enumIPAddressToTextFormat : int {
    WithLeadingZeros = 0,   // eight groups of four hex digits, no compression
    WithIPv4 = 1,           // six groups, then the last 32 bits in dotted decimal
    Compressed = 2,         // eight groups, the longest run of zero groups as "::"
    CompressedWithIPv4 = 3, // as Compressed over six groups, then the dotted tail
    Plain = 4,              // eight groups without leading zeros, no compression
};

// A text given to a throwing parser is not an IP address.
class NotAnIPAddress : public DebuggableException {};

// The address as text. An IPv4 address prints as dotted decimal (joined by `separator`, default
// '.') unless `forceIPv6` asks for the IPv6 form of its 16 stored bytes. The IPv6 form joins the
// groups with `separator` (default ':'); a separator other than ':' turns off the compression
// and the dotted tail. With `withZone`, a non-empty zone follows `zoneSeparator` (default '%').
// A separator of 0 means the default. Lower-case hex; never longer than 60 bytes.
USAsciiStringOfCapacity<60> IPAddressToText(const IPAddressUnified& address, bool forceIPv6,
                                            enumIPAddressToTextFormat format,
                                            std::uint8_t separator = 0, bool withZone = true,
                                            std::uint8_t zoneSeparator = 0);

// The address written in the text; throws NotAnIPAddress when there is none.
IPAddressUnified TextToIPAddress(ConstData text);
IPAddressUnified UTextToIPAddress(const UStringRef<UTF8>& text);
// The same without throwing: a text that is not an address (the empty text included) gives
// IPv4 0.0.0.0 with valid 0.
IPAddressUnified TryTextToIPAddress(ConstData text);
IPAddressUnified TryUTextToIPAddress(const UStringRef<UTF8>& text);
