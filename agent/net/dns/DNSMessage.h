// The DNS message codec: readers and writers of the wire form of DNS messages (header, questions,
// resource records, SRV, A/AAAA and the agent's TTL text record data), the domain names inside a
// message with their comparison, text forms and compression, and one resolver call.
//
// A reader is operator>>(ConstData input, T&): it takes the value from the front of the input and
// returns the rest. A writer is operator<<(Data destination, const T&): it puts the value at the
// front and returns the room left. Parsed names and data are views into the message, which the
// caller keeps alive. Every integer on the wire is big-endian. All failures are exceptions.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Codec failures; what() is the class name.
class BadDNSMessageHeader : public DebuggableException {};
class DNSMessageHeaderTooLong : public DebuggableException {};
class BadDNSCompressedName : public DebuggableException {};
class DNSCompressedNameTooLong : public DebuggableException {};
class BadDNSQuestion : public DebuggableException {};
class DNSQuestionTooLong : public DebuggableException {};
class BadDNSRecord : public DebuggableException {};
class DNSRecordTooLong : public DebuggableException {};
class BadDNSServiceRecordData : public DebuggableException {};
class DNSServiceRecordDataTooLong : public DebuggableException {};
class BadDNSIP4Or6AddressRecordData : public DebuggableException {};
class DNSIP4Or6AddressRecordDataTooLong : public DebuggableException {};
class BadDNSTarnelTTLRecordData : public DebuggableException {};
class DNSTarnelTTLRecordDataTooLong : public DebuggableException {};

// A malformed name or label, a walk of more than 255 labels, an empty label in a dotted text, or a
// failed conversion; the message says which.
class BadDNSName : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// A label or a compression pointer does not fit in the destination.
class DNSNameTooLong : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

struct DNSMessageHeader {
    std::uint16_t identifier = 0;
    bool response = false;
    std::uint8_t operationCode = 0;
    bool authoritative = false;
    bool truncated = false;
    bool recursionDesired = false;
    bool recursionAvailable = false;
    std::uint8_t responseCode = 0;
    std::uint16_t questionCount = 0;
    std::uint16_t answerCount = 0;
    std::uint16_t authorityCount = 0;
    std::uint16_t additionalCount = 0;
};

// Exactly the bytes of one encoded name where it lies: labels ended by a zero byte or by a
// two-byte compression pointer (not followed).
struct DNSCompressedName {
    ConstData bytes;
};

// A domain name inside a message: the message and the position of the current label's length
// byte (a zero byte, or no position, is the root). At most one pointer is followed at the start;
// the label reached is checked. Owns nothing.
class DNSName {
public:
    DNSName() = default;
    DNSName(const DNSCompressedName& name, ConstData message);
    DNSName(const std::uint8_t* position, ConstData message);

    bool IsRoot() const { return position_ == nullptr || *position_ == 0; }
    // The current label without its length byte.
    ConstData HeadComponent() const;
    // The name that starts behind the current label (a pointer there is followed).
    DNSName TailComponents() const;
    const std::uint8_t* Position() const { return position_; }
    ConstData Message() const { return message_; }

private:
    ConstData message_;
    const std::uint8_t* position_ = nullptr;
};

// Same position in memory; the messages are not compared.
bool Identical(const DNSName& a, const DNSName& b);
// Same labels, ASCII case ignored. BadDNSName after 255 equal labels (a pointer loop).
bool operator==(const DNSName& a, const DNSName& b);
// A strict weak order, label by label from the left, case-insensitive.
bool operator<(const DNSName& a, const DNSName& b);
// The name against dotted text, ASCII case ignored; one trailing dot (or a lone "." after it)
// is accepted.
bool operator==(const DNSName& name, ConstData text);
// Each label followed by "."; the root gives ".".
std::string MakeString(const DNSName& name);
// The same text taken in `encoding` and converted to UTF-8.
AutoUString<UTF8> MakeUString(const DNSName& name, const IANANamedTextEncoding& encoding);

struct DNSQuestion {
    DNSCompressedName name;
    std::uint16_t type = 0;
    std::uint16_t dnsClass = 0;
    std::uint32_t Length() const { return name.bytes.Size() + 4; }
};

struct DNSRecord {
    DNSCompressedName name;
    std::uint16_t type = 0;
    std::uint16_t dnsClass = 0;
    std::uint32_t timeToLive = 0;
    ConstData data;
    std::uint32_t Length() const { return name.bytes.Size() + data.Size() + 10; }
};

struct DNSServiceRecordData {
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    std::uint16_t port = 0;
    DNSCompressedName target;
    std::uint32_t Length() const { return 6 + target.bytes.Size(); }
};

// The family is not on the wire: set the address's family before reading.
struct DNSIP4Or6AddressRecordData {
    IPAddressUnified address;
};

// The TTL limit record: 0x0B, "TarnelTTL=", one raw value byte.
struct DNSTarnelTTLRecordData {
    std::uint8_t value = 0;
};

ConstData TarnelTTLRecordPrefix();
// True when `data` starts with the prefix and holds at least 12 bytes.
bool StartsWithTarnelTTLRecord(ConstData data);

ConstData operator>>(ConstData input, DNSMessageHeader& value);
ConstData operator>>(ConstData input, DNSCompressedName& value);
ConstData operator>>(ConstData input, DNSQuestion& value);
ConstData operator>>(ConstData input, DNSRecord& value);
ConstData operator>>(ConstData input, DNSServiceRecordData& value);
ConstData operator>>(ConstData input, DNSIP4Or6AddressRecordData& value);
ConstData operator>>(ConstData input, DNSTarnelTTLRecordData& value);

Data operator<<(Data destination, const DNSMessageHeader& value);
Data operator<<(Data destination, const DNSCompressedName& value);
Data operator<<(Data destination, const DNSQuestion& value);
Data operator<<(Data destination, const DNSRecord& value);
Data operator<<(Data destination, const DNSServiceRecordData& value);
Data operator<<(Data destination, const DNSIP4Or6AddressRecordData& value);
Data operator<<(Data destination, const DNSTarnelTTLRecordData& value);
// The name in full, without compression.
Data operator<<(Data destination, const DNSName& name);

Data WriteDNSRootName(Data destination);
Data WriteDNSNameComponent(Data destination, const ConstData& label);
// The labels of a dotted text, without the terminating zero byte.
Data WriteRelativeDNSName(Data destination, ConstData text);
// The labels of a dotted text and the terminating zero byte.
Data WriteAbsoluteDNSName(Data destination, ConstData text);

// Name compression for one message being written; offsets count from the message start.
class DNSNameCompressor {
public:
    explicit DNSNameCompressor(const std::uint8_t* messageStart) : messageStart_(messageStart) {}

    Data Compress(Data destination, const DNSName& name, int budget);
    Data WriteCompressionPointer(Data destination, const DNSName& remembered) const;

private:
    const std::uint8_t* messageStart_;
    std::set<DNSName> written_;
};

Data WriteDNSQuestion(Data destination, const DNSName& name, std::uint16_t type,
                      std::uint16_t dnsClass, DNSNameCompressor& compressor);
Data WriteDNSRecord(Data destination, const DNSName& name, std::uint16_t type,
                    std::uint16_t dnsClass, unsigned long timeToLive, ConstData data,
                    DNSNameCompressor& compressor);

// The IPv4 and IPv6 addresses of a host name (one trailing dot ignored); empty when it does not
// resolve.
std::vector<IPAddressUnified> NameToIPAddresses(const UStringRef<UTF8>& name,
                                                ResolveHostAddressesOrderingMode mode);
