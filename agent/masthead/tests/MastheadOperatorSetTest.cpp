// Reading a masthead's operator list: the version tag and its line end, entry lines and their
// fields, percent-decoding, the `unique` flag, the finders and copies.
#include "agent/masthead/MastheadOperatorSet.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

UStringRef<UTF8> Text(std::string_view text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

struct Entry {
    std::uint32_t sequence;
    std::string commonName;
    std::string type;
    std::string databaseName;
    bool actionsEnabled;
    bool unique;
    bool dbis;
};

std::vector<Entry> Entries(const MastheadOperatorSet& set) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < set.Size(); ++i) {
        const MastheadOperator& o = set.Operator(i);
        entries.push_back(
            {o.sequence, o.commonName, o.type, o.databaseName, o.actionsEnabled, o.unique, o.dbis});
    }
    return entries;
}

std::string Describe(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries)
        out += std::to_string(e.sequence) + "|" + e.commonName + "|" + e.type + "|" +
               e.databaseName + "|" + (e.actionsEnabled ? "A" : "-") + (e.unique ? "U" : "-") +
               (e.dbis ? "D" : "-") + "\n";
    return out;
}

const char cLine1[] = ":seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:";
const char cLine2[] = ":seq=2:cn=Joe:type=Operator:dbname=joe:actions=Disable:";

TEST(MastheadOperatorSetTest, OneTableOfListsAndTheEntriesTheyGive) {
    struct Case {
        const char* name;
        std::string text;
        bool percentDecode;
        bool loaded;
        std::string entries; // Describe() of the set after the load
    };
    const std::string one = "1|Jane|Admin|jane|AU-\n";
    const std::string two = one + "2|Joe|Operator|joe|-U-\n";
    const Case cases[] = {
        {"capital tag, CR LF", std::string("VERSION=2\r\n") + cLine1 + "\r\n", true, true, one},
        {"LF only", std::string("version=2\n") + cLine1 + "\n" + cLine2 + "\n", true, true, two},
        {"CR only", std::string("Version=2\r") + cLine1 + "\r" + cLine2 + "\r", true, true, two},
        {"blank lines and spaces before the first entry",
         std::string("version=2\r\n \t\r\n") + cLine1 + "\r\n\r\n" + cLine2 + "\r\n", true, true,
         two},
        {"tag followed by a colon", std::string("version=2") + cLine1 + "\r\n", true, false, ""},
        {"tag and CR LF alone (11 bytes)", "version=2\r\n", true, false, ""},
        {"tag, CR LF and a colon (12 bytes)", "version=2\r\n:", true, true, ""},
        {"empty", "", true, false, ""},
        {"other version", std::string("version=3\r\n") + cLine1 + "\r\n", true, false, ""},
        {"last line without a line end", std::string("version=2\r\n") + cLine1 + "\r\n" + cLine2,
         true, true, one},
        {"only line without a line end", std::string("version=2\r\n") + cLine1, true, true, ""},
        {"sequence 0", "version=2\r\n:seq=0:cn=Jane:type=Admin:dbname=jane:actions=Enable:\r\n",
         true, true, ""},
        {"no type", "version=2\r\n:seq=1:cn=Jane:dbname=jane:actions=Enable:\r\n", true, true, ""},
        {"empty type", "version=2\r\n:seq=1:cn=Jane:type=:dbname=jane:actions=Enable:\r\n", true,
         true, ""},
        {"no database name", "version=2\r\n:seq=1:cn=Jane:type=Admin:actions=Enable:\r\n", true,
         true, ""},
        {"no actions", "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=jane:\r\n", true, true, ""},
        {"value not closed by a colon",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable\r\n", true, true, ""},
        {"sequence not a number",
         "version=2\r\n:seq=1x:cn=Jane:type=Admin:dbname=jane:actions=Enable:\r\n", true, true, ""},
        {"sequence overflow",
         "version=2\r\n:seq=4294967296:cn=Jane:type=Admin:dbname=jane:actions=Enable:\r\n", true,
         true, ""},
        {"largest sequence, spaces in it",
         "version=2\r\n:seq= 4294 967295 :cn=Jane:type=Admin:dbname=jane:actions=Enable:\r\n", true,
         true, "4294967295|Jane|Admin|jane|AU-\n"},
        {"lower-case enable",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=enable:\r\n", true, true,
         "1|Jane|Admin|jane|-U-\n"},
        {"dbis TRUE",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:dbis=TRUE:\r\n", true,
         true, "1|Jane|Admin|jane|AUD\n"},
        {"dbis yes",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:dbis=yes:\r\n", true,
         true, one},
        {"fields in another order, an unknown field",
         "version=2\r\n:actions=Enable:x=1:dbname=jane:type=Admin:cn=Jane:seq=1:\r\n", true, true,
         one},
        {"percent-decoded name",
         "version=2\r\n:seq=1:cn=J%20Doe:type=Admin:dbname=j%2ddoe:actions=Enable:\r\n", true, true,
         "1|J Doe|Admin|j-doe|AU-\n"},
        {"malformed escape drops the line",
         "version=2\r\n:seq=1:cn=J%2:type=Admin:dbname=jdoe:actions=Enable:\r\n", true, true, ""},
        {"malformed escape, non-hex digit",
         "version=2\r\n:seq=1:cn=J%2G:type=Admin:dbname=jdoe:actions=Enable:\r\n", true, true, ""},
        {"no decoding keeps the escapes",
         "version=2\r\n:seq=1:cn=J%20Doe%2:type=Admin:dbname=jdoe:actions=Enable:\r\n", false, true,
         "1|J%20Doe%2|Admin|jdoe|AU-\n"},
        {"non-ASCII name kept as bytes",
         "version=2\r\n:seq=1:cn=J\xc3\xa9r\xc3\xb4me:type=Admin:dbname=j:actions=Enable:\r\n",
         true, true, "1|J\xc3\xa9r\xc3\xb4me|Admin|j|AU-\n"},
        {"same name other case, same type: neither unique",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=a:actions=Enable:\r\n"
         ":seq=2:cn=JANE:type=admin:dbname=b:actions=Enable:\r\n",
         true, true, "1|Jane|Admin|a|A--\n2|JANE|admin|b|A--\n"},
        {"same name and type, the second with dbis: both unique",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=a:actions=Enable:\r\n"
         ":seq=2:cn=JANE:type=Admin:dbname=b:actions=Enable:dbis=true:\r\n",
         true, true, "1|Jane|Admin|a|AU-\n2|JANE|Admin|b|AUD\n"},
        {"same name, other type: both unique",
         "version=2\r\n:seq=1:cn=Jane:type=Admin:dbname=a:actions=Enable:\r\n"
         ":seq=2:cn=Jane:type=Operator:dbname=b:actions=Enable:\r\n",
         true, true, "1|Jane|Admin|a|AU-\n2|Jane|Operator|b|AU-\n"},
    };
    for (const Case& c : cases) {
        MastheadOperatorSet set;
        set.AddMastheadOperator(9, "stale", "Admin", "stale", true, false);
        EXPECT_EQ(set.LoadMastheadOperatorSet(Text(c.text), c.percentDecode), c.loaded) << c.name;
        EXPECT_EQ(Describe(Entries(set)), c.entries) << c.name;
    }
}

MastheadOperatorSet TwoOperators() {
    MastheadOperatorSet set;
    EXPECT_TRUE(set.LoadMastheadOperatorSet(
        Text(std::string("version=2\r\n") + cLine1 + "\r\n" + cLine2 + "\r\n"), true));
    return set;
}

TEST(MastheadOperatorSetTest, FindersFallBackToTheAnyAdministratorEntry) {
    const MastheadOperatorSet set = TwoOperators();
    EXPECT_EQ(set.FindOperator(Text("JOE")).sequence, 2u);
    EXPECT_EQ(set.FindOperator(2).commonName, "Joe");
    EXPECT_TRUE(set.ContainsOperator(Text("Jane")));
    EXPECT_FALSE(set.ContainsOperator(Text("nobody")));
    for (const MastheadOperator* unknown :
         {&set.FindOperator(Text("nobody")), &set.FindOperator(7)}) {
        EXPECT_EQ(unknown, &MastheadOperator::AnyAdminOperator());
        EXPECT_EQ(unknown->type, "Administrator");
        EXPECT_EQ(unknown->sequence, 0u);
        EXPECT_TRUE(unknown->commonName.empty());
        EXPECT_FALSE(unknown->actionsEnabled);
        EXPECT_TRUE(unknown->unique);
        EXPECT_FALSE(unknown->dbis);
    }
}

TEST(MastheadOperatorSetTest, ABadIndexThrowsBadOperatorIndex) {
    const MastheadOperatorSet set = TwoOperators();
    EXPECT_EQ(set.Operator(1).databaseName, "joe");
    EXPECT_THROW(set.Operator(2), BadOperatorIndex);
    EXPECT_THROW(MastheadOperatorSet().Operator(0), BadOperatorIndex);
    try {
        set.Operator(5);
    } catch (const BadOperatorIndex& e) {
        EXPECT_STREQ(e.what(), "BadOperatorIndex");
    }
}

TEST(MastheadOperatorSetTest, RemovingCopyingAndComparing) {
    MastheadOperatorSet set;
    set.AddMastheadOperator(1, "Jane", "Admin", "a", true, false);
    set.AddMastheadOperator(2, "jane", "admin", "b", true, false);
    set.AddMastheadOperator(3, "Joe", "Admin", "A", false, false);

    MastheadOperatorSet copy;
    copy = set;
    EXPECT_TRUE(copy == set);
    copy.RemoveOperator(Text("A"));
    ASSERT_EQ(copy.Size(), 1u);
    EXPECT_EQ(copy.Operator(0).sequence, 2u);
    EXPECT_FALSE(copy.Operator(0).unique); // kept as it was; only a copy computes it again
    EXPECT_FALSE(copy == set);

    MastheadOperatorSet again(copy);
    EXPECT_TRUE(again.Operator(0).unique);
    EXPECT_TRUE(again == copy); // unique and dbis are not compared

    MastheadOperatorSet otherCase;
    otherCase.AddMastheadOperator(2, "jane", "admin", "B", true, true);
    EXPECT_TRUE(otherCase == copy); // database names ignore case
    otherCase.Clear();
    otherCase.AddMastheadOperator(2, "Jane", "admin", "b", true, false);
    EXPECT_FALSE(otherCase == copy); // common names are exact
}

} // namespace
