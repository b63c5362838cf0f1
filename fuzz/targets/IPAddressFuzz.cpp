// Fuzz target: arbitrary bytes as IP address text, and as the 26-byte stored form of an address.
// The throwing and non-throwing parsers must agree; a text that parses must print in every
// layout and parse back to the same address; and any stored address must do the same.
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Every layout with ':' reads back as the same address; other separators only have to print.
void CheckPrintedForms(const IPAddressUnified& address) {
    for (int format = 0; format <= 4; ++format) {
        const auto layout = static_cast<enumIPAddressToTextFormat>(format);
        const auto text = IPAddressToText(address, false, layout);
        const IPAddressUnified back = TryTextToIPAddress(text);
        Require(back.IsValid());
        Require(back == address);
        IPAddressToText(address, true, layout, '-', true, '#');
        IPAddressToText(address, false, layout, ':', false);
    }
}

void CheckText(const std::uint8_t* data, std::size_t size) {
    const ConstData text(data, size);
    const IPAddressUnified tried = TryTextToIPAddress(text);
    bool threw = false;
    try {
        Require(TextToIPAddress(text) == tried);
    } catch (const NotAnIPAddress&) {
        threw = true;
    }
    Require(threw != tried.IsValid());
    Require(IPAddressUnified::isThisAnIPAddress(text) == tried.IsValid());
    if (!tried.IsValid()) {
        Require(tried == IPAddressUnified(false, false));
        return;
    }
    CheckPrintedForms(tried);
}

void CheckStoredForm(const std::uint8_t* data, std::size_t size) {
    IPAddressUnified address;
    ConstData(data, size) >> IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer(address);
    CheckPrintedForms(address);
    std::uint8_t stored[26];
    Data(stored, sizeof stored) << IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer(address);
    IPAddressUnified back;
    ConstData(stored, sizeof stored) >>
        IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer(back);
    Require(back == address);
    address.createSubnetMask(data[0]).prefixLengthOfMask();
    address.incrementAddress(data[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckText(data, size);
    if (size > 0) CheckStoredForm(data, size);
    return 0;
}
