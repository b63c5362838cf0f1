// The local-user cache over a fixture "/etc/passwd": the fields of a line, the lines skipped, the
// malformed ones, and when a clearing empties the cache. Run under "C" and "C.UTF-8".
#include "relevance/inspectors/sessions/LocalUsers.h"

#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t kDay = 86400000000LL;

// Empties the cache whatever happened before: a clearing a long way ahead of the last one.
void ForceClear() {
    static std::int64_t days = 10;
    days += 10;
    Instant later = Instant::Now() + TimeInterval(days * kDay);
    ClearLocalUserCache(later, nullptr);
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const LocalUser& user : GetLocalUserList())
        names.push_back(user.name);
    return names;
}

void SetModificationTime(const std::string& path, time_t seconds) {
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class LocalUsers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Active());
        ForceClear();
    }
    void TearDown() override { ForceClear(); }

    std::string WritePasswd(const std::string& content) {
        return machine.WriteFile("etc/passwd", content);
    }

    Testing::ScopedLocale locale{GetParam()};
    logintests::FixtureMachine machine;
};

TEST_P(LocalUsers, FieldsOfEachAccountLineAndSkippedLines) {
    WritePasswd("root:x:0:0:Super-User:/:/sbin/sh\n\n+\nzoe:x:1001:20:Zo\xc3\xab:/home/zoe:\n"
                "root:y:5:5:Second:/r:/bin/false");
    const std::vector<LocalUser> users = GetLocalUserList();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].name, "root");
    EXPECT_EQ(users[0].uid, 0);
    EXPECT_EQ(users[0].gid, 0);
    EXPECT_EQ(users[0].comment, "Super-User");
    EXPECT_EQ(users[0].home, "/");
    EXPECT_EQ(users[0].shell, "/sbin/sh");
    EXPECT_EQ(users[1].comment, "Zo\xc3\xab");
    EXPECT_EQ(users[1].uid, 1001);
    EXPECT_EQ(users[1].shell, "");
    // Two accounts of one name are both kept, in file order; the last line needs no line end.
    EXPECT_EQ(users[2].uid, 5);
    EXPECT_EQ(users[2].shell, "/bin/false");
}

struct MalformedCase {
    const char* content;
    const char* failure;
};

void ExpectFailure(const MalformedCase& c) {
    try {
        GetLocalUserList();
        ADD_FAILURE() << c.content << ": no failure";
    } catch (const EtcPasswdParseError& e) {
        EXPECT_STREQ(c.failure, "parse") << c.content;
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(e.Message().begin()), e.Message().Size()),
            "Error parsing /etc/passwd");
    } catch (const NotANumeral&) {
        EXPECT_STREQ(c.failure, "numeral") << c.content;
    } catch (const NumeralTooLarge&) {
        EXPECT_STREQ(c.failure, "too large") << c.content;
    }
}

TEST_P(LocalUsers, MalformedLineFailsTheReadAndLeavesTheCacheEmpty) {
    const MalformedCase cases[] = {
        {"root:x:0:0:Super-User:/:/sbin/sh\na:b:c\n", "parse"},
        {"root:x:0:0:Super-User:/:/sbin/sh\na:b:c:d:e:f:g:h\n", "parse"},
        {"root:x:0:0:Super-User:/:/sbin/sh\nbad:x::0:c:/:/bin/sh\n", "numeral"},
        {"root:x:0:0:Super-User:/:/sbin/sh\nbad:x:1:z:c:/:/bin/sh\n", "numeral"},
        {"root:x:0:0:Super-User:/:/sbin/sh\nbad:x:99999999999:0:c:/:/bin/sh\n", "too large"},
    };
    for (const MalformedCase& c : cases) {
        ForceClear();
        WritePasswd(c.content);
        ExpectFailure(c);
        // The next reader does not find the accounts before the bad line: it fails again.
        ExpectFailure(c);
    }
}

TEST_P(LocalUsers, MissingFileIsAFileError) {
    EXPECT_ANY_THROW(GetLocalUserList());
}

TEST_P(LocalUsers, ClearingEmptiesTheCacheWhenTheFileChangedOrADayPassed) {
    const std::string path = WritePasswd("one:x:1:1::/:\n");
    SetModificationTime(path, 1000000);
    Instant now = Instant::Now();
    ClearLocalUserCache(now, nullptr); // takes up the file's time
    EXPECT_EQ(Names(), std::vector<std::string>{"one"});

    WritePasswd("two:x:2:2::/:\n");
    SetModificationTime(path, 1000000);
    ClearLocalUserCache(now, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"one"}); // unchanged time: cache kept

    SetModificationTime(path, 1000001);
    ClearLocalUserCache(now, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"two"});

    WritePasswd("three:x:3:3::/:\n");
    SetModificationTime(path, 1000001);
    Instant hourLater = now + TimeInterval(kDay / 24);
    ClearLocalUserCache(hourLater, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"two"});
    Instant dayLater = now + TimeInterval(kDay + 1);
    ClearLocalUserCache(dayLater, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"three"});

    // A clock that went back clears too.
    WritePasswd("four:x:4:4::/:\n");
    SetModificationTime(path, 1000001);
    ClearLocalUserCache(now, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"four"});
}

TEST(TokenizeLine, SplitsAtEveryColon) {
    EXPECT_EQ(TokenizeLine(""), std::vector<std::string>{});
    EXPECT_EQ(TokenizeLine("+"), std::vector<std::string>{"+"});
    EXPECT_EQ(TokenizeLine("\n"), std::vector<std::string>{""});
    EXPECT_EQ(TokenizeLine("a::b\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(TokenizeLine(" a :b\r\n"), (std::vector<std::string>{" a ", "b\r"}));
}

// Local users as relevance answers them: each account once, with the terminal of its last login.
TEST_P(LocalUsers, LocalUsersWithTheirLatestTerminal) {
    WritePasswd("root:x:0:0:Super-User:/:/sbin/sh\nzoe:x:1001:20::/home/zoe:\n");
    machine.WriteRecords({{7, "root", "pts/1", "", 11, "", 0},
                          {7, "zoe2", "pts/5", "", 12, "", 0},
                          {7, "root", "pts/4", "", 14, "", 0}});
    EXPECT_EQ(RelevanceAnswer("(name of it, tty of it | \"none\", id of it) of local users"),
              "root, pts/4, 0; zoe, none, 1001");
    EXPECT_EQ(RelevanceAnswer("number of local users \"ROOT\""), "0");
    EXPECT_EQ(RelevanceAnswer("ids of local users \"zoe\""), "1001");
    machine.WriteRecords({});
    EXPECT_EQ(RelevanceAnswer("number of ttys of local users"), "0");
}

INSTANTIATE_TEST_SUITE_P(Locales, LocalUsers, testing::Values("C", "C.UTF-8"));

} // namespace
