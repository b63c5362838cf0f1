// Header framing and raw I/O of the pipe interface over real pipes: sizes, the format rules,
// buffering of bytes behind a header, time-outs, polling, the stop notifier and closed pipes.
#include "agent/eval/childworker/PipeInterface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace ChildWorker;
using MsgHeader = PipeInterface::MsgHeader;

namespace {

// A pipe interface reading from a pipe that the test writes to, and writing to another that the
// test reads from.
class PipeInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        feed.reset(in[1]);
        drain.reset(out[0]);
        FileDescriptor input(in[0]), output(out[1]);
        pipe.init(input, output);
    }

    void Feed(const std::string& bytes) {
        ASSERT_EQ(::write(feed.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string Drain() {
        char buffer[1024];
        const ssize_t got = ::read(drain.get(), buffer, sizeof buffer);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }
    MsgHeader ReadFed(const std::string& bytes) {
        Feed(bytes);
        MsgHeader header;
        pipe.read(header, 1000);
        return header;
    }

    PipeInterface pipe{WhichProcess::Parent};
    FileDescriptor feed, drain;
};

TEST_F(PipeInterfaceTest, BareHeaderIsFourteenBytesAndReadsBack) {
    pipe.write(MsgHeader("initSuccess"));
    const std::string written = Drain();
    EXPECT_EQ(written, "<initSuccess/>");
    EXPECT_EQ(written.size(), 14u);
    const MsgHeader header = ReadFed(written);
    EXPECT_EQ(header.getName(), "initSuccess");
    EXPECT_TRUE(header.attributes().empty());
}

TEST_F(PipeInterfaceTest, AttributesKeepOrderRepeatsAndEmptyValues) {
    MsgHeader out("config");
    out.addAttribute("wasIdle", "true");
    out.addAttribute("idleTimeout", "60000");
    out.addAttribute("note", "");
    out.addAttribute("note", "ä > é");
    pipe.write(out);
    EXPECT_EQ(Drain(), "<config wasIdle=\"true\" idleTimeout=\"60000\" note=\"\" note=\"ä > é\"/>");
    const MsgHeader back =
        ReadFed("<config wasIdle=\"true\" idleTimeout=\"60000\" note=\"\" note=\"ä é\"/>");
    ASSERT_EQ(back.attributes().size(), 4u);
    EXPECT_EQ(back.attributes()[1], MsgHeader::Attribute("idleTimeout", "60000"));
    EXPECT_EQ(back.attributes()[2].second, "");
    EXPECT_EQ(back.attributes()[3].second, "ä é");
}

// A header of exactly `size` bytes: "<a v=\"xxx...\"/>".
std::string HeaderOfSize(std::size_t size) {
    return "<a v=\"" + std::string(size - 9, 'x') + "\"/>";
}

TEST_F(PipeInterfaceTest, TwoHundredFiftySixBytesIsTheLimitBothWays) {
    MsgHeader fits("a");
    fits.addAttribute("v", std::string(256 - 9, 'x'));
    pipe.write(fits);
    const std::string written = Drain();
    EXPECT_EQ(written, HeaderOfSize(256));
    EXPECT_EQ(ReadFed(written).attributes()[0].second.size(), 247u);

    MsgHeader tooLong("a");
    tooLong.addAttribute("v", std::string(257 - 9, 'x'));
    EXPECT_THROW(pipe.write(tooLong), ProtocolError);

    Feed(HeaderOfSize(257));
    MsgHeader header;
    EXPECT_THROW(pipe.read(header, 1000), ProtocolError);
}

TEST_F(PipeInterfaceTest, OverlongHeaderWithoutClosingIsRefused) {
    Feed("<" + std::string(300, 'a'));
    MsgHeader header;
    EXPECT_THROW(pipe.read(header, 1000), ProtocolError);
}

TEST_F(PipeInterfaceTest, MalformedHeadersAreProtocolErrors) {
    const char* cases[] = {
        "<a  b=\"1\"/>",         // two spaces
        "<a b=1/>",              // value without double quotes
        "<a b=\"1\" />",         // space before the closing
        "<a b=\"1\"c=\"2\"/>",   // no space between attributes
        "<1a/>",                 // name starts with a digit
        "<a b=\"1\" 2c=\"3\"/>", // attribute name starts with a digit
        "<a b=\"1\">",           // '>' without '/'
        "x<a/>",                 // first byte not '<'
        "</>",                   // empty name
        "<a =\"1\"/>",           // empty attribute name
        "<a b/>",                // no '='
        "<a b=\"1/>",            // unterminated value
        "<a-b/>",                // character outside the name rule
        "<a />",                 // space without an attribute
    };
    for (const char* text : cases) {
        PipeInterface fresh(WhichProcess::Child);
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        FileDescriptor input(in[0]), output, writer(in[1]);
        fresh.init(input, output);
        const std::string bytes(text);
        ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        MsgHeader header;
        try {
            fresh.read(header, 1000);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ProtocolError& e) {
            EXPECT_FALSE(e.origin()) << text;
        }
    }
}

TEST_F(PipeInterfaceTest, FirstByteErrorQuotesTheBufferedBytes) {
    Feed("hello");
    MsgHeader header;
    try {
        pipe.read(header, 1000);
        FAIL();
    } catch (const ProtocolError& e) {
        EXPECT_EQ(e.debugInfo(), "hello");
        EXPECT_TRUE(e.origin());
    }
}

TEST_F(PipeInterfaceTest, BytesAfterTheHeaderStayForTheNextRead) {
    Feed("<waitingForChunk/>DATA<gotChunk/>");
    MsgHeader header;
    pipe.read(header, 1000);
    EXPECT_EQ(header.getName(), "waitingForChunk");
    char data[4];
    EXPECT_EQ(pipe.doRead(4, data, PipeInterface::BlockBehavior::Wait, 1000), 4u);
    EXPECT_EQ(std::string(data, 4), "DATA");
    pipe.read(header, 1000);
    EXPECT_EQ(header.getName(), "gotChunk");
}

TEST_F(PipeInterfaceTest, HeaderArrivingInPiecesIsJoined) {
    Feed("<resp");
    Feed("onseReady size=\"1");
    Feed("2\"/>");
    MsgHeader header;
    pipe.read(header, 1000);
    EXPECT_EQ(header.getName(), "responseReady");
    EXPECT_EQ(header.attributes()[0].second, "12");
}

TEST_F(PipeInterfaceTest, EndOfInputBeforeAndInsideAHeader) {
    feed.reset();
    MsgHeader header;
    EXPECT_THROW(pipe.read(header, 1000), NoMoreData);

    SetUp();
    Feed("<gotCh");
    feed.reset();
    try {
        pipe.read(header, 1000);
        FAIL();
    } catch (const ProtocolError& e) {
        EXPECT_EQ(e.debugInfo(), "gotCh");
    }
}

TEST_F(PipeInterfaceTest, TimedReadOfSilentPipeTimesOutAndPollReturnsNothing) {
    MsgHeader header;
    EXPECT_THROW(pipe.read(header, 20), Timeout);
    char byte;
    EXPECT_EQ(pipe.doRead(1, &byte, PipeInterface::BlockBehavior::Poll, 0), 0u);
    Feed("ab");
    char two[4];
    EXPECT_EQ(pipe.doRead(4, two, PipeInterface::BlockBehavior::Poll, 0), 2u);
}

TEST_F(PipeInterfaceTest, StopRequestFailsEveryTimedWaitUntilReset) {
    Feed("<a/>");
    pipe.stopNotifier().RequestStop();
    pipe.stopNotifier().RequestStop(); // a second request adds nothing
    MsgHeader header;
    EXPECT_THROW(pipe.read(header, 1000), SelectSyscallFailed);
    char byte;
    EXPECT_THROW(pipe.doRead(1, &byte, PipeInterface::BlockBehavior::Poll, 0), SelectSyscallFailed);
    pipe.stopNotifier().reset();
    pipe.read(header, 1000);
    EXPECT_EQ(header.getName(), "a");
}

TEST_F(PipeInterfaceTest, StopRequestFromAnotherThreadWakesAWait) {
    MsgHeader header;
    std::thread stopper([this] { pipe.stopNotifier().RequestStop(); });
    EXPECT_THROW(pipe.read(header, 60000), SelectSyscallFailed);
    stopper.join();
}

TEST_F(PipeInterfaceTest, WriteToPipeWithoutReaderIsPipeClosedNotSigpipe) {
    struct sigaction previous {};
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &deflt, &previous); // a SIGPIPE would now end the test process
    drain.reset();
    EXPECT_THROW(pipe.write(MsgHeader("die")), PipeClosed);
    EXPECT_THROW(pipe.write(3, "abc"), PipeClosed);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(PipeInterfaceTest, WriteOnAClosedInterfaceIsWriteSyscallFailed) {
    pipe.close();
    EXPECT_EQ(pipe.outputDescriptor(), -1);
    EXPECT_THROW(pipe.write(3, "abc"), WriteSyscallFailed);
}

TEST_F(PipeInterfaceTest, InitHandsBackThePreviousDescriptors) {
    int extra[2];
    ASSERT_EQ(::pipe(extra), 0);
    const int oldInput = pipe.inputDescriptor();
    FileDescriptor input(extra[0]), output(extra[1]);
    pipe.init(input, output);
    EXPECT_EQ(input.get(), oldInput);
    EXPECT_EQ(pipe.inputDescriptor(), extra[0]);
}

} // namespace
