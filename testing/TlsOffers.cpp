// The library asked the way a test client asks it: a client context given the list, then the
// suites a connection of it could negotiate.
#include "testing/TlsOffers.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <sstream>

namespace Testing {

namespace {

struct FreeContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct FreeConnection {
    void operator()(SSL* connection) const { SSL_free(connection); }
};
struct FreeSuites {
    void operator()(STACK_OF(SSL_CIPHER) * suites) const { sk_SSL_CIPHER_free(suites); }
};

// The oldest error the library queued, in its words, and the queue emptied.
std::string LibraryError() {
    char text[256] = "no error queued";
    if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

bool Holds(const STACK_OF(SSL_CIPHER) * suites, const std::string& name) {
    for (int index = 0; index < sk_SSL_CIPHER_num(suites); ++index)
        if (name == SSL_CIPHER_get_name(sk_SSL_CIPHER_value(suites, index))) return true;
    return false;
}

} // namespace

std::string TlsOffers::Suites(const std::string& names) {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);
    // What earlier calls of this thread left queued is not this answer.
    ERR_clear_error();
    const std::unique_ptr<SSL_CTX, FreeContext> context(SSL_CTX_new(TLS_client_method()));
    if (!context) return "no TLS client context: " + LibraryError();
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
    if (SSL_CTX_set_cipher_list(context.get(), names.c_str()) != 1)
        return "the TLS library refuses the cipher list " + names + ": " + LibraryError();
    const std::unique_ptr<SSL, FreeConnection> connection(SSL_new(context.get()));
    const std::unique_ptr<STACK_OF(SSL_CIPHER), FreeSuites> offered(
        connection ? SSL_get1_supported_ciphers(connection.get()) : nullptr);
    std::string missing;
    std::istringstream list(names);
    for (std::string name; std::getline(list, name, ':');)
        if (!offered || !Holds(offered.get(), name))
            missing += (missing.empty() ? "" : ", ") + name;
    if (missing.empty()) return {};
    return "the TLS library, under this machine's TLS policy, offers no " + missing +
           " for TLS 1.2";
}

} // namespace Testing
