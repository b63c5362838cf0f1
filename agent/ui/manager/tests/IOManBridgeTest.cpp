// The manager's bridge from the UDP listener (routing by command id, deep power save, the
// duplicate rule of the queue toward the main thread), its login counts and the user-group
// restrictions of its items.
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/ui/manager/tests/IOManFixture.h"

#include <numeric>

namespace iomantests {
namespace {

using ::testing::ElementsAre;

ListenerCommand Command(std::uint32_t type, std::uint32_t first = 0, std::uint32_t second = 0,
                        const std::string& text = "UDP") {
    ListenerCommand command;
    command.type = type;
    command.argument1 = first;
    command.argument2 = second;
    command.text = text;
    return command;
}

std::vector<std::uint32_t> CommandIds(UIDataQueue& queue) {
    UIDataList items;
    queue.ReadMessages(items);
    std::vector<std::uint32_t> ids;
    for (const auto& item : items)
        if (item->Type() == UICommandData::messageType)
            ids.push_back(
                static_cast<std::uint32_t>(static_cast<const UICommandData&>(*item).command));
    return ids;
}

struct RecordingConnection : PersistentConnectionManager {
    void ForwardMessage(std::string_view text, std::uint32_t length,
                        const std::uint8_t* data) override {
        forwarded.push_back(std::string(text) + "|" +
                            std::string(reinterpret_cast<const char*>(data), length));
    }
    void PreparePersistentConnectionOnNotice() override { ++prepared; }
    std::vector<std::string> forwarded;
    int prepared = 0;
};

struct RecordingPeerCache : VornhiveDownloadCache {
    void ReceivedCommand(std::string_view text, std::uint32_t first, std::uint32_t second,
                         const std::uint8_t*) override {
        received.push_back(std::string(text) + "|" + std::to_string(first) + "|" +
                           std::to_string(second));
    }
    std::vector<std::string> received;
};

class IOManBridgeTest : public IOManFixture {
protected:
    IOManBridgeTest() {
        PersistentConnectionManager::Install(&connection);
        VornhiveDownloadCache::Install(&peers);
    }
    ~IOManBridgeTest() override {
        PersistentConnectionManager::Install(nullptr);
        VornhiveDownloadCache::Install(nullptr);
    }

    void Route(ListenerCommand command) { manager->ITListenerCommand(command); }

    RecordingConnection connection;
    RecordingPeerCache peers;
};

TEST_F(IOManBridgeTest, CommandsGoWhereTheirIdSays) {
    Make(Settings());
    Route(Command(4, 1, 0));
    Route(Command(23, 5, 0, "query"));
    Route(Command(24));
    ListenerCommand forward = Command(26, 0, 3, "relay");
    forward.fromPersistentConnection = true;
    forward.data[0] = 'a';
    forward.data[1] = 'b';
    forward.data[2] = 'c';
    Route(forward);
    Route(Command(28));
    Route(Command(29, 7, 0, "peer"));
    Route(Command(25, 1, 0));
    ListenerCommand streamed = Command(27, 1, 0);
    streamed.fromPersistentConnection = true;
    Route(streamed);
    EXPECT_THAT(CommandIds(toFastQuery), ElementsAre(23u));
    EXPECT_THAT(connection.forwarded, ElementsAre("relay|abc"));
    EXPECT_EQ(connection.prepared, 1);
    EXPECT_THAT(peers.received, ElementsAre("peer|7|0"));
    UIDataList items;
    toControl.ReadMessages(items);
    std::vector<std::uint32_t> types;
    std::vector<std::uint32_t> ids;
    // Whether each command says it came over the relay's connection.
    std::vector<bool> streamedIds;
    for (const auto& item : items) {
        types.push_back(item->Type());
        if (item->Type() == UICommandData::messageType) {
            const auto& data = static_cast<const UICommandData&>(*item);
            ids.push_back(static_cast<std::uint32_t>(data.command));
            streamedIds.push_back(data.fromPersistentConnection);
        } else {
            EXPECT_EQ(static_cast<const UILogData&>(*item).text,
                      "Open Persistent Connection command received.");
        }
    }
    EXPECT_THAT(ids, ElementsAre(4u, 25u, 27u));
    EXPECT_THAT(streamedIds, ElementsAre(false, false, true));
    EXPECT_THAT(types, ElementsAre(21u, 22u, 21u, 21u));
    EXPECT_TRUE(static_cast<const UILogData&>(*items[1]).debug);
    EXPECT_FALSE(toControl.HasWakeFromDeepSleepCommand());
}

// The main thread learns which commands the persistent connection's stream brought: only the
// relay writes it, while anyone may send a datagram.
TEST_F(IOManBridgeTest, ACommandSaysWhetherThePersistentConnectionBroughtIt) {
    Make(Settings());
    Route(Command(4, 1, 0));
    ListenerCommand streamed = Command(4, 2, 0);
    streamed.fromPersistentConnection = true;
    Route(streamed);
    UIDataList items;
    toControl.ReadMessages(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(static_cast<const UICommandData&>(*items[0]).fromPersistentConnection);
    EXPECT_TRUE(static_cast<const UICommandData&>(*items[1]).fromPersistentConnection);
}

TEST_F(IOManBridgeTest, InDeepPowerSaveOnlyTheWakeCommandPasses) {
    Make(Settings());
    Post(std::make_unique<UIStartDeepPowerSaveModeData>());
    PassAt(now);
    ASSERT_EQ(manager->GetPowerSaveState(), 2u);
    Route(Command(23));
    Route(Command(4));
    Route(Command(26, 0, 0, "relay"));
    Route(Command(22, 1, 0));
    EXPECT_TRUE(CommandIds(toFastQuery).empty());
    EXPECT_TRUE(connection.forwarded.empty());
    EXPECT_THAT(CommandIds(toControl), ElementsAre(22u));
    EXPECT_TRUE(toControl.HasWakeFromDeepSleepCommand());

    Post(std::make_unique<UIStartLightPowerSaveModeData>());
    PassAt(now);
    Route(Command(23));
    EXPECT_THAT(CommandIds(toFastQuery), ElementsAre(23u));
}

// A notice while the fast-query worker is not configured (the agent is not registered, or its
// relay answers no fast queries) would wait for ever, and while one waits the main thread's
// sleeps end at once: it is dropped, the drops counted in one line at most once a minute.
TEST_F(IOManBridgeTest, AFastQueryNoticeThatNoWorkerTakesIsDropped) {
    Make(Settings());
    toFastQuery.SetReaderConfigured(false);
    const Instant start = now;
    for (const int seconds : {0, 1, 30, 59, 61, 62}) {
        now = start + TimeInterval::Second() * seconds;
        Route(Command(23, static_cast<std::uint32_t>(seconds) + 1, 0, "query"));
    }
    EXPECT_TRUE(CommandIds(toFastQuery).empty());
    std::vector<std::string> lines = TakeLogLines();
    EXPECT_THAT(lines, ElementsAre("Query notices dropped, no query worker is configured: 1",
                                   "Query notices dropped, no query worker is configured: 4"));

    toFastQuery.SetReaderConfigured(true);
    Route(Command(23, 9, 0, "query"));
    EXPECT_THAT(CommandIds(toFastQuery), ElementsAre(23u));
    EXPECT_TRUE(TakeLogLines().empty());
}

// A command to pass a notice on makes root send the bytes it carries to the address it names.
// The relay asks for it over its persistent connection; the same command in a datagram, which
// anyone may send, is dropped, whatever its framing, and the drops counted in one line at most
// once a minute.
TEST_F(IOManBridgeTest, ANoticeIsPassedOnOnlyWhenTheConnectionAsks) {
    Make(Settings());
    const Instant start = now;
    for (const int seconds : {0, 1, 30, 59, 61, 62}) {
        now = start + TimeInterval::Second() * seconds;
        ListenerCommand datagram = Command(26, 3, seconds % 2 == 0 ? 2u : 0u, "127.0.0.1");
        datagram.data[0] = 'x';
        Route(datagram);
    }
    EXPECT_TRUE(connection.forwarded.empty());
    EXPECT_THAT(
        TakeLogLines(),
        ElementsAre(
            "Forward commands dropped, they did not come over the persistent connection: 1",
            "Forward commands dropped, they did not come over the persistent connection: 4"));

    ListenerCommand streamed = Command(26, 9, 2, "127.0.0.1");
    streamed.fromPersistentConnection = true;
    streamed.data[0] = 'o';
    streamed.data[1] = 'k';
    Route(streamed);
    EXPECT_THAT(connection.forwarded, ElementsAre("127.0.0.1|ok"));
    EXPECT_TRUE(TakeLogLines().empty());
}

// The relay's heartbeat tells the agent how often to expect the next one over its connection, 0
// for never: taken from a datagram, anyone could turn off the check that recycles a connection gone
// silent. So it is taken only from the connection; datagrams are dropped and counted.
TEST_F(IOManBridgeTest, AHeartbeatIsTakenOnlyFromTheConnection) {
    Make(Settings());
    for (std::uint32_t sequence = 0; sequence < 3; ++sequence)
        Route(Command(27, 0, sequence));
    UIDataList items;
    toControl.ReadMessages(items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0]->Type(), UILogData::messageType);
    EXPECT_EQ(static_cast<const UILogData&>(*items[0]).text,
              "Heartbeats dropped, they did not come over the persistent connection: 1");

    ListenerCommand streamed = Command(27, 30, 0);
    streamed.fromPersistentConnection = true;
    Route(streamed);
    EXPECT_THAT(CommandIds(toControl), ElementsAre(27u));
}

// Any sender on the network can make a command with new arguments in every datagram: what the
// listener makes the manager post to the main thread waits within the control queue's bounds, in
// items and in bytes, whatever kind of item it is. A command that finds no room drops the oldest
// items (the newest is the likelier to matter: a genuine notice at the end of a flood); a line
// that finds none is dropped. The drops are counted in one line at most once a minute, and what
// the main thread takes makes room again.
TEST_F(IOManBridgeTest, WhatTheListenerPostsWaitsWithinTheControlQueuesBounds) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string text;
        const char* dropped;
        bool keepsTheNewest;
    };
    const std::string commands = "Commands from the network dropped, the main thread has not "
                                 "taken those before them: ";
    const std::string lines =
        "Log lines dropped, the main thread has not written those before them: ";
    const std::string longText(400, 'x');
    for (const Case& c :
         {Case{"a command", 4, "UDP", commands.c_str(), true},
          Case{"the wake command", 22, "UDP", commands.c_str(), true},
          Case{"a command with a long text", 4, longText, commands.c_str(), true},
          Case{"the persistent connection's line", 28, "UDP", lines.c_str(), false}}) {
        SCOPED_TRACE(c.what);
        Make(Settings());
        const Instant start = now;
        const std::uint32_t sent = IOMan::cControlItemsBound + 10;
        for (std::uint32_t n = 0; n < sent; ++n)
            Route(Command(c.type, n, 0, c.text));
        now = start + TimeInterval::Second() * 61;
        Route(Command(c.type, sent, 0, c.text));

        UIDataList items;
        toControl.ReadMessages(items);
        std::size_t held = 0;
        std::size_t bytes = 0;
        std::vector<std::uint32_t> arguments;
        std::vector<std::string> counts;
        for (const auto& item : items) {
            const auto* log = dynamic_cast<const UILogData*>(item.get());
            if (log != nullptr && log->text.rfind(c.dropped, 0) == 0) {
                counts.push_back(log->text.substr(std::string(c.dropped).size()));
                continue;
            }
            ++held;
            if (log != nullptr) {
                bytes += log->text.size();
                continue;
            }
            const auto& command = static_cast<const UICommandData&>(*item);
            bytes += command.text.size();
            arguments.push_back(command.argument1);
        }
        EXPECT_LE(held, IOMan::cControlItemsBound);
        EXPECT_LE(bytes, IOMan::cControlBytesBound);
        // The bound that binds is full: the items, or the bytes (a text and at most 256 of the
        // item's own for each).
        if (c.text.size() < 100)
            EXPECT_EQ(held, IOMan::cControlItemsBound);
        else
            EXPECT_GT(held * (c.text.size() + 256), IOMan::cControlBytesBound);
        // The commands that stay are the newest, in their order.
        if (c.keepsTheNewest) {
            std::vector<std::uint32_t> newest(held);
            std::iota(newest.begin(), newest.end(), sent + 1 - static_cast<std::uint32_t>(held));
            EXPECT_EQ(arguments, newest);
        }
        // The first drop at once, the others of the minute with the next drop after it.
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0], "1");
        EXPECT_EQ(std::stoul(counts[0]) + std::stoul(counts[1]) + held, sent + 1);

        // The main thread is done with them: there is room again.
        items.clear();
        Route(Command(c.type, sent + 1, 0, c.text));
        EXPECT_EQ(toControl.Size(), 1u);
        EndManager();
        toControl.ReadMessages(items);
        items.clear();
    }
}

// A command equal to one that waits is dropped as before, and takes no room from the others.
TEST_F(IOManBridgeTest, ARepeatedCommandTakesNoRoom) {
    Make(Settings());
    for (int repeat = 0; repeat < 2000; ++repeat)
        Route(Command(4, 1, 2));
    for (std::uint32_t n = 2; n <= IOMan::cControlItemsBound; ++n)
        Route(Command(4, n, 2));
    EXPECT_EQ(CommandIds(toControl).size(), IOMan::cControlItemsBound);
    EXPECT_TRUE(TakeLogLines().empty());
}

// The query worker takes one notice a tick and fetches its query from the relay: at most
// cQueryNoticesBound wait for it, so that a real notice after a flood is not shut out. A notice
// that finds no room drops the oldest, and the drops are counted.
TEST_F(IOManBridgeTest, FastQueryNoticesWaitWithinTheirBounds) {
    Make(Settings());
    const std::uint32_t sent = IOMan::cQueryNoticesBound + 5;
    for (std::uint32_t n = 0; n < sent; ++n)
        Route(Command(23, n, 0, "UDP"));
    EXPECT_EQ(toFastQuery.Size(), IOMan::cQueryNoticesBound);
    EXPECT_THAT(TakeLogLines(),
                ElementsAre("Query notices dropped, the query worker has not taken those "
                            "before them: 1"));
    std::unique_ptr<UIData> first;
    ASSERT_TRUE(toFastQuery.ReadMessage(first));
    EXPECT_EQ(static_cast<const UICommandData&>(*first).argument1, 5u);
    first.reset();
    // The room the worker made takes one more without a drop.
    Route(Command(23, sent, 0, "UDP"));
    EXPECT_EQ(toFastQuery.Size(), IOMan::cQueryNoticesBound);
    std::unique_ptr<UIData> last;
    while (toFastQuery.ReadMessage(last)) {
    }
    EXPECT_EQ(static_cast<const UICommandData&>(*last).argument1, sent);
    last.reset();

    // Long texts: the bytes bind first.
    const std::string longText(400, 'x');
    for (std::uint32_t n = 0; n < IOMan::cQueryNoticesBound; ++n)
        Route(Command(23, 2000 + n, 0, longText));
    EXPECT_LT(toFastQuery.Size(), IOMan::cQueryNoticesBound);
    EXPECT_LE(toFastQuery.Size() * longText.size(), IOMan::cQueryNoticeBytesBound);
}

TEST_F(IOManBridgeTest, EqualCommandsReachTheMainThreadOnce) {
    Make(Settings());
    Route(Command(4, 1, 2));
    Route(Command(4, 1, 2));
    Route(Command(4, 1, 3));
    EXPECT_THAT(CommandIds(toControl), ElementsAre(4u, 4u));
}

TEST_F(IOManBridgeTest, TheLastLogoutIsReportedOnce) {
    Make(Settings());
    manager->SetLoginCounts(1, 0);
    EXPECT_TRUE(TakeToMain().empty());
    manager->SetLoginCounts(0, 0);
    EXPECT_THAT(Types(TakeToMain()), ElementsAre(15u));
    manager->SetLoginCounts(0, 0);
    EXPECT_TRUE(TakeToMain().empty());
    manager->SetLoginCounts(0, 2);
    manager->SetLoginCounts(0, 0);
    EXPECT_THAT(Types(TakeToMain()), ElementsAre(15u));
    EXPECT_EQ(manager->GetLocalLoginCount(), 0u);
}

TEST_F(IOManBridgeTest, UserGroupRestrictions) {
    Make(Settings());
    UIMessageQueue incoming;
    IOChannel channel(7, incoming, *manager, U8("someone"), false);
    struct Case {
        const char* groups;
        bool member;
    };
    // No groups on the computer: only the empty restriction matches.
    for (const Case& c : {Case{"", true}, Case{"l:staff", false}, Case{"d:A,B", false},
                          Case{"s:x", false}, Case{"x", false}})
        EXPECT_EQ(manager->IsApplicableChannel(&channel, true, c.groups), c.member) << c.groups;
    EXPECT_FALSE(manager->IsApplicableChannel(nullptr, true, ""));

    groups.groups.push_back({true, false, "staff", ""});
    groups.groups.push_back({false, true, "A", "B"});
    for (const Case& c : {Case{"l:staff", true}, Case{" L:staff ", true}, Case{"l:Staff", false},
                          Case{"x, l:staff", true}, Case{"d:A,B", true}, Case{"D:A , B", true},
                          Case{"d:A,C", false}, Case{"d:A", false},
                          // The entry after a domain entry is its second part, not an entry.
                          Case{"d:Z,l:staff", false}})
        EXPECT_EQ(manager->IsGroupMember(channel, c.groups), c.member) << c.groups;

    // The platform's membership answer counts too, asked with the second part.
    groups.domainMembers.insert("Q");
    groups.askedDomain.clear();
    EXPECT_TRUE(manager->IsGroupMember(channel, "d:P,Q"));
    EXPECT_THAT(groups.askedDomain, ElementsAre("Q"));
}

} // namespace
} // namespace iomantests
