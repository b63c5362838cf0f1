// Service replies and host lists: configured relay URLs become a DNS reply of the form a DNS
// server sends for an SRV query (MakeDNSReplyFromServiceURLs), and any such reply, synthetic,
// stored or real, becomes the list of relay candidates (MakeHostListFromServiceReply). Numeric
// hosts are published under invented names: one label spelling the address ("10_1_2_3") in front
// of a suffix.
#pragma once

#include "agent/net/dns/DNSMessage.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/time/Instant.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The reply is not a successful, complete response (QR 0, TC 1 or a non-zero RCODE).
class BadDNSReply : public DebuggableException {};

// A configured relay URL and the SRV fields it is published under. Texts are UTF-8.
struct ServiceURL {
    std::string url;
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    // Labels put in front of the service name to form the SRV owner name; may be empty.
    std::string relativeName;
    // Published as a TTL text record for the target; 255 publishes none.
    std::uint8_t ttlLimit = 255;
};

struct ServiceRecord {
    ServiceRecord(const DNSRecord& record, ConstData message, Instant now);
    DNSName owner;
    DNSName target;
    std::uint16_t port = 0;
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    Instant expiry;
};

struct AddressRecord {
    AddressRecord(const DNSRecord& record, ConstData message, Instant now);
    DNSName owner;
    IPAddressUnified address;
    Instant expiry;
};

struct TarnelTTLRecord {
    TarnelTTLRecord(const DNSRecord& record, ConstData message, Instant now);
    DNSName owner;
    std::uint8_t ttlLimit = 255;
    Instant expiry;
};

// Raises when the caller asks to stop; the exception ends the name resolution.
using StopCheck = std::function<void()>;
// Resolves a target name (NameToIPAddresses unless a caller stands in another).
using TargetResolver = std::function<std::vector<IPAddressUnified>(
    const UStringRef<UTF8>&, ResolveHostAddressesOrderingMode)>;

// Writes the reply at the start of `out`'s room and advances `out` past it. The service name and
// the suffix are dotted UTF-8 texts; host names go on the wire in `encoding`.
Buffer& MakeDNSReplyFromServiceURLs(Buffer& out, ConstData serviceName,
                                    const std::vector<ServiceURL>& urls, std::uint16_t defaultPort,
                                    ConstData suffix, const IANANamedTextEncoding& encoding);

// The candidates of a reply: first those whose addresses the reply holds (service order,
// addresses in owner order), then those resolved by name (last unmatched service first). The
// first labels of targets that did not resolve are added to `unresolved`.
std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            std::set<std::string>& unresolved,
                                                            const StopCheck& stopCheck);
std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            const StopCheck& stopCheck);
// The same with `resolve` in place of NameToIPAddresses.
std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData suffix,
                                                            ConstData reply, Instant now,
                                                            ResolveHostAddressesOrderingMode mode,
                                                            std::set<std::string>& unresolved,
                                                            const StopCheck& stopCheck,
                                                            const TargetResolver& resolve);

// Building blocks of the synthesis; each writes at the start of the window and returns the rest.
Data WriteMessageHeader(Data window, std::uint16_t answerCount, std::uint16_t additionalCount);
Data WriteServiceRecord(Data window, const DNSName& ownerName, const ServiceURL& url,
                        std::uint16_t defaultPort, DNSNameCompressor& compressor, ConstData suffix,
                        std::vector<IPAddressUnified>& addresses,
                        const IANANamedTextEncoding& encoding);
Data WriteAddressRecord(Data window, const IPAddressUnified& address, ConstData suffix,
                        DNSNameCompressor& compressor);
Data WriteTarnelTTLRecord(Data window, const DNSName& name, std::uint8_t ttlLimit,
                          DNSNameCompressor& compressor);
Data WriteInventedDNSName(Data window, const IPAddressUnified& address, ConstData suffix);
Data WriteInventedNameComponent(Data window, const IPAddressUnified& address);
// The address a host text (brackets allowed) spells; invalid when it spells none.
IPAddressUnified ExtractNumericAddress(ConstData text);

// Reading blocks.
void ExtractServicesAndAddresses(ConstData serviceName, ConstData reply, Instant now,
                                 std::vector<ServiceRecord>& services,
                                 std::vector<AddressRecord>& addresses,
                                 std::vector<TarnelTTLRecord>& ttlRecords);
void MatchServicesToAddresses(std::vector<ServiceRecord>& services,
                              std::vector<AddressRecord>& addresses,
                              std::vector<TarnelTTLRecord>& ttlRecords, ConstData suffix,
                              std::vector<HostSelectorEntry>& entries);
void MatchSingleServiceToAddresses(const ServiceRecord& service,
                                   const std::vector<IPAddressUnified>& addresses, Instant expiry,
                                   std::vector<HostSelectorEntry>& entries);
// The smallest limit among the records owned by `name` (sorted by owner); 255 when none.
std::uint8_t LookupTarnelTTL(const DNSName& name, const std::vector<TarnelTTLRecord>& ttlRecords);
