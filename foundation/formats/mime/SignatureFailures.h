// The failures of a signed document: no signer of it was authorised (NoAuthorizedSignature,
// carrying the failure of the last refused signer as its cause), none was verified at all
// (NoVerifiedSignature), or the document is not a signed message in the first place
// (NotASignedMessage). Both readers of multipart/signed documents throw the last one, the
// verifying reader and the one that only separates the signed part.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/errors/AutoPtr.h"
#include "foundation/text/errors/CaughtException.h"

#include <memory>

// No verified signer was authorised. The text is the class name, followed, when a cause is held,
// by " (", the cause's text and ")".
class NoAuthorizedSignature : public DebuggableException {
public:
    NoAuthorizedSignature();
    // Takes over the cause (which may be null).
    explicit NoAuthorizedSignature(AutoPtr<CaughtException> cause);

    // The held cause, or null.
    const CaughtException* Cause() const noexcept;

    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    struct Record;
    // Builds both texts once.
    void Make() const;

    // Shared by the copies the language runtime makes while the exception travels.
    std::shared_ptr<Record> record_;
};

// No signer was verified at all; never has a cause.
class NoVerifiedSignature : public NoAuthorizedSignature {
public:
    NoVerifiedSignature() = default;
};

// The document's Content-Type, as read, is not multipart/signed (no Content-Type counts as
// text/plain).
class NotASignedMessage : public NoVerifiedSignature {};
