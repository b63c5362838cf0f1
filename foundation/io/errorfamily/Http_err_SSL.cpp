// The TLS error's message: the caller's text and the crypto library's text for the error's code.
#include "foundation/io/errorfamily/Http_err_SSL.h"

#include "foundation/io/errorfamily/CryptoErrorQueue.h"

Http_err_SSL::Http_err_SSL(UStringRef<UTF8> message) : code_(TheCryptoErrorQueue().PeekError()) {
    SetMessage(message, code_ != 0);
}

Http_err_SSL::Http_err_SSL(std::uint32_t code, UStringRef<UTF8> message) : code_(code) {
    SetMessage(message, true);
}

void Http_err_SSL::SetMessage(UStringRef<UTF8> message, bool withDetails) {
    std::string text = EncodingCast<std::string>(message);
    if (withDetails) {
        CryptoErrorQueue& queue = TheCryptoErrorQueue();
        // The earliest queued error is taken off: it is this error's own when the code came from
        // the queue, and a later, unrelated error would report it otherwise.
        queue.GetError();
        text += ": ";
        text += queue.ErrorString(code_);
    }
    message_ = EncodingCast<UStringRef<UTF8>>(text);
    localMessage_ = std::move(text);
}
