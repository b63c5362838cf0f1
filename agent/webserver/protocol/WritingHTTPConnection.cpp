// Writing one response.
#include "agent/webserver/protocol/WritingHTTPConnection.h"

#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/net/SSLErrors.h"
#include "foundation/core/bytes/Ascii.h"

#include <algorithm>
#include <array>

namespace {

constexpr TimeInterval cWriteLookAhead(15000);
constexpr std::uint64_t cNoMaximum = 18446744073709551615ull;

// The connection's own value unless the share is smaller; a share of 0 is none.
std::uint64_t Combine(std::uint64_t share, std::uint64_t own) {
    return share == 0 ? own : std::min(share, own);
}

double Combine(double share, double own) {
    return share == 0 ? own : std::min(share, own);
}

Bandwidth PerSecond(std::uint64_t bytes) {
    return Bandwidth(bytes, TimeInterval::Second());
}

} // namespace

WritingHTTPConnection::WritingHTTPConnection(const std::shared_ptr<HTTPRequestParameters>& request,
                                             std::unique_ptr<AsyncDataReader> reader,
                                             const HTTPServerConfiguration& configuration,
                                             const HTTPThrottleSettings& throttleSettings,
                                             HTTPServerLogger& logger, ThrottleClock clock)
    : request(request), reader(std::move(reader)), writer(request->socket),
      configuration(configuration), logger(logger), throttleSettings(throttleSettings),
      throttle(nullptr, clock), lastActivity(clock()) {
    throttle.Throttle().StartThrottle();
    throttle.ArrivalInput().Start();
}

bool WritingHTTPConnection::IsDynamic() const {
    return configuration.dynamicThrottleEnabled && throttleSettings.dynamic.enabled;
}

void WritingHTTPConnection::UpdateBandwidthThrottling(
    std::uint64_t dynamicMaxShare, std::uint64_t dynamicMinShare, double percentageShare,
    std::uint64_t staticShare, const std::map<std::string, std::uint64_t>& groupCounts) {
    const HTTPThrottleSettings& own = throttleSettings;
    if (own.bytesPerSecond != 0) {
        std::uint64_t rate = own.bytesPerSecond;
        if (!own.throttleGroup.empty()) {
            const auto group = groupCounts.find(own.throttleGroup);
            if (group != groupCounts.end() && group->second != 0)
                rate = std::max<std::uint64_t>(rate / group->second, 1);
        }
        staticShare = Combine(staticShare, rate);
    }
    if (own.dynamic.maxBytesPerSecond != 0)
        dynamicMaxShare = Combine(dynamicMaxShare, own.dynamic.maxBytesPerSecond);
    if (own.dynamic.minBytesPerSecond != 0)
        dynamicMinShare = Combine(dynamicMinShare, own.dynamic.minBytesPerSecond);
    if (own.dynamic.percentage != 0)
        percentageShare = Combine(percentageShare, own.dynamic.percentage / 100.0);

    staticLimit = staticShare;
    const bool dynamic = IsDynamic();
    throttle.Pacer().SetDecayingDebtEnabled(dynamic);
    if (dynamic) {
        throttle.Policy().SetMaximumBandwidth(
            PerSecond(dynamicMaxShare == 0 ? cNoMaximum : dynamicMaxShare));
        throttle.Pacer().SetMinimumBandwidth(dynamicMinShare == 0 ? Bandwidth()
                                                                  : PerSecond(dynamicMinShare));
        throttle.Policy().SetTargetLoad(
            percentageShare <= 0 || percentageShare > 1.0 ? 1.0 : percentageShare);
    } else {
        throttle.Policy().SetMaximumBandwidth(
            PerSecond(staticShare == 0 ? cNoMaximum : staticShare));
    }
}

bool WritingHTTPConnection::WantsRead() const {
    return IsDynamic();
}

bool WritingHTTPConnection::WantsWrite(TimeMark now) {
    DataThrottle& pacer = throttle.Throttle();
    if (pacer.TimeForBurst() > Later(now, cWriteLookAhead) || pacer.SizeOfBurst() == 0) {
        // Waiting on the pacer is not idleness, unless the wait follows a write that moved
        // nothing: then the response is stuck (a file cut short) and the idle limit must end it.
        if (lastWriteTookBytes) lastActivity = now;
        return false;
    }
    return !reader->Finished();
}

void WritingHTTPConnection::Abandon() {
    if (!reader->Finished()) request->socket.Reset();
}

void WritingHTTPConnection::Write(TimeMark now) {
    try {
        const std::uint32_t burst = throttle.Throttle().SizeOfBurst();
        const std::uint32_t written = reader->Write(writer, burst);
        throttle.Throttle().RecordBurst(now, written, burst);
        lastWriteTookBytes = written > 0;
        if (written > 0) {
            lastActivity = now;
            bytesSent += written;
        }
    } catch (...) {
        Abandon();
        throw;
    }
    if (reader->Finished() && !WantsRead()) Close();
}

void WritingHTTPConnection::Read(TimeMark) {
    try {
        std::array<std::uint8_t, 1024> bytes;
        Buffer window(Data(bytes.data(), bytes.data() + bytes.size()));
        const std::uint32_t read = request->socket.Read(window);
        if (read == 0) throw SocketClosedError();
        throttle.ArrivalInput().Receive(ConstData(bytes.data(), bytes.data() + read));
    } catch (...) {
        Abandon();
        throw;
    }
    if (reader->Finished() && throttle.Policy().BytesAcknowledged() >= bytesSent) Close();
}

void WritingHTTPConnection::CheckIdle(TimeMark now) {
    if (now - lastActivity > configuration.writeTimeout) Close();
}

void WritingHTTPConnection::Close() {
    throttle.Throttle().StopThrottle();
    throttle.ArrivalInput().ReceiveEnd();
    logger.Debug(LogText(U8("Closing HTTP connection on {ip}"),
                         TextOf(AddressText(request->clientAddress))));
    const UStringRef<UTF8> connection = request->headers.ValueOrEmpty(U8("Connection"));
    const bool keep = configuration.useKeepAlive &&
                      !Ascii::EqualIgnoringCase(ConstData(connection.begin(), connection.end()),
                                                ConstData("Close")) &&
                      request->method == HTTPMethod::Get() && reader->Finished();
    if (!keep) request->socket.Reset();
    closed = true;
}
