// The relevance types "ipv4or6 address", "ipv4 address" and "ipv6 address": the printing casts,
// the world phrases and casts that read text, the conversions between the three, "ipv4 part",
// "hexadecet", "ip version", the relations with strings and the comparable bundles. Every result
// depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/address/InspectorAddress.h"

namespace {

using IPv4 = ipv4_inspector_address;
using IPv6 = ipv6_inspector_address;
using IPv4or6 = ipv4or6_inspector_address;
using Text = inspector_string;
using Format = enumIPAddressToTextFormat;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

// The ten printing casts of an address type that may hold IPv6 values.
template <class Address>
class PrintingCasts {
    template <Format format, bool withZone>
    static constexpr auto print = &AsAStringTemplatedArgs<Address, format, withZone>;

public:
    PrintingCasts()
        : plain("string", print<Format::Plain, false>, pure),
          leadingZeros("string with leading zeros", print<Format::WithLeadingZeros, false>, pure),
          withIPv4("string with ipv4", print<Format::WithIPv4, false>, pure),
          compressed("compressed string", print<Format::Compressed, false>, pure),
          compressedWithIPv4("compressed string with ipv4",
                             print<Format::CompressedWithIPv4, false>, pure),
          plainZone("string with zone index", print<Format::Plain, true>, pure),
          leadingZerosZone("string with leading zeros with zone index",
                           print<Format::WithLeadingZeros, true>, pure),
          withIPv4Zone("string with ipv4 with zone index", print<Format::WithIPv4, true>, pure),
          compressedZone("compressed string with zone index", print<Format::Compressed, true>,
                         pure),
          compressedWithIPv4Zone("compressed string with ipv4 with zone index",
                                 print<Format::CompressedWithIPv4, true>, pure) {}

private:
    Cast<Address, Text> plain;
    Cast<Address, Text> leadingZeros;
    Cast<Address, Text> withIPv4;
    Cast<Address, Text> compressed;
    Cast<Address, Text> compressedWithIPv4;
    Cast<Address, Text> plainZone;
    Cast<Address, Text> leadingZerosZone;
    Cast<Address, Text> withIPv4Zone;
    Cast<Address, Text> compressedZone;
    Cast<Address, Text> compressedWithIPv4Zone;
};

// "=", "<" and "<=" between an address type and strings, the string on either side.
template <class Address>
class StringRelations {
public:
    StringRelations()
        : equalRight(pure, &AddressEqualsString<Address>),
          equalLeft(pure, &StringEqualsAddress<Address>),
          lessRight(pure, &AddressLessThanString<Address>),
          lessLeft(pure, &StringLessThanAddress<Address>),
          atMostRight(pure, &AddressAtMostString<Address>),
          atMostLeft(pure, &StringAtMostAddress<Address>) {}

private:
    RelationEqual<Address, Text> equalRight;
    RelationEqual<Text, Address> equalLeft;
    RelationLess<Address, Text> lessRight;
    RelationLess<Text, Address> lessLeft;
    RelationLessOrEqual<Address, Text> atMostRight;
    RelationLessOrEqual<Text, Address> atMostLeft;
};

const Type<IPv4or6, FingerprintingChoice::notFingerprinted> ipv4or6Type;
const DerivedType<IPv4, IPv4or6, FingerprintingChoice::notFingerprinted> ipv4Type;
const DerivedType<IPv6, IPv4or6, FingerprintingChoice::notFingerprinted> ipv6Type;

const Cast<IPv4, Text> ipv4AsString("string", &AsAStringTemplatedArgs<IPv4, Format::Plain, false>,
                                    pure);
const PrintingCasts<IPv6> ipv6Printing;
const PrintingCasts<IPv4or6> ipv4or6Printing;

const PropertyByIndexOfWorld<IPv4, Text> ipv4Of("ipv4 address", "ipv4 addresses",
                                                &IPAddressFromInspectorString<IPv4>, pure);
const PropertyByIndexOfWorld<IPv6, Text> ipv6Of("ipv6 address", "ipv6 addresses",
                                                &IPAddressFromInspectorString<IPv6>, pure);
const PropertyByIndexOfWorld<IPv4or6, Text> ipv4or6Of("ipv4or6 address", "ipv4or6 addresses",
                                                      &IPAddressFromInspectorString<IPv4or6>, pure);
const Cast<Text, IPv6> textAsIPv6("ipv6 address", &IPAddressFromInspectorString<IPv6>, pure);
const Cast<Text, IPv4or6> textAsIPv4or6("ipv4or6 address", &IPAddressFromInspectorString<IPv4or6>,
                                        pure);
const Cast<IPv4, IPv6> ipv4AsIPv6("ipv6 address", &IP4AddressAsMappedIP6Address<IPv6>, pure);
const Cast<IPv4, IPv4or6> ipv4AsIPv4or6("ipv4or6 address", &IP4AddressAsMappedIP6Address<IPv4or6>,
                                        pure);
const Cast<IPv6, IPv4or6> ipv6AsIPv4or6("ipv4or6 address", &IP6to6Casts, pure);

const PropertyOfObject<IPv4, IPv6> ipv4PartOfIPv6("ipv4 part", "ipv4 parts", &IP4Part<IPv6>, pure);
const PropertyOfObject<IPv4, IPv4or6> ipv4PartOfIPv4or6("ipv4 part", "ipv4 parts",
                                                        &IP4Part<IPv4or6>, pure);
const PropertyByIndexOfObject<integer, integer, IPv6> hexadecetOfIPv6("hexadecet", "hexadecets",
                                                                      &IP6Hexadecet<IPv6>, pure);
const PropertyByIndexOfObject<integer, integer, IPv4or6>
    hexadecetOfIPv4or6("hexadecet", "hexadecets", &IP6Hexadecet<IPv4or6>, pure);
const PropertyOfObject<ip_version, IPv4or6> ipVersion("ip version", "ip versions",
                                                      &GetIPVersionOfThis, pure);

const StringRelations<IPv4> ipv4WithStrings;
const StringRelations<IPv4or6> ipv4or6WithStrings;

// "=", "<", "<=", "unique values" with the "with multiplicity" types, "minimum", "maximum" and
// "extrema", in the exact order.
const ComparableInspectorRegistration<IPv4> ipv4Comparable(pure);
const ComparableInspectorRegistration<IPv6> ipv6Comparable(pure);
const ComparableInspectorRegistration<IPv4or6> ipv4or6Comparable(pure);

} // namespace
