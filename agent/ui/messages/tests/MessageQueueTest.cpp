// The message queue's bound: what one session may have queued, in messages and in bytes, counted
// apart from every other session's, given back by each exchange, and not touched by an
// unbounded write.
#include "agent/ui/messages/UIMessage.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

UIMessage Message(std::uint32_t id, std::size_t bytes) {
    return UIMessage(id, CopiedUString<UTF8>(StdToUTF8Ref(std::string(bytes, 'm'))));
}

TEST(UIMessageQueueBound, EachSessionIsHeldToItsBoundApart) {
    struct Case {
        const char* what;
        std::vector<std::size_t> queued; // sizes of session 7's messages already queued
        std::size_t next;                // size of session 7's next message
        bool taken;
    };
    const UIMessageBound bound{3, 100};
    const Case cases[] = {
        {"an empty queue", {}, 10, true},
        {"the last message that fits", {10, 10}, 10, true},
        {"one message more than the bound", {10, 10, 10}, 1, false},
        {"the bytes up to the bound", {60}, 40, true},
        {"one byte more than the bound", {60}, 41, false},
        {"one message alone larger than the bound", {}, 101, false},
        {"an empty message still counts", {0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIMessageQueue queue;
        for (const std::size_t size : c.queued)
            ASSERT_TRUE(queue.WriteMessageWithin(Message(7, size), bound));
        // Another session's messages count for that session alone.
        for (int i = 0; i < 5; ++i)
            queue.WriteMessage(Message(8, 90));
        EXPECT_EQ(queue.WriteMessageWithin(Message(7, c.next), bound), c.taken);
        EXPECT_TRUE(queue.WriteMessageWithin(Message(9, 100), bound));
        UIMessageList taken;
        queue.ReadMessages(taken);
        EXPECT_EQ(taken.size(), c.queued.size() + (c.taken ? 1u : 0u) + 6u);
    }
}

TEST(UIMessageQueueBound, AnExchangeGivesTheRoomBack) {
    UIMessageQueue queue;
    const UIMessageBound bound{2, 1000};
    ASSERT_TRUE(queue.WriteMessageWithin(Message(7, 10), bound));
    ASSERT_TRUE(queue.WriteMessageWithin(Message(7, 20), bound));
    EXPECT_FALSE(queue.WriteMessageWithin(Message(7, 1), bound));
    EXPECT_EQ(queue.Queued(7).messages, 2u);
    EXPECT_EQ(queue.Queued(7).bytes, 30u);
    UIMessageList taken;
    queue.ReadMessages(taken);
    EXPECT_EQ(queue.Queued(7).messages, 0u);
    EXPECT_TRUE(queue.WriteMessageWithin(Message(7, 1), bound));
    // What the caller handed in is counted as queued.
    UIMessageList handedIn{Message(7, 5), Message(7, 5)};
    queue.ReadMessages(handedIn);
    EXPECT_EQ(queue.Queued(7).messages, 2u);
    EXPECT_EQ(queue.Queued(7).bytes, 10u);
    EXPECT_FALSE(queue.WriteMessageWithin(Message(7, 1), bound));
}

} // namespace
