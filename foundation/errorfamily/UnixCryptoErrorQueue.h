// UnixPlatform::LoadedCryptoErrorQueue: the default CryptoErrorQueue, which opens the crypto
// library ("libcrypto.so.3") with dlopen on first use and binds its three error-queue functions
// by name. When the library or a function cannot be found, the queue stays unavailable: it reads
// as empty and its texts name the failure.
#pragma once

#include "foundation/errorfamily/CryptoErrorQueue.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace UnixPlatform {

// A shared library opened with dlopen and closed when the object dies.
class SharedLibrary {
public:
    // Opens `name`; IsOpen tells whether that worked, Failure why not.
    explicit SharedLibrary(const char* name);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const noexcept { return handle_ != nullptr; }
    // The address of `symbol`, or null (Failure then tells why).
    void* Symbol(const char* symbol);
    const std::string& Failure() const noexcept { return failure_; }

private:
    void* handle_ = nullptr;
    std::string failure_;
};

class LoadedCryptoErrorQueue : public CryptoErrorQueue {
public:
    // Loads `libraryName` and binds ERR_peek_error, ERR_get_error and ERR_error_string_n.
    explicit LoadedCryptoErrorQueue(const char* libraryName = "libcrypto.so.3");

    bool IsAvailable() override;
    std::uint32_t PeekError() override;
    std::uint32_t GetError() override;
    std::string ErrorString(std::uint32_t code) override;

private:
    using PeekOrGet = unsigned long (*)();
    using ErrorStringN = void (*)(unsigned long, char*, std::size_t);

    SharedLibrary library_;
    PeekOrGet peekError_ = nullptr;
    PeekOrGet getError_ = nullptr;
    ErrorStringN errorStringN_ = nullptr;
};

} // namespace UnixPlatform
