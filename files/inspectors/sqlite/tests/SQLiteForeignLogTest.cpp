// Another user's database in write-ahead-log mode, read by root while its owner commits and
// checkpoints: every question answers the rows of one commit, or fails as busy.
#include "files/inspectors/sqlite/SQLiteInspectors.h"

#include "foundation/formats/sqlite/SQLiteError.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/Fixtures.h"
#include "testing/SwappingUser.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

class QuietContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() const override { return false; }
    void ThrowInterruptingEvent() const override {}
};

// One question about the database: its row "<count>,<least v>,<greatest v>", or "E: " and the
// error's text.
std::string Ask(const std::string& path) {
    try {
        const sqlite_db db(EncodingCast<UStringRef<UTF8>>(path.c_str()));
        const inspector_string sql = AsPlainInspectorString(
            ConstData(std::string_view("select count(*), min(v), max(v) from t")));
        const sqlite_statement statement = Statement(sql, Of{}, db);
        return MakeString(AsString(sqlite_row(statement)).Bytes());
    } catch (const SQLite::Error& error) {
        return std::string("E: ") + error.what();
    }
}

// Whether `row` is that of one commit: all `rows` rows, every one with the same v.
bool OneCommit(const std::string& row, int rows) {
    const std::size_t first = row.find(',');
    const std::size_t second = row.find(',', first + 1);
    return second != std::string::npos && row.substr(0, first) == std::to_string(rows) &&
           row.substr(first + 1, second - first - 1) == row.substr(second + 1);
}

TEST(SQLiteForeignLog, ACommitAndACheckpointDuringAQuestionGiveTheCommittedRowsOrBusy) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can play the database's owner";
    if (::access(Testing::setprivPath, X_OK) != 0)
        GTEST_SKIP() << Testing::setprivPath << " is not installed";
    const Testing::TemporaryFolder folder;
    // SQLite opens by the full path: the owner must pass the test's folder on its way.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);
    const std::string owner = folder.Child("owner");
    ASSERT_EQ(::mkdir(owner.c_str(), 0755), 0);
    ASSERT_EQ(::chown(owner.c_str(), 4242, 4242), 0);
    const std::string log = folder.Child("owner.txt");
    // Enough rows for a question to read a hundred pages while the owner rewrites them all.
    constexpr int rows = 2000;
    ASSERT_EQ(Testing::DatabaseOwner(owner, {"make", std::to_string(rows)}, log).Ended(60), 0)
        << Testing::ReadWholeFile(log);

    const QuietContext context;
    const InspectorContextMaintainer installed(&context);
    Testing::DatabaseOwner writer(owner, {"write"}, log);
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(owner + "/ready"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(owner + "/ready")) << Testing::ReadWholeFile(log);

    // Questions for at least three seconds, long enough for commits and checkpoints to land in
    // many, and until three commits were answered (a loaded machine may need longer).
    int answered = 0;
    int busy = 0;
    std::set<std::string> commits;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(3) ||
           (commits.size() < 3 &&
            std::chrono::steady_clock::now() < start + std::chrono::seconds(30))) {
        const std::string answer = Ask(owner + "/w.db");
        if (OneCommit(answer, rows)) {
            ++answered;
            commits.insert(answer);
        } else if (answer.find("(SQLite error 0-5)") != std::string::npos) {
            ++busy;
        } else {
            ADD_FAILURE() << "neither the rows of one commit nor busy: " << answer;
        }
    }
    ::close(::open((owner + "/stop").c_str(), O_WRONLY | O_CREAT, 0644));
    EXPECT_EQ(writer.Ended(30), 0) << Testing::ReadWholeFile(log);
    // The owner committed while the questions were asked, and they were answered in between.
    EXPECT_GE(commits.size(), 3u) << answered << " answered, " << busy << " busy";
}

} // namespace
