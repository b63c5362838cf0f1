// Fuzz target: arbitrary bytes as what a peer sends the HTTPS server, read by a reading connection
// from a socket. The first byte chooses the chunk size of the reads (1 to 256 bytes, 1024 for 0),
// the second how many bytes arrive as starting data (a kept-alive connection's remainder) before
// the first read. Reading must end in a record, an HTTPRequestError of 400, 414 or 501, or the
// header size error, never anything else; the header set stays near its bound; and the outcome
// must be the same as when the same bytes come in reads of 1024 with no starting data.
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/protocol/ReadingHTTPConnection.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class SilentLogger : public HTTPServerLogger {
public:
    void Critical(const UStringRef<UTF8>&) override {}
    void Debug(const UStringRef<UTF8>&) override {}
    void AuditSSL(const UStringRef<UTF8>&) override {}
};

std::string Text(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The bound is checked before each addition with the new texts alone, so the last addition may
// take the set beyond it by its node and by the growth of a value list (at most doubling it).
bool WithinBound(const HTTPHeaders& headers) {
    return headers.EstimateHeapSize() <=
           2 * std::uint64_t(HTTPHeaders::m_headersTotalSizeLimit) + 4096;
}

// What reading the input gave: the record (with the bytes behind its head, those of the last
// chunk and those never sent) or the error.
std::string Outcome(const std::string& input, std::size_t chunk, std::size_t starting) {
    static HTTPServerConfiguration configuration;
    static const bool defaulted = (configuration.SetDefaults(), true);
    (void)defaulted;
    static SilentLogger logger;
    int pair[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
    ConnectedSocket socket(AutoSOCKET(pair[1]), nullptr, IPAddressUnified(127, 0, 0, 1),
                           configuration);
    ReadingHTTPConnection connection(std::move(socket), configuration, logger, TimeMark(0),
                                     ConstData(input.data(), starting));
    std::size_t sent = starting;
    std::string outcome;
    try {
        if (connection.HasStartingData()) connection.ProcessStartingData();
        while (!connection.IsComplete() && sent < input.size()) {
            const std::size_t size = std::min(chunk, input.size() - sent);
            Require(::write(pair[0], input.data() + sent, size) == ssize_t(size));
            sent += size;
            connection.Read(TimeMark(0));
        }
        const HTTPRequestParameters& record = *connection.Parameters();
        Require(WithinBound(record.headers));
        outcome = connection.IsComplete() ? "complete|" : "incomplete|";
        outcome += Text(record.method.Name()) + "|" + Text(record.url.UText()) + "|";
        for (auto field = record.headers.begin(); !(field == record.headers.end()); ++field)
            outcome += Text(field.Name()) + ":" + Text(field.Value()) + "|";
        if (connection.IsComplete()) outcome += Text(record.remainder) + input.substr(sent);
    } catch (const HTTPRequestError& error) {
        const int status = error.Status();
        Require(status == 400 || status == 414 || status == 501);
        outcome = "error " + std::to_string(status);
    } catch (const ExceptionPL& error) {
        Require(Text(error.uwhat()) ==
                "The maximun allowed size for HTTP headers has been reached.");
        Require(WithinBound(connection.Parameters()->headers));
        outcome = "too large";
    }
    ::close(pair[0]);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t chunk = data[0] == 0 ? 1024 : data[0];
    const std::size_t starting =
        std::min<std::size_t>(data[1] * 4u, std::min<std::size_t>(input.size(), 1024));
    const std::string chunked = Outcome(input, chunk, starting);
    const std::string whole = Outcome(input, 1024, 0);
    if (chunked != whole)
        std::fprintf(stderr,
                     "chunks of %zu after %zu starting bytes: %.200s\nreads of 1024: %.200s\n",
                     chunk, starting, chunked.c_str(), whole.c_str());
    Require(chunked == whole);
    return 0;
}
