// The crypto library's error queue read through the crypto binding.
#include "foundation/io/errorfamily/UnixCryptoErrorQueue.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <array>

namespace UnixPlatform {

LoadedCryptoErrorQueue::LoadedCryptoErrorQueue(const std::string& libraryPath) : ownPath_(true) {
    try {
        ownLibrary_ = std::make_unique<CryptoLibrary>(libraryPath);
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
}

const CryptoFunctions* LoadedCryptoErrorQueue::Functions() {
    if (ownPath_) return ownLibrary_ ? &ownLibrary_->Functions() : nullptr;
    try {
        return &Crypto();
    } catch (const std::exception& e) {
        failure_ = e.what();
        return nullptr;
    }
}

bool LoadedCryptoErrorQueue::IsAvailable() {
    return Functions() != nullptr;
}

// The library's codes fit 32 bits (library number, reason and the system-error flag in bit 31).
std::uint32_t LoadedCryptoErrorQueue::PeekError() {
    const CryptoFunctions* crypto = Functions();
    return crypto ? static_cast<std::uint32_t>(crypto->ERR_peek_error()) : 0;
}

std::uint32_t LoadedCryptoErrorQueue::GetError() {
    const CryptoFunctions* crypto = Functions();
    return crypto ? static_cast<std::uint32_t>(crypto->ERR_get_error()) : 0;
}

std::string LoadedCryptoErrorQueue::ErrorString(std::uint32_t code) {
    const CryptoFunctions* crypto = Functions();
    if (!crypto) return "crypto library unavailable (" + failure_ + ")";
    // The library documents 256 bytes as enough for any of its texts; the thread-safe call
    // writes into the caller's storage, never into the library's shared buffer.
    std::array<char, 256> text{};
    crypto->ERR_error_string_n(code, text.data(), text.size());
    return std::string(text.data());
}

} // namespace UnixPlatform
