// TlsTestClient: the client side of a TLS connection for tests of TLS servers, non-blocking, so
// that one test thread drives it and the server under test in turns. It speaks the protocol
// versions, cipher list and client certificate it is given, can seal a record without sending
// it (to deliver it in pieces), start a renegotiation and send the closing message. It links the
// TLS library alone, as the agent's TLS code does.
#pragma once

#include <cstdint>
#include <string>

struct ssl_st;
struct ssl_ctx_st;
struct evp_pkey_st;

namespace Testing {

struct TlsTestClientOptions {
    // Protocol versions in the library's numbering (0x0301 TLS 1.0 .. 0x0304 TLS 1.3); 0 leaves
    // the library's bound.
    int minimumVersion = 0;
    int maximumVersion = 0;
    // The cipher list; empty leaves the library's.
    std::string ciphers;
    // Security level 0, which older protocol versions and suites need.
    bool securityLevelZero = false;
    // A client certificate (PEM chain) and its key (PEM); empty sends none.
    std::string certificateFile;
    std::string keyFile;
};

class TlsTestClient {
public:
    enum class Step { Done, Waiting, Failed };

    // Over the connected socket `descriptor`, which the client makes non-blocking and closes.
    // Throws std::runtime_error when the context or connection cannot be made.
    TlsTestClient(int descriptor, const TlsTestClientOptions& options);
    ~TlsTestClient();
    TlsTestClient(const TlsTestClient&) = delete;
    TlsTestClient& operator=(const TlsTestClient&) = delete;

    // One step of the handshake (or of a renegotiation once started).
    Step Handshake();
    // The library's error kind of the last failed step.
    int LastError() const { return lastError_; }
    // Writes the bytes whole, or nothing when the socket must wait (false).
    bool Write(const std::string& bytes);
    // Appends what can be read now; false when nothing came (the library waits, or the
    // connection ended: see Ended()).
    bool Read(std::string& into);
    bool Ended() const { return ended_; }
    // The record that would carry `bytes`, made without sending it; the connection then counts
    // it as sent, so the caller must deliver it on the socket (SendRaw).
    std::string SealRecord(const std::string& bytes);
    bool SendRaw(const std::string& bytes);
    // Asks the server for a new handshake; then drive Handshake().
    bool StartRenegotiation();
    // Sends the closing message (without waiting for the server's).
    void CloseNotify();

    int Descriptor() const { return descriptor_; }
    // After the handshake: the protocol version (the library's numbering), the suite's name, the
    // server's temporary key for the key exchange (a new reference, freed by the caller; null
    // when there is none), and whether a renegotiation is still waiting.
    int Version() const;
    std::string CipherName() const;
    evp_pkey_st* ServerTemporaryKey() const;
    bool RenegotiationPending() const;

private:
    int descriptor_ = -1;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
    int lastError_ = 0;
    bool ended_ = false;
};

} // namespace Testing
