// Processors, packages and memory end to end over a machine of the test's own: ordinals over ids
// with gaps, the package counters of several shapes, the cache's six-hour life, and memory sizes.
#include "relevance/inspectors/solaris/processors/ProcessorInspectors.h"

#include "platform/hardware/tests/HardwareFixture.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using hardwaretests::HardwareFixture;

// Asks relevance questions of a simulated machine and compares the answer texts. Each test
// describes processors or writes system files through a fixture, then hands question and answer
// pairs to Check, which evaluates them under the locale of the current run. Because the inspectors
// keep their cache in process-wide state, the cache is emptied before and after each parameterised
// test, and again wherever a test changes machines midway.
struct Case {
    const char* text;
    const char* answer;
};

class Processors : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Works whatever the last clearing was: the first instant is either equal to it or earlier,
    // and both count as stale. It also puts the state back to never cleared, so the next clearing
    // goes ahead with any time.
    static void Clear() {
        Instant first = Instant::First();
        ClearProcessorCache(first, nullptr);
    }
    void Check(const std::vector<Case>& cases) {
        Testing::ScopedLocale locale(GetParam());
        // A locale that cannot be set ends this Check with a failure, before any question is
        // evaluated.
        ASSERT_TRUE(locale.Active());
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }
    HardwareFixture machine;
};

TEST_P(Processors, OrdinalsCountTheIdsThatExist) {
    machine.AddProcessor({0, 0, 0});
    // Offline, yet it keeps its ordinal and its speed; ordinals follow the existing ids, not the
    // online ones.
    machine.AddProcessor({1, 0, 1, false, "AMD Ryzen 7 3700X 8-Core Processor", 5000});
    machine.AddProcessor({8, 0, 2});
    machine.AddProcessor({9, 0, 3});
    Check({
        {"ids of processors", "0; 1; 8; 9"},
        {"indexes of processors", "1; 2; 3; 4"},
        {"(index of it, id of it) of processor 3", "3, 8"},
        {"id of main processor", "0"},
        {"state of processor 2", "offline"},
        {"states of processors", "online; offline; online; online"},
        {"exists processor 0", "False"},
        {"exists processor 5", "False"},
        {"exists processor 4", "True"},
        {"speed of processor 2", "5000000000 hertz"},
        {"fputype of processor 1", "i387 compatible"},
        {"number of processors", "4"},
    });
}

// 4294967297 is 2^32 + 1, whose low 32 bits are 1, so a lookup that cut the number short would
// find processor 1.
TEST_P(Processors, ProcessorBeyond32BitsIsNotItsLowBits) {
    machine.AddMachine(1, 2, 1);
    Check({
        {"exists processor 4294967297", "False"},
        {"exists processor 1", "True"},
    });
}

TEST_P(Processors, BrandAndFamilyName) {
    machine.AddProcessor({0, 0, 0, true, "Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz"});
    Check({
        {"brand string of processor 1", "Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz"},
        {"family name of processor 1", "Core i7"},
    });
}

// "Chip " keeps the space that replaced its marker, and "AMD EPYC" has no " Processor" to cut at,
// so only the vendor goes.
TEST(FamilyNames, MarkersAndVendors) {
    const std::pair<const char*, const char*> cases[] = {
        {"Vendor(R)Model", "Vendor Model"},
        {"Vendor(tm) Model", "Vendor Model"},
        {"Chip(TM)", "Chip "},
        {"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "Xeon"},
        {"AMD Ryzen 7 3700X 8-Core Processor", "Ryzen 7 3700X 8-Core"},
        {"AMD EPYC", "EPYC"},
        {"", ""},
    };
    for (const auto& [brand, family] : cases)
        EXPECT_EQ(FamilyNameOfBrand(brand), family) << brand;
}

struct Shape {
    int chips, cores, threads;
    const char* answer; // count, core, thread, smt enabled
};

TEST_P(Processors, PackageCountersOfEachShape) {
    const Shape shapes[] = {
        {2, 4, 2, "2, 4, 8, True"},
        {2, 4, 1, "2, 4, 4, False"},
        {1, 1, 1, "1, 1, 1, False"},
    };
    for (const Shape& shape : shapes) {
        HardwareFixture own;
        own.AddMachine(shape.chips, shape.cores, shape.threads);
        // Drops the counted flag; without it the second shape would be answered with the counters
        // of the first.
        Clear();
        Check({{"(count of it, core of it, thread of it, smt enabled of it) of cpupackage",
                shape.answer},
               {"exists smt capable of cpupackage", "False"}});
    }
}

TEST_P(Processors, WithoutStatisticsNoCounters) {
    machine.AddMachine(1, 1, 1);
    // The count is attempted and finds no statistics, so packages stays 0 and the counters have no
    // result, while processor 1 is still found.
    std::filesystem::remove(machine.Path() + "/proc/cpuinfo");
    // The brand of an earlier reading stays until a later one finds another.
    Check({
        {"exists count of cpupackage", "False"},
        {"exists core of cpupackage", "False"},
        {"exists smt enabled of cpupackage", "False"},
        {"exists processor 1", "True"},
    });
}

TEST_P(Processors, CacheLivesSixHours) {
    machine.AddProcessor({0, 0, 0, true, "Old"});
    Instant start(1'000'000'000'000);
    // SetUp left the state at never cleared, so this clearing goes ahead and the six hours run
    // from `start`.
    ClearProcessorCache(start, nullptr);
    Check({{"brand string of processor 1", "Old"}});
    // The processor and the brand change; the cache keeps what it read until it is emptied.
    HardwareFixture changed;
    changed.AddProcessor({0, 0, 0, true, "New"});
    const std::int64_t hour = 3'600'000'000;
    Instant fiveHours(start.Microseconds() + 5 * hour);
    // Within the lifetime, so nothing is emptied and the last clearing stays at `start`. The next
    // step is thus seven hours old, not two.
    ClearProcessorCache(fiveHours, nullptr);
    Check({{"brand string of processor 1", "Old"}});
    Instant sevenHours(start.Microseconds() + 7 * hour);
    ClearProcessorCache(sevenHours, nullptr);
    Check({{"brand string of processor 1", "New"}});
    // An instant before the last clearing empties it too.
    Instant earlier(start.Microseconds());
    HardwareFixture third;
    third.AddProcessor({0, 0, 0, true, "Third"});
    ClearProcessorCache(earlier, nullptr);
    Check({{"brand string of processor 1", "Third"}});
}

TEST_P(Processors, Memory) {
    machine.Write("proc/meminfo", "MemTotal:       16315948 kB\nMemFree:         1234567 kB\n"
                                  "MemAvailable:    9000000 kB\n");
    // The kB figures times 1024: 16315948 gives the total and 1234567 the free amount. Free
    // follows MemFree, not MemAvailable, and used is the difference of the two.
    Check({
        {"total amount of ram", "16707530752"},
        {"size of ram", "16707530752"},
        {"free amount of random access memory", "1264196608"},
        {"used amount of ram", "15443334144"},
    });
}

TEST_P(Processors, MemoryThatCannotBeReadHasNoValue) {
    // In turn: an empty file, no free amount, a total that is no number, and a negative total.
    // Each makes the ram_info constructor throw, so there is no ram at all rather than one with
    // some amounts missing.
    const char* files[] = {"", "MemTotal: 100 kB\n", "MemTotal: lots\nMemFree: 1 kB\n",
                           "MemTotal: -5 kB\nMemFree: 1 kB\n"};
    for (const char* content : files) {
        machine.Write("proc/meminfo", content);
        Check({{"exists ram", "False"}});
    }
    std::filesystem::remove(machine.Path() + "/proc/meminfo");
    Check({{"exists ram", "False"}});
}

// Runs each TEST_P once per locale; the FamilyNames test takes no parameter and runs once.
INSTANTIATE_TEST_SUITE_P(Locales, Processors, testing::Values("C", "C.UTF-8"));

} // namespace
