// Login records as UserEntries gives them, the users of logins by name, environment snapshots of
// this and other processes, and the registered vocabulary of "user" and "environment".
#include "relevance/inspectors/system/Environment.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/OSIsLittleEndian.h"
#include "relevance/inspectors/system/UserEntries.h"

#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/InsufficientPrivileges.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace {

using logintests::DeadPid;
using logintests::LivePid;

TEST(UserEntries, FieldsOfEveryRecordAndIndexesOutside) {
    logintests::FixtureMachine machine;
    const std::string name32(32, 'u');
    machine.WriteRecords(
        {{8, "dead", "pts/0", "", 1, "", 0}, {7, name32, "pts/1", "far.example", 42, "", 0}});
    UserEntries entries;
    EXPECT_EQ(entries.Count(), 0);
    entries.Load();
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_FALSE(entries.IsUserType(0));
    EXPECT_TRUE(entries.IsUserType(1));
    EXPECT_EQ(entries.GetName(1), name32);
    EXPECT_EQ(entries.GetTty(1), "pts/1");
    EXPECT_EQ(entries.GetHost(1), "far.example");
    EXPECT_EQ(entries.GetPid(1), 42);
    EXPECT_FALSE(entries.IsUserType(2));
    EXPECT_FALSE(entries.IsUserType(-1));
    EXPECT_THROW(entries.GetName(2), NoSuchObject);
    EXPECT_THROW(entries.GetPid(-1), NoSuchObject);
}

TEST(NamedUser, FirstLoginOfAKnownNameIgnoringCase) {
    logintests::FixtureMachine machine;
    machine.WriteRecords({{8, "root", "pts/9", "", 1, "", 0},
                          {7, "nosuchaccountzq", "pts/2", "", 2, "", 0},
                          {7, "root", "pts/3", "", 3, "", 0},
                          {7, "root", "pts/4", "", 4, "", 0}});
    const qorb_user user = named_user(UTF8String("ROOT"));
    EXPECT_EQ(UTF8Bytes(user.name), "root");
    EXPECT_EQ(UTF8Bytes(user.tty), "pts/3");
    EXPECT_EQ(user.uid, 0);
    // A login of an account the password database does not know is skipped.
    EXPECT_THROW(named_user(UTF8String("nosuchaccountzq")), NoSuchObject);
    EXPECT_THROW(named_user(UTF8String("")), NoSuchObject);
    EXPECT_THROW(IdFromUserName(""), NoSuchObject);
    EXPECT_EQ(IdFromUserName("root"), 0);
}

std::string VariableValue(const environment& env, const char* name) {
    return UTF8Bytes(variable_of(UTF8String(name), Of{}, env).value);
}

TEST(Environment, OwnProcessIsReadFromTheLiveArray) {
    ::setenv("ZQV_ENV_TEST", "a=b", 1);
    const environment own;
    const environment byPid(static_cast<long>(::getpid()));
    EXPECT_EQ(own.variables(), byPid.variables());
    EXPECT_EQ(VariableValue(byPid, "ZQV_ENV_TEST"), "a=b");
    EXPECT_THROW(VariableValue(byPid, "zqv_env_test"), NoSuchObject);
    ::unsetenv("ZQV_ENV_TEST");
}

TEST(Environment, OtherProcessFirstValueWinsAndErrorsAreMapped) {
    proctests::ProcFixture proc;
    proc.Add({"70", "prog", 1, 0, 0, "prog", std::string("A=1\0B=\0=x\0x\0A=2\0", 16)});
    const environment env(70);
    EXPECT_EQ(env.variables(), (environment::Variables{{"A", "1"}, {"B", ""}}));
    EXPECT_THROW(environment(71), NoSuchObject);
    proc.Add({"72", "prog", 1, 0, 0, "prog", "A=" + std::string(0x40000, 'v')});
    EXPECT_THROW(environment(72), ProcessEnvTooLarge);
    proc.Add({"73", "prog", 1, 0, 0, "prog", ""});
    proc.Write("73/status", "nothing\n");
    EXPECT_THROW(environment(73), ProcessEnvReadError);
}

TEST(Environment, InitsEnvironmentNeedsPrivileges) {
    const int outcome = proctests::RunWithoutRoot([] {
        try {
            environment env(1);
        } catch (const InsufficientPrivileges& e) {
            const ConstData message = e.Message();
            return std::string(reinterpret_cast<const char*>(message.begin()), message.Size()) ==
                           "inspector has insufficient privileges"
                       ? 0
                       : 3;
        } catch (...) {
            return 2;
        }
        return 1;
    });
    if (outcome < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(outcome, 0);
}

TEST(HostByteOrder, ThisHostIsLittleEndian) {
    EXPECT_TRUE(OSIsLittleEndian());
}

TEST(SystemVocabulary, UserAndEnvironmentAreRegistered) {
    using namespace corevocabulary;
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"user", "name", "names", "", "string", parameters},
        {"user", "tty", "ttys", "", "string", parameters},
        {"user", "id", "ids", "", "integer", parameters},
        {"user", "user id", "user ids", "", "integer", parameters},
        {"environment", "variable", "variables", "", "environment variable", nullptr},
        {"environment", "variable", "variables", "string", "environment variable", nullptr},
        {"environment variable", "name", "names", "", "string", nullptr},
        {"environment variable", "value", "values", "", "string", nullptr},
    });
    ExpectCasts({{"environment variable", "string", "string", parameters}});
}

} // namespace
