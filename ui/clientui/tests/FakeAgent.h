// The agent's end of the user-interface program's pipes, for tests that run ClientUIProgram as
// the program does: the program's pipe on two real pipes, documents sent as frames, answers read
// back as frames.
#pragma once

#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/UIFrames.h"
#include "agent/ui/messages/UIMessage.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace ClientUITesting {

class FakeAgent {
public:
    FakeAgent() {
        int toProgram[2];
        int fromProgram[2];
        EXPECT_EQ(::pipe(toProgram), 0);
        EXPECT_EQ(::pipe(fromProgram), 0);
        programRead = toProgram[0];
        agentWrite_ = toProgram[1];
        agentRead_ = fromProgram[0];
        programWrite = fromProgram[1];
    }
    ~FakeAgent() {
        CloseOutput();
        ::close(agentRead_);
    }
    FakeAgent(const FakeAgent&) = delete;
    FakeAgent& operator=(const FakeAgent&) = delete;

    // Sends the message as a document of its own.
    template <class M>
    void Send(const M& message) {
        SendDocument(EncodingCast<std::string>(ConvertToXML(message).Ref()));
    }
    void SendDocument(const std::string& document) {
        const auto length = static_cast<std::uint32_t>(document.size());
        std::string frame(sizeof length, '\0');
        std::memcpy(frame.data(), &length, sizeof length);
        SendBytes(frame + document);
    }
    void SendBytes(const std::string& bytes) {
        ASSERT_GE(agentWrite_, 0);
        ASSERT_EQ(::write(agentWrite_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The agent closes its end: the program reads end of data.
    void CloseOutput() {
        if (agentWrite_ >= 0) ::close(agentWrite_);
        agentWrite_ = -1;
    }

    // Waits until the program's reader has queued `count` messages, so that one call handles
    // them as one batch, and leaves them queued in order.
    static void AwaitIncoming(UIMessageQueue& queue, std::size_t count) {
        UIMessageList seen;
        for (int i = 0; i < 500 && seen.size() < count; ++i) {
            UIMessageList more;
            queue.ReadMessages(more);
            seen.splice(seen.end(), more);
            if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(seen.size(), count);
        for (const UIMessage& message : seen)
            queue.WriteMessage(message);
    }

    // The next document the program wrote, or empty after five seconds without one.
    std::string NextDocument() {
        pollfd waiting{agentRead_, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1) return {};
        std::string document;
        if (ReadUIFrame(agentRead_, document)) return {};
        return document;
    }
    // Whether the program writes nothing more within `milliseconds` (its writer runs every
    // 100 ms).
    bool Quiet(int milliseconds = 300) {
        pollfd waiting{agentRead_, POLLIN, 0};
        return ::poll(&waiting, 1, milliseconds) == 0;
    }
    // Whether the program's end of its output is closed: end of data within five seconds.
    bool SeesEndOfData() {
        pollfd waiting{agentRead_, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1) return false;
        char byte = 0;
        return ::read(agentRead_, &byte, 1) == 0;
    }

    int programRead = -1;
    int programWrite = -1;

private:
    int agentWrite_ = -1;
    int agentRead_ = -1;
};

} // namespace ClientUITesting
