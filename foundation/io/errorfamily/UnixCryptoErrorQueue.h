// UnixPlatform::LoadedCryptoErrorQueue: the default CryptoErrorQueue, which reads the error queue
// through the crypto binding (foundation/io/cryptoseam): the process's library by default, or the
// library file at a given path. When the library cannot be loaded the queue stays unavailable:
// it reads as empty and its texts name the failure.
#pragma once

#include "foundation/io/cryptoseam/CryptoLibrary.h"
#include "foundation/io/errorfamily/CryptoErrorQueue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UnixPlatform {

class LoadedCryptoErrorQueue : public CryptoErrorQueue {
public:
    // Reads through Crypto(), the process's binding, loaded on first use.
    LoadedCryptoErrorQueue() = default;
    // Reads through the library file at `libraryPath`, loaded now.
    explicit LoadedCryptoErrorQueue(const std::string& libraryPath);

    bool IsAvailable() override;
    std::uint32_t PeekError() override;
    std::uint32_t GetError() override;
    std::string ErrorString(std::uint32_t code) override;

private:
    // The bound functions, or null with `failure_` set.
    const CryptoFunctions* Functions();

    std::unique_ptr<CryptoLibrary> ownLibrary_;
    bool ownPath_ = false;
    std::string failure_;
};

} // namespace UnixPlatform
