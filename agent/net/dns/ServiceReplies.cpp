#include "agent/net/dns/ServiceReplies.h"

#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLInfoErrors.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint16_t dnsClassInternet = 1;
constexpr std::uint16_t dnsTypeA = 1;
constexpr std::uint16_t dnsTypeTXT = 16;
constexpr std::uint16_t dnsTypeAAAA = 28;
constexpr std::uint16_t dnsTypeSRV = 33;
// Room for any legal name.
constexpr std::size_t nameScratchSize = 300;

using NameScratch = std::array<std::uint8_t, nameScratchSize>;

ConstData ReplyBytesOf(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.SizeInUnits());
}

// The name written at the start of `scratch`, as a name over the scratch bytes.
DNSName ScratchName(const NameScratch& scratch) {
    return DNSName(scratch.data(), ConstData(scratch.data(), scratch.size()));
}

// Writes the target name of a URL's host: the invented name of a numeric address (which is
// remembered in `addresses` when given), else the host text in `encoding` as an absolute name.
Data WriteURLTarget(Data window, const ServiceURL& url, ConstData suffix,
                    std::vector<IPAddressUnified>* addresses,
                    const IANANamedTextEncoding& encoding) {
    const URLInfo info(ConstData(url.url));
    const UStringRef<UTF8> host = info.UHost();
    const IPAddressUnified address = ExtractNumericAddress(ReplyBytesOf(host));
    if (address.IsValid() && !address.isAnyAddress()) {
        if (addresses != nullptr) addresses->push_back(address);
        return WriteInventedDNSName(window, address, suffix);
    }
    const AutoUString<IANANamedTextEncoding> converted =
        Transcoder<IANANamedTextEncoding, UTF8>(encoding)(host, CharacterSet::Substitute);
    const auto ref = converted.Ref();
    return WriteAbsoluteDNSName(window, ConstData(ref.begin(), ref.SizeInUnits()));
}

std::uint16_t PortOf(const ServiceURL& url, std::uint16_t defaultPort) {
    const URLInfo info(ConstData(url.url));
    if (!info.HasPort()) return defaultPort;
    const std::uint32_t port = info.Port();
    // An SRV port is 16 bits; a larger number is no port at all, never cut to one.
    if (port > 0xFFFF) throw InvalidPortNumber();
    return static_cast<std::uint16_t>(port);
}

Instant Earlier(Instant a, Instant b) {
    return b < a ? b : a;
}

Instant ExpiryOf(Instant now, std::uint32_t seconds) {
    return now + TimeInterval::Second() * static_cast<std::int64_t>(seconds);
}

std::string HostTextOf(const DNSName& name) {
    const AutoUString<UTF8> text = MakeUString(name, GetZQVNamedTextEncoding());
    const auto ref = text.Ref();
    return std::string(reinterpret_cast<const char*>(ref.begin()), ref.SizeInUnits());
}

HostSelectorEntry CandidateOf(const ServiceRecord& service, std::string hostName, Instant expiry,
                              const IPAddressUnified& address, std::uint8_t ttlLimit) {
    HostSelectorEntry entry;
    entry.hostName = std::move(hostName);
    entry.validUntil = expiry;
    entry.address = address;
    entry.port = service.port;
    entry.priority = service.priority;
    entry.weight = service.weight;
    entry.probeLimit = ttlLimit;
    entry.distanceLow = 0;
    entry.distanceHigh = 255;
    entry.competitionSize = 0;
    entry.competitionWeight = 0;
    return entry;
}

template <class R>
void SortByOwner(std::vector<R>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const R& a, const R& b) { return a.owner < b.owner; });
}

// The records owned by `name` in a vector sorted by owner.
template <class R>
auto OwnedBy(const std::vector<R>& records, const DNSName& name) {
    const auto first = std::partition_point(records.begin(), records.end(),
                                            [&](const R& r) { return r.owner < name; });
    const auto last =
        std::partition_point(first, records.end(), [&](const R& r) { return !(name < r.owner); });
    return std::make_pair(first, last);
}

} // namespace

ServiceRecord::ServiceRecord(const DNSRecord& record, ConstData message, Instant now)
    : owner(record.name, message), expiry(ExpiryOf(now, record.timeToLive)) {
    DNSServiceRecordData data;
    record.data >> data;
    target = DNSName(data.target, message);
    port = data.port;
    priority = data.priority;
    weight = data.weight;
}

AddressRecord::AddressRecord(const DNSRecord& record, ConstData message, Instant now)
    : owner(record.name, message), address(record.type == dnsTypeAAAA, true),
      expiry(ExpiryOf(now, record.timeToLive)) {
    DNSIP4Or6AddressRecordData data;
    data.address = address;
    record.data >> data;
    address = data.address;
}

TarnelTTLRecord::TarnelTTLRecord(const DNSRecord& record, ConstData message, Instant now)
    : owner(record.name, message), expiry(ExpiryOf(now, record.timeToLive)) {
    DNSTarnelTTLRecordData data;
    record.data >> data;
    ttlLimit = data.value;
}

IPAddressUnified ExtractNumericAddress(ConstData text) {
    text = TrimAsciiWhitespace(text);
    if (text.Size() >= 2 && text.Start()[0] == '[' && text.End()[-1] == ']')
        text = ConstData(text.Start() + 1, text.End() - 1);
    return TryTextToIPAddress(text);
}

Data WriteInventedNameComponent(Data window, const IPAddressUnified& address) {
    if (window.Size() < 40)
        throw DNSNameTooLong(UStringRef<UTF8>(
            reinterpret_cast<const UTF8::Unit*>(
                "MakeDNSReplyFromServiceURLs::WriteInventedNameComponent():  destination = "),
            reinterpret_cast<const UTF8::Unit*>(
                "MakeDNSReplyFromServiceURLs::WriteInventedNameComponent():  destination = ") +
                75));
    const auto text = IPAddressToText(address, false, enumIPAddressToTextFormat::WithLeadingZeros,
                                      '_', true, '*');
    const Data rest = Data(window.Start() + 1, window.End()) << text.Bytes();
    *window.Start() = static_cast<std::uint8_t>(rest.Start() - window.Start() - 1);
    return rest;
}

Data WriteInventedDNSName(Data window, const IPAddressUnified& address, ConstData suffix) {
    return WriteAbsoluteDNSName(WriteInventedNameComponent(window, address), suffix);
}

Data WriteMessageHeader(Data window, std::uint16_t answerCount, std::uint16_t additionalCount) {
    DNSMessageHeader header;
    header.response = true;
    header.answerCount = answerCount;
    header.additionalCount = additionalCount;
    return window << header;
}

Data WriteServiceRecord(Data window, const DNSName& ownerName, const ServiceURL& url,
                        std::uint16_t defaultPort, DNSNameCompressor& compressor, ConstData suffix,
                        std::vector<IPAddressUnified>& addresses,
                        const IANANamedTextEncoding& encoding) {
    std::array<std::uint8_t, 6 + nameScratchSize> data{};
    DNSServiceRecordData fields;
    fields.priority = url.priority;
    fields.weight = url.weight;
    fields.port = PortOf(url, defaultPort);
    const Data afterFields = Data(data.data(), data.size()) << fields;
    const Data afterTarget = WriteURLTarget(afterFields, url, suffix, &addresses, encoding);
    return WriteDNSRecord(window, ownerName, dnsTypeSRV, dnsClassInternet, 0,
                          ConstData(data.data(), afterTarget.Start()), compressor);
}

Data WriteAddressRecord(Data window, const IPAddressUnified& address, ConstData suffix,
                        DNSNameCompressor& compressor) {
    NameScratch owner{};
    WriteInventedDNSName(Data(owner.data(), owner.size()), address, suffix);
    return WriteDNSRecord(window, ScratchName(owner), address.isIPV6() ? dnsTypeAAAA : dnsTypeA,
                          dnsClassInternet, 0, address.FamilyBytes(), compressor);
}

Data WriteTarnelTTLRecord(Data window, const DNSName& name, std::uint8_t ttlLimit,
                          DNSNameCompressor& compressor) {
    std::array<std::uint8_t, 12> data{};
    (void)(Data(data.data(), data.size()) << DNSTarnelTTLRecordData{ttlLimit});
    return WriteDNSRecord(window, name, dnsTypeTXT, dnsClassInternet, 0,
                          ConstData(data.data(), data.size()), compressor);
}

Buffer& MakeDNSReplyFromServiceURLs(Buffer& out, ConstData serviceName,
                                    const std::vector<ServiceURL>& urls, std::uint16_t defaultPort,
                                    ConstData suffix, const IANANamedTextEncoding& encoding) {
    const Data window = out.Room();
    if (window.Size() < 12) throw DNSMessageHeaderTooLong();
    std::vector<IPAddressUnified> addresses;
    addresses.reserve(urls.size());
    DNSNameCompressor compressor(window.Start());
    Data rest(window.Start() + 12, window.End());

    for (const ServiceURL& url : urls) {
        NameScratch owner{};
        const Data afterRelative =
            WriteRelativeDNSName(Data(owner.data(), owner.size()), ConstData(url.relativeName));
        WriteAbsoluteDNSName(afterRelative, serviceName);
        rest = WriteServiceRecord(rest, ScratchName(owner), url, defaultPort, compressor, suffix,
                                  addresses, encoding);
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    std::uint32_t additional = 0;
    for (const IPAddressUnified& address : addresses) {
        rest = WriteAddressRecord(rest, address, suffix, compressor);
        ++additional;
    }
    for (const ServiceURL& url : urls) {
        if (url.ttlLimit == 255) continue;
        NameScratch target{};
        WriteURLTarget(Data(target.data(), target.size()), url, suffix, nullptr, encoding);
        rest = WriteTarnelTTLRecord(rest, ScratchName(target), url.ttlLimit, compressor);
        ++additional;
    }
    WriteMessageHeader(window, static_cast<std::uint16_t>(urls.size()),
                       static_cast<std::uint16_t>(additional));
    out.Advance(static_cast<std::uint32_t>(rest.Start() - window.Start()));
    return out;
}

void ExtractServicesAndAddresses(ConstData serviceName, ConstData reply, Instant now,
                                 std::vector<ServiceRecord>& services,
                                 std::vector<AddressRecord>& addresses,
                                 std::vector<TarnelTTLRecord>& ttlRecords) {
    DNSMessageHeader header;
    ConstData rest = reply >> header;
    if (!header.response || header.truncated || header.responseCode != 0) throw BadDNSReply();
    for (std::uint32_t i = 0; i < header.questionCount; ++i) {
        DNSQuestion question;
        rest = rest >> question;
    }
    const std::uint32_t records =
        std::uint32_t{header.answerCount} + header.authorityCount + header.additionalCount;
    for (std::uint32_t i = 0; i < records; ++i) {
        DNSRecord record;
        rest = rest >> record;
        if (record.dnsClass != dnsClassInternet) continue;
        switch (record.type) {
        case dnsTypeSRV:
            if (!serviceName.IsEmpty() && DNSName(record.name, reply) == serviceName)
                services.emplace_back(record, reply, now);
            break;
        case dnsTypeA:
        case dnsTypeAAAA:
            addresses.emplace_back(record, reply, now);
            break;
        case dnsTypeTXT:
            if (StartsWithTarnelTTLRecord(record.data)) ttlRecords.emplace_back(record, reply, now);
            break;
        default:
            break;
        }
    }
}

std::uint8_t LookupTarnelTTL(const DNSName& name, const std::vector<TarnelTTLRecord>& ttlRecords) {
    std::uint8_t limit = 255;
    const auto [first, last] = OwnedBy(ttlRecords, name);
    for (auto it = first; it != last; ++it)
        limit = std::min(limit, it->ttlLimit);
    return limit;
}

void MatchServicesToAddresses(std::vector<ServiceRecord>& services,
                              std::vector<AddressRecord>& addresses,
                              std::vector<TarnelTTLRecord>& ttlRecords, ConstData suffix,
                              std::vector<HostSelectorEntry>& entries) {
    SortByOwner(addresses);
    SortByOwner(ttlRecords);
    std::vector<ServiceRecord> unmatched;
    for (const ServiceRecord& service : services) {
        const auto [first, last] = OwnedBy(addresses, service.target);
        if (first == last) {
            unmatched.push_back(service);
            continue;
        }
        std::string hostName = HostTextOf(service.target);
        if (!suffix.IsEmpty() && ConstData(hostName).EndsWith(suffix)) hostName.clear();
        std::uint8_t limit = LookupTarnelTTL(service.target, ttlRecords);
        if (limit == 0) limit = 1;
        for (auto it = first; it != last; ++it)
            entries.push_back(CandidateOf(service, hostName, Earlier(service.expiry, it->expiry),
                                          it->address, limit));
    }
    services.swap(unmatched);
}

void MatchSingleServiceToAddresses(const ServiceRecord& service,
                                   const std::vector<IPAddressUnified>& addresses, Instant expiry,
                                   std::vector<HostSelectorEntry>& entries) {
    const std::string hostName = HostTextOf(service.target);
    for (const IPAddressUnified& address : addresses)
        entries.push_back(
            CandidateOf(service, hostName, Earlier(service.expiry, expiry), address, 255));
}

std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            std::set<std::string>& unresolved,
                                                            const StopCheck& stopCheck) {
    return MakeHostListFromServiceReply(serviceName, suffix, reply, now, mode, unresolved,
                                        stopCheck, NameToIPAddresses);
}

std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            std::set<std::string>& unresolved,
                                                            const StopCheck& stopCheck,
                                                            const TargetResolver& resolve) {
    std::vector<ServiceRecord> services;
    std::vector<AddressRecord> addresses;
    std::vector<TarnelTTLRecord> ttlRecords;
    ExtractServicesAndAddresses(serviceName, reply, now, services, addresses, ttlRecords);
    std::vector<HostSelectorEntry> entries;
    MatchServicesToAddresses(services, addresses, ttlRecords, suffix, entries);
    while (!services.empty()) {
        const ServiceRecord& service = services.back();
        if (stopCheck) stopCheck();
        const std::string text = HostTextOf(service.target);
        const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
        const std::vector<IPAddressUnified> resolved =
            resolve(UStringRef<UTF8>(begin, begin + text.size()), mode);
        if (resolved.empty()) unresolved.insert(MakeString(service.target.HeadComponent()));
        MatchSingleServiceToAddresses(service, resolved,
                                      Instant::Now() + TimeInterval::Second() * 3600, entries);
        services.pop_back();
    }
    return entries;
}

std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            const StopCheck& stopCheck) {
    std::set<std::string> unresolved;
    return MakeHostListFromServiceReply(serviceName, suffix, reply, now, mode, unresolved,
                                        stopCheck);
}
