// The test client over libssl's own calls.
#include "testing/TlsTestClient.h"

#include <openssl/ssl.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

namespace Testing {

// Drives the client end of a TLS connection in non-blocking steps over a socket it owns. The
// constructor builds context and connection from the options but exchanges nothing yet; the caller
// repeats Handshake until it is Done, then uses Write and Read. When one of these three does not
// succeed, lastError_ keeps the library's error kind. SealRecord and SendRaw split a write in two,
// so that a record can be delivered in pieces.
TlsTestClient::TlsTestClient(int descriptor, const TlsTestClientOptions& options)
    : descriptor_(descriptor) {
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) throw std::runtime_error("no client context");
    if (options.securityLevelZero) SSL_CTX_set_security_level(context_, 0);
    if (options.minimumVersion) SSL_CTX_set_min_proto_version(context_, options.minimumVersion);
    if (options.maximumVersion) SSL_CTX_set_max_proto_version(context_, options.maximumVersion);
    if (!options.ciphers.empty() && SSL_CTX_set_cipher_list(context_, options.ciphers.c_str()) != 1)
        throw std::runtime_error("cipher list refused: " + options.ciphers);
    // A certificate needs its key file too, and the key is loaded second because the library
    // checks it against the certificate already there.
    if (!options.certificateFile.empty() &&
        (SSL_CTX_use_certificate_chain_file(context_, options.certificateFile.c_str()) != 1 ||
         SSL_CTX_use_PrivateKey_file(context_, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1))
        throw std::runtime_error("client certificate refused: " + options.certificateFile);
    // The connection copies the context's settings, so every option has to be set before this.
    ssl_ = SSL_new(context_);
    if (!ssl_ || SSL_set_fd(ssl_, descriptor_) != 1) throw std::runtime_error("no connection");
    SSL_set_connect_state(ssl_);
}

// SSL_free sends no closing message; a test that wants one calls CloseNotify first. SSL_set_fd
// leaves the socket to its owner, hence the close here.
TlsTestClient::~TlsTestClient() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    ::close(descriptor_);
}

TlsTestClient::Step TlsTestClient::Handshake() {
    const int result = SSL_do_handshake(ssl_);
    if (result == 1) return Step::Done;
    // Must directly follow the call it explains, as it also looks at the thread's error queue.
    lastError_ = SSL_get_error(ssl_, result);
    if (lastError_ == SSL_ERROR_WANT_READ || lastError_ == SSL_ERROR_WANT_WRITE)
        return Step::Waiting;
    return Step::Failed;
}

bool TlsTestClient::Write(const std::string& bytes) {
    const int result = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    if (result > 0) return true;
    lastError_ = SSL_get_error(ssl_, result);
    return false;
}

bool TlsTestClient::Read(std::string& into) {
    char chunk[4096];
    const int result = SSL_read(ssl_, chunk, sizeof chunk);
    if (result > 0) {
        into.append(chunk, static_cast<std::size_t>(result));
        return true;
    }
    lastError_ = SSL_get_error(ssl_, result);
    // A closing message from the server and a broken connection both count as the end.
    if (lastError_ != SSL_ERROR_WANT_READ && lastError_ != SSL_ERROR_WANT_WRITE) ended_ = true;
    return false;
}

std::string TlsTestClient::SealRecord(const std::string& bytes) {
    // The record goes to one end of a socket pair instead of the connection's socket.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair");
    // Only the writing side is redirected; reading stays on the connection's socket.
    SSL_set_wfd(ssl_, pair[0]);
    const int result = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    SSL_set_wfd(ssl_, descriptor_);
    ::close(pair[0]);
    std::string record;
    char chunk[4096];
    // With pair[0] closed, the loop gets the buffered record and then end of file.
    for (ssize_t n; (n = ::read(pair[1], chunk, sizeof chunk)) > 0;)
        record.append(chunk, static_cast<std::size_t>(n));
    ::close(pair[1]);
    if (result <= 0) throw std::runtime_error("record not sealed");
    return record;
}

// A partial send is reported as false too. MSG_NOSIGNAL turns a closed peer into false instead of
// a SIGPIPE.
bool TlsTestClient::SendRaw(const std::string& bytes) {
    return ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

// This only schedules the renegotiation; the next Handshake sends its first message.
bool TlsTestClient::StartRenegotiation() {
    return SSL_renegotiate(ssl_) == 1;
}

void TlsTestClient::CloseNotify() {
    SSL_shutdown(ssl_);
}

int TlsTestClient::Version() const {
    return SSL_version(ssl_);
}

std::string TlsTestClient::CipherName() const {
    const char* name = SSL_get_cipher_name(ssl_);
    return name ? name : "";
}

evp_pkey_st* TlsTestClient::ServerTemporaryKey() const {
    EVP_PKEY* key = nullptr;
    return SSL_get_peer_tmp_key(ssl_, &key) == 1 ? key : nullptr;
}

bool TlsTestClient::RenegotiationPending() const {
    return SSL_renegotiate_pending(ssl_) == 1;
}

} // namespace Testing
