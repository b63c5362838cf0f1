// The loopback relay fixture: the relay starts as a child on an ephemeral port with a deployment
// made for it, the generated masthead reads with the agent's header reader, a raw client's
// registration is answered and logged byte for byte, poll commands, notifications, uploads and
// faults reach a raw client, and the child is stopped, or fails the test when it died.
#include "testing/LoopbackRelay.h"
#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/RelayWire.h"
#include "testing/ScopedLocale.h"

#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"
#include "foundation/core/textview/UStringRef.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using Testing::LoopbackExchange;
using Testing::LoopbackRelay;
using Testing::LoopbackRelayOptions;
using Testing::RelayRequest;

// A registration as the agent sends its first one: query and extra header lines.
const std::string registerHead =
    "GET /cgi-bin/vavoravozovu/clientregister.exe?RequestType=RegisterMe60"
    "&ClientVersion=10.0.16.61&Body=0&SequenceNumber=0&MinRelayVersion=6.0.0.0"
    "&CanHandleMVPings=1 HTTP/1.0\r\n"
    "User-Agent: Tarnel ZELClient\r\n"
    "x-tarnel-ridezevi-deployment-serial-number: 4242\r\n"
    "x-tarnel-ridezevi-register-mac-list: \r\n"
    "x-tarnel-ridezevi-register-hardware-type: 0\r\n"
    "x-tarnel-ridezevi-relay-chain: 1\r\n"
    "\r\n";

const std::string pollHead = "GET /cgi-bin/vavoravozovu/clientregister.exe?RequestType="
                             "FetchCommands&ComputerID=12345&CanHandleMVPings=1 HTTP/1.0\r\n\r\n";

std::string HeadOf(const std::string& response) {
    return response.substr(0, response.find("\r\n\r\n"));
}
std::string BodyOf(const std::string& response) {
    const std::size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

std::string Post(std::uint16_t port, const std::string& target, const std::string& body) {
    return LoopbackExchange(port, "POST " + target + " HTTP/1.0\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
}

// A UDP socket bound to 127.0.0.1:port that waits at most five seconds for a datagram.
class DatagramReceiver {
public:
    explicit DatagramReceiver(std::uint16_t port) : descriptor_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval limit{5, 0};
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~DatagramReceiver() { close(descriptor_); }
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;
    bool Bound() const { return bound_; }
    std::string Receive() {
        char buffer[512];
        const ssize_t count = recv(descriptor_, buffer, sizeof buffer, 0);
        return count < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(count));
    }

private:
    int descriptor_;
    bool bound_ = false;
};

// The location of a path as the system gives it: local text, or its bytes when the locale cannot
// decode them (a UTF-8 name under LC_ALL=C).
FileLocation SystemPath(const std::string& path) {
    try {
        return FileLocation(UnixPlatform::FileLocation(path.c_str()));
    } catch (...) {
        const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
        return FileLocation(
            UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size())));
    }
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

class LoopbackRelayLocales : public testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(LoopbackRelayLocales, StartsMakesItsDeploymentAndTheMastheadCharsetsRead) {
    const auto [locale, folder] = GetParam();
    LoopbackRelayOptions options;
    options.locale = locale;
    options.folderName = folder;
    options.makeArguments = {"--zqv-charset", "windows-1252", "--report-charset", "UTF-8"};
    LoopbackRelay relay(options);
    EXPECT_NE(relay.Port(), 0);
    EXPECT_NE(relay.AgentUdpPort(), 0);
    EXPECT_NE(relay.Port(), relay.AgentUdpPort());
    EXPECT_GT(relay.Pid(), 0);
    EXPECT_EQ(relay.Url("/x"), "http://127.0.0.1:" + std::to_string(relay.Port()) + "/x");

    Testing::ScopedLocale pinned(locale);
    ASSERT_TRUE(pinned.Active());
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    ReadMastheadHeaders(SystemPath(relay.MastheadPath()), maker(set, 2));
    EXPECT_EQ(set.zqvCharset, "windows-1252");
    EXPECT_EQ(set.reportCharset, "UTF-8");
    EXPECT_EQ(set.requireFIPSCryptography, 0u);

    const std::string list =
        LoopbackExchange(relay.Port(), "GET /sites/actionsite HTTP/1.0\r\n\r\n");
    EXPECT_EQ(HeadOf(list).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(BodyOf(list),
              Testing::ReadWholeFile(relay.DeploymentFolder() + "/sites/actionsite/2/list"));
}

INSTANTIATE_TEST_SUITE_P(TextPaths, LoopbackRelayLocales,
                         testing::Combine(testing::Values("C", "C.UTF-8"),
                                          testing::Values("relay", "relay \xc3\xa9 \xc3\xbc")));

TEST(LoopbackRelay, RegistrationIsAnsweredWithTheComputerIdAndLoggedByteForByte) {
    LoopbackRelay relay;
    const std::string response = LoopbackExchange(relay.Port(), registerHead);
    const std::string head = HeadOf(response);
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_NE(head.find("\r\nx-tarnel-ridezevi-computerid: 12345,4," +
                        std::to_string(relay.AgentUdpPort()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nx-tarnel-clientregister-version: 8.5.594.0\r\n"), std::string::npos);

    const std::optional<RelayRequest> logged = relay.WaitForRequest(
        [](const RelayRequest& r) { return r.requestType == "RegisterMe60"; }, 10s);
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(logged->rawHead, registerHead);
    EXPECT_EQ(logged->event, "request");
    EXPECT_FALSE(logged->tls);
    EXPECT_EQ(logged->status, 200);
    EXPECT_EQ(logged->path, "/cgi-bin/vavoravozovu/clientregister.exe");
    ASSERT_EQ(logged->headers.size(), 5u);
    EXPECT_EQ(logged->headers[2].first, "x-tarnel-ridezevi-register-mac-list");
    EXPECT_EQ(logged->headers[2].second, "");
    EXPECT_EQ(logged->Header("X-TARNEL-RIDEZEVI-RELAY-CHAIN"), "1");
    EXPECT_FALSE(logged->Header("absent").has_value());
    EXPECT_FALSE(
        relay.WaitForRequest([](const RelayRequest& r) { return r.method == "PUT"; }, 50ms));

    relay.Set("computer-id", "99");
    EXPECT_NE(LoopbackExchange(relay.Port(), registerHead).find("computerid: 99,4,"),
              std::string::npos);
}

TEST(LoopbackRelay, RegisterNotificationsAre21BytesEachWithANewSequence) {
    LoopbackRelay relay;
    DatagramReceiver agent(relay.AgentUdpPort());
    ASSERT_TRUE(agent.Bound());
    const std::uint32_t first = relay.Notify(7, 5);
    const std::string one = agent.Receive();
    const std::uint32_t second = relay.Notify(7, 6);
    const std::string two = agent.Receive();
    EXPECT_NE(first, second);
    for (const auto& [message, sequence, argument] :
         {std::tuple(one, first, 5u), std::tuple(two, second, 6u)}) {
        ASSERT_EQ(message.size(), 21u);
        EXPECT_EQ(message.substr(0, 5), "ZEL10");
        EXPECT_EQ(BigEndian(message, 5), sequence);
        EXPECT_EQ(BigEndian(message, 9), 7u);
        EXPECT_EQ(BigEndian(message, 13), argument);
        EXPECT_EQ(message.substr(17), "DONE");
    }
    EXPECT_EQ(relay.Notify(7, 5, 1234u), 1234u);
    EXPECT_EQ(BigEndian(agent.Receive(), 5), 1234u);
    relay.NotifyTwo(12, 1, 2, 9u);
    const std::string two_arguments = agent.Receive();
    ASSERT_EQ(two_arguments.size(), 25u);
    EXPECT_EQ(BigEndian(two_arguments, 17), 2u);
    relay.NotifyText(21, "site", std::string("\0\1", 2));
    const std::string text = agent.Receive();
    ASSERT_EQ(text.size(), 25u + 4 + 2);
    EXPECT_EQ(text.substr(21, 6), std::string("site\0\1", 6));
}

TEST(LoopbackRelay, AQueuedCommandComesOnceInHeadAndBody) {
    LoopbackRelay relay;
    relay.QueueCommand("x-zel-command-register: 5");
    const std::string first = LoopbackExchange(relay.Port(), pollHead);
    EXPECT_NE(HeadOf(first).find("\r\nx-zel-command-register: 5"), std::string::npos);
    EXPECT_EQ(BodyOf(first), "x-zel-command-register: 5\r\n");
    const std::string second = LoopbackExchange(relay.Port(), pollHead);
    EXPECT_EQ(second.find("x-zel-command-register"), std::string::npos);
    relay.QueueCommand("x-zel-command-forcerefresh: 7 3", "body");
    const std::string third = LoopbackExchange(relay.Port(), pollHead);
    EXPECT_EQ(HeadOf(third).find("forcerefresh"), std::string::npos);
    EXPECT_EQ(BodyOf(third), "x-zel-command-forcerefresh: 7 3\r\n");
}

TEST(LoopbackRelay, UploadsAndReportsAreKeptAsSent) {
    LoopbackRelay relay;
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>(i * 7 % 256);
    const std::string upload = "/cgi-bin/vavoravozovu/postfile.exe?sha256=archive.bin&range=";
    const std::string first = Post(relay.Port(), upload + "0,199,1000", data.substr(0, 200));
    EXPECT_NE(HeadOf(first).find("\r\nx-zel-upload-result: Success=200,0,0"), std::string::npos);
    const std::string second = Post(relay.Port(), upload + "200,999,1000", data.substr(200));
    EXPECT_NE(HeadOf(second).find("\r\nx-zel-upload-result: Success=1000,0,0"), std::string::npos);
    EXPECT_EQ(Testing::ReadWholeFile(relay.UploadPath("sha256", "archive.bin")), data);
    EXPECT_THROW(relay.UploadPath("sha256", ".."), Testing::RelayControlError);

    const std::string report = "ResultsMessageVersion: 1.4\r\n\r\n===\r\n" + data;
    const std::string answer = Post(relay.Port(), "/cgi-bin/vavoravozovu/PostResults.exe", report);
    EXPECT_NE(HeadOf(answer).find("\r\nx-tarnel-ridezevi-status: 1"), std::string::npos);
    const std::optional<RelayRequest> posted = relay.WaitForRequest(
        [](const RelayRequest& r) { return r.path == "/cgi-bin/vavoravozovu/PostResults.exe"; },
        10s);
    ASSERT_TRUE(posted.has_value());
    EXPECT_EQ(posted->Body(), report);
    EXPECT_EQ(posted->bodyLength, report.size());
    EXPECT_EQ(posted->bodySha256.size(), 64u);
}

// Reports come back in their parts: header fields, sections with their fields and lines; an
// encrypted one is only noted.
TEST(LoopbackRelay, ReportsComeBackInTheirFieldsAndSections) {
    LoopbackRelay relay;
    const std::string target = "/cgi-bin/vavoravozovu/PostResults.exe";
    Post(relay.Port(), target,
         "ResultsMessageVersion: 1.4\r\nComputerID: 7\r\n\r\n===\r\nSiteName: actionsite\r\n"
         "SiteSubType: ActionResults\r\n\r\n=100\r\n:s=Executed\r\n===\r\nSiteName: "
         "site-a\r\n\r\n=3\r\n===\r\n");
    Post(relay.Port(), target, std::string("##SE001\0sealed", 14));
    const std::vector<Testing::RelayReport> reports = relay.Reports();
    ASSERT_EQ(reports.size(), 2u);
    const Testing::RelayReport& plain = reports[0];
    EXPECT_FALSE(plain.encrypted);
    EXPECT_EQ(plain.Field("ComputerID"), "7");
    EXPECT_EQ(plain.Field("SiteName"), std::nullopt);
    ASSERT_EQ(plain.sections.size(), 2u);
    const Testing::RelayReportSection* results = plain.Section("SiteSubType", "ActionResults");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Field("SiteName"), "actionsite");
    EXPECT_EQ(results->lines, (std::vector<std::string>{"=100", ":s=Executed"}));
    EXPECT_EQ(plain.Section("SiteName", "site-a")->lines, std::vector<std::string>{"=3"});
    EXPECT_EQ(plain.Section("SiteName", "site-b"), nullptr);
    EXPECT_TRUE(reports[1].encrypted);
    EXPECT_EQ(reports[1].note, "encrypted, not opened");
    EXPECT_TRUE(reports[1].sections.empty());
    EXPECT_GT(reports[1].number, plain.number);
}

TEST(LoopbackRelay, ArmedFaultsReachARawClient) {
    LoopbackRelay relay;
    relay.ArmFault("RequestType=FetchCommands", "status", "1", {{"status", "503"}});
    EXPECT_EQ(LoopbackExchange(relay.Port(), pollHead).rfind("HTTP/1.0 503 ", 0), 0u);
    EXPECT_EQ(LoopbackExchange(relay.Port(), pollHead).rfind("HTTP/1.0 200 ", 0), 0u);
    relay.ArmFault("*", "reset-accept", "always");
    EXPECT_EQ(LoopbackExchange(relay.Port(), pollHead), "");
    relay.ClearFaults();
    relay.ArmFault("RequestType=FetchCommands", "big-body");
    EXPECT_EQ(BodyOf(LoopbackExchange(relay.Port(), pollHead)).size(), 1048576u);
    const std::vector<RelayRequest> requests = relay.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].fault, "status");
    EXPECT_EQ(requests[2].event, "fault");
    EXPECT_EQ(requests[3].fault, "big-body");
    EXPECT_THROW(relay.ArmFault("*", "gremlins"), Testing::RelayControlError);
    EXPECT_THROW(relay.Control("frobnicate"), Testing::RelayControlError);
    EXPECT_THROW(relay.SetSiteVersion("actionsite", 9), Testing::RelayControlError);
}

TEST(LoopbackRelay, TlsOffClosesAHandshakeUnansweredAndPlainHttpWorks) {
    LoopbackRelayOptions options;
    options.tls = "off";
    LoopbackRelay relay(options);
    const std::string handshake("\x16\x03\x01\x00\x05\x01\x00\x00\x01\x00", 10);
    EXPECT_EQ(LoopbackExchange(relay.Port(), handshake), "");
    EXPECT_EQ(LoopbackExchange(relay.Port(), registerHead).rfind("HTTP/1.0 200 ", 0), 0u);
    EXPECT_EQ(relay.Requests().front().event, "tls-refused");
}

TEST(LoopbackRelay, StopsItsChildByItsPid) {
    pid_t pid = 0;
    {
        LoopbackRelay relay;
        pid = relay.Pid();
        ASSERT_EQ(kill(pid, 0), 0);
    }
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(LoopbackRelay, ARelayThatDiedFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            LoopbackRelay relay;
            kill(relay.Pid(), SIGKILL);
        },
        "the relay exited on its own");
}

TEST(LoopbackRelay, BadGeneratorArgumentsStopTheStart) {
    LoopbackRelayOptions options;
    options.makeArguments = {"--fault", "gremlins"};
    try {
        LoopbackRelay relay(options);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("gremlins"), std::string::npos) << e.what();
    }
}

TEST(RelayWire, TokensCarryAnyBytes) {
    const std::string bytes("a b%\r\n\0\xff=", 9);
    EXPECT_EQ(Testing::EncodeRelayToken(bytes), "a%20b%25%0D%0A%00%FF=");
    EXPECT_EQ(Testing::DecodeRelayToken(Testing::EncodeRelayToken(bytes)), bytes);
    for (const char* bad : {"%", "%4", "%zz", "a b", "\xc3\xa9"})
        EXPECT_THROW(Testing::DecodeRelayToken(bad), std::runtime_error) << bad;
    const auto record = Testing::ParseRelayRecord(" seq=12 text=a%20b  empty=");
    EXPECT_EQ(record.at("seq"), "12");
    EXPECT_EQ(record.at("text"), "a b");
    EXPECT_EQ(record.at("empty"), "");
    EXPECT_THROW(Testing::ParseRelayRecord("novalue"), std::runtime_error);
    EXPECT_THROW(Testing::ParseRelayRecord("=x"), std::runtime_error);
}

} // namespace
