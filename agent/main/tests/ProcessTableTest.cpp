// The process table over a described set of running programs, over the real /proc, and as the
// query evaluation reaches it; the memory it holds whatever programs a user runs.
#include "agent/main/ProcessTable.h"
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/main/tests/UsageTestSupport.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_TEST_ASAN 1
#endif
#ifdef ZEL_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The bytes the heap has handed out and not taken back.
std::size_t HeapInUse() {
#ifdef ZEL_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.Ref().begin()), text.Ref().SizeInUnits());
}

class ProcessTableTest : public testing::Test {
protected:
    void TearDown() override {
        table.SetProcessLister(nullptr);
        table.SetMaxEndedEntries(ProcessTable::cMaxEndedEntries);
        table.SetMaxTableBytes(ProcessTable::cMaxTableBytes);
    }

    void Forget() { UsageTest::ForgetEveryEntry(table); }

    // Passes in which `count` programs, `perPass` at a time, each run in one pass and have
    // ended by the next, named by `pathOf(i)`; `observe` is called after each program the pass
    // finds and after each pass.
    template <class PathOf, class Observe>
    void RunInTurn(std::size_t count, std::size_t perPass, const PathOf& pathOf,
                   const Observe& observe) {
        for (std::size_t first = 0; first < count; first += perPass) {
            const std::size_t end = std::min(count, first + perPass);
            table.SetProcessLister([&](const auto& found) {
                std::string path;
                for (std::size_t i = first; i < end; ++i) {
                    path = pathOf(i);
                    found(Ref(path));
                    observe();
                }
            });
            table.BeginLoop();
            observe();
        }
        Running({});
        table.BeginLoop();
        observe();
    }

    void Running(std::vector<std::string> paths) {
        table.SetProcessLister([paths](const auto& found) {
            for (const std::string& path : paths)
                found(Ref(path));
        });
    }

    ProcessTable& table = ProcessTable::TheProcessTable();
};

TEST_F(ProcessTableTest, CountsInstancesAndMovesTheCounterOnChangesOnly) {
    Running({"/bin/zel-a", "/bin/zel-a", "/opt/x/zel-b"});
    table.BeginLoop();
    const std::uint32_t base = table.GetProcessCount();
    const std::uint32_t counter = table.GetInstance();

    EXPECT_FALSE(table.BeginLoop()); // nothing changed
    EXPECT_EQ(table.GetInstance(), counter);

    Running({"/bin/zel-a", "/opt/x/zel-b"});
    EXPECT_TRUE(table.BeginLoop());
    EXPECT_GT(table.GetInstance(), counter);
    EXPECT_EQ(table.GetProcessEntryByName(Ref("/bin/zel-a"))->activeCount, 1u);

    // Entries stay when their program ends; a new path grows the table.
    Running({"/usr/local/zel-c"});
    EXPECT_TRUE(table.BeginLoop());
    EXPECT_EQ(table.GetProcessCount(), base + 1);

    AutoUString<UTF8> path;
    bool found = true;
    EXPECT_FALSE(table.GetProcessActiveByName(Ref("zel-a"), path, found));
    EXPECT_TRUE(table.GetProcessByName(Ref("zel-a"), path, found));
    EXPECT_EQ(Text(path), "/bin/zel-a");
    EXPECT_TRUE(table.GetProcessActiveByName(Ref("zel-c"), path, found));
    EXPECT_FALSE(found); // the executable does not exist
}

TEST_F(ProcessTableTest, NamesByIndexAndRefreshesOnRequest) {
    Running({"/bin/zel-index"});
    table.BeginLoop();
    std::uint32_t index = 0;
    ASSERT_TRUE(table.GetProcessIndexByName(Ref("/bin/zel-index"), index));
    AutoUString<UTF8> path;
    bool first = false, fileFound = true;
    ASSERT_TRUE(ProcessTable::SGetProcessName(index, path, first, fileFound));
    EXPECT_EQ(Text(path), "/bin/zel-index");
    EXPECT_TRUE(first);
    EXPECT_TRUE(ProcessTable::SGetProcessActive(index));
    EXPECT_FALSE(ProcessTable::SGetProcessName(table.GetProcessCount(), path, first, fileFound));

    Running({});
    EXPECT_TRUE(ProcessTable::SGetProcessActive(index)); // no refresh requested
    table.RequestRefresh();
    EXPECT_FALSE(ProcessTable::SGetProcessActive(index));
    EXPECT_FALSE(table.RefreshRequested());
}

TEST_F(ProcessTableTest, FindsThisProcessInProc) {
    table.SetProcessLister(nullptr);
    table.BeginLoop();
    char buffer[1024];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    const std::string self(buffer, static_cast<std::size_t>(length));
    const ProcessEntry* entry = table.GetProcessEntryByName(Ref(self));
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(entry->activeCount, 1u);
    EXPECT_EQ(entry->fileState, 0u);
    EXPECT_GT(entry->size, 0u);
}

// Linking the table registers it for the query evaluation, whose contexts then reach it.
TEST_F(ProcessTableTest, RegistersItselfForTheQueryEvaluation) {
    const EvalProcessTable* registered = EvalProcessTable::Registered();
    ASSERT_NE(registered, nullptr);
    InspectorProcessTableContext processes;
    registered->FillContext(processes);
    ASSERT_NE(processes.GetProcessActiveByName, nullptr);
    EXPECT_NE(processes.GetInstance, nullptr);
    Running({"/opt/zel/registered-tool"});
    table.RequestRefresh();
    AutoUString<UTF8> path;
    bool fileFound = true;
    EXPECT_TRUE(processes.GetProcessActiveByName(Ref("registered-tool"), path, fileFound));
    EXPECT_EQ(Text(path), "/opt/zel/registered-tool");
}

// Many programs under names of their own: listing every entry (as the application listings do)
// and looking each up by path and by name looks at each entry a bounded number of times, not at
// the whole table for each.
TEST_F(ProcessTableTest, ListingsAndLookupsLookAtEachEntryABoundedNumberOfTimes) {
    constexpr std::uint32_t many = 3000;
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < many; ++i)
        paths.push_back("/opt/zel-many/" + std::to_string(i) + "/many-" + std::to_string(i));
    // Two more of one name: a lookup by name looks at that name's entries.
    paths.push_back("/opt/zel-many/a/many-0");
    paths.push_back("/opt/zel-many/b/many-0");
    Running(paths);
    table.BeginLoop();
    const std::uint64_t before = table.EntriesExamined();
    AutoUString<UTF8> path;
    bool first = false, fileFound = false;
    for (std::uint32_t index = 0; table.GetProcessName(index, path, first, fileFound); ++index)
        ASSERT_TRUE(first);
    for (std::uint32_t i = 0; i < many; ++i) {
        const std::string name = "many-" + std::to_string(i);
        ASSERT_TRUE(table.GetProcessByName(Ref(name), path, fileFound));
        ASSERT_TRUE(table.GetProcessActiveByName(Ref(name), path, fileFound));
        ASSERT_NE(table.GetProcessEntryByName(Ref(paths[i])), nullptr);
    }
    EXPECT_LE(table.EntriesExamined() - before, 8u * many);
    ASSERT_TRUE(table.GetProcessByName(Ref("many-0"), path, fileFound));
    EXPECT_EQ(Text(path), paths[0]);
}

// A user's programs at paths it chose so that their std::hash, which is the same in every process
// and so worked out offline, picks one slot of the path index of a table of 2,000 entries (and
// names of their own, too): the pass that adds them, a pass in which they run on and a look-up of
// each look at a few slots per program, not along one run of slots as long as the table.
TEST_F(ProcessTableTest, PathsOfOneFixedHashSlotCostEachPassAFewSlotsPerProgram) {
    Forget();
    constexpr std::size_t many = 2000;
    constexpr std::uint64_t slots = 4096; // the least power of two that 2,000 fill at most 3/4
    constexpr std::string_view folder = "/home/zel-user/programs/program-";
    char buffer[64];
    std::vector<std::string> paths;
    for (const std::uint64_t i : UsageTest::CollidingKeys(many, slots, [&](std::uint64_t i) {
             return std::hash<std::string_view>()(UsageTest::NumberedKey(folder, i, buffer));
         }))
        paths.emplace_back(UsageTest::NumberedKey(folder, i, buffer));
    Running(paths);
    const auto probes = [this](const auto& step) {
        const std::uint64_t before = table.SlotsProbed();
        step();
        return table.SlotsProbed() - before;
    };
    constexpr std::uint64_t bound = 8 * many;
    // Each program added: a look-up that misses and an addition in each index, and the moves of
    // the indexes as they grow.
    EXPECT_LE(probes([this] { table.BeginLoop(); }), 4 * bound);
    EXPECT_EQ(table.GetProcessCount(), many);
    EXPECT_LE(probes([this] { table.BeginLoop(); }), bound);
    std::size_t found = 0;
    EXPECT_LE(probes([&] {
                  for (const std::string& path : paths)
                      found += table.GetProcessEntryByName(Ref(path)) != nullptr;
              }),
              bound);
    EXPECT_EQ(found, many);
    EXPECT_EQ(table.GetProcessEntryByName(Ref(paths[0] + "-not")), nullptr);
    std::uint32_t index = 0;
    ASSERT_TRUE(table.GetProcessIndexByName(Ref(paths.back()), index));
    EXPECT_EQ(index, many - 1); // the table's order is the order of first sight
}

// Programs that ended are kept up to the cap; past it those that ended longest ago go first
// (those ended in one pass in table order), and a running program is never forgotten.
TEST_F(ProcessTableTest, EndedEntriesPastTheCapGoThoseEndedLongestAgoFirst) {
    static_assert(ProcessTable::cMaxEndedEntries >= 65536);
    // Entries of earlier tests first end and go, so that only this test's remain.
    Running({});
    table.BeginLoop();
    table.SetMaxEndedEntries(0);
    table.BeginLoop();
    constexpr std::size_t cap = 2000;
    table.SetMaxEndedEntries(cap);
    const auto pathOf = [](std::size_t i) { return "/opt/zel-cap/" + std::to_string(i); };
    std::vector<std::string> first;
    for (std::size_t i = 0; i < cap + 10; ++i)
        first.push_back(pathOf(i));
    Running(first);
    table.BeginLoop();
    const auto kept = [this, &pathOf](std::size_t i) {
        return table.GetProcessEntryByName(Ref(pathOf(i))) != nullptr;
    };
    // Now cap + 9 have ended: the 9 after the running one go.
    Running({pathOf(0)});
    table.BeginLoop();
    EXPECT_EQ(table.GetProcessCount(), cap + 1);
    EXPECT_TRUE(kept(0));
    for (std::size_t i = 1; i <= 9; ++i)
        EXPECT_FALSE(kept(i)) << i;
    EXPECT_TRUE(kept(10));
    EXPECT_TRUE(kept(cap + 9));

    // Exactly the cap of ended entries: nothing goes.
    std::vector<std::string> third = {pathOf(10)};
    for (std::size_t i = 0; i < 12; ++i)
        third.push_back(pathOf(cap + 100 + i));
    Running(third);
    table.BeginLoop();
    EXPECT_EQ(table.GetProcessCount(), cap + 13);
    // All end: 13 too many. Those that ended in the second pass go first; the one that ran again
    // and the one that ended in the third pass stay.
    Running({});
    table.BeginLoop();
    EXPECT_EQ(table.GetProcessCount(), cap);
    for (std::size_t i = 11; i <= 23; ++i)
        EXPECT_FALSE(kept(i)) << i;
    for (const std::size_t i : {std::size_t{0}, std::size_t{10}, std::size_t{24}, cap + 111})
        EXPECT_TRUE(kept(i)) << i;

    // The indexes still find what is left, by path and by name, and the listing is whole.
    std::uint32_t index = 0;
    ASSERT_TRUE(table.GetProcessIndexByName(Ref(pathOf(24)), index));
    AutoUString<UTF8> path;
    bool firstOfPath = false, fileFound = true;
    ASSERT_TRUE(table.GetProcessName(index, path, firstOfPath, fileFound));
    EXPECT_EQ(Text(path), pathOf(24));
    EXPECT_TRUE(firstOfPath);
    EXPECT_TRUE(table.GetProcessByName(Ref(std::to_string(cap + 111)), path, fileFound));
    EXPECT_FALSE(table.GetProcessByName(Ref("11"), path, fileFound));
}

// A path of 993 bytes in folders of the user's own and a program name of its own for each.
std::string LongPath(std::size_t i) {
    constexpr std::size_t bytes = 993;
    static const std::string folders = "/home/zel-user/" + std::string(700, 'd') + "/";
    std::string name = "program-" + std::to_string(i) + "-";
    name.resize(bytes - folders.size(), 'n');
    return folders + name;
}

// An entry holds its path once, in a block of its length, and its name as part of it: a long
// path costs the table not much more than itself, and what the table counts is what the heap
// gave it.
TEST_F(ProcessTableTest, AnEntryHoldsItsPathOnceAtItsSize) {
    Forget();
    constexpr std::size_t many = 2000;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < many; ++i)
        paths.push_back(LongPath(i));
    Running(paths);
    const std::size_t heapBefore = HeapInUse();
    const std::size_t countedBefore = table.MemoryBytes();
    table.BeginLoop();
    const std::size_t heap = HeapInUse() - heapBefore;
    const std::size_t counted = table.MemoryBytes() - countedBefore;
    ASSERT_EQ(table.GetProcessCount(), many);
    EXPECT_LT(heap / many, 2 * paths[0].size()) << heap;
    EXPECT_LE(heap, counted + 64 * 1024) << counted;
    AutoUString<UTF8> path;
    bool fileFound = true;
    ASSERT_TRUE(
        table.GetProcessByName(Ref(paths[7].substr(paths[7].rfind('/') + 1)), path, fileFound));
    EXPECT_EQ(Text(path), paths[7]);
}

// A user runs 102,000 programs of 993-byte paths, a thousand at a time: the table never holds
// more than its bound, not even within a pass, what it holds is what the heap gave it, and it
// keeps the programs that ran last, each found by its path and its name.
TEST_F(ProcessTableTest, ProgramsOfLongPathsKeepTheTableWithinItsBytes) {
    static_assert(ProcessTable::cMaxTableBytes <= 16 * 1024 * 1024);
    Forget();
    const std::size_t heapBefore = HeapInUse();
    std::size_t largest = 0;
    constexpr std::size_t programs = 102000;
    RunInTurn(programs, 1000, LongPath, [&] { largest = std::max(largest, table.MemoryBytes()); });
    const std::size_t heap = HeapInUse() - heapBefore;
    EXPECT_LE(largest, ProcessTable::cMaxTableBytes);
    EXPECT_LE(heap, ProcessTable::cMaxTableBytes + 256 * 1024);
    const std::uint32_t kept = table.GetProcessCount();
    EXPECT_GT(kept, 10000u); // the bound holds a good many of them
    EXPECT_LT(kept, 20000u);
    EXPECT_EQ(table.GetProcessEntryByName(Ref(LongPath(0))), nullptr);
    EXPECT_EQ(table.GetProcessEntryByName(Ref(LongPath(programs - kept - 1))), nullptr);
    AutoUString<UTF8> path;
    bool fileFound = true;
    for (const std::size_t i : {programs - kept, programs - 1}) {
        EXPECT_NE(table.GetProcessEntryByName(Ref(LongPath(i))), nullptr) << i;
        const std::string name = LongPath(i).substr(LongPath(i).rfind('/') + 1);
        EXPECT_TRUE(table.GetProcessByName(Ref(name), path, fileFound)) << i;
    }
}

// Programs of ordinary paths are kept up to the count cap: the byte bound lies above what the
// cap's worth of them take.
TEST_F(ProcessTableTest, OrdinaryProgramsAreKeptUpToTheCountCap) {
    Forget();
    constexpr std::size_t extra = 1000;
    const auto pathOf = [](std::size_t i) {
        return "/usr/lib/zel-ordinary/" + std::to_string(i) + "/program-" + std::to_string(i);
    };
    RunInTurn(ProcessTable::cMaxEndedEntries + extra, 8192, pathOf, [] {});
    EXPECT_EQ(table.GetProcessCount(), ProcessTable::cMaxEndedEntries);
    EXPECT_LE(table.MemoryBytes(), ProcessTable::cMaxTableBytes);
    EXPECT_EQ(table.GetProcessEntryByName(Ref(pathOf(extra - 1))), nullptr);
    EXPECT_NE(table.GetProcessEntryByName(Ref(pathOf(extra))), nullptr);
}

// Past the byte bound the entries of programs that ended longest ago go first; below it nothing
// goes, and a running program stays even when the running ones alone hold more.
TEST_F(ProcessTableTest, PastTheByteBoundThoseEndedLongestAgoGoAndRunningOnesStay) {
    Forget();
    const auto pathOf = [](std::size_t i) { return LongPath(500000 + i); };
    // Room for about 40 of them.
    const std::size_t empty = table.MemoryBytes();
    Running({pathOf(0)});
    table.BeginLoop();
    const std::size_t one = table.MemoryBytes() - empty;
    Forget();
    const std::size_t bound = empty + 40 * one;
    table.SetMaxTableBytes(bound);
    const auto kept = [&](std::size_t i) {
        return table.GetProcessEntryByName(Ref(pathOf(i))) != nullptr;
    };

    // Thirty ended programs: below the bound, all stay.
    RunInTurn(30, 10, pathOf, [] {});
    EXPECT_EQ(table.GetProcessCount(), 30u);
    // Thirty more: the oldest go, the table ends within its bound.
    RunInTurn(
        30, 10, [&](std::size_t i) { return pathOf(30 + i); }, [] {});
    EXPECT_LE(table.MemoryBytes(), bound);
    const std::uint32_t count = table.GetProcessCount();
    EXPECT_LT(count, 60u);
    for (std::size_t i = 0; i < 60 - count; ++i)
        EXPECT_FALSE(kept(i)) << i;
    for (std::size_t i = 60 - count; i < 60; ++i)
        EXPECT_TRUE(kept(i)) << i;

    // A hundred programs running at once hold more than the bound: every ended one goes, no
    // running one, until they end.
    std::vector<std::string> running;
    for (std::size_t i = 100; i < 200; ++i)
        running.push_back(pathOf(i));
    Running(running);
    table.BeginLoop();
    table.BeginLoop();
    EXPECT_EQ(table.GetProcessCount(), 100u);
    EXPECT_GT(table.MemoryBytes(), bound);
    EXPECT_TRUE(kept(100));
    EXPECT_TRUE(kept(199));
    Running({});
    table.BeginLoop();
    EXPECT_LE(table.MemoryBytes(), bound);
    EXPECT_LT(table.GetProcessCount(), 100u);
}

TEST(ProcessEntry, IdentityIsTheLastPathComponent) {
    for (const auto& [path, ident] :
         std::vector<std::pair<std::string, std::string>>{{"/usr/bin/vi", "vi"},
                                                          {"C:\\x\\y.exe", "y.exe"},
                                                          {"kthreadd", "kthreadd"},
                                                          {"/a/b/", ""}}) {
        const UStringRef<UTF8> result = ProcessEntry::ComputeIdent(Ref(path));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.begin()), result.SizeInUnits()),
                  ident)
            << path;
    }
}

} // namespace
