// The cloud instance context: the probing order, the AWS access modes with their token, and one
// metadata request into the response file.
#include "agent/eval/context/ClientCloudContext.h"

#include "agent/eval/context/CloudHeaderHandler.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/options/OptionCache.h"
#include "files/operations/TemporaryFileLocation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/charset/EncodingValidation.h"

#include <exception>
#include <utility>

namespace {

constexpr NumericOptionId imdsConfigOption = 104;
constexpr StringOptionId azureMetadataURLOption = 45;

constexpr const char* responseFileName = "request.cloud";
constexpr const char* awsTokenPath = "/latest/api/token";
constexpr const char* awsDocumentPath = "/latest/dynamic/instance-identity/document";
constexpr const char* googleDocumentPath = "/computeMetadata/v1/instance/?recursive=true";
constexpr const char* noDocument = "{}";
// Seconds a requested token stays valid: it serves the one document request that follows.
constexpr std::uint16_t awsTokenValidity = 3;
constexpr long long tokenTimeoutMicroseconds = 60 * 1000000LL;

// The AWS access modes; any other value acts as TokenOnly.
enum AWSAccessMode : std::uint32_t { TokenWithFallback = 0, PlainOnly = 1, TokenOnly = 2 };

bool GetStop() {
    return TarnelServices::Current().GetStopRequest();
}

bool IsProviderUnknown(CloudProviderName provider) {
    return provider == CloudProviderName::Unknown;
}

bool IsSupportedProvider(CloudProviderName provider) {
    return provider == CloudProviderName::AWS || provider == CloudProviderName::Azure ||
           provider == CloudProviderName::Google;
}

URL URLOf(const std::string& text) {
    return URL(StdToUTF8Ref(text));
}

// A stream of at most ClientCloudContext::largestAnswer bytes; a longer one is dropped and
// marked.
class BoundedText : public DataReceiver {
public:
    void Start() override {
        text.clear();
        tooLong = false;
    }
    void Receive(ConstData bytes) override {
        if (tooLong) return;
        if (bytes.Size() > ClientCloudContext::largestAnswer - text.size()) {
            tooLong = true;
            text.clear();
            return;
        }
        text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    std::string text;
    bool tooLong = false;
};

// The file's text when it is well-formed UTF-8 of at most the largest answer's size.
bool ReadAnswer(const FileLocation& file, std::string& text) {
    BoundedText answer;
    ReadFile(file, answer, 0, nullptr);
    if (answer.tooLong || ValidateEncoding(StdToUTF8Ref(answer.text)).IsFailure()) return false;
    text = std::move(answer.text);
    return true;
}

void RemoveQuietly(const FileLocation& file) noexcept {
    try {
        ForceNonexistence(file);
    } catch (const std::exception&) {
        // Nothing more can be done about it here; the next request replaces the file.
    }
}

// One document request: `url` fetched into the response file through `headers`, with no proxy
// and no credentials, the agent's stop request as the stop check. True, with the answer's text
// in `document`, when the transfer succeeded and its answer is usable; "{}" otherwise. The
// response file is gone afterwards, whatever happened.
bool GetProviderResponse(const URL& url, HeaderHandler& headers, std::string& document) {
    document = noDocument;
    bool answered = false;
    FileLocation response;
    try {
        response = StoragePath::GetGlobalLocation().Child(StdToUTF8Ref(responseFileName));
        AuthenticationHandler authentication;
        unsigned long long bytes = 0;
        const TransportStatus status =
            Transport::GetURL(url, response, bytes, headers, authentication, nullptr, &GetStop);
        std::string text;
        if (status.GetSuccess() && ReadAnswer(response, text)) {
            document = std::move(text);
            answered = true;
        }
    } catch (const std::exception&) {
        // A failure to fetch or to read the answer is no answer.
    }
    if (!response.IsEmpty()) RemoveQuietly(response);
    return answered;
}

} // namespace

ClientCloudContext::ClientCloudContext(std::string awsEndpoint, std::string googleEndpoint)
    : awsEndpoint_(std::move(awsEndpoint)), googleEndpoint_(std::move(googleEndpoint)) {}

bool ClientCloudContext::GetCloudDataRefresh() const {
    return TarnelServices::Current().GetCloudDataRefresh();
}

CloudData ClientCloudContext::GetCloudInspectorData(CloudProviderName asked) const {
    CloudData result;
    if (IsProviderUnknown(asked) || IsSupportedProvider(asked)) {
        std::string document;
        if (GetMetadata(asked, document)) {
            result = CloudData{asked, std::move(document)};
        } else {
            result.provider = CloudProviderName::NoneFound;
            for (const CloudProviderName next :
                 {CloudProviderName::AWS, CloudProviderName::Azure, CloudProviderName::Google}) {
                if (next == asked || !GetMetadata(next, document)) continue;
                result = CloudData{next, std::move(document)};
                break;
            }
        }
    } else {
        // A provider that is never asked answers for itself, with no document.
        result.provider = asked;
    }
    TarnelServices::Current().ClearCloudDataRefresh();
    return result;
}

bool ClientCloudContext::GetMetadata(CloudProviderName provider, std::string& document) const {
    document = noDocument;
    try {
        switch (provider) {
        case CloudProviderName::AWS:
            return GetAWSMetadata(document);
        case CloudProviderName::Azure:
            return GetAzureMetadata(document);
        case CloudProviderName::Google:
            return GetGoogleMetadata(document);
        default:
            return false;
        }
    } catch (const std::exception&) {
        // A setting that cannot be read: the provider is not asked.
        document = noDocument;
        return false;
    }
}

bool ClientCloudContext::GetAWSMetadata(std::string& document) const {
    const URL url = URLOf(awsEndpoint_ + awsDocumentPath);
    const auto plainRequest = [&] {
        AWSHeaderHandler plain(0, {});
        return GetProviderResponse(url, plain, document);
    };
    const std::uint32_t mode = GetOptionValueNumeric(imdsConfigOption);
    if (mode == PlainOnly) {
        SettingsDebugMessage("Using IMDSv1");
        return plainRequest();
    }
    SettingsDebugMessage("Using IMDSv2");
    const std::string token = GetAWSToken();
    if (!token.empty()) {
        AWSHeaderHandler withToken(0, token);
        if (GetProviderResponse(url, withToken, document)) return true;
        if (mode != TokenWithFallback) {
            SettingsDebugMessage("Failed IMDSv2 request; fallback to IMDSv1 is disabled.");
            return false;
        }
    } else if (mode != TokenWithFallback) {
        SettingsDebugMessage("Unable to get IMDSv2 token; fallback to IMDSv1 is disabled.");
        return false;
    }
    SettingsDebugMessage("Falling back to IMDSv1");
    return plainRequest();
}

bool ClientCloudContext::GetAzureMetadata(std::string& document) const {
    CloudHeaderHandler headers(CloudProviderName::Azure);
    return GetProviderResponse(URL(GetOptionValueString(azureMetadataURLOption)), headers,
                               document);
}

bool ClientCloudContext::GetGoogleMetadata(std::string& document) const {
    CloudHeaderHandler headers(CloudProviderName::Google);
    return GetProviderResponse(URLOf(googleEndpoint_ + googleDocumentPath), headers, document);
}

std::string ClientCloudContext::GetAWSToken() const {
    try {
        const TemporaryFileLocation body;
        AWSHeaderHandler headers(awsTokenValidity, {});
        AuthenticationHandler authentication;
        GetStopAdapter stop(&GetStop);
        int status = 0;
        const int result = PutHttpWithProgress(
            URLOf(awsEndpoint_ + awsTokenPath), authentication, FileLocation(), body.location,
            headers, &status, TimeInterval(tokenTimeoutMicroseconds), nullptr, stop);
        std::string token;
        if (result != RequestCompleted || (status != 200 && status != 201) ||
            !ReadAnswer(body.location, token) || !IsUsableAWSToken(token))
            return {};
        return token;
    } catch (const std::exception&) {
        return {};
    }
}
