// Reading one request's head.
#include "agent/webserver/protocol/ReadingHTTPConnection.h"

#include "agent/webserver/config/ServerLogText.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The methods the server knows, tried in this order.
const ConstData cMethods[] = {ConstData("GET"), ConstData("POST"), ConstData("PUT"),
                              ConstData("DELETE"), ConstData("CONNECT")};

} // namespace

ReadingHTTPConnection::ReadingHTTPConnection(ConnectedSocket socket,
                                             const HTTPServerConfiguration& configuration,
                                             HTTPServerLogger& logger, const TimeMark& now,
                                             ConstData startingData)
    : m_lineMaker(*this), m_created(now), m_lastActivity(now),
      m_parameters(std::make_shared<HTTPRequestParameters>()), m_configuration(configuration),
      m_logger(logger) {
    m_parameters->socket = std::move(socket);
    m_parameters->clientAddress = m_parameters->socket.GetClientIPAddress();
    m_lineMaker.Start(0);
    if (!startingData.IsEmpty()) {
        std::uint8_t* buffer = m_parameters->readBuffer.data();
        const std::uint32_t size = std::min<std::uint32_t>(
            startingData.Size(), std::uint32_t(m_parameters->readBuffer.size()));
        std::memmove(buffer, startingData.Start(), size);
        m_startingData = ConstData(buffer, buffer + size);
        m_readingStart = now;
    }
}

void ReadingHTTPConnection::ProcessStartingData() {
    const std::uint32_t size = m_startingData.Size();
    m_startingData = ConstData();
    ProcessChunk(size);
}

void ReadingHTTPConnection::Read(const TimeMark& now) {
    if (m_requestComplete) return;
    m_lastActivity = now;
    if (!m_readingStart) m_readingStart = now;
    ConnectedSocket& socket = m_parameters->socket;
    do {
        std::uint8_t* buffer = m_parameters->readBuffer.data();
        Buffer window(Data(buffer, buffer + m_parameters->readBuffer.size()));
        ProcessChunk(socket.Read(window));
    } while (socket.IsSSLPending() && !m_requestComplete);
}

void ReadingHTTPConnection::ProcessChunk(std::uint32_t size) {
    m_chunkSize = size;
    const std::uint8_t* chunk = m_parameters->readBuffer.data();
    m_lineMaker.Receive(ConstData(chunk, chunk + size));
    if (m_requestComplete) {
        if (m_closed) return;
        const std::uint32_t behind = m_headerEndOffset - m_bytesBeforeChunk;
        m_parameters->remainder = ConstData(chunk + behind, chunk + size);
    } else {
        m_bytesBeforeChunk += size;
    }
}

void ReadingHTTPConnection::CheckIdle(const TimeMark& now) {
    if (m_requestComplete) return;
    const TimeInterval limit = m_configuration.readTimeout;
    // The second rule: a peer that sends a byte now and then must still finish its head in time.
    if (now - m_lastActivity > limit || (m_readingStart && now - *m_readingStart > limit)) {
        Close();
        return;
    }
    if (m_parameters->socket.InHandshake() && now - m_created > std::min(cHandshakeTimeout, limit))
        Close();
}

void ReadingHTTPConnection::Close() {
    m_logger.Debug(LogText(U8("Closing HTTP connection on {ip}"),
                           TextOf(AddressText(m_parameters->clientAddress))));
    m_requestComplete = true;
    m_closed = true;
}

void ReadingHTTPConnection::Receive(ConstData text) {
    if (m_requestComplete) return;
    if (std::uint64_t(m_currentLine.size()) + text.Size() > m_configuration.maxRequestLineLength)
        throw HTTPRequestError(HTTP::RequestURITooLong);
    m_currentLine.append(reinterpret_cast<const char*>(text.Start()), text.Size());
}

void ReadingHTTPConnection::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (m_requestComplete) return;
    if (!m_currentLine.empty()) {
        if (!m_requestLineSeen)
            ParseRequestLine();
        else
            ParseHeaderLine();
        m_currentLine.clear();
        return;
    }
    ProcessPendingHeaderLine();
    if (range.second > std::numeric_limits<std::uint32_t>::max())
        throw RequiredValueWouldOverflow();
    m_headerEndOffset = static_cast<std::uint32_t>(range.second);
    m_requestComplete = true;
}

void ReadingHTTPConnection::ParseRequestLine() {
    const std::size_t first = m_currentLine.find(' ');
    if (first == std::string::npos) throw HTTPRequestError(HTTP::BadRequest);
    const ConstData token(m_currentLine.data(), first);
    const auto method = std::find(std::begin(cMethods), std::end(cMethods), token);
    if (method == std::end(cMethods)) throw HTTPRequestError(HTTP::NotImplemented);
    const std::size_t second = m_currentLine.find(' ', first + 1);
    if (second == std::string::npos) throw HTTPRequestError(HTTP::BadRequest);
    m_parameters->method = HTTPMethod(*method);
    m_parameters->url = URL(TextOf(m_currentLine.substr(first + 1, second - first - 1)));
    m_requestLineSeen = true;
}

void ReadingHTTPConnection::ParseHeaderLine() {
    if (m_currentLine[0] == ' ' || m_currentLine[0] == '\t') {
        m_pendingHeaderLine += m_currentLine;
        HTTPHeaders::CheckHeadersSizeLimit(m_pendingHeaderLine);
        return;
    }
    if (!m_pendingHeaderLine.empty()) ProcessPendingHeaderLine();
    m_pendingHeaderLine = m_currentLine;
}

void ReadingHTTPConnection::ProcessPendingHeaderLine() {
    const std::size_t colon = m_pendingHeaderLine.find(':');
    if (colon == std::string::npos || colon == 0) throw HTTPRequestError(HTTP::BadRequest);
    const ConstData line(m_pendingHeaderLine);
    const ConstData name(line.Start(), colon);
    const ConstData value = TrimAsciiWhitespace(ConstData(line.Start() + colon + 1, line.End()));
    m_parameters->headers.Add(name, value);
    m_pendingHeaderLine.clear();
}
