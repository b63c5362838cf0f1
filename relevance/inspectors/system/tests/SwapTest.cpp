// The swap amounts from a fixture memory summary, the ten-minute cache and malformed summaries,
// under "C" and "C.UTF-8".
#include "relevance/inspectors/system/Swap.h"

#include "foundation/io/system/UnixProcFileSystem.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Testing;

class SwapAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        UnixPlatform::SetProcFileSystemRoot(proc.Path());
        ResetSwapCacheForTesting();
    }
    void TearDown() override {
        UnixPlatform::SetProcFileSystemRoot("/proc");
        ResetSwapCacheForTesting();
    }
    void WriteMeminfo(const std::string& text) { proc.WriteFile("meminfo", text); }
    static std::string Amounts() {
        return RelevanceAnswer(
            "(total amount of it, used amount of it, free amount of it) of swap");
    }

    ScopedLocale locale;
    TemporaryFolder proc;
};

TEST_P(SwapAnswers, ReadOnceUntilTheCacheGoesStale) {
    WriteMeminfo("MemTotal:       8000 kB\nSwapCached:        0 kB\nSwapTotal:       4 kB\n"
                 "SwapFree:        1 kB\n");
    EXPECT_EQ(Amounts(), "4096, 3072, 1024");
    EXPECT_EQ(RelevanceAnswer("size of swap = total amount of swap"), "True");
    WriteMeminfo("SwapTotal: 8 kB\nSwapFree: 8 kB\n");
    // Within ten minutes: the amounts of the first read.
    ClearInspectorCaches(false);
    EXPECT_EQ(Amounts(), "4096, 3072, 1024");
    // Everything cleared: read again.
    ClearInspectorCaches(true);
    EXPECT_EQ(Amounts(), "8192, 0, 8192");
    // A clock set back before the last read makes the cache stale too.
    WriteMeminfo("SwapTotal: 2 kB\nSwapFree: 0 kB\n");
    Instant past = Instant::Jan_1_1970_GMT();
    ClearSwapCache(past, nullptr);
    EXPECT_EQ(Amounts(), "2048, 2048, 0");
}

TEST_P(SwapAnswers, FailedFirstReadHasNoAmounts) {
    EXPECT_EQ(RelevanceAnswer("exists swap"), "True");
    EXPECT_EQ(RelevanceAnswer("total amount of swap"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("used amount of swap"), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(RelevanceAnswer("free amount of swap"), "evaluate: ArgumentDoesNotExist");
}

TEST_P(SwapAnswers, MalformedSummariesGiveNoAmountsAndKeepTheLastGood) {
    const std::string malformed[] = {
        std::string("SwapTotal:\0\xff 12 kB\nSwapFree: 1 kB\n", 34),
        "SwapTotal: 12 kB\nSwapFree: 1",
        "SwapTotal: 99999999999999999999 kB\nSwapFree: 1 kB\n",
        "SwapTotal: -5 kB\nSwapFree: 1 kB\n",
        "SwapTotals: 5 kB\nSwapFree: 1 kB\n",
        std::string(1 << 20, 'S'),
        std::string(1 << 20, '\n'),
    };
    for (const std::string& text : malformed) {
        ResetSwapCacheForTesting();
        WriteMeminfo(text);
        EXPECT_EQ(RelevanceAnswer("total amount of swap"), "evaluate: ArgumentDoesNotExist")
            << text.substr(0, 40);
    }
    WriteMeminfo("SwapTotal: 3 kB\r\nSwapFree: 3 kB\r\n");
    ClearInspectorCaches(true);
    EXPECT_EQ(Amounts(), "3072, 0, 3072");
    WriteMeminfo("garbage");
    ClearInspectorCaches(true);
    EXPECT_EQ(Amounts(), "3072, 0, 3072");
}

INSTANTIATE_TEST_SUITE_P(Locales, SwapAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
