// The fast-query worker's seam in the running agent: its log lines reach the main thread's queue
// as given, and the notices the UDP bridge queued become the worker's notices.
#include "agent/client/FastQueryClientServices.h"

#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ClientFastEvaluationLog, QueuesEachLineAsGivenForItsLog) {
    UIDataQueue queue;
    ClientFastEvaluationLog log(queue);
    log.LogDebugMessage("Query - OVK is not running, starting it.");
    log.LogMessage("Starting processing query id 7");
    std::unique_ptr<UIData> item;
    ASSERT_TRUE(queue.ReadMessage(item));
    ASSERT_EQ(item->Type(), UILogData::messageType);
    EXPECT_EQ(static_cast<const UILogData&>(*item).text,
              "Query - OVK is not running, starting it.");
    EXPECT_TRUE(static_cast<const UILogData&>(*item).debug);
    ASSERT_TRUE(queue.ReadMessage(item));
    EXPECT_EQ(static_cast<const UILogData&>(*item).text, "Starting processing query id 7");
    EXPECT_FALSE(static_cast<const UILogData&>(*item).debug);
}

TEST(AgentFastQueryServices, NoticesFromTheBridgesQueue) {
    AgentFastQueryServices services;
    FastQueryNotice notice;
    std::unique_ptr<UIData> command =
        std::make_unique<UICommandData>(static_cast<ClientCommandID>(23), 7, 5);
    GetIOManToFastQManQueue().WriteMessage(command);
    std::unique_ptr<UIData> line = std::make_unique<UILogData>(TimeObject(), "a line", false);
    GetIOManToFastQManQueue().WriteMessage(line);
    ASSERT_TRUE(services.TakeNotice(notice));
    EXPECT_EQ(notice.type, 21u);
    EXPECT_TRUE(notice.command);
    EXPECT_EQ(notice.queryId, 7u);
    EXPECT_EQ(notice.operatorId, 5u);
    ASSERT_TRUE(services.TakeNotice(notice));
    EXPECT_EQ(notice.type, 22u);
    EXPECT_FALSE(notice.command);
    EXPECT_FALSE(services.TakeNotice(notice));
}

} // namespace
