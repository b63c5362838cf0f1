// CryptoErrorQueue: the crypto library's error queue as the TLS error (Http_err_SSL) reads it.
// The library keeps one queue per thread; these calls read the calling thread's queue. The
// crypto binding installs its own queue once it has loaded the library; until then the default
// one loads the library by name on first use (UnixCryptoErrorQueue.h). A missing library is
// reported by IsAvailable and in the texts, never by a crash.
#pragma once

#include <cstdint>
#include <string>

class CryptoErrorQueue {
public:
    virtual ~CryptoErrorQueue() = default;

    // Whether the library is loaded; when it is not, the queue reads as empty.
    virtual bool IsAvailable() = 0;
    // The earliest error code in the queue, left there; 0 when the queue is empty.
    virtual std::uint32_t PeekError() = 0;
    // The earliest error code, removed from the queue; 0 when the queue is empty.
    virtual std::uint32_t GetError() = 0;
    // The library's text for `code`, made in storage of the caller's, never in the library's
    // shared buffer. Without the library, a text that says so.
    virtual std::string ErrorString(std::uint32_t code) = 0;
};

// The queue in use: the installed one, or the default loader.
CryptoErrorQueue& TheCryptoErrorQueue();
// Installs `queue` (not owned; it must outlive its use), or the default again for nullptr.
// Meant for start-up and tests, before other threads read the queue.
void SetCryptoErrorQueue(CryptoErrorQueue* queue);
