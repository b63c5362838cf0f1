// ExceptionPL: a message kept in UTF-8 and converted to the local code page on request.
#include "foundation/text/errors/ExceptionPL.h"

#include "foundation/text/transcoding/UnixLocal8Bit.h"

namespace {

CopiedUString<UTF8> FromLocal(UStringRef<Local8Bit> text) {
    const AutoUString<UTF8> converted = UnixPlatform::ToUTF8(text);
    return CopiedUString<UTF8>(converted.Ref());
}

} // namespace

ExceptionPL::ExceptionPL(UStringRef<UTF8> message) : message_(message) {}

ExceptionPL::ExceptionPL(const char* text)
    : message_(FromLocal(EncodingCast<UStringRef<Local8Bit>>(text))) {}

ExceptionPL::ExceptionPL(const std::string& text)
    : message_(FromLocal(EncodingCast<UStringRef<Local8Bit>>(text))) {}

ExceptionPL::ExceptionPL(const ExceptionPL& other)
    : DebuggableException(other), message_(other.message_) {}

ExceptionPL& ExceptionPL::operator=(const ExceptionPL& other) {
    DebuggableException::operator=(other);
    message_ = other.message_;
    return *this;
}

const char* ExceptionPL::what() const noexcept {
    try {
        AutoUString<Local8Bit> local = UnixPlatform::ToLocal8Bit(uwhat());
        std::string converted(local.begin(), local.end());
        // Swapped in only on success, so a failure leaves the earlier text in place.
        localMessage_.swap(converted);
        return localMessage_.c_str();
    } catch (...) {
        return DebuggableException::what();
    }
}

UStringRef<UTF8> ExceptionPL::uwhat() const noexcept {
    if (message_.IsEmpty()) return DebuggableException::uwhat();
    return message_.Ref();
}
