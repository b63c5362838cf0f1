// The text of crypto-library failures, made from the thread's error queue.
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <string>

namespace {

std::string ReasonText(const CryptoFunctions& crypto, unsigned long code) {
    if (const char* reason = crypto.ERR_reason_error_string(code)) return reason;
    return "Error reason string is null, code = " + std::to_string(code) + ".\n";
}

// "R1; R2; R3 (ClassName)", or the class name alone when the queue is empty.
std::string QueuedErrorsText(const char* className) {
    const CryptoFunctions& crypto = Crypto();
    std::string text;
    for (unsigned long code = crypto.ERR_get_error(); code != 0; code = crypto.ERR_get_error()) {
        if (!text.empty()) text += "; ";
        text += ReasonText(crypto, code);
    }
    if (text.empty()) return className;
    return text + " (" + className + ")";
}

} // namespace

const char* OpenSSLError::what() const noexcept {
    const char* className = DebuggableException::what();
    if (!text_.empty()) return text_.c_str();
    try {
        text_ = QueuedErrorsText(className);
        return text_.c_str();
    } catch (...) {
        return className;
    }
}

UStringRef<UTF8> OpenSSLError::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(what());
}
