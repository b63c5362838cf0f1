// LoopbackRelay: a test fixture that runs the loopback relay (testing/relay/zelrelay) as a
// child process on 127.0.0.1 with an ephemeral port, makes a signed test deployment for that
// port with the build's test CA (testing/deployment/zeldeploy), and talks to the relay's control
// port: queued poll commands, notification datagrams, faults, answer settings and the request
// log. Destroying it stops the child by its process id; a relay that exited on its own or that
// logged an error of its own code fails the running test. Given a network namespace, the relay
// runs there on the address given, and its control port is a Unix socket in its work folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Testing {

class ChildProcess;
class TemporaryFolder;

// One record of the relay's log: a request, or a connection that ended before one was whole.
struct RelayRequest {
    std::uint64_t number = 0;
    // "request", "bad-request", "client-gone", "tls-refused", "plain-refused", "tls-error",
    // "fault" (a connection reset as it was accepted) or "relay-error".
    std::string event;
    std::string peer; // the address and port the connection came from, "ADDRESS:PORT"
    bool tls = false;
    std::string method, target, requestType;
    std::string path;    // the request path, percent-decoded
    std::string rawHead; // the request head, byte for byte, with its empty line
    std::vector<std::pair<std::string, std::string>> headers; // in order, as sent
    int status = 0;
    std::string replyHead;
    std::string fault, error;
    std::string bodySha256, bodyFile; // the body's SHA-256 (hex) and the file holding a copy
    std::uint64_t bodyLength = 0;
    std::uint64_t pacedRate = 0;  // the bytes a second a served file's body was paced at, or 0
    std::string tlsClientSubject; // the subject of the TLS client certificate, when one was sent
    // A report's body as the relay opened it: decrypted, checked ("verified" or "refused"), and
    // the file of its plain text; why it could not be opened.
    bool encrypted = false, isSigned = false;
    std::string signature, plainFile, reportError;

    // The value of the first header of that name (letter case ignored).
    std::optional<std::string> Header(std::string_view name) const;
    // The request body, read from its copy (empty when there was none).
    std::string Body() const;
    // A report's plain text as the relay opened it (empty when it opened none).
    std::string Plain() const;
};

// Header fields in order, as "Name: value" lines give them.
using RelayFields = std::vector<std::pair<std::string, std::string>>;

// One section of a report: its header fields and the lines after them.
struct RelayReportSection {
    RelayFields fields;
    std::vector<std::string> lines;

    // The value of the first field of that name (letter case kept).
    std::optional<std::string> Field(std::string_view name) const;
};

// A report post as the relay read it: a plain one (a signed one by its first part) into its
// header fields and sections; an encrypted one only noted, without either.
struct RelayReport {
    std::uint64_t number = 0; // the request's number in the log
    bool encrypted = false, isSigned = false;
    std::string note; // why it was not read ("encrypted, not opened", a damaged signed post)
    RelayFields fields;
    std::vector<RelayReportSection> sections;

    std::optional<std::string> Field(std::string_view name) const;
    // The first section whose field `name` has the value `value`; null when none has.
    const RelayReportSection* Section(std::string_view name, std::string_view value) const;
};

// A control command the relay refused; the message is the relay's.
class RelayControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoopbackRelayOptions {
    std::string tls = "auto";               // "auto", "off" or "only"
    std::vector<std::string> makeArguments; // more `zeldeploy make` arguments
    // The built-in content's demonstration action and its download (zeldeploy's default); tests
    // that need the plain test content leave it out. Has no effect with "--content".
    bool demoAction = false;
    std::vector<std::string> serveArguments; // more `zelrelay serve` arguments
    std::string locale = "C.UTF-8";          // LC_ALL of both programs, which run without LANG
    std::string folderName = "relay";        // the work folder's name, inside a temporary folder
    // The network namespace (a name under /run/netns) the relay runs in, this process's own when
    // empty; its control commands then go through a Unix socket in the work folder.
    std::string networkNamespace;
    // The address the relay listens on and the deployment's settings name.
    std::string address = "127.0.0.1";
    // The agent's port the relay gives; 0: one free on this computer (see AgentUdpPort). Agents
    // in network namespaces of their own may all have the agent's usual port.
    std::uint16_t agentUdpPort = 0;
};

class LoopbackRelay {
public:
    // Starts the relay, waits (at most 30 seconds) for its state file and makes the deployment
    // for its port. Throws std::runtime_error, with the programs' output, when either fails.
    explicit LoopbackRelay(LoopbackRelayOptions options = {});
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    // A port that was free for UDP on 127.0.0.1 and for TCP on every address when the relay
    // started; the relay gives it in the registration reply as the agent's port, sends
    // notifications to it, and the agent's HTTPS server listens on it.
    std::uint16_t AgentUdpPort() const { return agentUdpPort_; }
    pid_t Pid() const;
    // The address the relay listens on.
    const std::string& Address() const { return address_; }
    // "http://ADDRESS:PORT" followed by `path`.
    std::string Url(std::string_view path) const;
    const std::string& WorkFolder() const { return work_; }
    std::string DeploymentFolder() const { return work_ + "/deployment"; }
    std::string MastheadPath() const { return DeploymentFolder() + "/actionsite.azqm"; }
    std::string SettingsPath() const { return DeploymentFolder() + "/settings.json"; }
    static std::string CaFolder();

    // One control command with its key=value pairs (values as bytes); returns the reply lines,
    // the "ok" line first. Throws RelayControlError when the relay refuses it.
    std::vector<std::string>
    Control(const std::string& command,
            const std::vector<std::pair<std::string, std::string>>& pairs = {});
    void Set(const std::string& key, const std::string& value);
    // A line for the next command poll's reply: "both", "head" or "body".
    void QueueCommand(const std::string& line, const std::string& where = "both");
    // Datagrams to AgentUdpPort(); each returns the sequence number it carried (a new one
    // unless `sequence` is given).
    std::uint32_t Notify(std::uint32_t type, std::uint32_t argument,
                         std::optional<std::uint32_t> sequence = {});
    std::uint32_t NotifyTwo(std::uint32_t type, std::uint32_t first, std::uint32_t second,
                            std::optional<std::uint32_t> sequence = {});
    std::uint32_t NotifyText(std::uint32_t type, const std::string& text, const std::string& data,
                             std::optional<std::uint32_t> sequence = {});
    // Arms a fault (see `zelrelay ctl --help`): `match` is "*", "RequestType=NAME" or a path;
    // `count` a number or "always"; `parameters` status=, ms= or bytes=. Returns its id.
    std::uint32_t ArmFault(const std::string& match, const std::string& kind,
                           const std::string& count = "1",
                           const std::vector<std::pair<std::string, std::string>>& parameters = {});
    void ClearFaults();
    void SetSiteVersion(const std::string& site, std::uint32_t version);
    // The log so far.
    std::vector<RelayRequest> Requests();
    // The report posts so far, in the order they came.
    std::vector<RelayReport> Reports();
    // The first logged record that `match` accepts, waiting at most `timeout` for it.
    std::optional<RelayRequest>
    WaitForRequest(const std::function<bool(const RelayRequest&)>& match,
                   std::chrono::milliseconds timeout);
    // Where the relay keeps the upload of `name` in the folder `folder`.
    std::string UploadPath(const std::string& folder, const std::string& name);
    // The relay's errors of its own code (tests fail on any).
    std::vector<std::string> Errors();

private:
    std::uint32_t SequenceOf(const std::vector<std::string>& reply);

    std::unique_ptr<TemporaryFolder> folder_;
    std::string work_;
    std::string locale_;
    std::unique_ptr<ChildProcess> child_;
    std::string address_;
    std::string controlSocket_; // the control commands' Unix socket, when the relay has one
    std::uint16_t port_ = 0;
    std::uint16_t controlPort_ = 0;
    std::uint16_t agentUdpPort_ = 0;
};

// Sends `request` to 127.0.0.1:`port` and returns every byte received until the peer closes the
// connection (or resets it, or `timeout` passes without a byte).
std::string LoopbackExchange(std::uint16_t port, std::string_view request,
                             std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace Testing
