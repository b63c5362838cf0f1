// Http_err_SSL: a failure of the TLS layer of the HTTP client transport. It keeps the crypto
// library's error code and a message that joins the caller's text with the library's text for
// that code: "{message}: {details}".
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/errorfamily/ErrorFamilyCopiers.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <string>

class Http_err_SSL : public DebuggableException {
public:
    // The code is the earliest error of the calling thread's crypto error queue, left in place.
    // When there is one, the earliest error is then taken off the queue and its text appended to
    // `message`; otherwise the message is `message` alone.
    explicit Http_err_SSL(UStringRef<UTF8> message);
    // The code given, and the library's text for that code appended to `message`. The earliest
    // error of the queue, which may belong to another failure, is taken off the queue so that no
    // later error reports it, but it is not what this error describes.
    Http_err_SSL(std::uint32_t code, UStringRef<UTF8> message);

    Http_err_SSL(const Http_err_SSL& other) = default;
    Http_err_SSL& operator=(const Http_err_SSL& other) = default;
    ~Http_err_SSL() override = default;

    std::uint32_t Code() const noexcept { return code_; }
    // The message; what() gives the same bytes, NUL-terminated, valid while the object lives.
    UStringRef<UTF8> uwhat() const noexcept override { return message_.Ref(); }
    const char* what() const noexcept override { return localMessage_.c_str(); }

private:
    // `message`, with ": " and the library's text for the code when `withDetails` is set.
    void SetMessage(UStringRef<UTF8> message, bool withDetails);

    std::uint32_t code_ = 0;
    CopiedUString<UTF8> message_;
    std::string localMessage_;
};
