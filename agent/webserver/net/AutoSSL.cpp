// The connection calls and their result check.
#include "agent/webserver/net/AutoSSL.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/net/SSLErrors.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <limits>

namespace {

// The library's error kinds (SSL_get_error).
constexpr int cErrorNone = 0;
constexpr int cErrorSSL = 1;
constexpr int cWantRead = 2;
constexpr int cWantWrite = 3;
constexpr int cErrorSyscall = 5;
constexpr int cZeroReturn = 6;

// The library takes lengths as int, so a larger window is capped: 3,000,000,000 bytes are offered
// as 2,147,483,647. The window moves on only by what the call reports, so the rest stays in it for
// a later call.
int WindowSize(std::uint32_t size) {
    return static_cast<int>(std::min<std::uint32_t>(size, std::numeric_limits<int>::max()));
}

// Failed and waiting calls return 0 or less. Without this, -1 would turn into 4,294,967,295 and
// carry the cursor far beyond the window.
unsigned Moved(int result) {
    return result > 0 ? static_cast<unsigned>(result) : 0;
}

} // namespace

void DisposeSSL::Dispose(ssl_st* ssl) noexcept {
    if (ssl) TlsLibrary::FreeConnection(ssl);
}

// Must directly follow the call that gave the result, on the same thread: the error kind depends
// on that thread's error queue, and the socket error on errno.
template <class Failure>
void ThrowSSLError(ssl_st* ssl, int result) {
    switch (TlsLibrary::ErrorOf(ssl, result)) {
    case cErrorNone:
    case cWantRead:
    case cWantWrite:
        return;
    case cZeroReturn:
        throw SocketClosedError();
    case cErrorSyscall:
        // Peeking leaves the queue as it is, so the library's reasons are still there when Failure
        // is built.
        if (Crypto().ERR_peek_error() == 0) ThrowLastSocketError();
        throw Failure();
    case cErrorSSL:
    default:
        throw Failure();
    }
}

// The template's body is visible in this source alone, so a new Failure class needs its own line
// here or its callers do not link.
template void ThrowSSLError<SSL_accept_Failed>(ssl_st*, int);
template void ThrowSSLError<SSL_read_Failed>(ssl_st*, int);
template void ThrowSSLError<SSL_peek_Failed>(ssl_st*, int);
template void ThrowSSLError<SSL_write_Failed>(ssl_st*, int);

AutoSSL CreateSSL(ssl_ctx_st* context) {
    AutoSSL ssl(TlsLibrary::NewConnection(context));
    if (!ssl) throw SSL_new_Failed();
    return ssl;
}

void SSLSetFD(ssl_st* ssl, int descriptor) {
    if (!TlsLibrary::AttachSocket(ssl, descriptor)) throw SSL_set_fd_Failed();
}

void SSLAccept(ssl_st* ssl) {
    // SSL_get_error also looks at the thread's error queue. An entry left by an earlier call would
    // make a mere wait for the socket look like a failure, so each call starts with an empty
    // queue.
    Crypto().ERR_clear_error();
    ThrowSSLError<SSL_accept_Failed>(ssl, TlsLibrary::Accept(ssl));
}

unsigned SSLRead(ssl_st* ssl, Buffer& window) {
    Crypto().ERR_clear_error();
    const int result = TlsLibrary::Read(ssl, window.Cursor(), WindowSize(window.RoomSize()));
    // Checked before the window moves, so a throw leaves the cursor where it was.
    ThrowSSLError<SSL_read_Failed>(ssl, result);
    window.Advance(Moved(result));
    return Moved(result);
}

unsigned SSLPeek(ssl_st* ssl, Buffer& window) {
    Crypto().ERR_clear_error();
    const int result = TlsLibrary::Peek(ssl, window.Cursor(), WindowSize(window.RoomSize()));
    ThrowSSLError<SSL_peek_Failed>(ssl, result);
    // The window moves although the connection keeps the bytes, so a later read into the same
    // window puts them there a second time, after the peeked ones.
    window.Advance(Moved(result));
    return Moved(result);
}

unsigned SSLWrite(ssl_st* ssl, ConstBuffer& window) {
    Crypto().ERR_clear_error();
    const int result = TlsLibrary::Write(ssl, window.Cursor(), WindowSize(window.Size()));
    ThrowSSLError<SSL_write_Failed>(ssl, result);
    window.Skip(Moved(result));
    return Moved(result);
}
