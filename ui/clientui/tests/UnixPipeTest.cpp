// The program's end of the channel, run on real pipes with the test in the agent's place: frames
// in and out, the bounds of a frame, and every way the channel ends.
#include "ui/clientui/UnixPipe.h"

#include "agent/ui/messages/UIFrames.h"
#include "foundation/threads/PortableThread.h"
#include "ui/clientui/tests/FakeAgent.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ClientUITesting::FakeAgent;

// The four length bytes of a frame.
std::string Length(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// The program's queues and its pipe, held through one handle like the program's own.
struct ProgramEnd {
    ProgramEnd() : pipe(new UnixPipe(incoming, outgoing)) {}

    UIMessageQueue incoming;
    UIMessageQueue outgoing;
    UnixPipeRef pipe;
};

template <class Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

std::vector<std::string> Taken(UIMessageQueue& queue) {
    UIMessageList messages;
    queue.ReadMessages(messages);
    std::vector<std::string> texts;
    for (const UIMessage& message : messages) {
        EXPECT_EQ(message.id, 0u);
        texts.push_back(EncodingCast<std::string>(message.text.Ref()));
    }
    return texts;
}

UIMessage Message(const std::string& text) {
    return UIMessage(0, CopiedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(text)));
}

TEST(UnixPipeTest, FramesArriveInOrderAndEndOfInputKillsThePipeAndClosesItsOutput) {
    FakeAgent agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    agent.SendBytes(Length(5));
    agent.SendBytes("<a/>x");
    agent.SendBytes(Length(0));
    agent.SendBytes(Length(3));
    agent.SendBytes("<b>");
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
        for (auto& text : Taken(program.incoming))
            seen.push_back(text);
        return seen.size() == 3;
    }));
    // A frame of length 0 is a message with an empty text; nothing is filtered here.
    EXPECT_EQ(seen, (std::vector<std::string>{"<a/>x", "", "<b>"}));
    EXPECT_FALSE(program.pipe->Killed());

    agent.CloseOutput();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
    EXPECT_TRUE(agent.SeesEndOfData());
}

TEST(UnixPipeTest, TheLargestFrameIsReadAndOneByteMoreKillsWithoutReadingIt) {
    FakeAgent agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    std::thread writer([&] {
        agent.SendBytes(Length(cMaxUIFrameLength));
        agent.SendBytes(std::string(cMaxUIFrameLength, 'x'));
        agent.SendBytes(Length(cMaxUIFrameLength + 1));
        agent.SendBytes("<never/>");
    });
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
        for (auto& text : Taken(program.incoming))
            seen.push_back(text);
        return program.pipe->Killed();
    }));
    writer.join();
    for (auto& text : Taken(program.incoming))
        seen.push_back(text);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].size(), cMaxUIFrameLength);
    EXPECT_TRUE(agent.SeesEndOfData());
}

TEST(UnixPipeTest, AHalfFrameOrGarbageLengthEndsTheChannelAndQueuesNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string halfDocument = Length(10) + "<abc";
    const std::vector<Case> cases = {
        {"half a length", std::string("\x05\x00", 2)},
        {"half a document", halfDocument},
        {"garbage", std::string("\xff\xff\xff\xff garbage", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAgent agent;
        ProgramEnd program;
        ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));
        agent.SendBytes(c.bytes);
        agent.CloseOutput();
        ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
        EXPECT_TRUE(Taken(program.incoming).empty());
        EXPECT_TRUE(agent.SeesEndOfData());
    }
}

TEST(UnixPipeTest, OutgoingMessagesAreFramedAndAnEmptyOneKillsAndWritesNothing) {
    FakeAgent agent;
    ProgramEnd program;
    program.outgoing.WriteMessage(Message("<first/>"));
    program.outgoing.WriteMessage(Message(""));
    program.outgoing.WriteMessage(Message("<after/>"));
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
    EXPECT_EQ(agent.NextDocument(), "<first/>");
    // Nothing after the first frame: the empty message wrote no frame, and the rest went with
    // the channel.
    EXPECT_TRUE(agent.SeesEndOfData());
}

TEST(UnixPipeTest, AWriterThatCannotStartFailsStartWhileFramesAreStillRead) {
    FakeAgent agent;
    ProgramEnd program;
    UnixPipe::SetThreadStarterForTesting(
        [](PortableThread& thread, bool isReader) { return isReader && thread.Start(); });
    const bool started = program.pipe->Start(agent.programRead, agent.programWrite);
    UnixPipe::SetThreadStarterForTesting(nullptr);
    EXPECT_FALSE(started);

    agent.SendBytes(Length(4));
    agent.SendBytes("<x/>");
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
        seen = Taken(program.incoming);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<std::string>{"<x/>"});
    EXPECT_FALSE(program.pipe->Killed());
    agent.CloseOutput();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
}

TEST(UnixPipeTest, AReaderThatCannotStartLeavesTheWriterUnstarted) {
    FakeAgent agent;
    ProgramEnd program;
    int starts = 0;
    UnixPipe::SetThreadStarterForTesting([&](PortableThread&, bool) {
        ++starts;
        return false;
    });
    EXPECT_FALSE(program.pipe->Start(agent.programRead, agent.programWrite));
    UnixPipe::SetThreadStarterForTesting(nullptr);
    EXPECT_EQ(starts, 1);
    // Only the program's own handle is left: no thread holds one.
    EXPECT_EQ(program.pipe->GetRefCount(), 1u);
}

TEST(UnixPipeTest, KillTwiceAndTheLastHandleDestroysThePipe) {
    FakeAgent agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));
    EXPECT_EQ(program.pipe->GetRefCount(), 3u);
    program.pipe->Kill();
    program.pipe->Kill();
    EXPECT_TRUE(program.pipe->Killed());
    EXPECT_TRUE(agent.SeesEndOfData());
    // The writer leaves at its next turn; the reader when the agent's end closes.
    agent.CloseOutput();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->GetRefCount() == 1; }));
    // The reading descriptor is closed with the pipe object, by the last handle.
    program.pipe = UnixPipeRef();
    EXPECT_EQ(::fcntl(agent.programRead, F_GETFD), -1);
}

} // namespace
