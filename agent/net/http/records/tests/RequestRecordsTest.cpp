// The stop checks and the worker record's starting state.
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"

#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

namespace {

bool AlwaysStop() {
    return true;
}

TEST(StopFunctorTest, PlainAndAdapted) {
    GetStopFunctor plain;
    EXPECT_FALSE(plain.GetStop());
    EXPECT_FALSE(plain());
    EXPECT_FALSE(plain.GetProcessMessages());

    GetStopAdapter none;
    EXPECT_FALSE(none());
    EXPECT_FALSE(none.GetProcessMessages());

    GetStopAdapter stopping(AlwaysStop);
    GetStopFunctor& asBase = stopping;
    EXPECT_TRUE(asBase());
    EXPECT_FALSE(asBase.GetStop());
    EXPECT_TRUE(asBase.GetProcessMessages());
}

TEST(HttpRequestInfoWorkerTest, StartsEmpty) {
    const HttpRequestInfoWorker worker;
    EXPECT_EQ(worker.uploadFile, &EmptyFileLocation());
    EXPECT_EQ(worker.downloadFile, &EmptyFileLocation());
    EXPECT_TRUE(worker.uploadFile->PathRef().IsEmpty());
    EXPECT_EQ(worker.headerLineStart, 0);
    EXPECT_EQ(worker.headerLineCount, 0);
    EXPECT_EQ(worker.result, RequestCompleted);
    EXPECT_EQ(worker.status, 0);
    EXPECT_EQ(RequestStopped, -100);
    EXPECT_EQ(RequestChunkedBody, -29);
}

} // namespace
