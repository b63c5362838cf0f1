// The connection thread and the server over a working endpoint: a socket pair whose far end
// plays the companion. The handshake (with a trust double; the agent's own is tested in
// agent/client), the session that counts only once acknowledged, notices sealed with the session
// key and numbered after the handshake's answer, a passthrough whose answer is awaited while later
// messages wait, the quarantine cache, an unawaited answer dropped, a wrong sequence number and an
// uncollected answer each dropping the companion.
#include "agent/net/a2a/A2AInspectorView.h"
#include "agent/net/a2a/A2AServer.h"

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A named namespace: the unity build puts this file beside the protocol tests.
namespace A2AThreadRunTesting {

using namespace UnixPlatform;
using namespace std::chrono_literals;

std::vector<std::uint8_t> Key() {
    return std::vector<std::uint8_t>(32, 0x42);
}

class PairEndpoint : public A2AIpcServer {
public:
    PairEndpoint() { socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends); }
    ~PairEndpoint() override {
        for (int fd : ends)
            close(fd);
    }
    A2AResultStatus Open() override { return ResultSuccess; }
    A2AResultStatus Close() override { return ResultSuccess; }
    A2AResultStatus Connect() override { return ResultConnected; }
    A2AResultStatus StartRead() override { return ResultIoPending; }
    A2AResultStatus GetData(std::vector<std::uint8_t>& bytes) override {
        bytes.resize(65536);
        const ssize_t count = recv(ends[0], bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (count <= 0) return ResultPipeBroken;
        bytes.resize(static_cast<std::size_t>(count));
        return ResultSuccess;
    }
    A2AResultStatus Write(const std::uint8_t* data, std::size_t size) override {
        return send(ends[0], data, size, 0) == static_cast<ssize_t>(size) ? ResultSuccess
                                                                          : ResultPipeBroken;
    }
    A2AResultStatus WaitForDataOrEvent(A2AWaitEvents& events, std::int64_t timeout) override {
        return events.Wait(ends[0], timeout);
    }
    A2AResultStatus ResetConnection() override {
        ++resets;
        return ResultSuccess;
    }

    int ends[2] = {-1, -1};
    std::atomic<int> resets{0};
};

class AcceptingTrust : public A2ATrust {
public:
    bool Answer(const A2AHandshakeRequest& request, A2AMessageBuffer& response,
                std::vector<std::uint8_t>& sessionKey,
                const std::function<void(const std::string&)>&) override {
        productId = request.productId;
        const std::uint16_t answer = 0xabcd;
        response.AppendValue(answer);
        sessionKey = Key();
        return true;
    }
    std::string productId;
};

template <class T>
void Put(std::vector<std::uint8_t>& bytes, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::vector<std::uint8_t> HandshakeRequest() {
    std::vector<std::uint8_t> payload = {'a', '2', 'a', 'm'};
    for (std::uint16_t v : {std::uint16_t{1}, std::uint16_t{3}})
        Put(payload, v);
    Put(payload, std::uint32_t{7});
    Put(payload, std::uint32_t{0});
    Put(payload, std::uint16_t{2});
    Put(payload, std::uint16_t{0});
    for (const std::string text : {"x!Quarantine, Remediation", "Test", "12345", "sig"}) {
        Put(payload, static_cast<std::int16_t>(text.size()));
        payload.insert(payload.end(), text.begin(), text.end());
    }
    const std::string chain = "-----BEGIN CERTIFICATE-----\n";
    payload.insert(payload.end(), chain.begin(), chain.end());
    std::vector<std::uint8_t> message(20, 0);
    Put(message, std::uint32_t{0xbf0770bf});
    Put(message, std::uint32_t{1});
    Put(message, std::uint32_t{3});
    message.insert(message.end(), payload.begin(), payload.end());
    const auto length = static_cast<std::uint32_t>(message.size());
    std::memcpy(message.data(), &length, 4);
    return message;
}

// The companion's end: reads what the agent writes, opens it, writes sealed messages.
struct Companion {
    explicit Companion(int fd) : fd(fd) {}
    std::vector<std::uint8_t> Read(std::chrono::milliseconds timeout = 5s) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return {};
        std::vector<std::uint8_t> bytes(65536);
        const ssize_t count = recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return bytes;
    }
    static std::vector<std::uint8_t> Open(const std::vector<std::uint8_t>& written) {
        std::vector<unsigned char> clear;
        EXPECT_GE(written.size(), 36u);
        if (written.size() < 36) return std::vector<std::uint8_t>(32, 0);
        VectorAppender target(clear);
        SymmetricCipher cipher;
        cipher(target, Crypto().EVP_aes_256_cbc(), Key(),
               std::vector<unsigned char>(written.begin() + 4, written.begin() + 20),
               SymmetricCipher::Decrypt);
        cipher.Start();
        cipher.Receive(
            ConstData(written.data() + 20, static_cast<std::uint32_t>(written.size() - 20)));
        cipher.ReceiveEnd();
        return clear;
    }
    void Send(std::uint32_t id, std::uint32_t sequence, std::int32_t code,
              const std::string& text) {
        A2AThread sealer([](const std::string&) {}, nullptr);
        struct Out : A2AChannelWriter {
            explicit Out(int fd) : fd(fd) {}
            bool Write(const std::uint8_t* data, std::size_t size) override {
                return send(fd, data, size, 0) == static_cast<ssize_t>(size);
            }
            int fd;
        } out(fd);
        sealer.SetWriter(&out);
        sealer.Session().active = true;
        sealer.Session().sessionKey = Key();
        sealer.Session().sendSequence = sequence - 1;
        A2AMessageBuffer message;
        message.SetId(id);
        message.AppendValue(code);
        message.AppendValue(static_cast<std::uint32_t>(text.size()));
        message.Append(text.data(), text.size());
        ASSERT_EQ(sealer.PackageAndSend(message), 0);
    }
    int fd;
};

struct Running {
    explicit Running(std::uint32_t timeoutSeconds = 180)
        : server(
              [this](const std::string& line) {
                  const std::lock_guard<std::mutex> hold(lock);
                  lines.push_back(line);
              },
              Setup(timeoutSeconds)),
          companion(endpoint.ends[1]) {
        server.Start();
    }
    A2AThread::Setup Setup(std::uint32_t timeoutSeconds) {
        A2AThread::Setup setup;
        setup.endpoint = &endpoint;
        setup.events = &events;
        setup.trust = &trust;
        setup.responseTimeoutSeconds = timeoutSeconds;
        setup.pause = [this] { return events.WaitForStop(10000); };
        return setup;
    }
    bool Logged(const std::string& line) {
        const std::lock_guard<std::mutex> hold(lock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool Eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The handshake, its answer read and the session acknowledged.
    void OpenSession() {
        const std::vector<std::uint8_t> request = HandshakeRequest();
        ASSERT_EQ(send(companion.fd, request.data(), request.size(), 0),
                  static_cast<ssize_t>(request.size()));
        answer = companion.Read();
        ASSERT_FALSE(answer.empty());
        ASSERT_TRUE(Eventually([&] { return server.Thread()->IsSessionActive(); }));
    }

    std::mutex lock;
    std::vector<std::string> lines;
    PairEndpoint endpoint;
    A2AWaitEvents events;
    AcceptingTrust trust;
    A2AServer server;
    Companion companion;
    std::vector<std::uint8_t> answer;
};

TEST(A2AThreadRun, AHandshakeOpensASessionThatCountsOnceAcknowledged) {
    Running run;
    run.OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    // The answer in clear, zero IV, sequence 1, id 4: the versions, then the trust's bytes.
    const std::vector<std::uint8_t>& answer = run.answer;
    ASSERT_EQ(answer.size(), 32u + 6u);
    EXPECT_EQ(WordAt(answer, 0), answer.size());
    EXPECT_TRUE(
        std::all_of(answer.begin() + 4, answer.begin() + 20, [](auto b) { return b == 0; }));
    EXPECT_EQ(WordAt(answer, 20), 0xbf0770bfu);
    EXPECT_EQ(WordAt(answer, 24), 1u);
    EXPECT_EQ(WordAt(answer, 28), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(answer.begin() + 32, answer.end()),
              (std::vector<std::uint8_t>{2, 0, 2, 0, 0xcd, 0xab}));
    EXPECT_EQ(run.trust.productId, "Test");

    // Before the loop acknowledges the session, nothing goes.
    EXPECT_EQ(run.server.SendNotify(false, 3, "12345"), A2AServer::StatusNoSession);
    EXPECT_TRUE(run.server.IsNewSession());
    EXPECT_FALSE(run.server.IsNewSession());
    EXPECT_TRUE(run.server.IsQuarantineEnabled());
    EXPECT_TRUE(run.server.IsSyncRemediationEnabled());
    EXPECT_TRUE(run.server.FoundMatchedSession("Test"));
    EXPECT_EQ(run.server.GetEffectiveInterfaceVersionMax(), 2u);
    EXPECT_EQ(run.server.SendNotify(false, 3, std::string(384, '1')), A2AServer::StatusOk);
    const std::vector<std::uint8_t> notice = Companion::Open(run.companion.Read());
    ASSERT_EQ(notice.size(), 12u + 8u + 384u);
    EXPECT_EQ(WordAt(notice, 4), 2u);
    EXPECT_EQ(WordAt(notice, 8), 1u);
    EXPECT_EQ(WordAt(notice, 12), 3u);

    // A push notification: the name's 64-byte field counts in the data length.
    EXPECT_EQ(run.server.SendPushNotification("0123456789", std::string(20, 'd')),
              A2AServer::StatusOk);
    const std::vector<std::uint8_t> push = Companion::Open(run.companion.Read());
    EXPECT_EQ(WordAt(push, 12), 4u);
    EXPECT_EQ(WordAt(push, 16), 84u);
    EXPECT_EQ(run.server.SendPassthroughNotice("", false), A2AServer::StatusInvalidArgument);
}

TEST(A2AThreadRun, APassthroughAnswerIsAwaitedWhileLaterMessagesWait) {
    Running run;
    run.OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server.IsNewSession());
    // The quarantine mode is asked for and nothing is cached yet.
    EXPECT_EQ(run.server.GetQuarantineState(nullptr, nullptr), A2AServer::StatusNoCachedState);
    const std::vector<std::uint8_t> ask = Companion::Open(run.companion.Read());
    EXPECT_EQ(WordAt(ask, 8), 12u);
    EXPECT_EQ(std::string(ask.begin() + 12, ask.end()), "quarantine get mode");

    EXPECT_EQ(run.server.SendPassthroughNotice("quarantine on", false), A2AServer::StatusOk);
    const std::vector<std::uint8_t> command = Companion::Open(run.companion.Read());
    EXPECT_EQ(WordAt(command, 8), 11u);
    int status = 0;
    std::string text;
    EXPECT_EQ(run.server.GetPassthroughResponse(status, text), A2AServer::StatusNoResponse);
    // Queued while the answer is awaited: held back.
    EXPECT_EQ(run.server.SendNotify(false, 1, "host-a"), A2AServer::StatusOk);
    EXPECT_TRUE(run.companion.Read(300ms).empty());

    run.companion.Send(11, 2, 0, "quarantine mode Tarnel");
    ASSERT_TRUE(run.Eventually(
        [&] { return run.server.GetPassthroughResponse(status, text) == A2AServer::StatusOk; }));
    EXPECT_EQ(text, "quarantine mode Tarnel");
    std::uint32_t result = 9, mode = 9;
    EXPECT_EQ(run.server.GetQuarantineState(&result, &mode), A2AServer::StatusOk);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(result, 0u);
    // Collected: the held notice goes.
    const std::vector<std::uint8_t> held = Companion::Open(run.companion.Read());
    EXPECT_EQ(WordAt(held, 12), 1u);

    // An answer nobody awaits is dropped; the session stays.
    run.companion.Send(11, 3, 5, "late");
    run.companion.Send(12, 4, 0, "quarantine mode all off");
    ASSERT_TRUE(run.Eventually([&] {
        return run.Logged("A2AThread: Quarantine mode can't be parsed: "
                          "'quarantine mode all off'");
    }));
    EXPECT_EQ(run.server.GetPassthroughResponse(status, text), A2AServer::StatusNoResponse);
    EXPECT_TRUE(run.server.IsSessionValid());

    // A sequence number out of turn drops the companion and the session.
    run.companion.Send(12, 9, 0, "quarantine mode off");
    ASSERT_TRUE(run.Eventually([&] {
        return run.Logged("A2AThread: SeqNum mismatch. rx= 9, "
                          "expected= 5.");
    }));
    EXPECT_TRUE(run.Eventually([&] { return !run.server.IsSessionValid(); }));
    EXPECT_EQ(run.server.SendNotify(false, 1, "host-a"), A2AServer::StatusNoSession);
}

TEST(A2AThreadRun, AnUncollectedAnswerDropsTheCompanion) {
    Running run(1);
    run.OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server.IsNewSession());
    EXPECT_EQ(run.server.SendPassthroughNotice("quarantine on", false), A2AServer::StatusOk);
    ASSERT_FALSE(run.companion.Read().empty());
    ASSERT_TRUE(run.Eventually([&] {
        return run.Logged("A2AThread: Pipe disconnected due to Action Command Response timeout.");
    }));
    EXPECT_TRUE(run.Logged("A2AThread: Timer Expiry waiting for Response."));
    int status = 0;
    std::string text;
    EXPECT_EQ(run.server.Thread()->GetPassthroughResponse(&status, text),
              A2AServer::StatusTimedOut);
    EXPECT_TRUE(run.Eventually([&] { return !run.server.IsSessionValid(); }));
}

// What the inspectors read: nothing before a session is acknowledged; then the products with their
// capabilities as registered ("x!Quarantine, Remediation" in lower case, compared exactly), the
// version, and the quarantine mode the companion last reported, which the view never asks for.
TEST(A2AThreadRun, TheInspectorViewReadsTheSessionItsCapabilitiesAndTheReportedMode) {
    Running run;
    const A2AInspectorView view(run.server);
    std::vector<std::string> capabilities = {"untouched"};
    bool flag = true;
    std::string text = "untouched";
    CompanionAgentInterfaceIterator walk;
    view.StartAgentInterface(walk);
    EXPECT_TRUE(view.FinishedAgentInterface(walk));
    run.OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(view.IsAgentActive());
    EXPECT_EQ(view.GetEffectiveInterfaceVersionMax(), 0u);
    ASSERT_TRUE(run.server.IsNewSession());
    EXPECT_TRUE(view.IsAgentActive());
    EXPECT_TRUE(view.IsQuarantineCapable());
    EXPECT_EQ(view.GetEffectiveInterfaceVersionMax(), 2u);

    EXPECT_TRUE(view.ExistAgentInterface("Test"));
    EXPECT_FALSE(view.ExistAgentInterface("test"));
    std::string value = "set";
    EXPECT_TRUE(view.ExistAgentInterfaceCap("Test", "remediation", value));
    EXPECT_EQ(value, "");
    value = "set";
    EXPECT_FALSE(view.ExistAgentInterfaceCap("Test", "Quarantine", value));
    EXPECT_FALSE(view.ExistAgentInterfaceCap("Other", "quarantine", value));
    EXPECT_EQ(value, "set");
    view.StartAgentInterface(walk);
    std::vector<std::string> products;
    for (; !view.FinishedAgentInterface(walk); walk.Next())
        products.push_back(walk.Product());
    EXPECT_EQ(products, std::vector<std::string>{"Test"});
    view.SetCapabilityStringsIterators("Other", capabilities, flag);
    EXPECT_EQ(capabilities, std::vector<std::string>{"untouched"});
    EXPECT_TRUE(flag);
    view.SetCapabilityStringsIterators("Test", capabilities, flag);
    EXPECT_EQ(capabilities, (std::vector<std::string>{"quarantine", "remediation"}));
    EXPECT_FALSE(flag);
    // The handshake's mask is 2: bit 1 only.
    EXPECT_TRUE(run.server.IsCapabilityEnabled(1));
    EXPECT_FALSE(run.server.IsCapabilityEnabled(2));
    EXPECT_FALSE(run.server.IsCapabilityEnabled(40));

    // No mode reported yet, and asking the view sends nothing.
    EXPECT_FALSE(view.IsQuarantined());
    EXPECT_FALSE(view.GetQuarantineState(text));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(view.GetQuarantineLastExitCode(), A2AServer::StatusNoCachedState);
    EXPECT_TRUE(run.companion.Read(300ms).empty());
    struct Report {
        const char* text;
        bool quarantined;
        const char* state;
    };
    std::uint32_t sequence = 2;
    for (const Report& report : {Report{"quarantine mode tarnel", true, "Tarnel"},
                                 Report{"Quarantine Mode ALL", false, "All"},
                                 Report{"quarantine mode off", false, "Off"}}) {
        SCOPED_TRACE(report.text);
        run.companion.Send(12, sequence++, 7, report.text);
        ASSERT_TRUE(run.Eventually([&] {
            return view.GetQuarantineState(text) && text == report.state;
        })) << text;
        EXPECT_EQ(view.IsQuarantined(), report.quarantined);
        EXPECT_EQ(view.GetQuarantineLastExitCode(), 7);
    }
}

// A quarantine notice travels as it is, sealed like every message; a record that does not hold
// what its count says is refused before anything is queued.
TEST(A2AThreadRun, AQuarantineNoticeTravelsWholeAndAMalformedOneIsRefused) {
    Running run;
    const auto record = [](std::uint32_t mode, std::uint32_t count, std::size_t entries) {
        std::vector<std::uint8_t> bytes;
        Put(bytes, mode);
        Put(bytes, count);
        for (std::size_t i = 0; i < entries * 20; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i));
        return bytes;
    };
    EXPECT_EQ(run.server.SendQuarantineNotice(record(1, 2, 2)), A2AServer::StatusNoSession);
    run.OpenSession();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server.IsNewSession());
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(7, 0), record(1, 2, 1),
          record(1, 1, 2), record(1, 769, 769)}) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(run.server.SendQuarantineNotice(bad), A2AServer::StatusInvalidArgument);
    }
    EXPECT_TRUE(run.companion.Read(300ms).empty());
    for (const std::vector<std::uint8_t>& good : {record(2, 0, 0), record(1, 768, 768)}) {
        SCOPED_TRACE(good.size());
        ASSERT_EQ(run.server.SendQuarantineNotice(good), A2AServer::StatusOk);
        const std::vector<std::uint8_t> notice = Companion::Open(run.companion.Read());
        ASSERT_EQ(notice.size(), 12u + good.size());
        EXPECT_EQ(WordAt(notice, 8), 5u);
        EXPECT_EQ(std::vector<std::uint8_t>(notice.begin() + 12, notice.end()), good);
    }
    EXPECT_TRUE(run.server.IsSessionValid());
}

TEST(A2AThreadRun, AStopEndsTheThread) {
    Running run;
    run.server.RequestStop();
    EXPECT_TRUE(run.Logged("A2AThread: Pipe Thread stopping."));
    EXPECT_TRUE(run.Logged("A2AThread: Pipe open succeeded."));
}

} // namespace A2AThreadRunTesting
