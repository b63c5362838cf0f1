// The shipped endpoint supports nothing; the events end a wait on their own or beside a
// descriptor.
#include "platform/a2a/UnixA2AIpcServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace UnixPlatform;

TEST(UnixA2AIpcServer, EveryOperationIsNotSupported) {
    A2AIpcServer server;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t byte = 0;
    for (const A2AResultStatus status :
         {server.Open(), server.Connect(), server.StartRead(), server.Write(&byte, 1),
          server.ResetConnection(), server.Close()})
        EXPECT_EQ(status, ResultNotSupported);
    EXPECT_EQ(server.GetData(bytes), ResultNoData);
    A2AWaitEvents events;
    EXPECT_EQ(server.WaitForDataOrEvent(events, 1000), ResultNotSupported);
}

TEST(UnixA2AWaitEvents, TheStopTheInputAndTheDescriptorEachEndAWait) {
    A2AWaitEvents events;
    std::thread input([&] { events.SignalInput(); });
    EXPECT_EQ(events.Wait(-1, -1), ResultInputQueued);
    input.join();
    // The input was taken by the wait.
    EXPECT_EQ(events.Wait(-1, 1000), ResultTimedOut);

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "m", 1), 1);
    EXPECT_EQ(events.Wait(pair[0], -1), ResultIoCompleted);
    close(pair[0]);
    close(pair[1]);

    std::thread stop([&] { events.SignalStop(); });
    EXPECT_EQ(events.Wait(-1, -1), ResultStopSignalled);
    stop.join();
    events.SignalInput();
    EXPECT_EQ(events.Wait(-1, -1), ResultStopSignalled);
    EXPECT_TRUE(events.WaitForStop(1000));
}

TEST(UnixA2AWaitEvents, WaitingForTheStopLeavesTheInputForTheNextWait) {
    A2AWaitEvents events;
    events.SignalInput();
    EXPECT_FALSE(events.WaitForStop(20000));
    EXPECT_EQ(events.Wait(-1, 1000), ResultInputQueued);
}

} // namespace
