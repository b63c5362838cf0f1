#include "agent/net/dns/DNSMessage.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/net/HostAddressResolver.h"
#include "foundation/io/net/SocketIPAddressList.h"
#include "foundation/io/net/SocketIPAddressNode.h"
#include "foundation/text/charset/IANATranscoder.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A walk over more labels than a legal name can hold is a compression loop.
constexpr int dnsLabelBound = 256;
constexpr std::uint32_t dnsPointerLimit = 0x4000;

std::uint16_t ReadDnsU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t ReadDnsU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
std::uint8_t* PutDnsU16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
    return p + 2;
}
std::uint8_t* PutDnsU32(std::uint8_t* p, std::uint32_t value) {
    p = PutDnsU16(p, value >> 16);
    return PutDnsU16(p, value & 0xFFFF);
}

// Bytes from the wire as message text: printable ASCII as it is, anything else (and the
// backslash) as \xHH, so that any input gives a valid message in every locale.
std::string DnsBytesText(ConstData bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        }
    }
    return text;
}

// `text` is ASCII (details go through DnsBytesText).
[[noreturn]] void ThrowBadDNSName(const std::string& text) {
    throw BadDNSName(StdToUTF8Ref(text));
}
[[noreturn]] void ThrowDNSNameTooLong(const std::string& text) {
    throw DNSNameTooLong(StdToUTF8Ref(text));
}

// The end of the encoded name that starts at `begin`; the pointer is not followed.
const std::uint8_t* EndOfName(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::uint8_t* p = begin;
    if (!(p < end)) throw BadDNSCompressedName();
    while (*p >= 1 && *p <= 63) {
        const long length = *p;
        if (!(length < (end - p) - 1)) throw BadDNSCompressedName();
        p += length + 1;
    }
    if (*p >= 0xC0) {
        if (end - p < 2) throw BadDNSCompressedName();
        return p + 2;
    }
    if (*p == 0) return p + 1;
    throw BadDNSCompressedName();
}

// Up to a fixed number of labels of a name, for texts of over-long names.
std::string BoundedNameText(DNSName name) {
    std::string text;
    for (int i = 0; i < 2 * dnsLabelBound && !name.IsRoot(); ++i) {
        text += DnsBytesText(name.HeadComponent());
        text += '.';
        name = name.TailComponents();
    }
    return text;
}

} // namespace

DNSName::DNSName(const DNSCompressedName& name, ConstData message)
    : DNSName(name.bytes.Start(), message) {}

DNSName::DNSName(const std::uint8_t* position, ConstData message) : message_(message) {
    if (position == nullptr) return;
    const std::uint8_t* p = position;
    // A label that ended at the message's end leaves nothing to read for the rest of the name.
    if (!(p < message.End()))
        ThrowBadDNSName("DNSName(): name >= message.End(), theMessage = " + DnsBytesText(message));
    if (*p >= 0xC0) {
        if (message.End() - p < 2)
            ThrowBadDNSName("DNSName(): message.End() - name < 2, theMessage = " +
                            DnsBytesText(message));
        const std::uint32_t offset = ((p[0] & 0x3Fu) << 8) | p[1];
        if (offset >= message.Size())
            ThrowBadDNSName("DNSName(): offset >= message.Length(), theMessage = " +
                            DnsBytesText(message));
        p = message.Start() + offset;
    }
    if (*p >= 64)
        ThrowBadDNSName("DNSName(): *name >= uncompressedEnd, *name= " + std::to_string(*p));
    if (!(*p < message.End() - p))
        ThrowBadDNSName("DNSName():  *name >= message.End() - name, *name= " + std::to_string(*p));
    position_ = p;
}

ConstData DNSName::HeadComponent() const {
    if (IsRoot()) return ConstData(position_, position_);
    return ConstData(position_ + 1, position_ + 1 + *position_);
}

DNSName DNSName::TailComponents() const {
    if (IsRoot()) return *this;
    return DNSName(position_ + 1 + *position_, message_);
}

bool Identical(const DNSName& a, const DNSName& b) {
    return a.Position() == b.Position();
}

bool operator==(const DNSName& a, const DNSName& b) {
    DNSName x = a;
    DNSName y = b;
    int pairs = 0;
    while (!x.IsRoot() && !y.IsRoot()) {
        if (Identical(x, y)) return true;
        if (!Ascii::EqualIgnoringCase(x.HeadComponent(), y.HeadComponent())) return false;
        if (++pairs >= dnsLabelBound) ThrowBadDNSName("DNSName(): operator== ");
        x = x.TailComponents();
        y = y.TailComponents();
    }
    return x.IsRoot() && y.IsRoot();
}

bool operator<(const DNSName& a, const DNSName& b) {
    DNSName x = a;
    DNSName y = b;
    int pairs = 0;
    while (!x.IsRoot() && !y.IsRoot()) {
        if (Identical(x, y)) return false;
        const long order = Ascii::CompareLowercase(x.HeadComponent(), y.HeadComponent());
        if (order != 0) return order < 0;
        if (++pairs >= dnsLabelBound) ThrowBadDNSName("DNSName(): operator < ");
        x = x.TailComponents();
        y = y.TailComponents();
    }
    return x.IsRoot() && !y.IsRoot();
}

bool operator==(const DNSName& name, ConstData text) {
    DNSName x = name;
    int labels = 0;
    while (!x.IsRoot()) {
        if (++labels >= dnsLabelBound)
            ThrowBadDNSName("DNSName(): operator==  DNSName a, ConstData b");
        const ConstData label = x.HeadComponent();
        if (text.Size() < label.Size()) return false;
        if (!Ascii::EqualIgnoringCase(ConstData(text.Start(), label.Size()), label)) return false;
        text = ConstData(text.Start() + label.Size(), text.End());
        if (!text.IsEmpty()) {
            if (*text.Start() != '.') return false;
            text = ConstData(text.Start() + 1, text.End());
        }
        x = x.TailComponents();
    }
    return text.IsEmpty() || text == ConstData(".");
}

std::string MakeString(const DNSName& name) {
    if (name.IsRoot()) return ".";
    std::string text;
    DNSName x = name;
    for (int labels = 0; !x.IsRoot(); ++labels) {
        if (labels + 1 >= dnsLabelBound)
            ThrowBadDNSName("DNSName(): MakeString() : name = " + DnsBytesText(ConstData(text)) +
                            BoundedNameText(x));
        text += MakeString(x.HeadComponent());
        text += '.';
        x = x.TailComponents();
    }
    return text;
}

AutoUString<UTF8> MakeUString(const DNSName& name, const IANANamedTextEncoding& encoding) {
    std::string text;
    if (name.IsRoot()) text = ".";
    DNSName x = name;
    for (int labels = 0; !x.IsRoot(); ++labels) {
        if (labels + 1 >= dnsLabelBound)
            ThrowBadDNSName("DNSName(): MakeUString() : name = " + BoundedNameText(x));
        text += MakeString(x.HeadComponent());
        text += '.';
        x = x.TailComponents();
    }
    const auto* begin = reinterpret_cast<const IANANamedTextEncoding::Unit*>(text.data());
    try {
        return Transcoder<UTF8, IANANamedTextEncoding>()(
            UStringRef<IANANamedTextEncoding>(encoding, begin, begin + text.size()),
            CharacterSet::Stop);
    } catch (...) {
        ThrowBadDNSName("DNSName(): MakeUString() failed the transcoder");
    }
}

ConstData TarnelTTLRecordPrefix() {
    return ConstData("\x0BTarnelTTL=");
}

bool StartsWithTarnelTTLRecord(ConstData data) {
    return data.Size() >= 12 && data.StartsWith(TarnelTTLRecordPrefix());
}

ConstData operator>>(ConstData input, DNSMessageHeader& value) {
    if (input.Size() < 12) throw BadDNSMessageHeader();
    const std::uint8_t* p = input.Start();
    value.identifier = ReadDnsU16(p);
    const std::uint16_t flags = ReadDnsU16(p + 2);
    value.response = (flags & 0x8000) != 0;
    value.operationCode = static_cast<std::uint8_t>((flags >> 11) & 0x0F);
    value.authoritative = (flags & 0x0400) != 0;
    value.truncated = (flags & 0x0200) != 0;
    value.recursionDesired = (flags & 0x0100) != 0;
    value.recursionAvailable = (flags & 0x0080) != 0;
    value.responseCode = static_cast<std::uint8_t>(flags & 0x0F);
    value.questionCount = ReadDnsU16(p + 4);
    value.answerCount = ReadDnsU16(p + 6);
    value.authorityCount = ReadDnsU16(p + 8);
    value.additionalCount = ReadDnsU16(p + 10);
    return ConstData(p + 12, input.End());
}

Data operator<<(Data destination, const DNSMessageHeader& value) {
    if (destination.Size() < 12) throw DNSMessageHeaderTooLong();
    const std::uint32_t flags =
        (value.response ? 0x8000u : 0u) | ((std::uint32_t{value.operationCode} << 11) & 0x7800u) |
        (value.authoritative ? 0x0400u : 0u) | (value.truncated ? 0x0200u : 0u) |
        (value.recursionDesired ? 0x0100u : 0u) | (value.recursionAvailable ? 0x0080u : 0u) |
        (value.responseCode & 0x000Fu);
    std::uint8_t* p = PutDnsU16(destination.Start(), value.identifier);
    p = PutDnsU16(p, flags);
    p = PutDnsU16(p, value.questionCount);
    p = PutDnsU16(p, value.answerCount);
    p = PutDnsU16(p, value.authorityCount);
    p = PutDnsU16(p, value.additionalCount);
    return Data(p, destination.End());
}

ConstData operator>>(ConstData input, DNSCompressedName& value) {
    const std::uint8_t* end = EndOfName(input.Start(), input.End());
    value.bytes = ConstData(input.Start(), end);
    return ConstData(end, input.End());
}

Data operator<<(Data destination, const DNSCompressedName& value) {
    if (destination.Size() < value.bytes.Size()) throw DNSCompressedNameTooLong();
    return destination << value.bytes;
}

ConstData operator>>(ConstData input, DNSQuestion& value) {
    ConstData rest = input >> value.name;
    if (rest.Size() < 4) throw BadDNSQuestion();
    value.type = ReadDnsU16(rest.Start());
    value.dnsClass = ReadDnsU16(rest.Start() + 2);
    return ConstData(rest.Start() + 4, rest.End());
}

Data operator<<(Data destination, const DNSQuestion& value) {
    if (destination.Size() < value.Length()) throw DNSQuestionTooLong();
    Data rest = destination << value.name.bytes;
    std::uint8_t* p = PutDnsU16(rest.Start(), value.type);
    p = PutDnsU16(p, value.dnsClass);
    return Data(p, destination.End());
}

ConstData operator>>(ConstData input, DNSRecord& value) {
    ConstData rest = input >> value.name;
    if (rest.Size() < 10) throw BadDNSRecord();
    const std::uint8_t* p = rest.Start();
    value.type = ReadDnsU16(p);
    value.dnsClass = ReadDnsU16(p + 2);
    value.timeToLive = ReadDnsU32(p + 4);
    const std::uint16_t length = ReadDnsU16(p + 8);
    p += 10;
    if (static_cast<std::uint32_t>(rest.End() - p) < length) throw BadDNSRecord();
    value.data = ConstData(p, p + length);
    return ConstData(p + length, rest.End());
}

Data operator<<(Data destination, const DNSRecord& value) {
    if (destination.Size() < value.Length() || value.data.Size() > 65535) throw DNSRecordTooLong();
    Data rest = destination << value.name.bytes;
    std::uint8_t* p = PutDnsU16(rest.Start(), value.type);
    p = PutDnsU16(p, value.dnsClass);
    p = PutDnsU32(p, value.timeToLive);
    p = PutDnsU16(p, value.data.Size());
    return Data(p, destination.End()) << value.data;
}

ConstData operator>>(ConstData input, DNSServiceRecordData& value) {
    if (input.Size() < 6) throw BadDNSServiceRecordData();
    const std::uint8_t* p = input.Start();
    value.priority = ReadDnsU16(p);
    value.weight = ReadDnsU16(p + 2);
    value.port = ReadDnsU16(p + 4);
    return ConstData(p + 6, input.End()) >> value.target;
}

Data operator<<(Data destination, const DNSServiceRecordData& value) {
    if (destination.Size() < value.Length()) throw DNSServiceRecordDataTooLong();
    std::uint8_t* p = PutDnsU16(destination.Start(), value.priority);
    p = PutDnsU16(p, value.weight);
    p = PutDnsU16(p, value.port);
    return Data(p, destination.End()) << value.target.bytes;
}

ConstData operator>>(ConstData input, DNSIP4Or6AddressRecordData& value) {
    const std::uint32_t size = value.address.isIPV6() ? 16 : 4;
    if (input.Size() < size) throw BadDNSIP4Or6AddressRecordData();
    IPAddressUnified::VariableSizedAddressOnlyStreamer(value.address)
        .Read(ConstData(input.Start(), size), false);
    return ConstData(input.Start() + size, input.End());
}

Data operator<<(Data destination, const DNSIP4Or6AddressRecordData& value) {
    const ConstData bytes = value.address.FamilyBytes();
    if (destination.Size() < bytes.Size()) throw DNSIP4Or6AddressRecordDataTooLong();
    return destination << bytes;
}

ConstData operator>>(ConstData input, DNSTarnelTTLRecordData& value) {
    if (!StartsWithTarnelTTLRecord(input)) throw BadDNSTarnelTTLRecordData();
    value.value = input.Start()[11];
    return ConstData(input.Start() + 12, input.End());
}

Data operator<<(Data destination, const DNSTarnelTTLRecordData& value) {
    if (destination.Size() < 12) throw DNSTarnelTTLRecordDataTooLong();
    Data rest = destination << TarnelTTLRecordPrefix();
    *rest.Start() = value.value;
    return Data(rest.Start() + 1, rest.End());
}

Data WriteDNSRootName(Data destination) {
    return WriteDNSNameComponent(destination, ConstData());
}

Data WriteDNSNameComponent(Data destination, const ConstData& label) {
    if (label.Size() > 63)
        ThrowBadDNSName("WriteDNSNameComponent(): component length >= 64, component = " +
                        DnsBytesText(label));
    if (destination.Size() < label.Size() + 1)
        ThrowDNSNameTooLong("WriteDNSNameComponent(): component length +1 > destination, "
                            "component = " +
                            DnsBytesText(label));
    *destination.Start() = static_cast<std::uint8_t>(label.Size());
    return Data(destination.Start() + 1, destination.End()) << label;
}

Data operator<<(Data destination, const DNSName& name) {
    DNSName x = name;
    for (int labels = 0; !x.IsRoot(); ++labels) {
        if (labels + 1 >= dnsLabelBound) ThrowBadDNSName("DNSName(): operator<<");
        destination = WriteDNSNameComponent(destination, x.HeadComponent());
        x = x.TailComponents();
    }
    return WriteDNSRootName(destination);
}

namespace {

Data WriteDottedLabels(Data destination, ConstData& text, bool absolute, const char* emptyText) {
    while (!text.IsEmpty()) {
        if (absolute && text == ConstData(".")) break;
        const std::uint32_t dot = text.PositionOf(std::uint8_t{'.'});
        const std::uint32_t length = dot == ConstData::notFound ? text.Size() : dot;
        if (length == 0) ThrowBadDNSName(std::string(emptyText) + DnsBytesText(text));
        destination = WriteDNSNameComponent(destination, ConstData(text.Start(), length));
        text = ConstData(text.Start() + std::min(length + 1, text.Size()), text.End());
    }
    return destination;
}

} // namespace

Data WriteRelativeDNSName(Data destination, ConstData text) {
    return WriteDottedLabels(destination, text, false,
                             "WriteRelativeDNSName(): component is empty for name = ");
}

Data WriteAbsoluteDNSName(Data destination, ConstData text) {
    return WriteDNSRootName(WriteDottedLabels(
        destination, text, true, "WriteAbsoluteDNSName(): component is empty for name = "));
}

Data DNSNameCompressor::Compress(Data destination, const DNSName& name, int budget) {
    if (budget <= 0) {
        std::string text;
        try {
            text = DnsBytesText(ConstData(MakeString(name)));
        } catch (const BadDNSName&) {
            text = BoundedNameText(name);
        }
        ThrowBadDNSName("DNSNameCompressor::Compress(), name = " + text);
    }
    if (name.IsRoot()) return WriteDNSRootName(destination);
    if (written_.find(name) != written_.end())
        return WriteCompressionPointer(destination, *written_.find(name));
    std::uint8_t* head = destination.Start();
    Data rest = WriteDNSNameComponent(destination, name.HeadComponent());
    rest = Compress(rest, name.TailComponents(), budget - 1);
    const auto offset = static_cast<std::uint32_t>(head - messageStart_);
    if (offset < dnsPointerLimit)
        written_.insert(DNSName(head, ConstData(messageStart_, rest.Start())));
    return rest;
}

Data DNSNameCompressor::WriteCompressionPointer(Data destination, const DNSName& remembered) const {
    if (destination.Size() < 2)
        ThrowDNSNameTooLong("DNSNameCompressor::WriteCompressionPointer(), destination= " +
                            DnsBytesText(ConstData(destination)));
    const auto offset = static_cast<std::uint32_t>(remembered.Position() - messageStart_);
    return Data(PutDnsU16(destination.Start(), 0xC000u | offset), destination.End());
}

Data WriteDNSQuestion(Data destination, const DNSName& name, std::uint16_t type,
                      std::uint16_t dnsClass, DNSNameCompressor& compressor) {
    Data rest = compressor.Compress(destination, name, dnsLabelBound);
    if (rest.Size() < 4) throw DNSQuestionTooLong();
    std::uint8_t* p = PutDnsU16(rest.Start(), type);
    return Data(PutDnsU16(p, dnsClass), rest.End());
}

Data WriteDNSRecord(Data destination, const DNSName& name, std::uint16_t type,
                    std::uint16_t dnsClass, unsigned long timeToLive, ConstData data,
                    DNSNameCompressor& compressor) {
    Data rest = compressor.Compress(destination, name, dnsLabelBound);
    if (data.Size() > 65535 || rest.Size() < data.Size() + 10) throw DNSRecordTooLong();
    std::uint8_t* p = PutDnsU16(rest.Start(), type);
    p = PutDnsU16(p, dnsClass);
    p = PutDnsU32(p, static_cast<std::uint32_t>(timeToLive));
    p = PutDnsU16(p, data.Size());
    return Data(p, rest.End()) << data;
}

std::vector<IPAddressUnified> NameToIPAddresses(const UStringRef<UTF8>& name,
                                                ResolveHostAddressesOrderingMode mode) {
    UStringRef<UTF8> host = name;
    const std::size_t size = host.SizeInUnits();
    if (size > 0 && host.begin()[size - 1] == '.') host = host.Middle(0, size - 1);
    std::vector<IPAddressUnified> addresses;
    HostAddressResolver resolver(host, 1, mode, false, 0, IPPROTO_TCP, SOCK_STREAM);
    SocketIPAddressList* list = nullptr;
    while (resolver.GetAddressesForIPAddressFamily(list, true) != 0) {
        if (list == nullptr) continue;
        for (SocketIPAddressNode* node = list->FirstNode(); node != nullptr;
             node = node->NextNode()) {
            if (node->Family() == AF_INET || node->Family() == AF_INET6)
                addresses.emplace_back(*node, false);
        }
    }
    return addresses;
}
