// The peer agent of the HTTPS server tests: a TLS connection with a role's certificate, requests
// and whole responses.
#include "testing/PeerClient.h"

#include "testing/TestCertificateAuthority.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace Testing {
namespace {

using Clock = std::chrono::steady_clock;

int ConnectFrom(std::uint16_t port, const std::string& source) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw std::runtime_error("socket failed");
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (::bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(descriptor);
            throw std::runtime_error("bind to " + source + " failed");
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        throw std::runtime_error("connect failed");
    }
    return descriptor;
}

void WaitReadable(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    ::poll(&entry, 1, 10);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// SHA-256 (FIPS 180-4) in plain code: the test library links the TLS library alone.
std::string Sha256Hex(const std::string& bytes) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    std::string message = bytes;
    const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    message += char(0x80);
    while (message.size() % 64 != 56)
        message += char(0);
    for (int i = 7; i >= 0; --i)
        message += char((bits >> (i * 8)) & 0xff);
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(message.data() + block + 4 * i);
            w[i] = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                   std::uint32_t(p[2]) << 8 | p[3];
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::uint32_t add[8] = {a, b, c, d, e, f, g, hh};
        for (int i = 0; i < 8; ++i)
            h[i] += add[i];
    }
    std::string hex;
    char word[9];
    for (std::uint32_t value : h) {
        std::snprintf(word, sizeof word, "%08x", value);
        hex += word;
    }
    return hex;
}

std::string PeerResponse::Header(const std::string& name) const {
    const std::string wanted = Lower(name) + ":";
    for (std::size_t start = head.find("\r\n"); start != std::string::npos;) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start) break;
        const std::string line = head.substr(start, end - start);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::size_t value = wanted.size();
            while (value < line.size() && line[value] == ' ')
                ++value;
            return line.substr(value);
        }
        start = end;
    }
    return {};
}

bool PeerResponse::HasHeader(const std::string& name) const {
    const std::string wanted = "\r\n" + Lower(name) + ":";
    return Lower(head).find(wanted) != std::string::npos;
}

PeerClient::PeerClient(std::uint16_t port, const PeerClientOptions& options)
    : timeout_(options.timeout) {
    descriptor_ = ConnectFrom(port, options.sourceAddress);
    TlsTestClientOptions tls;
    tls.minimumVersion = tls.maximumVersion = 0x0303;
    if (!options.role.empty()) {
        tls.certificateFile = options.certificateAlone
                                  ? TestCAFile(options.role, ".pem")
                                  : TestCAFile(options.role + "-chain", ".pem");
        tls.keyFile = TestCAFile(options.role, ".key");
    }
    client_ = std::make_unique<TlsTestClient>(descriptor_, tls);
    const auto end = Clock::now() + timeout_;
    TlsTestClient::Step step;
    while ((step = client_->Handshake()) == TlsTestClient::Step::Waiting && Clock::now() < end)
        WaitReadable(descriptor_);
    connected_ = step == TlsTestClient::Step::Done;
}

PeerClient::~PeerClient() = default;

bool PeerClient::Send(const std::string& bytes) {
    const auto end = Clock::now() + timeout_;
    // The client writes whole records or nothing; large requests go in pieces.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::string piece = bytes.substr(done, 16000);
        if (client_->Write(piece)) {
            done += piece.size();
            continue;
        }
        if (client_->Ended() || Clock::now() > end) return false;
        WaitReadable(descriptor_);
    }
    return true;
}

PeerResponse PeerClient::Request(const std::string& method, const std::string& path,
                                 const std::vector<std::string>& headers) {
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const std::string& header : headers)
        request += header + "\r\n";
    return Raw(request + "\r\n");
}

PeerResponse PeerClient::Get(const std::string& path, const std::vector<std::string>& headers) {
    return Request("GET", path, headers);
}

PeerResponse PeerClient::Raw(const std::string& bytes) {
    if (!connected_ || !Send(bytes)) {
        PeerResponse none;
        none.ended = true;
        return none;
    }
    return Read();
}

PeerResponse PeerClient::Read() {
    PeerResponse response;
    const auto end = Clock::now() + timeout_;
    std::size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (client_->Ended() || Clock::now() > end) {
            response.ended = client_->Ended();
            return response;
        }
        if (!client_->Read(pending_)) WaitReadable(descriptor_);
    }
    response.head = pending_.substr(0, headEnd + 4);
    response.statusLine = response.head.substr(0, response.head.find("\r\n"));
    const std::string length = response.Header("Content-Length");
    const std::size_t bodyLength = length.empty() ? 0 : std::stoull(length);
    while (pending_.size() < headEnd + 4 + bodyLength) {
        if (client_->Ended() || Clock::now() > end) break;
        if (!client_->Read(pending_)) WaitReadable(descriptor_);
    }
    response.body = pending_.substr(headEnd + 4, bodyLength);
    pending_.erase(0, std::min(pending_.size(), headEnd + 4 + bodyLength));
    response.sha256 = Sha256Hex(response.body);
    response.ended = client_->Ended();
    return response;
}

} // namespace Testing
