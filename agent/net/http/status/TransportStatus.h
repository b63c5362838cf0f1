// TransportStatus: the outcome of a transfer (a download, an upload, a registration, a site
// synchronisation) as one plain value: a result code from a closed list, an optional helper text
// that says more, the URL actually used, and the HTTP status when one was seen. It renders itself
// as the text shown to the user and says whether a failed transfer is worth repeating.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class FileLocation;

class TransportStatus {
public:
    enum TransportStatusCode : std::int32_t {
        StatusSuccess = 0,
        StatusListingError = 1,
        StatusInvalidURL = 2,
        StatusUndefined = 3,
        StatusUserInterrupted = 4,
        StatusExpectedDirectoryListing = 5,
        StatusCopyFailed = 6,
        StatusCreateSiteFailed = 7,
        StatusServerNotAvailable = 8,
        StatusAuthenticationFailed = 9,
        StatusLocationNotFound = 10,
        StatusTransportFailure = 11,
        StatusTransportFailureOther = 12,
        StatusOtherError = 13,
        StatusDirectoryCreationError = 14,
        StatusSiteFileOperationError = 15,
        StatusOldData = 16,
        StatusChecksumError = 17,
        StatusLengthError = 18,
        StatusAuthenticityError = 19,
        StatusSignerRevoked = 20,
        StatusActionPreventsGather = 21,
        StatusClientResetting = 22,
        StatusActionParsingError = 23,
        StatusLocalFileError = 24,
        StatusGeneralTransportFailure = 25,
        StatusSiteDataCorrupted = 26,
        StatusSocketHung = 27,
        StatusSSLProtocolNotSupported = 28,
    };

    // A status nobody has set yet: StatusUndefined.
    TransportStatus();
    explicit TransportStatus(TransportStatusCode code);
    // The helper text is the location's full path.
    TransportStatus(TransportStatusCode code, const FileLocation& location);
    TransportStatus(TransportStatusCode code, const UStringRef<UTF8>& helper);
    // An HTTP status of 0 means that there is none.
    TransportStatus(TransportStatusCode code, unsigned long httpStatus,
                    const UStringRef<UTF8>& helper);

    static TransportStatus Success();
    static TransportStatus UserCanceled();
    static TransportStatus ObjectNotComplete(const UStringRef<UTF8>& helper);
    // Helper text "Copying from {f1} to {f2}" with both full paths.
    static TransportStatus CopyFailed(const FileLocation& from, const FileLocation& to);
    static TransportStatus CreateSiteFailed(const UStringRef<UTF8>& helper);
    static TransportStatus ObjectNotFound(const UStringRef<UTF8>& helper);
    static TransportStatus OldFileList(const UStringRef<UTF8>& helper);
    static TransportStatus FileNotComplete(const FileLocation& location);

    TransportStatusCode Code() const { return code_; }
    bool GetSuccess() const { return code_ == StatusSuccess; }
    bool GetUserCanceled() const { return code_ == StatusUserInterrupted; }
    // Worth repeating: success, location not found, checksum and length errors only.
    bool Recoverable() const;
    bool HasHttpStatus() const { return hasHttpStatus_; }
    std::uint32_t HttpStatus() const { return httpStatus_; }

    UStringRef<UTF8> TransportStatusHelperText() const { return helper_.Ref(); }
    // The code's text; an HTTP status of 403 or 304 overrides it whatever the code.
    AutoUString<UTF8> TransportStatusCodeAsText() const;
    // The code's text, and when there is a helper text a line feed and that text.
    AutoUString<UTF8> GetText() const;

    void SetTransformedUrl(const URLPath url);
    URLPath TransformedUrl() const { return transformedUrl_.Path(); }

private:
    TransportStatusCode code_;
    CopiedUString<UTF8> helper_;
    CopiedURLPath transformedUrl_;
    bool hasHttpStatus_ = false;
    std::uint32_t httpStatus_ = 0;
};
