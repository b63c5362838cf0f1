// WritingHTTPConnectionPool: the output side of the HTTPS server. Every response, a generated
// page or a file under the document root, becomes one writing connection that the pool owns until
// it is written or abandoned. The pool maps request paths onto files (never outside the document
// root), reads the request's byte range, adds the server's fixed headers, limits the file
// transfers that run at once, shares the configured bandwidth among its connections on every pass
// of the poll loop, and services the connections whose sockets are ready.
//
// RangeHeader reads one "bytes={first}-{last}" range; WriteServerHeaders makes the header lines
// every response carries.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/contenttypes/ReadContentType.h"
#include "agent/webserver/net/SocketSet.h"
#include "agent/webserver/protocol/AsyncHTTPReaders.h"
#include "agent/webserver/protocol/HTTPResponse.h"
#include "agent/webserver/protocol/WritingHTTPConnection.h"
#include "agent/webserver/throttle/HTTPThrottleSettings.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/threads/MutexGuarded.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

// The last byte of a "Range" lies before its first.
class InvalidRange : public DebuggableException {};

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;
inline constexpr ByteRange cWholeFile{0, 18446744073709551615ull};

// The request's range, both ends inclusive, or the whole file. Throws InvalidRange, and the
// decimal reader's NotANumeral and NumeralTooLarge.
ByteRange RangeHeader(const HTTPHeaders& headers);
// "Date", then "Connection: close" without keep-alive and "x-zel-sendbackchannel: 1" for a
// dynamic peer when the server allows it; each line ends in CR LF.
void WriteServerHeaders(Buffer& out, const HTTPServerConfiguration& configuration,
                        const HTTPThrottleSettings& settings);

// A file reader that holds one of the pool's places for file transfers while it lives.
class AsyncCountingHTTPFileReader : public AsyncHTTPFileReader {
public:
    AsyncCountingHTTPFileReader(std::unique_ptr<FileReadingPath> file, const ByteRange& range,
                                Instant lastModified, const HTTPResponse& response,
                                ConstData extraHeaderText,
                                MutexGuarded<std::uint32_t>* activeFileReaders);
    ~AsyncCountingHTTPFileReader() override;

private:
    MutexGuarded<std::uint32_t>* activeFileReaders;
};

class WritingHTTPConnectionPool {
public:
    // The clocks are those of the connections' pacing and of the times the responses carry.
    using WallClock = Instant (*)();
    explicit WritingHTTPConnectionPool(const HTTPServerConfiguration& configuration,
                                       ThrottleClock clock = &TimeMark::Now,
                                       WallClock wallClock = &Instant::Now);
    WritingHTTPConnectionPool(const WritingHTTPConnectionPool&) = delete;
    WritingHTTPConnectionPool& operator=(const WritingHTTPConnectionPool&) = delete;

    void SendResponse(const std::shared_ptr<HTTPRequestParameters>& request,
                      const HTTPResponse& response);
    // The file, or the error response that fits: 404, 403, 500 or 503. The range's errors leave.
    void SendFile(const std::shared_ptr<HTTPRequestParameters>& request,
                  const FileLocation& location, bool asAttachment);
    // The path mapped under the document root, component by component: 400 for "..", or for a
    // "/", "\" or NUL inside a component (the name before a NUL is another file's).
    void SendFile(const std::shared_ptr<HTTPRequestParameters>& request, const URLPath& path,
                  const IANANamedTextEncoding& fallbackEncoding, bool asAttachment);

    void AddSocketsForSelect(SocketSet& sockets);
    void PumpSockets(SocketSet& sockets, TimeMark now);
    void CloseAll();

    std::uint64_t ThrottleBPSPerConnection(std::uint64_t kbps) const;
    double ThrottlePercentagePerConnection() const;
    std::map<std::string, std::uint64_t> GetThrottleGroupCountMap() const;

    std::size_t Size() const { return connections.size(); }
    const std::list<std::unique_ptr<WritingHTTPConnection>>& Connections() const {
        return connections;
    }
    std::uint32_t ActiveFileReaders() const { return *activeFileReaders.Acquire(); }

private:
    void AddFixedHeaders(HTTPResponse& response) const;
    // A response with the fixed headers alone, made again when the configuration's choice of
    // them changed: most file responses carry no other header.
    const HTTPResponse& FixedHeadersOnly();
    std::string ServerHeaderText(const HTTPThrottleSettings& settings) const;
    void Queue(const std::shared_ptr<HTTPRequestParameters>& request,
               std::unique_ptr<AsyncDataReader> reader, const HTTPThrottleSettings& settings);

    // The file at `location` opened from the document root held open, when it is an entry right
    // in it: the look-up and the open in one open and one status. False when it is not (or is a
    // link, or is not there, or the root cannot be held): the caller looks and opens as usual.
    // Throws the open's other file errors.
    bool OpenInDocumentRoot(const FileLocation& location, std::unique_ptr<FileReadingPath>& file);

    const HTTPServerConfiguration& configuration;
    HTTPServerLogger& logger;
    // The document root, the agent's own cache folder, held once it is asked for.
    UnixPlatform::OwnFolder documentRoot_;
    bool documentRootAsked_ = false;
    MutexGuarded<std::uint32_t> activeFileReaders;
    std::list<std::unique_ptr<WritingHTTPConnection>> connections;
    ReadContentType contentTypes;
    ThrottleClock clock_;
    WallClock wallClock_;
    HTTPResponse fixedHeadersOnly_;
    // The `extendedSecurityHeaders` that `fixedHeadersOnly_` was made for, none before the first.
    int fixedHeadersExtended_ = -1;
};
