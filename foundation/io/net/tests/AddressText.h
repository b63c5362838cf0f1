// Test helpers: an address from its text, and the text of an address.
#pragma once

#include "foundation/io/net/IPAddressText.h"

#include <string>
#include <string_view>

// The address written in `text`; throws NotAnIPAddress when there is none.
inline IPAddressUnified ParseAddress(const char* text) {
    return TextToIPAddress(ConstData(std::string_view(text)));
}

inline std::string
AddressText(const IPAddressUnified& address,
            enumIPAddressToTextFormat format = enumIPAddressToTextFormat::CompressedWithIPv4) {
    return MakeString(IPAddressToText(address, false, format));
}
