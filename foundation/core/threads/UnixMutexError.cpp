// The message of MutexError is built once, into a fixed buffer, so that copying never fails.
#include "foundation/core/threads/UnixMutexError.h"

#include <cstdio>

namespace UnixPlatform {

MutexError::MutexError(int code) noexcept : code_(code) {
    std::snprintf(message_, sizeof message_, "UnixPlatform::MutexError (error %d)", code);
}

const char* MutexError::what() const noexcept {
    return message_;
}

UStringRef<UTF8> MutexError::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(message_);
}

} // namespace UnixPlatform
