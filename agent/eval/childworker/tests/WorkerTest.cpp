// The child end driven message by message from a test-side pipe interface: start-up, states of a
// request and a response, settings, goodbye, and the error headers it sends before it ends.
#include "agent/eval/childworker/Worker.h"

#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

using namespace ChildWorker;
using MsgHeader = PipeInterface::MsgHeader;

namespace {

// Bounds waits for the worker's answers; only a failing test waits this long.
constexpr std::uint32_t cPatienceMs = 20000;

class RecordingHandler : public RequestHandler {
public:
    void acceptRequestData(const unsigned char* data, unsigned length, bool last) override {
        if (throwStd) throw std::runtime_error(throwStd);
        if (throwOther) throw 7;
        received.append(reinterpret_cast<const char*>(data), length);
        lasts.push_back(last);
    }
    bool fetchResponseData() override {
        if (responses.empty()) {
            chunk.clear();
            return true;
        }
        chunk.assign(responses.front().begin(), responses.front().end());
        responses.erase(responses.begin());
        return responses.empty();
    }
    const std::vector<unsigned char>& peekResponseData() const override { return chunk; }
    void prepareForShutdown() override { ++shutdowns; }

    std::string received;
    std::vector<bool> lasts;
    std::vector<std::string> responses;
    std::vector<unsigned char> chunk;
    int shutdowns = 0;
    const char* throwStd = nullptr;
    bool throwOther = false;
};

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        childIn.reset(toChild[0]);
        childOut.reset(toParent[1]);
        FileDescriptor in(toParent[0]), out(toChild[1]);
        parent.init(in, out);
    }
    void TearDown() override {
        parent.close();
        if (thread.joinable()) thread.join();
    }

    // Runs init and work on a thread; the outcome lands in `failure`.
    void Start() {
        thread = std::thread([this] {
            try {
                worker.init(childIn, childOut);
                worker.work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        ExpectAnswer("initSuccess");
    }
    void Configure(const char* wasIdle, const char* idleTimeout) {
        MsgHeader config("config");
        config.addAttribute("wasIdle", wasIdle);
        config.addAttribute("idleTimeout", idleTimeout);
        parent.write(config);
    }
    void StartConfigured(const char* wasIdle = "false", const char* idleTimeout = "0") {
        Start();
        Configure(wasIdle, idleTimeout);
        ExpectAnswer("gotConfig");
    }
    MsgHeader Answer() {
        MsgHeader header;
        parent.read(header, cPatienceMs);
        return header;
    }
    void ExpectAnswer(const char* name) { EXPECT_EQ(Answer().getName(), name); }
    void Send(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs) {
        MsgHeader header(name);
        for (const auto& [n, v] : attrs)
            header.addAttribute(n, v);
        parent.write(header);
    }
    void SendChunk(const std::string& bytes, bool last) {
        const std::string size = std::to_string(bytes.size());
        Send("requestMsgChunk", {{"size", size.c_str()}, {"last", last ? "true" : "false"}});
        ExpectAnswer(last ? "waitingForLastChunk" : "waitingForChunk");
        parent.write(bytes.size(), bytes.data());
        ExpectAnswer(last ? "gotLastChunk" : "gotChunk");
    }
    void SayDie() {
        parent.write(6, "<die/>");
        char bye[6];
        ASSERT_EQ(parent.doRead(6, bye, PipeInterface::BlockBehavior::Wait, cPatienceMs), 6u);
        EXPECT_EQ(std::string(bye, 6), "<bye/>");
        thread.join();
        EXPECT_FALSE(failure);
    }
    // Expects an `error` header of `type` with `debugInfo`, then the worker's end by error E.
    template <class E>
    void ExpectErrorAnswer(const std::string& type, const std::string& debugInfo) {
        const MsgHeader error = Answer();
        ASSERT_EQ(error.getName(), "error");
        ASSERT_EQ(error.attributes().size(), 4u);
        EXPECT_EQ(error.attributes()[0], MsgHeader::Attribute("type", type));
        EXPECT_EQ(error.attributes()[1].first, "file");
        EXPECT_EQ(error.attributes()[2].first, "line");
        EXPECT_EQ(error.attributes()[3], MsgHeader::Attribute("debugInfo", debugInfo));
        ExpectEndedBy<E>();
    }
    template <class E>
    void ExpectEndedBy() {
        thread.join();
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const E& e) {
            EXPECT_FALSE(e.origin());
        } catch (...) {
            ADD_FAILURE() << "ended by another error";
        }
    }

    RecordingHandler handler;
    Worker worker{handler};
    PipeInterface parent{WhichProcess::Parent};
    FileDescriptor childIn, childOut;
    std::thread thread;
    std::exception_ptr failure;
};

TEST_F(WorkerTest, RequestAndResponseWalkThroughTheStates) {
    handler.responses = {"first", "second"};
    StartConfigured();
    SendChunk("ab", false);
    SendChunk("cd", true);
    EXPECT_EQ(handler.received, "abcd");
    EXPECT_EQ(handler.lasts, (std::vector<bool>{false, true}));
    for (const char* expected : {"first", "second"}) {
        Send("fetchResponse", {});
        const MsgHeader ready = Answer();
        EXPECT_EQ(ready.getName(), "responseReady");
        const bool last = std::string(expected) == "second";
        EXPECT_EQ(ready.attributes()[0],
                  MsgHeader::Attribute("size", std::to_string(std::string(expected).size())));
        EXPECT_EQ(ready.attributes()[1].second, last ? "true" : "false");
        Send("sendResponseChunk", {});
        std::string data(std::string(expected).size(), '\0');
        parent.doRead(data.size(), data.data(), PipeInterface::BlockBehavior::Wait, cPatienceMs);
        EXPECT_EQ(data, expected);
    }
    // Back in Idle: a setting is accepted.
    Send("set", {{"name", "idleTimeout"}, {"value", "0"}});
    ExpectAnswer("setOK");
    SayDie();
    EXPECT_EQ(handler.shutdowns, 1);
}

TEST_F(WorkerTest, EmptyLastChunkIsOnlyAnnounced) {
    StartConfigured();
    SendChunk("", true);
    Send("fetchResponse", {});
    const MsgHeader ready = Answer();
    EXPECT_EQ(ready.attributes()[0].second, "0");
    EXPECT_EQ(ready.attributes()[1].second, "true");
    // Back in Idle: a setting is accepted at once.
    Send("set", {{"name", "idleTimeout"}, {"value", "250"}});
    ExpectAnswer("setOK");
    EXPECT_EQ(worker.idleTimeout(), 250u);
    SayDie();
}

TEST_F(WorkerTest, DieInTheMiddleOfARequestSaysGoodbye) {
    StartConfigured();
    SendChunk("part", false);
    SayDie();
    EXPECT_EQ(handler.shutdowns, 1);
}

TEST_F(WorkerTest, IdleTimeoutEndsTheWorkerWithGoodbye) {
    StartConfigured("false", "50");
    char bye[6];
    ASSERT_EQ(parent.doRead(6, bye, PipeInterface::BlockBehavior::Wait, cPatienceMs), 6u);
    EXPECT_EQ(std::string(bye, 6), "<bye/>");
    thread.join();
    EXPECT_FALSE(failure);
}

TEST_F(WorkerTest, AfterAnIdleRestartTheFirstWaitHasNoLimit) {
    StartConfigured("true", "50");
    // Well past the idle time-out: nothing, the first wait is unbounded.
    usleep(300 * 1000);
    char byte;
    EXPECT_EQ(parent.doRead(1, &byte, PipeInterface::BlockBehavior::Poll, 0), 0u);
    SendChunk("x", true);
    Send("fetchResponse", {});
    ExpectAnswer("responseReady");
    // Idle again: now the idle time-out applies.
    char bye[6];
    ASSERT_EQ(parent.doRead(6, bye, PipeInterface::BlockBehavior::Wait, cPatienceMs), 6u);
    EXPECT_EQ(std::string(bye, 6), "<bye/>");
}

TEST_F(WorkerTest, ChunkSizeAboveTheLimitIsAnsweredWithError) {
    StartConfigured();
    Send("requestMsgChunk", {{"size", "65537"}, {"last", "true"}});
    ExpectErrorAnswer<ProtocolError>("ProtocolError", "65537");
}

struct AttributeCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> attributes;
    const char* type;
    const char* debugInfo;
};

void PrintTo(const AttributeCase& c, std::ostream* out) {
    *out << c.name << " " << c.debugInfo;
}

class WorkerAttributeTest : public WorkerTest,
                            public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(WorkerAttributeTest, BadAttributesAreAnsweredWithError) {
    const AttributeCase& c = GetParam();
    StartConfigured();
    MsgHeader header(c.name);
    for (const auto& [n, v] : c.attributes)
        header.addAttribute(n, v);
    parent.write(header);
    const std::string type = c.type;
    if (type == "BadChildSettingName")
        ExpectErrorAnswer<BadChildSettingName>(type, c.debugInfo);
    else if (type == "BadChildSettingValue")
        ExpectErrorAnswer<BadChildSettingValue>(type, c.debugInfo);
    else
        ExpectErrorAnswer<ProtocolError>(type, c.debugInfo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkerAttributeTest,
    ::testing::Values(
        AttributeCase{
            "requestMsgChunk", {{"size", "12a"}, {"last", "true"}}, "ProtocolError", "12a"},
        AttributeCase{"requestMsgChunk", {{"size", "1"}, {"last", "yes"}}, "ProtocolError", "yes"},
        AttributeCase{"requestMsgChunk", {{"size", "1"}, {"extra", "1"}}, "ProtocolError", "extra"},
        AttributeCase{
            "requestMsgChunk", {{"size", "1"}}, "ProtocolError", "gotSize: true gotLast: false"},
        AttributeCase{
            "set", {{"name", "idleTimeout"}}, "ProtocolError", "gotName: true gotValue: false"},
        AttributeCase{"set", {{"name", "x"}, {"bogus", "1"}}, "ProtocolError", "bogus"},
        AttributeCase{"set", {{"name", "speed"}, {"value", "1"}}, "BadChildSettingName", "speed"},
        AttributeCase{
            "set", {{"name", "idleTimeout"}, {"value", "abc"}}, "BadChildSettingValue", "abc"}));

TEST_F(WorkerTest, BadConfigIsAnsweredWithError) {
    struct Case {
        const char* wasIdle;
        const char* idleTimeout;
        const char* debugInfo;
    };
    for (const Case& c : {Case{"maybe", "1", "maybe"}, Case{"true", "-1", "-1"}}) {
        TearDown();
        SetUp();
        failure = nullptr;
        Start();
        Configure(c.wasIdle, c.idleTimeout);
        ExpectErrorAnswer<ProtocolError>("ProtocolError", c.debugInfo);
    }
    TearDown();
    SetUp();
    failure = nullptr;
    Start();
    Send("config", {{"wasIdle", "true"}});
    ExpectErrorAnswer<ProtocolError>("ProtocolError", "gotWasIdle: true gotIdleTimeout: false");
}

TEST_F(WorkerTest, WrongMessageNamesEndTheWorkerWithoutAnswer) {
    Start();
    Send("hello", {});
    ExpectEndedBy<ProtocolError>();
    char byte; // nothing was answered
    EXPECT_EQ(parent.doRead(1, &byte, PipeInterface::BlockBehavior::Poll, 0), 0u);

    TearDown();
    SetUp();
    failure = nullptr;
    StartConfigured();
    SendChunk("x", true);
    Send("requestMsgChunk", {{"size", "1"}, {"last", "true"}}); // fetchResponse expected
    ExpectEndedBy<ProtocolError>();
}

TEST_F(WorkerTest, HandlerExceptionsBecomeRequestHandlerThrew) {
    handler.throwStd = "no \"space\" > left";
    StartConfigured();
    Send("requestMsgChunk", {{"size", "1"}, {"last", "true"}});
    ExpectAnswer("waitingForLastChunk");
    parent.write(1, "x");
    ExpectErrorAnswer<RequestHandlerThrew>("RequestHandlerThrew", "no 'space' ) left");

    TearDown();
    SetUp();
    failure = nullptr;
    handler.throwStd = nullptr;
    handler.throwOther = true;
    StartConfigured();
    Send("requestMsgChunk", {{"size", "1"}, {"last", "true"}});
    ExpectAnswer("waitingForLastChunk");
    parent.write(1, "x");
    ExpectErrorAnswer<RequestHandlerThrew>("RequestHandlerThrew", "unknown exception");
}

TEST_F(WorkerTest, ParentGoneEndsTheWorkerWithNoMoreData) {
    StartConfigured();
    Send("requestMsgChunk", {{"size", "10"}, {"last", "true"}});
    ExpectAnswer("waitingForLastChunk");
    parent.write(3, "abc");
    parent.close();
    ExpectEndedBy<NoMoreData>();
}

} // namespace
