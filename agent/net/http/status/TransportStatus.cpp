// The texts of the transfer outcomes and the rules that render and judge them.
#include "agent/net/http/status/TransportStatus.h"

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/format/FormatPlusArguments.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 29> statusCodeTexts = {
    "Success.",
    "Unexpected remote directory listing error.",
    "Invalid URL.",
    "Undefined error condition.",
    "User interrupted process.",
    "Expected a directory listing. The 'location' in the masthead may be a web site.",
    "Unable to copy file from directory site.",
    "Unable to create the site.",
    "Server is not available, try again later.",
    "Server reports that authentication failed.",
    "Server reports that the location does not exist.",
    "Transport reports unknown failure",
    "Transport reports unknown failure",
    "Unknown Error Condition",
    "Local directory creation error.",
    "Unable to delete, move, or set attributes of file during site synchronization.",
    "Server returning old data, try again later.",
    "Content checksum error.",
    "Content length error.",
    "Tarnel could not verify the authenticity of the site content.",
    "The signer's credentials have been revoked.",
    "Active action prevents gather.",
    "Client resetting.",
    "Action parsing error.",
    "Unable to open/write/read local file.",
    "General transport failure.",
    "Site data corrupted.",
    "Socket hung error.",
    "SSL protocol not supported.",
};

UStringRef<UTF8> StatusTextView(std::string_view text) {
    auto begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

} // namespace

TransportStatus::TransportStatus() : code_(StatusUndefined) {}

TransportStatus::TransportStatus(TransportStatusCode code) : code_(code) {}

TransportStatus::TransportStatus(TransportStatusCode code, const FileLocation& location)
    : code_(code), helper_(location.PathRef()) {}

TransportStatus::TransportStatus(TransportStatusCode code, const UStringRef<UTF8>& helper)
    : code_(code), helper_(helper) {}

TransportStatus::TransportStatus(TransportStatusCode code, unsigned long httpStatus,
                                 const UStringRef<UTF8>& helper)
    : code_(code), helper_(helper), hasHttpStatus_(httpStatus != 0),
      httpStatus_(static_cast<std::uint32_t>(httpStatus)) {}

TransportStatus TransportStatus::Success() {
    return TransportStatus(StatusSuccess);
}

TransportStatus TransportStatus::UserCanceled() {
    return TransportStatus(StatusUserInterrupted);
}

TransportStatus TransportStatus::ObjectNotComplete(const UStringRef<UTF8>& helper) {
    return TransportStatus(StatusListingError, helper);
}

TransportStatus TransportStatus::CopyFailed(const FileLocation& from, const FileLocation& to) {
    const AutoUString<UTF8> helper =
        MakeUString(UFixedFormat("Copying from {f1} to {f2}") + from.PathRef() + to.PathRef());
    return TransportStatus(StatusCopyFailed, helper.Ref());
}

TransportStatus TransportStatus::CreateSiteFailed(const UStringRef<UTF8>& helper) {
    return TransportStatus(StatusCreateSiteFailed, helper);
}

TransportStatus TransportStatus::ObjectNotFound(const UStringRef<UTF8>& helper) {
    return TransportStatus(StatusLocationNotFound, helper);
}

TransportStatus TransportStatus::OldFileList(const UStringRef<UTF8>& helper) {
    return TransportStatus(StatusOldData, helper);
}

TransportStatus TransportStatus::FileNotComplete(const FileLocation& location) {
    return TransportStatus(StatusLengthError, location);
}

bool TransportStatus::Recoverable() const {
    return code_ == StatusSuccess || code_ == StatusLocationNotFound ||
           code_ == StatusChecksumError || code_ == StatusLengthError;
}

AutoUString<UTF8> TransportStatus::TransportStatusCodeAsText() const {
    if (hasHttpStatus_ && httpStatus_ == 403) return MakeUString(U8("HTTP 403 Error (Forbidden)"));
    if (hasHttpStatus_ && httpStatus_ == 304)
        return MakeUString(U8("HTTP 304 Error (Cache prevents delivery of new data)"));
    const auto index = static_cast<std::uint32_t>(code_);
    if (index >= statusCodeTexts.size()) return MakeUString(U8("Unknown Error Condition"));
    return MakeUString(StatusTextView(statusCodeTexts[index]));
}

AutoUString<UTF8> TransportStatus::GetText() const {
    AutoUString<UTF8> code = TransportStatusCodeAsText();
    if (helper_.IsEmpty()) return code;
    return MakeUString(UFixedFormat("{code}{_lf}{helper}") + code.Ref() + helper_.Ref());
}

void TransportStatus::SetTransformedUrl(const URLPath url) {
    transformedUrl_ = CopiedURLPath(url);
}
