// The control manager's selected relay, preferred relay and connection events. The selection is
// kept in the global option store as "HostSelector", the percent-encoded binary form of the
// entry, beside "GatherUrl", the gather URL it was made for.
#include "agent/control/commands/ControlCommands.h"

#include "agent/net/SelectedHostSelectorEntry.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/net/IPAddressText.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr std::string_view cHostSelectorName = "HostSelector";
constexpr std::string_view cGatherUrlName = "GatherUrl";

// Letters, digits, the space and "-" stand as they are.
const ByteSet& HostSelectorCharacters() {
    // Built on the first call and shared afterwards. "%" is not in the set, so a raw "%" byte in
    // the binary entry is itself escaped and decoding stays unambiguous.
    static const ByteSet set = [] {
        ByteSet letters = ByteSet::Range('a', 'z');
        letters |= ByteSet::Range('A', 'Z');
        letters |= ByteSet::Range('0', '9');
        letters |= ByteSet::Of(" -");
        return letters;
    }();
    return set;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return Ascii::EqualIgnoringCase(ConstData(a.data(), a.size()), ConstData(b.data(), b.size()));
}

// Spelled out instead of calling isspace, whose answer depends on the locale and which is
// undefined for negative char values, such as UTF-8 bytes where char is signed.
bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string TrimAsciiSpace(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), IsAsciiSpace);
    // base() of the reverse iterator points one past the last character kept, so it serves
    // directly as the end of the range.
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsAsciiSpace).base();
    // For text of spaces only, `first` is the end and `last` the beginning. The comparison catches
    // that, since building a string from a reversed range is undefined.
    return first < last ? std::string(first, last) : std::string();
}

// The seek list lower-cased, "." read as "_", split at ";" with each item trimmed; the empty
// list is the single item "*".
std::vector<std::string> AffiliationSeekItems(std::string list) {
    for (char& c : list) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '.') c = '_';
    }
    list = TrimAsciiSpace(list);
    if (list.empty()) return {"*"};
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(';', start);
        // At the last item `end` is npos, and the huge count that results makes substr take the
        // rest of the text. Empty items are kept: " A.B; c ;" gives "a_b", "c" and an empty item.
        items.push_back(TrimAsciiSpace(list.substr(start, end - start)));
        if (end == std::string::npos) return items;
        start = end + 1;
    }
}

std::uint32_t Clamped(std::uint32_t value, std::uint32_t least, std::uint32_t most) {
    return std::clamp(value, least, most);
}

} // namespace

// The stored time has to be in place, in both the field and the retry timer, before
// NeedToRelaySelect is asked, because the answer is returned to the caller as the need at startup.
bool ControlCommands::InitLastRelaySelectTime(const std::string&, const std::string& gatherUrl) {
    Services().RelaySelectLog("Gather URL: " + gatherUrl + ".");
    if (const std::optional<Instant> stored = Services().GetLastRelaySelectTime()) {
        lastRelaySelectedTime = *stored;
        if (Services().RelaySelectMessagesEnabled())
            Services().RelaySelectLog("Last selection time: " +
                                      Services().LocalTimeOfDayText(lastRelaySelectedTime) + ".");
        GetRetryTimer().MarkSuccess(lastRelaySelectedTime);
    }
    // Required by the call, but its value is dropped here: a delay asked for after an IP change is
    // not passed on.
    bool delayAfterIPChange = false;
    const bool needed = NeedToRelaySelect(delayAfterIPChange);
    Services().RelaySelectLog(
        std::string("Need Relay selection: ") + (needed ? "true" : "false") + " - Reason: " +
        std::string(GetRegisterOrRelaySelectReasonDescription(relaySelectReason)) + ".");
    HostSelectorEntry entry;
    if (LoadSelectedRelay(entry, gatherUrl))
        Services().RelaySelectLog("Host selector entry: " + entry.hostName + " .");
    // Runs whether or not the load succeeded. Without a saved relay for this URL, the
    // default-constructed entry becomes the selected one.
    SetSelectedHostSelectorEntry(entry);
    return needed;
}

void ControlCommands::SaveSelectedRelay(const std::string& gatherUrl) {
    const HostSelectorEntry& entry = SelectedHostSelectorEntry();
    // FlattenedLength sizes the buffer before the entry is streamed into it. The cursor then tells
    // how many bytes were really written, and only those are encoded.
    std::vector<std::uint8_t> room(FlattenedLength(entry));
    Buffer out(Data(room.data(), room.size()));
    out << entry;
    const ConstData written(room.data(), static_cast<std::size_t>(out.Cursor() - room.data()));
    Services().SetGlobalOption(cHostSelectorName, PercentEncode(written, HostSelectorCharacters()));
    // The URL must be saved with the entry, as LoadSelectedRelay rejects an entry whose stored URL
    // differs from the one asked for.
    Services().SetGlobalOption(cGatherUrlName, gatherUrl);
}

bool ControlCommands::LoadSelectedRelay(HostSelectorEntry& entry, const std::string& gatherUrl) {
    // Only failures end here: a thread cancellation's unwinding is no std::exception.
    try {
        const std::optional<std::string> stored = Services().GetGlobalOption(cHostSelectorName);
        if (!stored) return false;
        const std::string bytes = PercentDecode(ConstData(*stored));
        const std::optional<std::string> storedUrl = Services().GetGlobalOption(cGatherUrlName);
        // An exact, case-sensitive comparison. This return and the one for a missing option leave
        // `entry` as the caller passed it, so callers here pass a freshly constructed one.
        if (!storedUrl || *storedUrl != gatherUrl) return false;
        ConstBuffer in{ConstData(bytes)};
        in >> entry;
        return true;
    } catch (const std::exception&) {
        // The extraction may have filled some fields before it threw, so the entry is reset rather
        // than left half read.
        entry = HostSelectorEntry();
        return false;
    }
}

void ControlCommands::ClearSelectedRelay() {
    Services().SetGlobalOption(cHostSelectorName, "");
    Services().SetGlobalOption(cGatherUrlName, "");
    lastRelaySelectedTime = Instant::Jan_1_1970_GMT();
    // The timer ignores a success older than its last attempt: start it afresh, so that the
    // success in 1970 makes the next selection due at once.
    retryTimer.reset();
    GetRetryTimer().MarkSuccess(lastRelaySelectedTime);
    Services().SetLastRelaySelectTime(lastRelaySelectedTime);
}

// The tests run in order and the first that holds decides. An unregistered agent has no preferred
// relay, even on a relay or server machine. When neither the manual hosts nor the affiliation
// match, the hop distance of the relay saved for the action site's URL is the last resort.
bool ControlCommands::IsPreferredRelay() {
    if (unregistered) return false;
    if (Services().IsLocalRelayOrServer()) return true;
    if (!Services().GetRelaySelectAutomatic()) {
        if (ManualRelayIsPreferred()) return true;
    } else if (!s_affiliatedTo.empty() && AffiliationIsPreferred()) {
        return true;
    }
    HostSelectorEntry entry;
    if (!LoadSelectedRelay(entry, Services().ActionSiteUrl())) return false;
    const std::uint32_t maximumHops =
        Clamped(Services().NumericOption("_ZELClient_PreferredRelay_MaximumHopCount", 1), 0, 255);
    // Both ends of the distance range must lie strictly below the limit. With the default of 1
    // only a distance of 0 passes, and a limit of 0 lets none pass.
    return entry.distanceLow < maximumHops && entry.distanceHigh < maximumHops;
}

bool ControlCommands::ManualRelayIsPreferred() {
    const std::string base = Services().BaseRelayHost();
    // Without a base relay host there is nothing to compare, so neither configured host can match.
    if (base.empty()) return false;
    const std::string primary = Services().PrimaryDownloadRelayHost();
    const std::string secondary = Services().SecondaryDownloadRelayHost();
    return (!primary.empty() && SameIgnoringCase(primary, base)) ||
           (!secondary.empty() && SameIgnoringCase(secondary, base));
}

bool ControlCommands::AffiliationIsPreferred() {
    const std::uint32_t toCheck = Clamped(
        Services().NumericOption("_ZELClient_PreferredRelay_MaxAffiliationsToCheck", 1), 1, 255);
    const std::vector<std::string> items =
        AffiliationSeekItems(Services().GetAffiliationSeekList());
    // Positions in the list count towards the limit, including empty and "*" items that can never
    // match. With the default of 1, the list "*;east" stops after "*", so the affiliation "east"
    // is not preferred.
    for (std::size_t i = 0; i < items.size() && i < toCheck; ++i) {
        const std::string& item = items[i];
        if (!item.empty() && item != "*" && SameIgnoringCase(item, s_affiliatedTo)) return true;
    }
    return false;
}

// More than a getter: it re-reads the option, taken as true when unset, and passes it through the
// setter, so a change from false to true found here triggers the connection event.
bool ControlCommands::GetConnectedToZELNetwork(AuthenticationHandler* authentication) {
    SetConnectedToZELNetwork(
        Services().BooleanOption("_ZELClient_Comm_ConnectedToZELNetwork", true), authentication);
    return connectedToNetwork;
}

void ControlCommands::SetConnectedToZELNetwork(bool connected,
                                               AuthenticationHandler* authentication) {
    // The field starts out true, so a first call with true changes nothing and triggers no event.
    if (connected == connectedToNetwork) return;
    Services().SetOptionValueBoolean("_ZELClient_Comm_ConnectedToZELNetwork", connected);
    // Updated before the event is triggered, so code reached from the event already sees the new
    // state.
    connectedToNetwork = connected;
    if (connected) TriggerConnectionEvent(authentication);
}

bool ControlCommands::GetConnectionTriggersEnabled() {
    return Services().BooleanOption("_ZELClient_Comm_EnableConnectionTriggers", false);
}

void ControlCommands::TriggerConnectionEvent(AuthenticationHandler* authentication) {
    // Sent even when connection triggers are disabled; only the steps below depend on that option.
    Services().ConnectionEventMessage();
    if (!GetConnectionTriggersEnabled()) return;
    // A registration already forced for another reason keeps that reason, since ForceRegister
    // retains the first until it is consumed.
    if (unregistered) ForceRegister(RegisterOrRelaySelectReason::ConnectionEvent);
    Services().SetRelaySelectorConnectionEvent();
    Services().PollForCommands(authentication, true);
    Services().TriggerNonTimerRetry();
    Services().ForceReport();
    Services().NonTimerTriggerPendingDownloads();
}

void ControlCommands::SetConnectedAddress(const std::string& text) {
    // The cast only relabels the bytes as UTF-8 and converts nothing, so `text` must already be in
    // that encoding.
    IPAddressUnified address = TryUTextToIPAddress(EncodingCast<UStringRef<UTF8>>(text));
    // Unmapping before the address is stored gives a relay reached over IPv4 the same value
    // whichever form the text had.
    if (address.isIPV4Mapped()) address.unmapToIPV4();
    connectedAddress = address;
}
