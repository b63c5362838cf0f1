// The control manager fed by the user-interface channel: a command posted by the manager thread
// becomes its pending command and cuts its sleep short, one of the persistent connection goes
// past the spent turns of datagrams, the listener configuration reaches the manager thread's
// queue, and the peeks see the other queues.
#include "agent/ui/UIChannelServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/commands/NetworkCommandTurns.h"
#include "agent/control/commands/tests/ControlCommandServicesBase.h"
#include "agent/control/tests/IdleControlServices.h"
#include "agent/ui/UIMain.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The user-interface channel's share, with the test-side defaults for the rest.
using ChannelCommandServices = CommandServicesDefaults<UIChannelCommandServices>;

struct CountingControlServices : IdleControlServices {
    int slices = 0;
    bool ReadAccelerateForPendingMessage() override { return true; }
    void MilliSecondSleep(std::uint32_t) override { ++slices; }
};

void PostTo(UIDataQueue& queue, std::unique_ptr<UIData> item) {
    ASSERT_TRUE(queue.WriteMessage(item));
}

TEST(UIChannelServicesTest, APostedCommandIsPendingAndEndsTheSleep) {
    CountingControlServices controlServices;
    ChannelCommandServices commandServices;
    ControlManager control(&controlServices);
    control.SetCommandServices(&commandServices);
    control.UpdateAccelerateForPendingMessage();
    EXPECT_FALSE(control.IsPendingCommand());

    std::thread listener([] {
        PostTo(GetIOManToCtrlManQueue(),
               std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 1, 2, 3, "x"));
    });
    listener.join();
    EXPECT_EQ(control.Sleep(1000, 250, true), 1000u);
    EXPECT_EQ(controlServices.slices, 0);
    const ControlCommand command = control.GetPendingCommand();
    EXPECT_EQ(command.type, ClientCommandID::ForceRefresh);
    EXPECT_EQ(command.argument3, 3u);
    EXPECT_EQ(command.text, "x");
    EXPECT_FALSE(control.IsPendingCommand());
}

// Once the turns of commands from datagrams are spent, a command the persistent connection's
// stream brought still goes to the loop at once: the queue tells the main thread where each came
// from.
TEST(UIChannelServicesTest, ACommandOfThePersistentConnectionGoesPastTheSpentTurns) {
    ChannelCommandServices commandServices;
    ControlCommands commands(&commandServices);
    for (std::uint32_t n = 0; n < NetworkCommandTurns::cTurnsAtOnce; ++n) {
        PostTo(GetIOManToCtrlManQueue(),
               std::make_unique<UICommandData>(ClientCommandID::Register, n, 0, n, "UDP"));
        EXPECT_EQ(commands.GetPendingCommand().argument1, n);
    }
    PostTo(GetIOManToCtrlManQueue(),
           std::make_unique<UICommandData>(ClientCommandID::Register, 10, 0, 10, "UDP"));
    EXPECT_FALSE(commands.IsPendingCommand());
    PostTo(GetIOManToCtrlManQueue(),
           std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 11, 0, 11, "UDP", true));
    const ControlCommand streamed = commands.GetPendingCommand();
    EXPECT_EQ(streamed.type, ClientCommandID::ForceRefresh);
    EXPECT_TRUE(streamed.fromPersistentConnection);
    EXPECT_EQ(commands.GetPendingCommand().type, ClientCommandID::NoCommand);
}

TEST(UIChannelServicesTest, TheListenerConfigurationGoesToTheManagerThread) {
    ChannelCommandServices commandServices;
    ControlCommands commands(&commandServices);
    commands.ListenForCommands();
    UIDataList posted;
    GetUIMainToIOManQueue().ReadMessages(posted);
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0]->Type(), 20u);
    const auto& message = static_cast<const UIListenConfigMessage&>(*posted[0]);
    EXPECT_TRUE(message.config.listen);
    EXPECT_EQ(message.config.port, 52311);
}

TEST(UIChannelServicesTest, ThePeeksSeeTheOtherQueues) {
    EXPECT_FALSE(PeekPendingFastQMessage());
    EXPECT_FALSE(PeekPendingUIMainCommand());
    PostTo(GetIOManToFastQManQueue(),
           std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 0, 0));
    PostTo(GetIOManToUIMainQueue(), std::make_unique<UILogData>(TimeObject(), "answer", false));
    EXPECT_TRUE(PeekPendingFastQMessage());
    EXPECT_TRUE(PeekPendingUIMainCommand());
    UIDataList fastQueries, answers;
    GetIOManToFastQManQueue().ReadMessages(fastQueries);
    ReadFromIOMan(answers);
    EXPECT_FALSE(PeekPendingFastQMessage());
    EXPECT_FALSE(PeekPendingUIMainCommand());

    GetIOManToCtrlManQueue().SetWakeFromDeepSleepCommand(true);
    ChannelCommandServices commandServices;
    commandServices.ClearWakeFromDeepSleepCommand();
    EXPECT_FALSE(HasWakeFromDeepSleepCommand());
}

} // namespace
