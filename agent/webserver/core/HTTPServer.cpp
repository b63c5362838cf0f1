// The server core: construction with its listening sockets and TLS context, the poll loop, the
// pumps of one pass, recycling of finished keep-alive connections, and shutdown.
#include "agent/webserver/core/HTTPServer.h"

#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/core/ConnectionDisplacement.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/protocol/HTTPResponse.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/strings/AutoNullTerminated.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {

void LogMessage(HTTPServerLogger& logger, const ReadingHTTPConnection& connection,
                const UStringRef<UTF8>& message) {
    const std::string ip = AddressText(connection.Parameters()->clientAddress);
    logger.Debug(LogText(U8("{msg} -- {ip}"), message, TextOf(ip)).Ref());
}

// Only while an exception is being handled: it is described after the message.
void LogError(HTTPServerLogger& logger, const ReadingHTTPConnection& connection,
              const UStringRef<UTF8>& message) {
    const std::string ip = AddressText(connection.Parameters()->clientAddress);
    const AutoUString<UTF8> diagnostic = MakeDiagnosticMessage();
    logger.Debug(
        LogText(U8("{msg} -- {ip}: {diagnostic}"), message, TextOf(ip), diagnostic.Ref()).Ref());
}

bool FileExists(const FileLocation& location) {
    struct stat status {};
    // Any failure of stat counts as absent, a folder on the way that may not be searched included;
    // anything else that stat finds, even a folder, counts as present.
    return ::stat(location.LibPath().begin(), &status) == 0;
}

AutoNullTerminated<Local8Bit> CipherText(const HTTPServerConfiguration& configuration) {
    return AutoNullTerminated<Local8Bit>(configuration.cipherList.Ref());
}

} // namespace

// Sockets passed in stay the caller's and must outlive the server; without them the server binds
// its own. The polling and waiting calls are held as callables, and the run loop reaches them only
// through m_select and m_wait.
HTTPServer::HTTPServer(const HTTPServerConfiguration& configuration,
                       const HTTPPlugInRegistry& plugIns, UnixPlatform::Event& stopEvent,
                       const ServerSockets* sockets)
    : m_configuration(configuration), m_logger(HTTPServerLogger::The()), m_plugInRegistry(plugIns),
      m_stopEvent(stopEvent), m_writingPool(configuration),
      m_select([](SocketSet& set, TimeInterval timeout) { set.Select(timeout); }),
      m_wait([](const UnixPlatform::Event& event, TimeInterval interval) {
          return UnixPlatform::WaitForSingleEvent(event, interval);
      }) {
    if (sockets) {
        m_sockets = sockets;
    } else {
        TryBindWithRetry(configuration, stopEvent, &m_ownSockets);
        m_sockets = &m_ownSockets;
    }
    // Holds for both sources, so a server is never constructed without a listener. As the
    // constructor throws here, the destructor does not run and the stop event is not set.
    if (m_sockets->empty()) throw HTTPServerInitalizationError();
    MakeConfiguredContext();
}

// Builds the context from the certificate file or the configured credentials when TLS is on, from
// generic credentials when plain HTTP is allowed instead, and leaves m_sslContext as it is when
// neither is set.
void HTTPServer::MakeConfiguredContext() {
    static const auto cNoCiphers =
        U8("TLS cipher list leaves no available ciphers for HTTPServer.");
    if (m_configuration.useTLS) {
        // Looked up once and kept, so that the error text below speaks of the same choice that the
        // attempt made.
        const bool haveFile = FileExists(m_configuration.certificateFile);
        try {
            m_sslContext =
                haveFile
                    ? MakeSharedSslContext(m_configuration.certificateFile,
                                           m_configuration.privateKeyFile,
                                           CipherText(m_configuration), m_configuration.tls12Only,
                                           m_configuration.requestClientCertificate)
                    : MakeSharedSslContext(m_configuration.credentials, CipherText(m_configuration),
                                           m_configuration.tls12Only,
                                           m_configuration.requestClientCertificate);
        } catch (const SetSSLCipherListFailure&) {
            // Caught ahead of the general handler, whose advice about certificate and key would
            // mislead when the cipher list is at fault.
            m_logger.Critical(cNoCiphers);
            throw;
        } catch (...) {
            std::string text = "Cannot create the SSL context. ";
            // The certificate path is mentioned only when no file was found; with a file present
            // the key is the likelier cause.
            if (!haveFile)
                text += "SSLCertificateFilePath must be set to a valid full path name or ";
            text += "Private key must be stored along with the certificate or "
                    "SSLPrivateKeyFilePath must be set to a proper value.";
            m_logger.Critical(TextOf(text));
            throw;
        }
    } else if (m_configuration.allowPlainHTTP) {
        // Only the cipher list failure gets its own log entry here; other exceptions leave the
        // function unlogged.
        try {
            const EncryptionCredentials credentials = GenericEncryptionCredentials();
            m_sslContext = MakeSharedSslContext(credentials, CipherText(m_configuration),
                                                m_configuration.tls12Only,
                                                m_configuration.requestClientCertificate);
        } catch (const SetSSLCipherListFailure&) {
            m_logger.Critical(cNoCiphers);
            throw;
        }
    }
}

HTTPServer::~HTTPServer() {
    // The event and the flag are both set before joining, so a thread that watches either one can
    // finish; joining first could wait for work that nobody told to stop.
    UnixPlatform::SetEvent(m_stopEvent);
    m_stopping = true;
    try {
        // The threads must be done before the requests and the writing pool below are torn down,
        // since a plug-in's thread may still be using them. An exception must not leave a
        // destructor, so it is swallowed.
        m_threadGroup.JoinAll();
    } catch (...) {
        // The group's destructor joins what is left.
    }
    // Empties only the sockets bound by this server; borrowed ones stay open with their owner.
    m_ownSockets.clear();
    m_requestsInProgress.clear();
    m_writingPool.CloseAll();
    m_readingConnections.clear();
    m_sslContext.reset();
}

void HTTPServer::SetSSLContext(std::shared_ptr<ssl_ctx_st> context) {
    // Used for connections accepted from now on, since Accept hands over the current m_sslContext
    // each time.
    m_sslContext = std::move(context);
}

bool HTTPServer::WaitForStop(TimeInterval interval) const {
    return m_wait(m_stopEvent, interval);
}

void HTTPServer::Run() {
    LogTLSCiphers();
    unsigned busy = 0;
    // The zero interval only asks whether the event is set, so a pass is not delayed by the check.
    while (!WaitForStop(TimeInterval(0))) {
        SocketSet sockets(m_readiness);
        AddSocketsForSelect(sockets);
        // With nothing to watch, the loop sleeps on the stop event for 10 ms instead of spinning,
        // and a stop still wakes it at once.
        if (sockets.IsEmpty()) {
            WaitForStop(TimeInterval::Millisecond() * 10);
            continue;
        }
        try {
            m_select(sockets, TimeInterval::Millisecond() * 10);
            PumpSockets(sockets);
            // One pass without the error starts the count afresh, so only consecutive failures
            // lead to the exit below.
            busy = 0;
        } catch (const SocketBusyError&) {
            if (busy == 0)
                m_logger.Debug(U8("SocketBusyError encountered, retrying for up to 30 seconds."));
            // The value before the increment is compared: failures 1 to 301 each wait 100 ms,
            // about 30 seconds together, and the 302nd in a row gives up.
            if (busy++ > 300) {
                m_logger.Critical(U8("SocketBusyError persisted for 30 seconds, exiting."));
                // The assignment after the loop is not reached when the exception leaves, so the
                // flag is set here as well.
                m_stopping = true;
                throw;
            }
            WaitForStop(TimeInterval::Millisecond() * 100);
        }
    }
    m_stopping = true;
}

unsigned long HTTPServer::TotalConnectionCount() const {
    // A connection counts while it is being read and while its request is being answered;
    // recycling moves it from the second list to the first, which keeps its place taken.
    return m_readingConnections.size() + m_requestsInProgress.size();
}

void HTTPServer::CloseWritingConnections() {
    m_writingPool.CloseAll();
}

unsigned long HTTPServer::HandshakeCount() const {
    return static_cast<unsigned long>(
        std::count_if(m_readingConnections.begin(), m_readingConnections.end(),
                      [](const auto& c) { return c->Parameters()->socket.InHandshake(); }));
}

unsigned long HTTPServer::ConnectionCountFrom(const IPAddressUnified& address) const {
    // Both lists lead to the same kind of record, so one comparison serves the connections being
    // read and the requests being answered.
    const auto from = [&](const HTTPRequestParameters& record) {
        return record.clientAddress == address;
    };
    return static_cast<unsigned long>(
        std::count_if(m_readingConnections.begin(), m_readingConnections.end(),
                      [&](const auto& c) { return from(*c->Parameters()); }) +
        std::count_if(m_requestsInProgress.begin(), m_requestsInProgress.end(),
                      [&](const auto& r) { return from(*r); }));
}

unsigned long HTTPServer::HandshakeCap() const {
    // Half of the places, rounded down but at least one: a maximum of 5 gives 2, and a maximum of
    // 1 gives 1 rather than 0, which would block every handshake.
    return std::max(1u, m_configuration.maxConnections / 2);
}

bool HTTPServer::HandshakesFull() const {
    // Handshakes are reading connections, so below the cap in all there is nothing to count.
    return TotalConnectionCount() >= HandshakeCap() && HandshakeCount() >= HandshakeCap();
}

bool HTTPServer::AcceptsMore() const {
    // Two separate limits: all places taken, or too many of them in handshakes. With a maximum of
    // 10, five unfinished handshakes stop plain acceptance although five places are free.
    return TotalConnectionCount() < m_configuration.maxConnections && !HandshakesFull();
}

HeldConnection HTTPServer::Held(const ReadingHTTPConnection& connection, bool handshakesOnly) {
    const ConnectedSocket& socket = connection.Parameters()->socket;
    // Every connection passed here is still being read, so it is displaceable unless only
    // handshakes may go and its own is finished.
    return {connection.Parameters()->clientAddress, !handshakesOnly || socket.InHandshake(),
            connection.IsSilent(), connection.Created()};
}

bool HTTPServer::AnyDisplaceable(TimeMark now) const {
    // Worked out once for the whole search, since it may walk the entire list.
    const bool handshakesOnly = HandshakesFull();
    return std::any_of(
        m_readingConnections.begin(), m_readingConnections.end(),
        [&](const auto& c) { return MayBeDisplaced(Held(*c, handshakesOnly), now); });
}

std::list<std::unique_ptr<ReadingHTTPConnection>>::iterator HTTPServer::Displaced(TimeMark now) {
    // At the handshake cap only a connection still in its handshake makes room for a new one.
    const bool handshakesOnly = HandshakesFull();
    // The reading connections go in first and in list order, so that an index into `held` is also
    // a position in m_readingConnections.
    std::vector<HeldConnection> held;
    held.reserve(TotalConnectionCount());
    for (const auto& connection : m_readingConnections)
        held.push_back(Held(*connection, handshakesOnly));
    // Requests being answered are added only so that their places count for their address. They
    // are not displaceable, so the chosen index always falls within the reading part: with three
    // reading and two in progress it is 0, 1 or 2.
    for (const auto& request : m_requestsInProgress)
        held.push_back({request->clientAddress, false, false, TimeMark()});
    const std::optional<std::size_t> chosen = ChooseDisplaced(held, now);
    if (!chosen) return m_readingConnections.end();
    return std::next(m_readingConnections.begin(), std::ptrdiff_t(*chosen));
}

void HTTPServer::AddSocketsForSelect(SocketSet& sockets) {
    // At the cap the listeners are watched only while a held connection may make room, which
    // needs no choice yet: the choice is made when a connection is there to take the place.
    if (AcceptsMore() || AnyDisplaceable(TimeMark::Now()))
        for (const auto& listener : *m_sockets)
            sockets.AddReadSocket(listener->Descriptor());
    // Watched even at the cap, because progress or closure on these is what frees places.
    for (const auto& connection : m_readingConnections)
        sockets.AddReadSocket(connection->Parameters()->socket.Descriptor());
    m_writingPool.AddSocketsForSelect(sockets);
}

void HTTPServer::Accept(const ServerSocket& listener, const TimeMark& now) {
    try {
        // The connection is taken before any limit is checked, because the peer's address is known
        // only then. Each early return below lets the new socket go with this scope.
        ConnectedSocket socket = listener.Accept(m_sslContext);
        const std::uint32_t perAddress = m_configuration.maxActiveFileDownloads;
        // Zero means no limit per address. The new connection is not yet counted, so with a limit
        // of 4 the fifth is turned away. Checking this before displacement keeps an address at its
        // limit from pushing out anybody else.
        if (perAddress != 0 && ConnectionCountFrom(socket.GetClientIPAddress()) >= perAddress) {
            m_logger.Debug(LogText(U8("Too many connections from {ip}: closing the new one"),
                                   TextOf(AddressText(socket.GetClientIPAddress())))
                               .Ref());
            return;
        }
        // Asked again here because the answer from AddSocketsForSelect may be outdated: another
        // listener may have filled the last place in this same pass.
        if (!AcceptsMore()) {
            const auto displaced = Displaced(now);
            // Nobody may be displaced, for instance because all are within their grace or already
            // being answered, so the newcomer gives way.
            if (displaced == m_readingConnections.end()) return;
            (*displaced)->Parameters()->socket.Reset();
            m_readingConnections.erase(displaced);
        }
        // The system hands out the numbers of closed descriptors again, so this number may have
        // belonged to an earlier connection; its readiness is renewed before the new one is
        // watched.
        m_readiness.Renew(socket.Descriptor());
        // A fresh connection starts without any bytes, unlike a recycled one, which brings the
        // remainder of its last request.
        m_readingConnections.push_back(std::make_unique<ReadingHTTPConnection>(
            std::move(socket), m_configuration, m_logger, now, ConstData()));
    } catch (const SocketClosedError&) {
        // A peer that leaves before it is accepted is ordinary and logged as debug, anything else
        // as critical. Neither leaves this function, so the rest of the pass still runs.
        m_logger.Debug(
            LogText(U8("PumpSockets accept error: {msg}"), MakeDiagnosticMessage().Ref()).Ref());
    } catch (...) {
        m_logger.Critical(
            LogText(U8("PumpSockets accept error: {msg}"), MakeDiagnosticMessage().Ref()).Ref());
    }
}

void HTTPServer::PumpSockets(SocketSet& sockets) {
    OnPumpingSockets();
    // One time for the whole pass, so grace, idle time and creation are measured against the same
    // moment.
    const TimeMark now = TimeMark::Now();
    for (const auto& listener : *m_sockets)
        if (sockets.ReadyForRead(listener->Descriptor())) Accept(*listener, now);
    m_threadGroup.ReapFinishedThreads();
    // Writing is pumped before recycling, so a response finished in this pass can free its
    // connection at once. Recycling comes after reading, so such a connection is first read in the
    // next pass.
    PumpWritingConnections(sockets, now);
    PumpReadingConnections(sockets, now);
    RecycleFinishedRequests(now);
}

void HTTPServer::RecycleFinishedRequests(const TimeMark& now) {
    for (auto entry = m_requestsInProgress.begin(); entry != m_requestsInProgress.end();) {
        // A count of 1 means that only this list still holds the record: neither the writing side
        // nor a thread is working on it. Until then its socket must not be taken away.
        if (entry->use_count() != 1) {
            ++entry;
            continue;
        }
        HTTPRequestParameters& record = **entry;
        // A descriptor of -1 means the socket was closed, and the record is just dropped.
        // Otherwise the connection is kept alive: its socket and the bytes read beyond the last
        // request move into a new reading connection, whose age starts at `now`.
        if (record.socket.Descriptor() != -1)
            m_readingConnections.push_back(std::make_unique<ReadingHTTPConnection>(
                std::move(record.socket), m_configuration, m_logger, now, record.remainder));
        entry = m_requestsInProgress.erase(entry);
    }
}

void HTTPServer::PumpWritingConnections(SocketSet& sockets, const TimeMark& now) {
    m_writingPool.PumpSockets(sockets, now);
}

void HTTPServer::PumpReadingConnections(SocketSet& sockets, const TimeMark& now) {
    // Entries are erased during the walk, so the loop header does not advance; every path below
    // either steps on or takes the iterator that erase returns.
    for (auto entry = m_readingConnections.begin(); entry != m_readingConnections.end();) {
        ReadingHTTPConnection& connection = **entry;
        try {
            const ConnectedSocket& socket = connection.Parameters()->socket;
            // Bytes the TLS layer has already decrypted are invisible to poll.
            const bool readable =
                sockets.ReadyForRead(socket.Descriptor()) || socket.IsSSLPending();
            // Bytes left over from the previous request are already in memory and would not make
            // poll report the socket, so they are reason enough to pump.
            if (connection.HasStartingData() || readable)
                PumpReadingConnection(connection, now, readable);
            // Checked after pumping, so that bytes that came in this pass are taken in before the
            // connection is judged idle.
            connection.CheckIdle(now);
            // Only the reader goes away here; the parameter record is shared and lives on while
            // the answering side holds it.
            if (connection.IsComplete() || connection.WasClosed())
                entry = m_readingConnections.erase(entry);
            else
                ++entry;
            // Skips the clean-up below the handlers, which is meant for failed connections only.
            continue;
        } catch (const SocketClosedError&) {
            LogMessage(m_logger, connection, U8("Connection closed by remote host"));
        } catch (const SSL_read_Failed&) {
            LogError(m_logger, connection, U8("OpenSSL read connection failed"));
        } catch (const OpenSSLError&) {
            const std::string ip = AddressText(connection.Parameters()->clientAddress);
            // Failures of this kind go to the SSL audit as well as to the debug log, whereas a
            // failed read above is only logged as debug.
            m_logger.AuditSSL(LogText(U8("OpenSSL connection failed {ip}: {msg}"), TextOf(ip),
                                      MakeDiagnosticMessage().Ref())
                                  .Ref());
            LogError(m_logger, connection, U8("OpenSSL connection failed"));
        } catch (...) {
            LogError(m_logger, connection, U8("PumpSockets read error with client"));
        }
        // Reached from every handler. The record may have other holders, so erasing the connection
        // alone might not close the socket. The failure ends here and the remaining connections
        // are still served.
        connection.Parameters()->socket.Reset();
        entry = m_readingConnections.erase(entry);
    }
}

void HTTPServer::PumpReadingConnection(ReadingHTTPConnection& connection, const TimeMark& now,
                                       bool readable) {
    // A malformed request can still be answered, so it is handled here; every other exception goes
    // up to PumpReadingConnections, which drops the connection.
    try {
        // The leftover bytes came earlier in the stream, so they are processed before anything new
        // is read.
        if (connection.HasStartingData()) connection.ProcessStartingData();
        // If the leftover bytes already held a whole request, nothing more is read: what waits in
        // the socket then belongs to a later one.
        if (readable && !connection.IsComplete()) connection.Read(now);
        // Either step above may have completed the request, so one test after both covers a
        // request made of leftover bytes, new bytes or a mixture.
        if (connection.IsComplete()) ProcessRequest(connection.Parameters());
    } catch (const HTTPRequestError& error) {
        // The error page is the last answer on this connection: it reads no more, and the
        // socket closes once the page is written and the writing side lets the record go.
        m_writingPool.SendResponse(connection.Parameters(), ErrorHTTPResponse(error.Status()));
        connection.Close();
    }
}
