// The frame over a pipe: lengths at and beyond the limit, the empty frame, ends of data inside
// the length and inside the document, the empty message that writes nothing, and a reader that
// went away.
#include "agent/ui/messages/UIFrames.h"

#include "agent/ui/messages/tests/MessagesTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace uimessagestests;

namespace {

// A pipe whose ends the test closes when it wants, the rest when it ends.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
    ~Pipe() {
        CloseReader();
        CloseWriter();
    }
    int Reader() const { return ends_[0]; }
    int Writer() const { return ends_[1]; }
    void CloseReader() { Close(ends_[0]); }
    void CloseWriter() { Close(ends_[1]); }

private:
    static void Close(int& end) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    int ends_[2] = {-1, -1};
};

std::string LengthBytes(std::uint32_t length) {
    return std::string(reinterpret_cast<const char*>(&length), sizeof length);
}

// Writes `bytes` on its own thread (the pipe holds less than the biggest frame), closes the
// writing end when `end` is set, and reads one frame.
UIFrameOutcome ReadFrameOf(const std::string& bytes, bool end, std::string& document,
                           std::string* left = nullptr) {
    Pipe pipe;
    std::thread writer([&] {
        const char* at = bytes.data();
        std::size_t size = bytes.size();
        while (size > 0) {
            const ssize_t put = ::write(pipe.Writer(), at, size);
            if (put <= 0) break;
            at += put;
            size -= static_cast<std::size_t>(put);
        }
        if (end) pipe.CloseWriter();
    });
    const UIFrameOutcome outcome = ReadUIFrame(pipe.Reader(), document);
    writer.join();
    if (left != nullptr) {
        pipe.CloseWriter();
        char buffer[64];
        left->clear();
        for (ssize_t got; (got = ::read(pipe.Reader(), buffer, sizeof buffer)) > 0;)
            left->append(buffer, static_cast<std::size_t>(got));
    }
    return outcome;
}

// SIGPIPE ignored while the test writes to a pipe without a reader.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() { previous_ = ::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredSigpipe() { ::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST(UIFrames, ReadingFrames) {
    struct Case {
        const char* name;
        std::string bytes;
        UIFrameOutcome::Fault fault;
        std::size_t documentSize;
        std::string left;
    };
    const std::string biggest(cMaxUIFrameLength, 'x');
    const Case cases[] = {
        {"the biggest frame", LengthBytes(cMaxUIFrameLength) + biggest, UIFrameOutcome::none,
         cMaxUIFrameLength, ""},
        {"one byte too long", LengthBytes(cMaxUIFrameLength + 1) + "rest",
         UIFrameOutcome::lengthTooLarge, 0, "rest"},
        {"an empty frame", LengthBytes(0) + "next", UIFrameOutcome::none, 0, "next"},
        {"a frame and the next", LengthBytes(3) + "abc" + LengthBytes(1), UIFrameOutcome::none, 3,
         LengthBytes(1)},
        {"no length", "", UIFrameOutcome::endInLength, 0, ""},
        {"one length byte", LengthBytes(5).substr(0, 1), UIFrameOutcome::endInLength, 0, ""},
        {"two length bytes", LengthBytes(5).substr(0, 2), UIFrameOutcome::endInLength, 0, ""},
        {"three length bytes", LengthBytes(5).substr(0, 3), UIFrameOutcome::endInLength, 0, ""},
        {"no document", LengthBytes(5), UIFrameOutcome::endInDocument, 0, ""},
        {"half a document", LengthBytes(5) + "ab", UIFrameOutcome::endInDocument, 0, ""},
    };
    for (const Case& c : cases) {
        std::string document = "before";
        std::string left;
        const UIFrameOutcome outcome = ReadFrameOf(c.bytes, true, document, &left);
        EXPECT_EQ(outcome.fault, c.fault) << c.name;
        EXPECT_EQ(outcome.error, 0) << c.name;
        EXPECT_EQ(document.size(), c.documentSize) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST(UIFrames, AFailedReadEndsTheFrameWithItsError) {
    std::string document;
    const UIFrameOutcome outcome = ReadUIFrame(-1, document);
    EXPECT_EQ(outcome.fault, UIFrameOutcome::endInLength);
    EXPECT_EQ(outcome.error, EBADF);
}

TEST(UIFrames, WritingFrames) {
    Pipe pipe;
    EXPECT_FALSE(WriteUIFrame(pipe.Writer(), U8("")));
    EXPECT_FALSE(WriteUIFrame(pipe.Writer(), U8("<a/>")));
    pipe.CloseWriter();
    char buffer[16];
    const ssize_t got = ::read(pipe.Reader(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), LengthBytes(4) + "<a/>");

    // The biggest frame goes through whole.
    const std::string biggest(cMaxUIFrameLength, 'y');
    Pipe big;
    std::string read;
    std::thread reader([&] { EXPECT_FALSE(ReadUIFrame(big.Reader(), read)); });
    EXPECT_FALSE(WriteUIFrame(big.Writer(), View(biggest)));
    reader.join();
    EXPECT_EQ(read, biggest);
}

TEST(UIFrames, ADocumentTooLongForAFrameIsNotWritten) {
    Pipe pipe;
    const std::string tooLong(cMaxUIFrameLength + 1, 'z');
    const UIFrameOutcome outcome = WriteUIFrame(pipe.Writer(), View(tooLong));
    EXPECT_EQ(outcome.fault, UIFrameOutcome::documentTooLarge);
    EXPECT_EQ(outcome.error, 0);
    pipe.CloseWriter();
    char byte;
    EXPECT_EQ(::read(pipe.Reader(), &byte, 1), 0);
}

TEST(UIFrames, AReaderThatWentAwayFailsTheLength) {
    const IgnoredSigpipe ignored;
    Pipe pipe;
    pipe.CloseReader();
    const UIFrameOutcome outcome = WriteUIFrame(pipe.Writer(), U8("<a/>"));
    EXPECT_EQ(outcome.fault, UIFrameOutcome::lengthNotWritten);
    EXPECT_EQ(outcome.error, EPIPE);
}

namespace {

void Interrupted(int) {}

// A handler for SIGUSR2 that does not restart interrupted calls, while it lives.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action = {};
        action.sa_handler = &Interrupted;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR2, &action, &previous_);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR2, &previous_, nullptr); }

    // Signals `thread` every millisecond until `done`.
    static void Pester(std::thread& thread, const std::atomic<bool>& done) {
        while (!done) {
            ::pthread_kill(thread.native_handle(), SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    struct sigaction previous_ = {};
};

} // namespace

TEST(UIFrames, AnInterruptedReadGoesOn) {
    const InterruptingSignal signal;
    Pipe pipe;
    std::atomic<bool> done{false};
    UIFrameOutcome outcome;
    std::string document;
    std::thread reader([&] {
        outcome = ReadUIFrame(pipe.Reader(), document);
        done = true;
    });
    std::thread pester([&] { InterruptingSignal::Pester(reader, done); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The length in two pieces, signals before, between and after them.
    const std::string frame = LengthBytes(5) + "<a/>!";
    ASSERT_EQ(::write(pipe.Writer(), frame.data(), 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(pipe.Writer(), frame.data() + 2, frame.size() - 2),
              static_cast<ssize_t>(frame.size() - 2));
    reader.join();
    pester.join();
    EXPECT_FALSE(outcome) << outcome.fault << "/" << outcome.error;
    EXPECT_EQ(document, "<a/>!");
}

TEST(UIFrames, AnInterruptedWriteWritesTheRest) {
    const InterruptingSignal signal;
    Pipe pipe;
    const std::string biggest(cMaxUIFrameLength, 'w');
    std::atomic<bool> done{false};
    UIFrameOutcome outcome;
    std::thread writer([&] {
        outcome = WriteUIFrame(pipe.Writer(), View(biggest));
        done = true;
    });
    std::thread pester([&] { InterruptingSignal::Pester(writer, done); });
    // The writer fills the pipe and waits for room, signalled all the while.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string read;
    UIFrameOutcome readOutcome;
    std::thread reader([&] { readOutcome = ReadUIFrame(pipe.Reader(), read); });
    writer.join();
    pester.join();
    // A writer that gave up early leaves the reader waiting for the rest: the end of data ends it.
    pipe.CloseWriter();
    reader.join();
    EXPECT_FALSE(outcome) << outcome.fault << "/" << outcome.error;
    EXPECT_FALSE(readOutcome) << readOutcome.fault;
    EXPECT_TRUE(read == biggest);
}
