// The files of the local compliance interface: the request a local program writes into the
// request folder, the compliance document a site carries in its "__Compliance" folder, and the
// response the agent writes into the response folder; their records, their XML forms and the
// write-to-a-temporary-file-then-rename protocol of both sides.
//
// The request folder is writable by every local user, so nothing in it is trusted: the request
// file is opened without following a link or blocking and read only when it is a small regular
// file, and a response is written under a fresh temporary name opened exclusively, then renamed.
#pragma once

#include "agent/ui/messages/UIModeWords.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "Open", "Close", "Progress"; empty for any other value.
std::string ClientComplianceTypeText(ClientComplianceType type);

// Texts are UTF-8 bytes.
struct ClientComplianceRequest {
    ClientComplianceType type = ClientComplianceType::Progress;
    std::string siteURL;
    std::string document;
    std::uint32_t flags = 0;
};

ClientComplianceRequest CreateComplianceRequestOpen(const std::string& url, const std::string& doc,
                                                    std::uint32_t flags);
ClientComplianceRequest CreateComplianceRequestClose();
ClientComplianceRequest CreateComplianceRequestProgress();

struct ClientComplianceResponseItem {
    std::string designator;
    std::string result;
    std::string resultType;
    std::string evaluationTime;
    std::string description;
    std::string comment;
};

class ClientComplianceResponse {
public:
    static constexpr std::uint32_t stateComplete = 1;
    static constexpr std::uint32_t stateError = 2;
    static constexpr std::uint32_t stateInProgress = 3;

    explicit ClientComplianceResponse(ClientComplianceType type = ClientComplianceType::Progress)
        : type(type) {}
    void Reset() { *this = ClientComplianceResponse(); }
    void Add(const ClientComplianceResponseItem& item) { items.push_back(item); }
    void Add(const std::string& designator, const std::string& result,
             const std::string& resultType, const std::string& evaluationTime,
             const std::string& description, const std::string& comment) {
        items.push_back({designator, result, resultType, evaluationTime, description, comment});
    }
    std::size_t GetComplianceCount() const { return items.size(); }
    const ClientComplianceResponseItem& operator[](std::size_t index) const {
        return items.at(index);
    }

    ClientComplianceType type;
    std::vector<ClientComplianceResponseItem> items;
    std::int32_t progressError = 0;
    std::uint32_t progressPercent = 0;
    std::uint32_t progressState = stateError;
};

class ClientComplianceRequestIOWriteFailure : public DebuggableException {};
class ClientComplianceResponseIOWriteFailure : public DebuggableException {};
class ClientComplianceResponseReadFailure : public DebuggableException {};
class ClientComplianceResponseBadDocumentType : public DebuggableException {};
class ClientComplianceResponseTypeFailure : public DebuggableException {};
// A file of the interface is a link, not a regular file, too large, or cannot be opened or read.
class ClientComplianceUnsafeFile : public DebuggableException {};

// The largest request file read; a larger one is left where it is.
inline constexpr std::size_t cMaximumRequestFileBytes = 64 * 1024;

// The folders, inside the agent's storage folder. The first call of RequestDir makes its folder
// (mode 0777: local programs of every user ask) and its missing parents, and a call after a
// failed one tries again; later calls only name it. ResponseDir only names its folder: the
// installation makes it (owned by the agent, so that requesters read answers but none can plant
// one), and without it writing a response fails.
FileLocation RequestDir();
FileLocation ResponseDir();
FileLocation RequestFileName();
FileLocation TempRequestFileName();
FileLocation ResponseFileName();
FileLocation TempResponseFileName();
FileLocation ResponseFileFullPath();
FileLocation ComplianceLockFileName();

// The document text of a request or a response: CR LF line ends, no final line end.
std::string WriteRequestText(const ClientComplianceRequest& request);
std::string WriteResponseText(const ClientComplianceResponse& response);
// Readers of a document's text. ReadRequestText returns false for unclosed elements, no root or
// a foreign root; a bad "RequestFlags" number throws the numeral reader's error. ReadResponseText
// throws the response errors above and the numeral reader's error.
bool ReadRequestText(ClientComplianceRequest& out, const std::string& text);
ClientComplianceResponse ReadResponseText(const std::string& text);

// Whole-file forms. ReadRequestFile returns false when there is no file; it reads only a regular
// file of at most cMaximumRequestFileBytes, opened without following a link and without blocking
// (anything else throws ClientComplianceUnsafeFile). WriteRequestFile / WriteResponseFile write
// to `location` through a new file of a unique name beside it, opened exclusively, then renamed
// over `location`; they throw the write failures.
bool ReadRequestFile(ClientComplianceRequest& out, const FileLocation& location);
ClientComplianceResponse ReadResponseFile(const FileLocation& location);
void WriteRequestFile(const ClientComplianceRequest& request, const FileLocation& location);
void WriteResponseFile(const ClientComplianceResponse& response, const FileLocation& location);

// The agent's side.
bool ClientComplianceRequestIORead(ClientComplianceRequest& out);
void ClientComplianceRequestIORelease();
void ClientComplianceResponseIOWrite(const ClientComplianceResponse& response);
void ClientComplianceResponseIORelease();

// The requester's side.
void ClientComplianceRequestIOWrite(const ClientComplianceRequest& request);
bool ClientComplianceRequestExists();
bool ClientComplianceRequestIOWait(unsigned long milliseconds);
ClientComplianceResponse ClientComplianceResponseIORead();
void CopyClientComplianceResponseFileTo(const FileLocation& target);

// The bytes of the regular file at `location`, opened without following a link or blocking;
// false when there is none. Anything but a regular file of at most `limit` bytes throws
// ClientComplianceUnsafeFile.
bool ReadRegularFileNoFollow(const FileLocation& location, std::size_t limit, std::string& out);

// Whether `name` is one element of a path: not empty, not "." or "..", no "/" and no NUL.
bool IsSinglePathElement(const std::string& name);
