// Running and recent applications over a process-table double that holds entries as the process
// table does (a path, running processes, whether the executable was there when the entry was
// made): the listings and the named forms, executables missing then and gone since, repeated
// paths, exact names, the empty table, the change counter in the answers' fingerprints, and the
// contexts that lack what the inspectors need.
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using AgentStateTest::MessageOf;

struct TableEntry {
    std::string path;
    bool running = false;
    bool fileFound = true;
};

std::vector<TableEntry> entries;
std::uint32_t changeCounter = 0;
int instanceCalls = 0;

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
}

bool GetName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath, bool& fileFound) {
    if (index >= entries.size()) return false;
    path = MakeUString(StdToUTF8Ref(entries[index].path));
    firstOfPath = true;
    for (std::uint32_t i = 0; i < index; ++i)
        firstOfPath = firstOfPath && entries[i].path != entries[index].path;
    fileFound = entries[index].fileFound;
    return true;
}

bool GetActive(std::uint32_t index) {
    return index < entries.size() && entries[index].running;
}

bool GetActiveByName(const UStringRef<UTF8>& name, AutoUString<UTF8>& path, bool& fileFound) {
    for (const TableEntry& entry : entries)
        if (entry.running && NameOf(entry.path) == UTF8ToStd(name)) {
            path = MakeUString(StdToUTF8Ref(entry.path));
            fileFound = entry.fileFound;
            return true;
        }
    return false;
}

// As the agent's table: the file-found flag is left as it was.
bool GetByName(const UStringRef<UTF8>& name, AutoUString<UTF8>& path, bool&) {
    for (const TableEntry& entry : entries)
        if (NameOf(entry.path) == UTF8ToStd(name)) {
            path = MakeUString(StdToUTF8Ref(entry.path));
            return true;
        }
    return false;
}

std::uint32_t GetInstance() {
    ++instanceCalls;
    return changeCounter;
}

class TableContext : public InspectorContext, public InspectorProcessTableContext {
public:
    TableContext() {
        GetProcessName = &GetName;
        GetProcessActive = &GetActive;
        GetProcessActiveByName = &GetActiveByName;
        GetProcessByName = &GetByName;
        InspectorProcessTableContext::GetInstance = &::GetInstance;
    }
};

class RunningApplicationAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        entries.clear();
        changeCounter = 0;
        instanceCalls = 0;
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }
    // An executable of the test's own.
    std::string Program(const std::string& relative) {
        std::filesystem::create_directories(
            std::filesystem::path(folder.Child(relative)).parent_path());
        return folder.WriteFile(relative, "program");
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    TableContext context;
};

TEST_P(RunningApplicationAnswers, ListingsAndNamesOverTheEntries) {
    const std::string a = Program("a/zel-a");
    const std::string b = Program("b/zel-b");
    const std::string c = Program("\xc3\xa9/zel-\xc3\xa9");
    entries = {{a, true}, {b, false}, {c, true}};
    EXPECT_EQ(Answer("pathnames of running applications"), a + "; " + c);
    EXPECT_EQ(Answer("pathnames of recent applications"), a + "; " + b + "; " + c);
    EXPECT_EQ(Answer("pathname of running application \"zel-a\""), a);
    EXPECT_EQ(Answer("pathname of running application \"zel-\xc3\xa9\""), c);
    EXPECT_EQ(Answer("exists running application \"zel-b\""), "False");
    EXPECT_EQ(Answer("pathname of recent application \"zel-b\""), b);
    EXPECT_EQ(Answer("sizes of running applications"), "7; 7");
    // Names compare exactly.
    EXPECT_EQ(Answer("exists running application \"ZEL-A\""), "False");
    EXPECT_EQ(Answer("exists recent application \"zel-\""), "False");
    EXPECT_EQ(Answer("exists recent application \"a/zel-a\""), "False");
}

TEST_P(RunningApplicationAnswers, ExecutablesMissingThenOrGoneSince) {
    const std::string kept = Program("k/zel-kept");
    const std::string gone = Program("g/zel-gone");
    const std::string missing = folder.Child("m/zel-missing");
    entries = {{gone, true}, {missing, true, false}, {kept, true}};
    std::filesystem::remove(gone);
    // Missing when its entry was made: a value for the path, of nothing.
    EXPECT_EQ(Answer("pathname of running application \"zel-missing\""), missing);
    EXPECT_EQ(Answer("pathname of recent application \"zel-missing\""), missing);
    EXPECT_EQ(Answer("exists file (pathname of running application \"zel-missing\")"), "False");
    // There when made, gone since: no value; the listings go on with the next entries.
    EXPECT_EQ(Answer("exists running application \"zel-gone\""), "False");
    EXPECT_EQ(Answer("exists recent application \"zel-gone\""), "False");
    EXPECT_EQ(Answer("pathnames of running applications"), missing + "; " + kept);
    EXPECT_EQ(Answer("pathnames of recent applications"), missing + "; " + kept);
    // A folder in the executable's place is no application either.
    std::filesystem::create_directories(gone);
    EXPECT_EQ(Answer("exists recent application \"zel-gone\""), "False");
}

TEST_P(RunningApplicationAnswers, APathIsListedOnceByItsFirstEntry) {
    const std::string twin = Program("t/zel-twin");
    entries = {{twin, false}, {twin, true}, {twin, true}};
    // The first entry of the path has nothing running: the path is not listed as running...
    EXPECT_EQ(Answer("number of running applications"), "0");
    // ...but the name finds the later entry that has.
    EXPECT_EQ(Answer("pathname of running application \"zel-twin\""), twin);
    EXPECT_EQ(Answer("number of recent applications"), "3");
    entries[0].running = true;
    EXPECT_EQ(Answer("number of running applications"), "1");
}

TEST_P(RunningApplicationAnswers, AnEmptyTable) {
    EXPECT_EQ(Answer("number of running applications"), "0");
    EXPECT_EQ(Answer("number of recent applications"), "0");
    EXPECT_EQ(Answer("exists running application \"zel-a\""), "False");
    EXPECT_EQ(Answer("exists recent application \"zel-a\""), "False");
    EXPECT_EQ(Answer("running application \"zel-a\""), "evaluate: ArgumentDoesNotExist");
}

TEST_P(RunningApplicationAnswers, ACachedAnswerHoldsUntilTheTableChanges) {
    const std::string a = Program("a/zel-a");
    entries = {{a, true}};
    for (const char* text :
         {"exists running application \"zel-a\"", "number of recent applications = 1"}) {
        SCOPED_TRACE(text);
        ExpressionPtr expression = Bound(text, &context);
        InspectionFingerprint fingerprint = InspectionFingerprint::Empty();
        ASSERT_TRUE(*static_cast<const bool*>(
            First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint)));
        EXPECT_GT(instanceCalls, 0);
        EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
        ++changeCounter;
        EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    }
}

TEST_P(RunningApplicationAnswers, WithoutTheContextOrItsOperations) {
    EXPECT_EQ(MessageOf("number of running applications", nullptr), "E: No inspector context.");
    EXPECT_EQ(MessageOf("exists recent application \"zel-a\"", nullptr),
              "E: No inspector context.");
    TableContext partial;
    partial.GetProcessActive = nullptr;
    entries = {{Program("a/zel-a"), true}};
    EXPECT_EQ(RelevanceAnswer("number of running applications", &partial),
              "evaluate: InspectorProcessTableContextError");
    EXPECT_EQ(RelevanceAnswer("number of recent applications", &partial), "1");
    partial.GetProcessByName = nullptr;
    EXPECT_EQ(RelevanceAnswer("exists recent application \"zel-a\"", &partial),
              "evaluate: InspectorProcessTableContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, RunningApplicationAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
