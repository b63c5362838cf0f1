// The process table over a described set of running programs, over the real /proc, and as the
// query evaluation reaches it.
#include "agent/main/ProcessTable.h"
#include "agent/eval/context/EvalProcessTable.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.Ref().begin()), text.Ref().SizeInUnits());
}

class ProcessTableTest : public testing::Test {
protected:
    void TearDown() override { table.SetProcessLister(nullptr); }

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
