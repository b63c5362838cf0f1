// The loopback relay fixture: the relay child, its state file, the deployment made for its port
// and the line protocol of its control port.
#include "testing/LoopbackRelay.h"

#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/PeerNetwork.h"
#include "testing/RelayWire.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace Testing {
namespace {

// Starts a Python relay as a child process, learns its ports from the state file it writes, then
// runs a second script that makes the deployment for that port. After that the tests steer and
// observe the relay through Control, which opens a new connection for each command and returns the
// reply's lines; the public methods build their key and value pairs for it and turn the records
// that come back into structs. The destructor reports the relay's own errors and an unexpected
// exit as test failures before it stops the child.
constexpr auto startTimeout = std::chrono::seconds(30);
constexpr auto makeTimeout = std::chrono::seconds(120);

// A socket descriptor, closed on destruction.
class Socket {
public:
    // A failed socket() throws here, and an object whose constructor threw is not destroyed, so
    // the destructor's close only ever gets a valid descriptor.
    explicit Socket(int type, int family = AF_INET) : descriptor_(socket(family, type, 0)) {
        if (descriptor_ < 0) throw std::runtime_error(std::string("socket: ") + strerror(errno));
    }
    ~Socket() { close(descriptor_); }
    // Two copies would close the same descriptor number twice, and the second close could hit a
    // descriptor opened in between.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// The port and address are stored in network byte order: port 8080 is 0x1F90 and lies in memory as
// the bytes 1F 90 on any host.
sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void Connect(const Socket& socket, std::uint16_t port, std::chrono::milliseconds timeout) {
    // The milliseconds are split into seconds and microseconds: 1500 gives tv_sec 1 and tv_usec
    // 500 * 1000 = 500000. The limit holds for each blocking call, not for a whole exchange, and a
    // timeout of 0 means no limit to the kernel.
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Set before connect because on Linux the send timeout also bounds how long connect may block.
    setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_in address = Loopback(port);
    if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port) + ": " +
                                 strerror(errno));
}

void ConnectUnix(const Socket& socket, const std::string& path, std::chrono::milliseconds timeout) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating null, which the memcpy below copies too. With
    // Linux's 108 byte sun_path, a path of 107 characters fits and one of 108 throws instead of
    // being cut to another name.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("the control socket's path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to " + path + ": " + strerror(errno));
}

// Sends all of `data`; false when the peer reset or closed the connection before it was sent.
bool SendUnlessReset(const Socket& socket, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would
        // by default end the whole test process.
        const ssize_t sent = send(socket.Get(), data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == ECONNRESET || errno == EPIPE)) return false;
        if (sent <= 0) throw std::runtime_error(std::string("send: ") + strerror(errno));
        // send may take only part of the data, so the view shrinks by what was taken and the loop
        // goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void SendAll(const Socket& socket, std::string_view data) {
    // The helper has already reduced ECONNRESET and EPIPE to false, so both are reported here as a
    // reset connection.
    if (!SendUnlessReset(socket, data))
        throw std::runtime_error(std::string("send: ") + strerror(ECONNRESET));
}

// Whether a UDP socket can take the port on the loopback address, as the agent's listener does.
bool FreeForUdp(std::uint16_t port) {
    const Socket socket(SOCK_DGRAM);
    const sockaddr_in address = Loopback(port);
    return bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The first port of the kernel's range for the local ends of outgoing connections.
unsigned FirstEphemeralPort() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 0;
    // The value is used only between 20001 and 65535, otherwise 32768 stands in. FreeAgentPort
    // draws from 10000 up to one below the result, so its range is never empty: the smallest one
    // is 10000 to 20000.
    return range >> first && first > 20000 && first <= 65535 ? first : 32768;
}

// Whether a TCP socket can listen on the port of every address, as the agent's HTTPS server does.
bool FreeForTcp(std::uint16_t port) {
    // This uses a bare descriptor rather than Socket, because failing to make the socket is an
    // answer of false here and not an exception.
    const int descriptor = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    const int off = 0;
    // With IPV6_V6ONLY off the socket covers IPv4 as well, so a port that is already taken on
    // either protocol makes the bind fail.
    setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_any;
    const bool free = bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return free;
}

// The agent's port: free for UDP notifications and for the agent's HTTPS server, and below the
// kernel's range for outgoing connections, so that no connection of the agent or of the relay
// takes it as its local end before the agent's server listens on it.
std::uint16_t FreeAgentPort() {
    // A seed from random_device gives test processes that run side by side different sequences, so
    // they seldom try the same ports.
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<unsigned> ports(10000, FirstEphemeralPort() - 1);
    // The bound turns a machine with hardly any free port into an exception rather than an endless
    // loop.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<std::uint16_t>(ports(random));
        if (FreeForUdp(port) && FreeForTcp(port)) return port;
    }
    throw std::runtime_error("no port free for both UDP and TCP");
}

std::uint16_t PortValue(const std::map<std::string, std::string>& state, const char* key) {
    const auto found = state.find(key);
    if (found == state.end()) throw std::runtime_error(std::string("the state has no ") + key);
    // stoul throws by itself on text that does not start with a number. The range check keeps the
    // cast below from wrapping: 65537 would otherwise become port 1.
    const unsigned long value = std::stoul(found->second);
    if (value == 0 || value > 65535) throw std::runtime_error(std::string("a bad ") + key);
    return static_cast<std::uint16_t>(value);
}

std::map<std::string, std::string> ReadState(const std::string& path) {
    std::map<std::string, std::string> state;
    std::istringstream lines(ReadWholeFile(path));
    for (std::string line; std::getline(lines, line);) {
        // Only the first '=' separates key from value, so later ones stay in the value. A line
        // without one is skipped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            state[line.substr(0, equals)] = DecodeRelayToken(line.substr(equals + 1));
    }
    return state;
}

// A missing key and an empty value both give 0, so a caller cannot tell them from a stated 0; text
// that is not a number makes stoull throw.
std::uint64_t Number(const std::map<std::string, std::string>& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() || found->second.empty() ? 0 : std::stoull(found->second);
}

std::string Text(const std::map<std::string, std::string>& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? std::string() : found->second;
}

RelayRequest ToRequest(const std::map<std::string, std::string>& record) {
    // Fields that the record lacks come out as 0, false or an empty string, and the flags are true
    // only for exactly "1".
    RelayRequest request;
    request.number = Number(record, "number");
    request.event = Text(record, "event");
    request.peer = Text(record, "peer");
    request.tls = Text(record, "tls") == "1";
    request.method = Text(record, "method");
    request.target = Text(record, "target");
    request.requestType = Text(record, "request_type");
    request.path = Text(record, "path");
    request.rawHead = Text(record, "raw_head");
    request.status = static_cast<int>(Number(record, "status"));
    request.replyHead = Text(record, "reply_head");
    request.fault = Text(record, "fault");
    request.error = Text(record, "error");
    request.bodySha256 = Text(record, "body_sha256");
    request.bodyFile = Text(record, "body_file");
    request.bodyLength = Number(record, "body_length");
    request.pacedRate = Number(record, "paced_rate");
    request.tlsClientSubject = Text(record, "tls_client_subject");
    request.encrypted = Text(record, "encrypted") == "1";
    request.isSigned = Text(record, "signed") == "1";
    request.signature = Text(record, "signature");
    request.plainFile = Text(record, "plain_file");
    request.reportError = Text(record, "report_error");
    const std::string headers = Text(record, "headers");
    // In "Host: a\r\nX: b" the first line ends at 7 and its colon is at 4, which gives "Host" and
    // "a"; the next line starts at 9. Without a final CR LF, end is npos, substr takes what is
    // left, and at moves to the size, which ends the loop.
    for (std::size_t at = 0; at < headers.size();) {
        const std::size_t end = headers.find("\r\n", at);
        const std::string line = headers.substr(at, end - at);
        const std::size_t colon = line.find(": ");
        request.headers.emplace_back(line.substr(0, colon), colon == std::string::npos
                                                                ? std::string()
                                                                : line.substr(colon + 2));
        at = end == std::string::npos ? headers.size() : end + 2;
    }
    return request;
}

// "Name: value" lines, each ended by CR LF.
RelayFields ToFields(const std::string& text) {
    RelayFields fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        // The separator is a colon and a space. A line without it becomes a field whose name is
        // the whole line and whose value is empty, because substr with a length of npos runs to
        // the end.
        const std::size_t colon = line.find(": ");
        fields.emplace_back(line.substr(0, colon),
                            colon == std::string::npos ? std::string() : line.substr(colon + 2));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return fields;
}

std::vector<std::string> ToLines(const std::string& text) {
    std::vector<std::string> lines;
    // Empty lines in the middle are kept while a final CR LF adds none: "a\r\n\r\nb" gives "a", ""
    // and "b", and "a\r\n" gives just "a".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Names must match exactly, including case, and the first of several equal names wins.
std::optional<std::string> FieldOf(const RelayFields& fields, std::string_view name) {
    for (const auto& [field, value] : fields)
        if (field == name) return value;
    return std::nullopt;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, and without tolower, so the comparison does not change
        // with the locale a test has switched to.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

// HTTP header names ignore case, hence SameLetters. The first matching header wins; one that is
// present but empty gives an empty string, not nullopt.
std::optional<std::string> RelayRequest::Header(std::string_view name) const {
    for (const auto& [header, value] : headers)
        if (SameLetters(header, name)) return value;
    return std::nullopt;
}

// The record carries only the name of a file, which is read anew on each call. No name gives an
// empty body, while a named file that cannot be opened throws.
std::string RelayRequest::Body() const {
    return bodyFile.empty() ? "" : ReadWholeFile(bodyFile);
}

std::string RelayRequest::Plain() const {
    return plainFile.empty() ? "" : ReadWholeFile(plainFile);
}

std::optional<std::string> RelayReportSection::Field(std::string_view name) const {
    return FieldOf(fields, name);
}

std::optional<std::string> RelayReport::Field(std::string_view name) const {
    return FieldOf(fields, name);
}

const RelayReportSection* RelayReport::Section(std::string_view name,
                                               std::string_view value) const {
    // The comparison is with an optional, so a section that lacks the field does not match even an
    // empty value. The pointer leads into this report's own sections and is valid only while the
    // report lives and they are unchanged.
    for (const RelayReportSection& section : sections)
        if (section.Field(name) == value) return &section;
    return nullptr;
}

std::string LoopbackRelay::CaFolder() {
    return TestCAFolder();
}

// The order of the steps matters: the relay needs the agent's port on its command line, and the
// deployment needs the port that the relay reports once it runs. The relay is therefore given the
// deployment folder's path before the make step fills it.
LoopbackRelay::LoopbackRelay(LoopbackRelayOptions options)
    : folder_(std::make_unique<TemporaryFolder>()), locale_(options.locale),
      address_(options.address) {
    work_ = folder_->Child(options.folderName);
    if (mkdir(work_.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + work_ + ": " + strerror(errno));
    agentUdpPort_ = options.agentUdpPort != 0 ? options.agentUdpPort : FreeAgentPort();
    const std::string state = work_ + "/state";
    std::vector<std::string> serve = {ZEL_PYTHON3,
                                      Testing::SourcePath(ZEL_RELAY_SCRIPT),
                                      "serve",
                                      "--deployment",
                                      DeploymentFolder(),
                                      "--state",
                                      state,
                                      "--tls",
                                      options.tls,
                                      "--set",
                                      "agent-udp-port=" + std::to_string(agentUdpPort_)};
    if (address_ != "127.0.0.1") serve.insert(serve.end(), {"--address", address_});
    // The loopback interface of another network namespace cannot be reached from here, but a Unix
    // socket with a path in the file system can, so control moves to one and the TCP control port
    // goes unused.
    if (!options.networkNamespace.empty()) {
        controlSocket_ = work_ + "/control";
        serve.insert(serve.end(), {"--control-socket", controlSocket_});
        serve = PeerNetwork::InNamespace(options.networkNamespace, serve);
    }
    serve.insert(serve.end(), options.serveArguments.begin(), options.serveArguments.end());
    const std::string output = work_ + "/zelrelay.out";
    child_ = std::make_unique<ChildProcess>(serve, ServiceEnvironment(locale_), output);
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // The state file's appearance is the sign that the relay is up. Polling the child in each
    // round reports an early exit at once, with its output, rather than after the full 30 seconds.
    while (access(state.c_str(), F_OK) != 0) {
        if (const std::optional<int> status = child_->Poll())
            throw std::runtime_error("the relay ended (" + DescribeWaitStatus(*status) +
                                     "): " + ReadFileIfThere(output));
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the relay wrote no state file: " + ReadFileIfThere(output));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::map<std::string, std::string> values = ReadState(state);
    port_ = PortValue(values, "port");
    // With a control socket, controlPort_ is not read, so the state need not contain it.
    if (controlSocket_.empty()) controlPort_ = PortValue(values, "control_port");
    // Made only now because port_ is known only from the state file.
    std::vector<std::string> make = {ZEL_PYTHON3,
                                     Testing::SourcePath(ZEL_DEPLOY_SCRIPT),
                                     "make",
                                     "--ca",
                                     CaFolder(),
                                     "--out",
                                     DeploymentFolder(),
                                     "--port",
                                     std::to_string(port_),
                                     "--host",
                                     address_};
    make.insert(make.end(), options.makeArguments.begin(), options.makeArguments.end());
    if (!options.demoAction) make.push_back("--no-demo");
    const std::string makeOutput = work_ + "/zeldeploy.out";
    const int status = RunProgram(make, ServiceEnvironment(locale_), makeOutput, makeTimeout);
    if (status != 0)
        throw std::runtime_error("zeldeploy make failed (" + DescribeWaitStatus(status) +
                                 "): " + ReadFileIfThere(makeOutput));
}

// Problems are recorded with ADD_FAILURE rather than thrown, since an exception that leaves a
// destructor ends the process.
LoopbackRelay::~LoopbackRelay() {
    std::optional<int> ended = child_->Poll();
    if (!ended) {
        try {
            for (const std::string& error : Errors())
                ADD_FAILURE() << "the relay logged an error of its own:\n" << error;
        } catch (const std::exception& e) {
            // A control port that does not answer may belong to a relay that is just exiting. Up
            // to five seconds are allowed for that, so the failure can name the exit status;
            // otherwise the silence itself is reported and the child is still stopped below.
            ended = child_->Wait(std::chrono::seconds(5));
            if (!ended) ADD_FAILURE() << "the relay's control port does not answer: " << e.what();
        }
    }
    // An exit nobody asked for is a failure even with status 0, and it leaves nothing to stop.
    if (ended) {
        ADD_FAILURE() << "the relay exited on its own (" << DescribeWaitStatus(*ended)
                      << "): " << ReadFileIfThere(work_ + "/zelrelay.out");
        return;
    }
    const int status = child_->Stop(std::chrono::seconds(10));
    if (status != 0)
        ADD_FAILURE() << "the relay did not stop cleanly (" << DescribeWaitStatus(status)
                      << "): " << ReadFileIfThere(work_ + "/zelrelay.out");
}

pid_t LoopbackRelay::Pid() const {
    return child_->Pid();
}

std::string LoopbackRelay::Url(std::string_view path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + std::string(path);
}

// Sends one line, the command followed by key=value pairs with encoded values, and returns the
// reply's status line followed by its records. Callers therefore find their records from index 1
// on. A refusal by the relay throws RelayControlError, whereas a broken connection throws
// std::runtime_error.
std::vector<std::string>
LoopbackRelay::Control(const std::string& command,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string line = command;
    for (const auto& [key, value] : pairs)
        line += " " + key + "=" + EncodeRelayToken(value);
    const Socket socket(SOCK_STREAM, controlSocket_.empty() ? AF_INET : AF_UNIX);
    if (controlSocket_.empty())
        Connect(socket, controlPort_, std::chrono::seconds(30));
    else
        ConnectUnix(socket, controlSocket_, std::chrono::seconds(30));
    SendAll(socket, line + "\n");
    std::vector<std::string> lines;
    std::string pending;
    // The status line alone is expected at first; its count field adds the records that follow, so
    // count=2 raises this to 3. Without a count the reply ends after one line.
    std::size_t expected = 1;
    while (lines.size() < expected) {
        // Complete lines are taken out of the buffer before more is received, because one recv may
        // deliver several lines or only part of one.
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (lines.size() == 1) {
                // The five characters of "error" are cut off, and the rest is parsed as a record
                // that holds the message.
                if (lines[0].rfind("error", 0) == 0)
                    throw RelayControlError(command + ": " +
                                            Text(ParseRelayRecord(lines[0].substr(5)), "message"));
                const std::size_t space = lines[0].find(' ');
                if (space != std::string::npos)
                    expected += Number(ParseRelayRecord(lines[0].substr(space + 1)), "count");
            }
            continue;
        }
        char buffer[65536];
        const ssize_t received = recv(socket.Get(), buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR) continue;
        // Zero means that the relay closed the connection, and a negative result includes the 30
        // second receive timeout; either way lines are still owed.
        if (received <= 0) throw std::runtime_error("the relay's control reply ended early");
        pending.append(buffer, static_cast<std::size_t>(received));
    }
    return lines;
}

void LoopbackRelay::Set(const std::string& key, const std::string& value) {
    Control("set", {{key, value}});
}

void LoopbackRelay::QueueCommand(const std::string& line, const std::string& where) {
    Control("queue", {{"line", line}, {"where", where}});
}

std::uint32_t LoopbackRelay::SequenceOf(const std::vector<std::string>& reply) {
    // The first two characters of the status line are its status word, and the rest is the record.
    // A reply without seq gives 0.
    return static_cast<std::uint32_t>(Number(ParseRelayRecord(reply[0].substr(2)), "seq"));
}

std::uint32_t LoopbackRelay::Notify(std::uint32_t type, std::uint32_t argument,
                                    std::optional<std::uint32_t> sequence) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"kind", "ZEL10"}, {"type", std::to_string(type)}, {"arg", std::to_string(argument)}};
    // Without a sequence the pair is left out altogether rather than sent as 0; the number
    // returned is in both cases the one in the relay's reply.
    if (sequence) pairs.emplace_back("seq", std::to_string(*sequence));
    return SequenceOf(Control("notify", pairs));
}

std::uint32_t LoopbackRelay::NotifyTwo(std::uint32_t type, std::uint32_t first,
                                       std::uint32_t second,
                                       std::optional<std::uint32_t> sequence) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"kind", "ZEL11"},
                                                              {"type", std::to_string(type)},
                                                              {"arg", std::to_string(first)},
                                                              {"arg2", std::to_string(second)}};
    if (sequence) pairs.emplace_back("seq", std::to_string(*sequence));
    return SequenceOf(Control("notify", pairs));
}

std::uint32_t LoopbackRelay::NotifyText(std::uint32_t type, const std::string& text,
                                        const std::string& data,
                                        std::optional<std::uint32_t> sequence) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"kind", "ZEL13"}, {"type", std::to_string(type)}, {"text", text}, {"data", data}};
    if (sequence) pairs.emplace_back("seq", std::to_string(*sequence));
    return SequenceOf(Control("notify", pairs));
}

std::uint32_t
LoopbackRelay::ArmFault(const std::string& match, const std::string& kind, const std::string& count,
                        const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"match", match}, {"kind", kind}, {"count", count}};
    // The extra parameters travel as further pairs of the same command, after the three fixed
    // ones.
    pairs.insert(pairs.end(), parameters.begin(), parameters.end());
    return static_cast<std::uint32_t>(
        Number(ParseRelayRecord(Control("fault", pairs)[0].substr(2)), "id"));
}

void LoopbackRelay::ClearFaults() {
    Control("clear-faults");
}

void LoopbackRelay::SetSiteVersion(const std::string& site, std::uint32_t version) {
    Control("site-version", {{"site", site}, {"version", std::to_string(version)}});
}

std::vector<RelayRequest> LoopbackRelay::Requests() {
    const std::vector<std::string> reply = Control("requests");
    std::vector<RelayRequest> requests;
    // Index 0 is the status line, so the records start at 1.
    for (std::size_t i = 1; i < reply.size(); ++i)
        requests.push_back(ToRequest(ParseRelayRecord(reply[i])));
    return requests;
}

std::vector<RelayReport> LoopbackRelay::Reports() {
    const std::vector<std::string> reply = Control("reports");
    std::vector<RelayReport> reports;
    // The records come as a flat list in which sections follow the report they belong to: report,
    // section, section, report gives two reports, the first with two sections.
    for (std::size_t i = 1; i < reply.size(); ++i) {
        const std::map<std::string, std::string> record = ParseRelayRecord(reply[i]);
        if (Text(record, "kind") == "report") {
            RelayReport report;
            report.number = Number(record, "number");
            report.encrypted = Text(record, "encrypted") == "1";
            report.isSigned = Text(record, "signed") == "1";
            report.note = Text(record, "note");
            report.fields = ToFields(Text(record, "fields"));
            reports.push_back(std::move(report));
        } else if (Text(record, "kind") == "section" && !reports.empty()) {
            RelayReportSection section;
            section.fields = ToFields(Text(record, "fields"));
            section.lines = ToLines(Text(record, "lines"));
            // A section joins the latest report, so the order of the records must be kept; one
            // that comes before any report is ignored by the condition above.
            reports.back().sections.push_back(std::move(section));
        }
    }
    return reports;
}

std::optional<RelayRequest>
LoopbackRelay::WaitForRequest(const std::function<bool(const RelayRequest&)>& match,
                              std::chrono::milliseconds timeout) {
    // The steady clock keeps the wait unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Each round looks through the relay's whole list again, so a request that came before
        // this call can match too. The deadline is checked only after a look, so even a timeout of
        // 0 looks once.
        for (const RelayRequest& request : Requests())
            if (match(request)) return request;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string LoopbackRelay::UploadPath(const std::string& folder, const std::string& name) {
    // The relay is asked for the path, so the tests keep no second copy of its rule for naming
    // uploads; a reply without a path gives an empty string.
    return Text(
        ParseRelayRecord(Control("upload-path", {{"folder", folder}, {"name", name}})[0].substr(2)),
        "path");
}

// The destructor calls this as well, so an error still in the relay's list at that point fails the
// test.
std::vector<std::string> LoopbackRelay::Errors() {
    const std::vector<std::string> reply = Control("errors");
    std::vector<std::string> errors;
    for (std::size_t i = 1; i < reply.size(); ++i)
        errors.push_back(Text(ParseRelayRecord(reply[i]), "message"));
    return errors;
}

std::string LoopbackExchange(std::uint16_t port, std::string_view request,
                             std::chrono::milliseconds timeout) {
    const Socket socket(SOCK_STREAM);
    Connect(socket, port, timeout);
    // A relay that resets the connection at once may do so before the request is out: what it
    // sent (nothing) is still the answer.
    SendUnlessReset(socket, request);
    std::string received;
    char buffer[65536];
    while (true) {
        const ssize_t count = recv(socket.Get(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        // A close, a reset and a timeout all end the exchange and return what has arrived so far,
        // possibly nothing. A peer that keeps the connection open therefore costs the full timeout
        // after its last byte.
        if (count <= 0) return received;
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace Testing
