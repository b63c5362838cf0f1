// The request lines of the cloud metadata requests.
#include "agent/eval/context/CloudHeaderHandler.h"

#include "foundation/core/textview/StdTextViews.h"

#include <algorithm>
#include <utility>

CloudHeaderHandler::CloudHeaderHandler(CloudProviderName provider)
    : HeaderHandler(U8("ZELClient")), provider_(provider) {}

void CloudHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    switch (provider_) {
    case CloudProviderName::Azure:
        headers += U8("Metadata:true\r\n");
        break;
    case CloudProviderName::Google:
        headers += U8("Metadata-Flavor: Google\r\n");
        break;
    default:
        break;
    }
}

AWSHeaderHandler::AWSHeaderHandler(std::uint16_t validity, std::string token)
    : CloudHeaderHandler(CloudProviderName::AWS), validity_(validity), token_(std::move(token)) {}

void AWSHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    CloudHeaderHandler::ProcessRequestHeader(headers);
    if (validity_ > 0)
        headers += StdToUTF8Ref(
            "X-aws-ec2-metadata-token-ttl-seconds: " + std::to_string(validity_) + "\r\n");
    if (!token_.empty()) headers += StdToUTF8Ref("X-aws-ec2-metadata-token: " + token_ + "\r\n");
}

bool IsUsableAWSToken(const std::string& token) {
    return !token.empty() && std::none_of(token.begin(), token.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}
