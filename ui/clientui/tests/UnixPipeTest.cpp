// The program's end of the channel, run on real pipes with the test in the agent's place: frames
// in and out, the bounds of a frame, and every way the channel ends.
#include "ui/clientui/UnixPipe.h"

#include "agent/ui/messages/UIFrames.h"
#include "foundation/threads/PortableThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Two pipes: the agent writes into `toProgram`, reads from `fromProgram`.
class AgentPipes {
public:
    AgentPipes() {
        int a[2];
        int b[2];
        EXPECT_EQ(::pipe(a), 0);
        EXPECT_EQ(::pipe(b), 0);
        programRead = a[0];
        agentWrite = a[1];
        agentRead = b[0];
        programWrite = b[1];
    }
    ~AgentPipes() {
        for (int d : {agentWrite, agentRead})
            if (d >= 0) ::close(d);
    }
    void CloseAgentWrite() {
        ::close(agentWrite);
        agentWrite = -1;
    }
    void WriteBytes(const std::string& bytes) const {
        ASSERT_EQ(::write(agentWrite, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void WriteLength(std::uint32_t length) const {
        std::string bytes(sizeof length, '\0');
        std::memcpy(bytes.data(), &length, sizeof length);
        WriteBytes(bytes);
    }
    // Whether the program's writing end shows end of data within a few seconds.
    bool AgentSeesEndOfData() const {
        pollfd waiting{agentRead, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1) return false;
        char byte = 0;
        return ::read(agentRead, &byte, 1) == 0;
    }

    int programRead = -1;
    int programWrite = -1;
    int agentWrite = -1;
    int agentRead = -1;
};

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
    AgentPipes agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    agent.WriteLength(5);
    agent.WriteBytes("<a/>x");
    agent.WriteLength(0);
    agent.WriteLength(3);
    agent.WriteBytes("<b>");
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
        for (auto& text : Taken(program.incoming))
            seen.push_back(text);
        return seen.size() == 3;
    }));
    // A frame of length 0 is a message with an empty text; nothing is filtered here.
    EXPECT_EQ(seen, (std::vector<std::string>{"<a/>x", "", "<b>"}));
    EXPECT_FALSE(program.pipe->Killed());

    agent.CloseAgentWrite();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
    EXPECT_TRUE(agent.AgentSeesEndOfData());
}

TEST(UnixPipeTest, TheLargestFrameIsReadAndOneByteMoreKillsWithoutReadingIt) {
    AgentPipes agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    std::thread writer([&] {
        agent.WriteLength(cMaxUIFrameLength);
        agent.WriteBytes(std::string(cMaxUIFrameLength, 'x'));
        agent.WriteLength(cMaxUIFrameLength + 1);
        agent.WriteBytes("<never/>");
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
    EXPECT_TRUE(agent.AgentSeesEndOfData());
}

TEST(UnixPipeTest, AHalfFrameOrGarbageLengthEndsTheChannelAndQueuesNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string halfDocument(4, '\0');
    const std::uint32_t ten = 10;
    std::memcpy(halfDocument.data(), &ten, 4);
    halfDocument += "<abc";
    const std::vector<Case> cases = {
        {"half a length", std::string("\x05\x00", 2)},
        {"half a document", halfDocument},
        {"garbage", std::string("\xff\xff\xff\xff garbage", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentPipes agent;
        ProgramEnd program;
        ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));
        agent.WriteBytes(c.bytes);
        agent.CloseAgentWrite();
        ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
        EXPECT_TRUE(Taken(program.incoming).empty());
        EXPECT_TRUE(agent.AgentSeesEndOfData());
    }
}

TEST(UnixPipeTest, OutgoingMessagesAreFramedAndAnEmptyOneKillsAndWritesNothing) {
    AgentPipes agent;
    ProgramEnd program;
    program.outgoing.WriteMessage(Message("<first/>"));
    program.outgoing.WriteMessage(Message(""));
    program.outgoing.WriteMessage(Message("<after/>"));
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));

    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
    std::string document;
    EXPECT_FALSE(ReadUIFrame(agent.agentRead, document));
    EXPECT_EQ(document, "<first/>");
    // Nothing after the first frame: the empty message wrote no frame, and the rest went with
    // the channel.
    EXPECT_TRUE(agent.AgentSeesEndOfData());
}

TEST(UnixPipeTest, AWriterThatCannotStartFailsStartWhileFramesAreStillRead) {
    AgentPipes agent;
    ProgramEnd program;
    UnixPipe::SetThreadStarterForTesting(
        [](PortableThread& thread, bool isReader) { return isReader && thread.Start(); });
    const bool started = program.pipe->Start(agent.programRead, agent.programWrite);
    UnixPipe::SetThreadStarterForTesting(nullptr);
    EXPECT_FALSE(started);

    agent.WriteLength(4);
    agent.WriteBytes("<x/>");
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
        seen = Taken(program.incoming);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<std::string>{"<x/>"});
    EXPECT_FALSE(program.pipe->Killed());
    agent.CloseAgentWrite();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->Killed(); }));
}

TEST(UnixPipeTest, AReaderThatCannotStartLeavesTheWriterUnstarted) {
    AgentPipes agent;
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
    AgentPipes agent;
    ProgramEnd program;
    ASSERT_TRUE(program.pipe->Start(agent.programRead, agent.programWrite));
    EXPECT_EQ(program.pipe->GetRefCount(), 3u);
    program.pipe->Kill();
    program.pipe->Kill();
    EXPECT_TRUE(program.pipe->Killed());
    EXPECT_TRUE(agent.AgentSeesEndOfData());
    // The writer leaves at its next turn; the reader when the agent's end closes.
    agent.CloseAgentWrite();
    ASSERT_TRUE(WaitFor([&] { return program.pipe->GetRefCount() == 1; }));
    // The reading descriptor is closed with the pipe object, by the last handle.
    program.pipe = UnixPipeRef();
    EXPECT_EQ(::fcntl(agent.programRead, F_GETFD), -1);
}

} // namespace
