// The text of crypto-library failures, made from the thread's error queue.
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <string>

namespace {

// "R1; R2; R3" of the queued codes, oldest first, emptying the queue.
std::string QueuedReasons() {
    const CryptoFunctions& crypto = Crypto();
    std::string text;
    for (unsigned long code = crypto.ERR_get_error(); code != 0; code = crypto.ERR_get_error()) {
        if (!text.empty()) text += "; ";
        text += reasonErrorString(code);
    }
    return text;
}

} // namespace

std::string reasonErrorString(unsigned long code) {
    if (const char* reason = Crypto().ERR_reason_error_string(code)) return reason;
    return "Error reason string is null, code = " + std::to_string(code) + ".\n";
}

OpenSSLError::OpenSSLError() noexcept {
    try {
        reasons_ = QueuedReasons();
    } catch (...) {
        // Without the library or memory for the text, the class name stands alone.
        reasons_.clear();
    }
}

OpenSSLError::OpenSSLError(const OpenSSLError& other)
    : DebuggableException(other), reasons_(other.reasons_) {}

const char* OpenSSLError::what() const noexcept {
    const char* className = DebuggableException::what();
    if (reasons_.empty()) return className;
    try {
        std::call_once(made_, [&] { text_ = reasons_ + " (" + className + ")"; });
        return text_.c_str();
    } catch (...) {
        return className;
    }
}

UStringRef<UTF8> OpenSSLError::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(what());
}
