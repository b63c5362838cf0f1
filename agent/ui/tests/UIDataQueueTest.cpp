// The queue between two threads: duplicate commands by the rule of their id, other items always
// appended, the moves in and out, and writers on several threads at once; the room one
// producer's items take in it.
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/QueuedItemBudget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct OtherData : UIData {
    std::uint32_t Type() const override { return 16; }
};

std::unique_ptr<UIData> Command(ClientCommandID id, std::uint32_t a1, std::uint32_t a2,
                                std::uint32_t a3 = 0, std::string text = {}) {
    return std::make_unique<UICommandData>(id, a1, a2, a3, std::move(text));
}

std::size_t Drain(UIDataQueue& queue) {
    UIDataList items;
    queue.ReadMessages(items);
    return items.size();
}

TEST(UIDataQueueTest, DuplicateCommandsFollowTheRuleOfTheirId) {
    struct Case {
        const char* name;
        ClientCommandID first, second;
        std::uint32_t a1[2], a2[2], a3[2];
        std::size_t queued;
    };
    using enum ClientCommandID;
    const Case cases[] = {
        {"gather action, other arguments", GatherAction, GatherAction, {1, 9}, {2, 8}, {3, 7}, 1},
        {"gather action mv", GatherActionMV, GatherActionMV, {1, 9}, {2, 8}, {0, 0}, 1},
        {"gather action and mv differ", GatherAction, GatherActionMV, {1, 1}, {2, 2}, {0, 0}, 2},
        {"gather hash, other second", GatherHash, GatherHash, {1, 1}, {2, 3}, {0, 0}, 2},
        {"gather hash, same second", GatherHash, GatherHash, {1, 5}, {2, 2}, {0, 0}, 1},
        {"gather hash mv, same second", GatherHashMV, GatherHashMV, {1, 5}, {2, 2}, {0, 0}, 1},
        {"refresh, other third", ForceRefresh, ForceRefresh, {1, 1}, {2, 2}, {3, 4}, 1},
        {"refresh, other first", ForceRefresh, ForceRefresh, {1, 2}, {2, 2}, {0, 0}, 2},
        {"refresh, other second", ForceRefresh, ForceRefresh, {1, 1}, {2, 3}, {0, 0}, 2},
        {"different ids", ForceRefresh, Register, {1, 1}, {2, 2}, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        UIDataQueue queue;
        auto first = Command(c.first, c.a1[0], c.a2[0], c.a3[0], "one");
        auto second = Command(c.second, c.a1[1], c.a2[1], c.a3[1], "two");
        EXPECT_TRUE(queue.WriteMessage(first)) << c.name;
        EXPECT_FALSE(first) << c.name;
        EXPECT_EQ(queue.WriteMessage(second), c.queued == 2) << c.name;
        // A rejected duplicate stays with the caller.
        EXPECT_EQ(second != nullptr, c.queued == 1) << c.name;
        EXPECT_EQ(Drain(queue), c.queued) << c.name;
    }
}

TEST(UIDataQueueTest, OtherItemsAreAlwaysAppended) {
    UIDataQueue queue;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<UIData> item = std::make_unique<OtherData>();
        EXPECT_TRUE(queue.WriteMessage(item));
        std::unique_ptr<UIData> line =
            std::make_unique<UILogData>(TimeObject(), "same line", false);
        EXPECT_TRUE(queue.WriteMessage(line));
    }
    // A command equal to nothing queued joins a queue of other items.
    auto command = Command(ClientCommandID::GatherAction, 1, 2);
    EXPECT_TRUE(queue.WriteMessage(command));
    EXPECT_EQ(Drain(queue), 7u);
}

TEST(UIDataQueueTest, ReadingMovesItemsOutInOrder) {
    UIDataQueue queue;
    std::unique_ptr<UIData> held = std::make_unique<OtherData>();
    EXPECT_FALSE(queue.ReadMessage(held));
    EXPECT_NE(held, nullptr);
    EXPECT_FALSE(queue.IsPendingMessage());
    EXPECT_FALSE(queue.PeekPendingMessage());
    for (std::uint32_t i = 1; i <= 3; ++i) {
        auto item = Command(ClientCommandID::ForceRefresh, i, 0);
        queue.WriteMessage(item);
    }
    EXPECT_TRUE(queue.IsPendingMessage());
    EXPECT_TRUE(queue.PeekPendingMessage());
    ASSERT_TRUE(queue.ReadMessage(held));
    EXPECT_EQ(static_cast<UICommandData&>(*held).argument1, 1u);
    UIDataList rest;
    queue.ReadMessages(rest);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(static_cast<UICommandData&>(*rest.back()).argument1, 3u);
    EXPECT_FALSE(queue.PeekPendingMessage());
    EXPECT_FALSE(queue.ReadMessage(held));
}

TEST(UIDataQueueTest, FlagsBesideTheQueue) {
    UIDataQueue queue;
    EXPECT_FALSE(queue.HasWakeFromDeepSleepCommand());
    queue.SetWakeFromDeepSleepCommand(true);
    EXPECT_TRUE(queue.HasWakeFromDeepSleepCommand());
    queue.SetWakeFromDeepSleepCommand(false);
    EXPECT_FALSE(queue.HasWakeFromDeepSleepCommand());
    queue.SetRestartCommand(true);
    EXPECT_TRUE(queue.HasRestartCommand());
    EXPECT_FALSE(queue.GetChildUIActiveOneShot());
    queue.SetChildUIActiveOneShot();
    EXPECT_TRUE(queue.GetChildUIActiveOneShot());
    EXPECT_FALSE(queue.GetChildUIActiveOneShot());
}

// Writers on several threads and a reader at once lose nothing and queue no command twice.
TEST(UIDataQueueTest, WritersAndAReaderOnSeveralThreads) {
    UIDataQueue queue;
    constexpr std::uint32_t perThread = 2000;
    std::vector<std::thread> writers;
    for (std::uint32_t t = 0; t < 4; ++t)
        writers.emplace_back([&queue, t] {
            for (std::uint32_t i = 0; i < perThread; ++i) {
                // Every command is sent twice; threads 0 and 1 send the same ones.
                for (int twice = 0; twice < 2; ++twice) {
                    auto item = Command(ClientCommandID::ForceRefresh, t / 2, i);
                    queue.WriteMessage(item);
                }
            }
        });
    std::size_t read = 0;
    std::vector<int> seen(2 * perThread, 0);
    auto take = [&] {
        UIDataList items;
        queue.ReadMessages(items);
        for (const auto& item : items) {
            const auto& command = static_cast<const UICommandData&>(*item);
            ++seen[command.argument1 * perThread + command.argument2];
            ++read;
        }
    };
    while (read < perThread)
        take();
    for (auto& writer : writers)
        writer.join();
    take();
    // A command read before its copy was sent may be queued again, never more than once per
    // sender and send.
    for (int count : seen) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 4);
    }
}

// A producer's items hold their room until they are destroyed: by the consumer, by the queue
// that refuses a duplicate, or by the producer that takes its oldest out again; the bounds in
// items and in bytes each refuse what would pass them.
TEST(UIDataQueueTest, AProducersItemsHoldTheirRoomUntilTheyGo) {
    UIDataQueue queue;
    const auto budget = std::make_shared<QueuedItemBudget>(3, 100);
    const auto make = [&](std::uint32_t a1, std::size_t bytes) {
        return MakeBudgetedItem<UICommandData>(budget, bytes, ClientCommandID::ForceRefresh, a1,
                                               0u);
    };
    for (std::uint32_t a1 = 1; a1 <= 2; ++a1) {
        auto item = make(a1, 10);
        ASSERT_TRUE(item);
        EXPECT_TRUE(queue.WriteMessage(item));
    }
    {
        // The queue refuses a duplicate; the caller destroys it and its room is free again.
        auto duplicate = make(1, 10);
        ASSERT_TRUE(duplicate);
        EXPECT_FALSE(queue.WriteMessage(duplicate));
    }
    EXPECT_EQ(budget->Items(), 2u);
    EXPECT_FALSE(make(3, 81)) << "past the bytes";
    auto third = make(3, 80);
    ASSERT_TRUE(third);
    EXPECT_TRUE(queue.WriteMessage(third));
    EXPECT_FALSE(make(4, 0)) << "past the items";

    // Another producer's items are not the budget's; the first of the budget's is taken out.
    auto other = Command(ClientCommandID::Register, 9, 9);
    queue.WriteMessage(other);
    std::unique_ptr<UIData> taken;
    const auto ours = [&](const UIData& item) { return HoldsRoomIn(item, *budget); };
    ASSERT_TRUE(queue.TakeFirst(ours, taken));
    EXPECT_EQ(static_cast<const UICommandData&>(*taken).argument1, 1u);
    taken.reset();
    EXPECT_EQ(budget->Items(), 2u);
    EXPECT_EQ(budget->Bytes(), 90u);
    EXPECT_FALSE(HoldsRoomIn(*Command(ClientCommandID::Register, 1, 1), *budget));

    // The consumer is done with them.
    UIDataList items;
    queue.ReadMessages(items);
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(queue.TakeFirst(ours, taken));
    items.clear();
    EXPECT_EQ(budget->Items(), 0u);
    EXPECT_EQ(budget->Bytes(), 0u);
}

} // namespace
