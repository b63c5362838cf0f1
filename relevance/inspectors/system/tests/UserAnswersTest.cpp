// The users of the current logins and "pending login" as relevance answers them, over a fixture
// machine's login records, under "C" and "C.UTF-8"; and users whose names go beyond ASCII, in a
// password database of the test's own, under those and an ISO 8859-1 locale.
#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/UserEntries.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/GeneratedLocale.h"
#include "testing/PrivatePasswordFile.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace Testing;

class UserAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    ScopedLocale locale;
    logintests::FixtureMachine machine;
};

TEST_P(UserAnswers, OneUserPerLoginOfAKnownName) {
    machine.WriteRecords({{7, "root", "pts/1", "", 11, "", 0},
                          {8, "daemon", "pts/2", "", 12, "", 0},
                          {7, "nosuchaccountzq", "pts/3", "", 13, "", 0},
                          {7, "root", "pts/4", "", 14, "", 0}});
    EXPECT_EQ(RelevanceAnswer("(name of it, tty of it, id of it) of users"),
              "root, pts/1, 0; root, pts/4, 0");
    EXPECT_EQ(RelevanceAnswer("ttys of users \"ROOT\""), "pts/1; pts/4");
    EXPECT_EQ(RelevanceAnswer("names of users \"ROOT\""), "root; root");
    EXPECT_EQ(RelevanceAnswer("number of users \"nosuchaccountzq\""), "0");
    EXPECT_EQ(RelevanceAnswer("(user id of it = id of it) of users"), "True; True");
    EXPECT_EQ(RelevanceAnswer("pending login"), "False");
}

TEST_P(UserAnswers, NoLoginsNoUsers) {
    machine.WriteRecords({});
    EXPECT_EQ(RelevanceAnswer("number of users"), "0");
    EXPECT_EQ(RelevanceAnswer("exists user \"root\""), "False");
}

INSTANTIATE_TEST_SUITE_P(Locales, UserAnswers, testing::Values("C", "C.UTF-8"));

// "jos\xe9" is written in ISO 8859-1, "ren\xc3\xa9" in UTF-8; both are logged on and in the
// password database, beside a plain name. A name is looked up as the bytes it was read from: in
// ISO 8859-1 both are found (the second reads "ren\xc3\x83\xc2\xa9" there, as its bytes
// are), in UTF-8 and in the 7-bit locale, where names are UTF-8, the second alone.
struct NamesCase {
    const char* locale; // generated from en_US when it has a code set of its own
    const char* users;  // (name of it, id of it) of users
    const char* jose;   // the first name as read in the locale
    const char* rene;   // the second
    bool joseFound;
};

const NamesCase namesCases[] = {
    {"ISO-8859-1", "plainuser, 4301; jos\xc3\xa9, 4302; ren\xc3\x83\xc2\xa9, 4303", "jos\xc3\xa9",
     "ren\xc3\x83\xc2\xa9", true},
    {"C.UTF-8", "plainuser, 4301; ren\xc3\xa9, 4303", "jos\xef\xbf\xbd", "ren\xc3\xa9", false},
    {"C", "plainuser, 4301; ren\xc3\xa9, 4303", "jos\xef\xbf\xbd", "ren\xc3\xa9", false},
};

void PrintTo(const NamesCase& c, std::ostream* out) {
    *out << c.locale;
}

// Upper-cases the ASCII letters, as a question may name a user.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class UserNamesBeyondASCII : public testing::TestWithParam<NamesCase> {
protected:
    void SetUp() override {
        if (!passwords.Available()) GTEST_SKIP() << passwords.Why();
        const std::string name = GetParam().locale;
        if (name.rfind("C", 0) != 0) {
            generated = std::make_unique<Testing::GeneratedLocale>("en_US", name);
            if (!generated->Available()) GTEST_SKIP() << "localedef made no " << name << " locale";
        }
        const std::string locale = generated ? generated->Name() : name;
        if (!scoped.Use(locale.c_str())) GTEST_SKIP() << locale << " is not installed";
        machine.WriteRecords({{7, "plainuser", "pts/1", "", 11, "", 0},
                              {7, "jos\xe9", "pts/2", "", 12, "", 0},
                              {7, "ren\xc3\xa9", "pts/3", "", 13, "", 0}});
    }

    // Declared before the generated locale: the locale in force before is put back last.
    Testing::ScopedLocale scoped;
    std::unique_ptr<Testing::GeneratedLocale> generated;
    Testing::PrivatePasswordFile passwords{"root:x:0:0:root:/root:/bin/sh\n"
                                           "plainuser:x:4301:4301::/nowhere:/bin/sh\n"
                                           "jos\xe9:x:4302:4302::/nowhere:/bin/sh\n"
                                           "ren\xc3\xa9:x:4303:4303::/nowhere:/bin/sh\n"};
    logintests::FixtureMachine machine;
};

TEST_P(UserNamesBeyondASCII, ANameIsLookedUpAsTheBytesItWasReadFrom) {
    const NamesCase& c = GetParam();
    EXPECT_EQ(RelevanceAnswer("(name of it, id of it) of users"), c.users);
    // The named forms compare the name as read, ignoring the case of ASCII letters.
    EXPECT_EQ(RelevanceAnswer("ids of users \"" + AsciiUpper(c.rene) + "\""), "4303");
    EXPECT_EQ(RelevanceAnswer("number of users \"" + AsciiUpper(c.jose) + "\""),
              c.joseFound ? "1" : "0");
    EXPECT_EQ(named_user(UTF8String(c.rene)).uid, 4303);
    if (c.joseFound)
        EXPECT_EQ(named_user(UTF8String(c.jose)).uid, 4302);
    else
        EXPECT_THROW(named_user(UTF8String(c.jose)), NoSuchObject);
    EXPECT_EQ(IdFromUserName(c.rene), 4303);
}

INSTANTIATE_TEST_SUITE_P(Locales, UserNamesBeyondASCII, testing::ValuesIn(namesCases),
                         [](const testing::TestParamInfo<NamesCase>& info) {
                             std::string name = info.param.locale;
                             std::erase_if(name, [](char c) { return c == '-' || c == '.'; });
                             return name;
                         });

} // namespace
