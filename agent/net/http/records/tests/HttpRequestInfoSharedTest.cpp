// The shared record: made from the exchange's socket, freed by whichever side lets go last.
#include "agent/net/http/records/HttpRequestInfoShared.h"

#include "agent/net/sockets/SocketBuilder.h"
#include "agent/net/sockets/SocketUnified.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(HttpRequestInfoSharedTest, SharesTheSocketAndOutlivesEitherSide) {
    SharingPtr<SocketUnified> socket(SocketBuilder().IPv4().Stream().Finish().release());
    SharingPtr<HttpRequestInfoShared> caller =
        Create<HttpRequestInfoShared, SharingPtr<SocketUnified>>(socket);
    EXPECT_EQ(caller->socket.Get(), socket.Get());
    EXPECT_FALSE(caller->stopRequested || caller->lookupDone || caller->proceed ||
                 caller->started || caller->keepConnection || caller->finished);
    EXPECT_EQ(caller->result, 0);
    EXPECT_EQ(caller->status, 0);

    HttpRequestThreadParams params{nullptr, caller};
    std::thread worker([copy = params.shared]() {
        for (int i = 0; i < 1000; ++i)
            ++copy->progressCount;
        const CriticalSectionTokenPL hold = copy->lock.GetToken();
        copy->result = -10;
        copy->finished = true;
    });
    params.shared = SharingPtr<HttpRequestInfoShared>();
    worker.join();
    const CriticalSectionTokenPL hold = caller->lock.GetToken();
    EXPECT_TRUE(caller->finished);
    EXPECT_EQ(caller->result, -10);
    EXPECT_EQ(caller->progressCount.load(), 1000);
}

} // namespace
