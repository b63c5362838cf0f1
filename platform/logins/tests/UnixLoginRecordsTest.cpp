// The accounting records as the platform layer reads them from a fixture file: every field, the
// run-level record in both its forms, and a file that is missing or cut short.
#include "platform/logins/UnixLoginRecords.h"

#include "platform/logins/tests/LoginRecordFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using logintests::Entry;

TEST(LoginRecords, ReadsEveryFieldInFileOrder) {
    logintests::FixtureMachine machine;
    const std::string name32(32, 'n');
    machine.WriteRecords({{7, "alice", "pts/1", "host1.example", 42, "ts/1", 1000},
                          {8, name32, "console", "", 43, ":0", 2000}});
    const std::vector<UnixPlatform::LoginRecord> records = UnixPlatform::ReadLoginRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].user, "alice");
    EXPECT_EQ(records[0].line, "pts/1");
    EXPECT_EQ(records[0].host, "host1.example");
    EXPECT_EQ(records[0].id, "ts/1");
    EXPECT_EQ(records[0].pid, 42);
    EXPECT_EQ(records[0].type, 7);
    EXPECT_EQ(records[0].time, 1000);
    // A name that fills its field has no NUL and comes whole.
    EXPECT_EQ(records[1].user, name32);
    EXPECT_EQ(records[1].type, 8);
}

TEST(LoginRecords, MissingOrShortFileGivesWholeRecordsOnly) {
    logintests::FixtureMachine machine;
    EXPECT_TRUE(UnixPlatform::ReadLoginRecords().empty());
    machine.WriteRecords({{7, "bob", "pts/2", "", 5, "", 0}});
    // Half a record after the whole one is not read as a record.
    std::ofstream(UnixPlatform::LoginRecordsPath(), std::ios::app | std::ios::binary)
        << std::string(100, 'x');
    const auto records = UnixPlatform::ReadLoginRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].user, "bob");
}

TEST(LoginRecords, RunLevelRecordInBothForms) {
    logintests::FixtureMachine machine;
    EXPECT_FALSE(UnixPlatform::ReadRunLevelRecord());

    machine.WriteRecords(
        {{7, "bob", "pts/2", "", 5, "", 0}, {1, "", "run-level 3", "", 0, "", 77}});
    auto record = UnixPlatform::ReadRunLevelRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->line, "run-level 3");
    EXPECT_EQ(record->time, 77);

    // Linux writes "~" as the line and the level in the low byte of the process id.
    machine.WriteRecords({{1, "runlevel", "~", "", '5' + 256 * 'N', "~~", 9}});
    record = UnixPlatform::ReadRunLevelRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->line, "run-level 5");

    machine.WriteRecords({{1, "", "", "", 0, "", 0}}, std::string("run-level \0", 11));
    record = UnixPlatform::ReadRunLevelRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->line, std::string("run-level \0", 11));
}

TEST(LoginRecords, LoginProcessExistsOnlyForRunningProcesses) {
    EXPECT_TRUE(UnixPlatform::LoginProcessExists(logintests::LivePid()));
    EXPECT_FALSE(UnixPlatform::LoginProcessExists(logintests::DeadPid()));
    EXPECT_FALSE(UnixPlatform::LoginProcessExists(0));
    EXPECT_FALSE(UnixPlatform::LoginProcessExists(-1));
}

} // namespace
