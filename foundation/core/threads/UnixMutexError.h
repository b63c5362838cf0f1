// UnixPlatform::MutexError: a mutex or condition call failed; carries the POSIX error number.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

namespace UnixPlatform {

class MutexError : public DebuggableException {
public:
    explicit MutexError(int code) noexcept;

    int Code() const noexcept { return code_; }
    // "UnixPlatform::MutexError (error N)".
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    int code_;
    char message_[64];
};

} // namespace UnixPlatform
