// The texts of the failures of signed documents.
#include "foundation/formats/mime/SignatureFailures.h"

#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <mutex>
#include <string>

struct NoAuthorizedSignature::Record {
    AutoPtr<CaughtException> cause;
    std::once_flag made;
    CopiedUString<UTF8> message;
    std::string localMessage;
};

NoAuthorizedSignature::NoAuthorizedSignature() : record_(std::make_shared<Record>()) {}

NoAuthorizedSignature::NoAuthorizedSignature(AutoPtr<CaughtException> cause)
    : NoAuthorizedSignature() {
    record_->cause = std::move(cause);
}

const CaughtException* NoAuthorizedSignature::Cause() const noexcept {
    return record_->cause.get();
}

// The local text is the UTF-8 text converted; when the local encoding cannot hold it, the class
// name with the cause's own local text.
void NoAuthorizedSignature::Make() const {
    Record& record = *record_;
    std::call_once(record.made, [&] {
        CopiedUString<UTF8> message(DebuggableException::uwhat());
        if (record.cause) {
            message += EncodingCast<UStringRef<UTF8>>(" (");
            message += record.cause->uwhat();
            message += EncodingCast<UStringRef<UTF8>>(")");
        }
        try {
            AutoUString<Local8Bit> local = UnixPlatform::ToLocal8Bit(message.Ref());
            record.localMessage.assign(local.begin(), local.end());
        } catch (...) {
            record.localMessage = DebuggableException::what();
            if (record.cause) record.localMessage += std::string(" (") + record.cause->what() + ")";
        }
        record.message = std::move(message);
    });
}

UStringRef<UTF8> NoAuthorizedSignature::uwhat() const noexcept {
    try {
        Make();
    } catch (...) {
        return DebuggableException::uwhat();
    }
    return record_->message.Ref();
}

const char* NoAuthorizedSignature::what() const noexcept {
    try {
        Make();
    } catch (...) {
        return DebuggableException::what();
    }
    return record_->localMessage.c_str();
}
