// The texts of the server's log lines: a {name} format with its values, and a peer's address in
// the one form every line shows it (IPv4 dotted decimal, IPv6 compressed, no zone).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

// `format` with its placeholders filled, in order of appearance, by `values`.
template <class... Values>
AutoUString<UTF8> LogText(const UStringRef<UTF8>& format, const Values&... values) {
    return MakeUString((UFormat(format, format) + ... + UStringRef<UTF8>(values)));
}

inline UStringRef<UTF8> TextOf(ConstData bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

inline UStringRef<UTF8> TextOf(const std::string& text) {
    return TextOf(ConstData(text));
}

inline std::string AddressText(const IPAddressUnified& address) {
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    const ConstData bytes = text.Bytes();
    return std::string(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
}
