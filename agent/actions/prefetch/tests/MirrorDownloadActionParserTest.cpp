// The mirror download action parser: the download commands and their "continue if" lines into a
// download list, the prefetch command and the items of prefetch blocks with their hash choice,
// the checks of names, sizes, hashes and conflicts with their line numbers, the walk in full and
// in syntax-only mode (conditions, plug-ins, "collect prefetch items", "end prefetch block",
// unknown commands, block bodies), and the free helpers; under each locale.
#include "agent/actions/prefetch/MirrorDownloadActionParser.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/RecordingDownloadManager.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

const std::string hex40 = "0123456789abcdef0123456789ABCDEF01234567";
// The same as the list keeps it.
const std::string low40 = "0123456789abcdef0123456789abcdef01234567";
const std::string hex64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A parser whose conditions, relevance and download decision are the test's, recording what the
// walk asks of it.
class ScriptedParser : public MirrorDownloadActionParser {
public:
    bool EvaluateCondition(const std::string& condition) override {
        calls.push_back("if:" + condition);
        const auto found = truths.find(condition);
        return found == truths.end() || found->second;
    }
    void EvaluateRelevanceAsString(std::string_view text, std::string& result) override {
        calls.push_back("relevance:" + std::string(text));
        const auto found = relevance.find(std::string(text));
        if (found != relevance.end()) result = found->second;
    }
    bool NeedToDownloadFiles(DownloadList& list, std::int32_t kickKind) override {
        calls.push_back("need:" + std::to_string(list.GetCount()) + ":" + std::to_string(kickKind));
        return need;
    }
    void ProcessParameterCommand() override { calls.push_back("parameter:" + commandArgument); }
    void ProcessExecutePrefetchPlugIn(std::uint64_t actionId) override {
        calls.push_back("plug-in:" + std::to_string(actionId));
    }

    std::map<std::string, bool> truths;
    std::map<std::string, std::string> relevance;
    bool need = false;
    V calls;
};

// "name|url|size|algorithm:value|required|ordinal" of each item.
V Items(const DownloadList& list) {
    V items;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        items.push_back(item.name + "|" + UTF8ToStd(item.url.UText()) + "|" + item.sizeText + "|" +
                        item.hashAlgorithm + ":" + item.hashValue + "|" +
                        (item.required ? "1" : "0") + "|" +
                        (item.byOrdinal ? std::to_string(item.ordinal) : "d"));
    }
    return items;
}

class MirrorParserTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }

    // The full walk; its answer in `answer`.
    V Full(const std::string& script, bool preferStronger = false) {
        seen = false;
        answer = parser.BuildMirrorDownloadList(script, list, version, seen, 42, false, behaviour,
                                                7, preferStronger, "site-a");
        return Items(list);
    }
    V SyntaxOnly(const std::string& script, bool preferStronger = false) {
        answer = parser.BuildMirrorDownloadList(script, list, version, behaviour, preferStronger,
                                                "site-a");
        return Items(list);
    }
    // The error of a full or syntax-only walk as "line: message"; "none" without one.
    std::string Error(const std::string& script, bool syntaxOnly = false) {
        try {
            if (syntaxOnly)
                SyntaxOnly(script);
            else
                Full(script);
        } catch (const ActionSyntaxError& error) {
            return std::to_string(error.LineNumber()) + ": " + error.what();
        }
        return "none";
    }

    Testing::ScopedLocale locale;
    ScriptedParser parser;
    DownloadList list;
    WinVersion version;
    bool seen = false;
    bool answer = false;
    UnknownCommandBehavior behaviour = UnknownCommandBehavior::ThrowOnUnknownCommands();
};

TEST_P(MirrorParserTest, DownloadAsWithoutContinueIfHasNoHashAndNoSize) {
    EXPECT_EQ(Full("download as a.bin http://relay/a.bin"), V{"a.bin|http://relay/a.bin||:|1|1"});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(parser.calls, V{"need:1:7"});
}

TEST_P(MirrorParserTest, ContinueIfGivesTheHashAndTheSize) {
    const std::string condition = "continue if {(sha1 of file \"a.bin\" = " + hex40 +
                                  ") and (size of file \"a.bin\" = 1234)}";
    EXPECT_EQ(Full("download as a.bin http://relay/a.bin\n" + condition +
                   "\n"
                   "continue if {(sha1 = " +
                   hex64.substr(0, 40) + ") and (size = 99)}\n"),
              V{"a.bin|http://relay/a.bin|1234|sha1:" + low40 + "|1|1"});
    // "is" and "equals" compare too, and each download has its own "continue if".
    EXPECT_EQ(Full("continue if {sha1 = " + hex40 +
                   "}\n"
                   "download http://relay/x.bin\n"
                   "continue if {(SHA1 of file \"x.bin\" IS " +
                   hex40 +
                   ")}\n"
                   "download save open http://relay/y.bin\n"
                   "continue if {size of file \"y.bin\" equals 5}\n"
                   "continue if {sha1 of file \"y.bin\" = parameter \"h\"}\n"),
              (V{"|http://relay/x.bin||sha1:" + low40 + "|1|1",
                 "|http://relay/y.bin|5|sha1:parameter|1|2"}));
    EXPECT_EQ(list.GetDownloadFileInfo(1).GetName(), "y.bin");
}

TEST_P(MirrorParserTest, AHashOfTheWrongLengthIsInvalidOnItsLine) {
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {sha1 = " + hex40.substr(1) + "}"),
              "2: Hash argument is invalid.");
    EXPECT_EQ(Error("download as a http://r/a\n\ncontinue if {sha1 = " + hex40 + "0}", true),
              "2: Hash argument is invalid.");
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {sha1 = " + hex40.substr(1) + "g}"),
              "2: Hash argument is invalid.");
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {sha1 = ParameterX}"), "none");
    EXPECT_EQ(Items(list), V{"a|http://r/a||sha1:parameterx|1|1"});
}

TEST_P(MirrorParserTest, ThePrefetchCommand) {
    EXPECT_EQ(Full("prefetch a.bin SHA1:" + hex40 + " 12 http://relay/a.bin"),
              V{"a.bin|http://relay/a.bin|12|sha1:" + low40 + "|1|1"});
    // Further hashes: the weakest allowed offer, or the strongest.
    const std::string offers =
        "prefetch b.bin sha1:" + hex40 + " size:3 http://relay/b.bin sha256:" + hex64 + " md5:00";
    EXPECT_EQ(Full(offers), V{"b.bin|http://relay/b.bin|3|sha1:" + low40 + "|1|1"});
    EXPECT_EQ(Full(offers, true), V{"b.bin|http://relay/b.bin|3|sha256:" + hex64 + "|1|1"});
    // Without a hash.
    EXPECT_EQ(Full("prefetch c.bin 3 http://relay/c.bin"), V{"c.bin|http://relay/c.bin|3|:|1|1"});
    // A prefetch is added at once: a "continue if" after it fills nothing.
    EXPECT_EQ(Full("prefetch c.bin 3 http://relay/c.bin\ncontinue if {size = 4}"),
              V{"c.bin|http://relay/c.bin|3|:|1|1"});
    for (const char* bad : {"prefetch a.bin 12", "prefetch", "prefetch a"})
        EXPECT_EQ(Error(std::string("delete x\n") + bad), "2: Prefetch command syntax error.")
            << bad;
    EXPECT_EQ(Error("prefetch a.bin sha1: 12 http://r/a"), "1: Hash argument is invalid.");
    EXPECT_EQ(Error("prefetch a.bin sha1:" + hex40.substr(2) + " 12 http://r/a"),
              "1: Hash argument is invalid.");
    EXPECT_EQ(Error("prefetch a.bin ten http://r/a"), "1: Prefetch command syntax error.");
}

TEST_P(MirrorParserTest, NamesOfDownloads) {
    const std::string nameError = "1: Download name is invalid.  Name must only be composed of "
                                  "ASCII characters a-z, A-Z, 0-9, -, _, and non-leading periods.";
    for (const char* bad : {".a", "\"a b\"", "d\xc3\xa9j\xc3\xa0", "a/b", "a\\b"}) {
        EXPECT_EQ(Error(std::string("download as ") + bad + " http://r/a"), nameError) << bad;
        EXPECT_EQ(Error(std::string("prefetch ") + bad + " 1 http://r/a", true), nameError) << bad;
    }
    EXPECT_EQ(Error("download as Az09-_.x.y http://r/a"), "none");
    // A name taken in the local character set: bytes that are not ASCII never pass.
    EXPECT_EQ(Error("begin prefetch block\nadd prefetch item name=\xe9t\xe9 size=1 sha1=" + hex40 +
                    " url=http://r/a\nend prefetch block"),
              "2" + nameError.substr(1));
}

// A size is checked when its download is committed: at the next download command or at the end.
TEST_P(MirrorParserTest, SizesOfDownloads) {
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {size = 12x}"),
              "2: Prefetch command syntax error.");
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {size = 12x}\ndelete b\n"
                    "download as c http://r/c"),
              "4: Prefetch command syntax error.");
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {size = null}"), "none");
    EXPECT_EQ(Error("download as a http://r/a\ncontinue if {size = 18446744073709551616}"),
              "2: Prefetch command syntax error.");
}

TEST_P(MirrorParserTest, SameNamedFilesMustAgree) {
    const std::string twoSizes = "prefetch a.bin 1 http://r/a\nprefetch a.bin 2 http://r/b";
    EXPECT_EQ(Error(twoSizes), "2: Download attributes of same-named files conflict.");
    // The conflict check is not part of the syntax check.
    EXPECT_EQ(Error(twoSizes, true), "none");
    EXPECT_EQ(list.GetCount(), 2u);
    // In a false block there is no conflict by name.
    parser.truths = {{"x", false}};
    EXPECT_EQ(Error("prefetch a.bin 1 http://r/a\nif x\nprefetch a.bin 2 http://r/b\nendif"),
              "none");
    EXPECT_EQ(Items(list), (V{"a.bin|http://r/a|1|:|1|1", "a.bin|http://r/b|2|:|0|2"}));
}

TEST_P(MirrorParserTest, ConflictsBetweenDownloads) {
    const std::string sha = "sha1:" + hex40;
    const std::string otherSha = "sha1:" + std::string(40, 'f');
    struct Case {
        const char* label;
        const char* name;
        std::string size;
        std::string hash;
        const char* url;
        bool inTrueBlock;
        bool conflict;
    };
    const Case cases[] = {
        {"same name, other size", "a.bin", "2", "", "http://r/x", true, true},
        {"same name, other hash", "a.bin", "", otherSha, "http://r/x", true, true},
        {"same name, other algorithm", "a.bin", "1", "sha256:" + hex64, "http://r/x", true, false},
        {"same name, same all", "a.bin", "1", sha, "http://r/x", true, false},
        {"same name by the URL", "", "2", "", "http://r/files/a.bin", true, true},
        {"same name, not in a true block", "a.bin", "2", otherSha, "http://r/x", false, false},
        {"same hash, other size", "b.bin", "2", sha, "http://r/x", false, true},
        {"same hash, size unknown", "b.bin", "size:null", sha, "http://r/x", true, false},
        {"other hash, other size", "b.bin", "2", otherSha, "http://r/x", true, false},
        {"names differ in case", "A.BIN", "2", "", "http://r/x", true, false},
    };
    for (const Case& c : cases) {
        DownloadList existing;
        existing.AddOrdinal("http://r/a", "1", sha, "a.bin", true, false);
        bool thrown = false;
        try {
            parser.InsureNonConflicting(existing, c.name, c.size, c.hash, c.url, c.inTrueBlock);
        } catch (const DownloadAttributesConflictError&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.conflict) << c.label;
    }
    // An entry outside the true blocks conflicts only by its hash.
    DownloadList optional;
    optional.AddOrdinal("http://r/a", "1", sha, "a.bin", false, false);
    EXPECT_NO_THROW(parser.InsureNonConflicting(optional, "a.bin", "2", "", "http://r/x", true));
    EXPECT_THROW(parser.InsureNonConflicting(optional, "z", "2", sha, "http://r/x", true),
                 DownloadAttributesConflictError);
}

TEST_P(MirrorParserTest, AddNohashPrefetchItem) {
    const std::string block = "begin prefetch block\n";
    EXPECT_EQ(Full(block + "add nohash prefetch item NAME=a.bin Size=5 url=http://r/a\n"
                           "add nohash prefetch item url = http://r/b name=x name=b\n"
                           "end prefetch block"),
              (V{"a.bin|http://r/a|5|:|1|1", "b|http://r/b||:|1|2"}));
    EXPECT_EQ(Error(block + "add nohash prefetch item name=a sha256=" + hex64 + " url=http://r/a"),
              "2: Argument not allowed <hashalgorithm>=.");
    EXPECT_EQ(Error(block + "add nohash prefetch item name=a size=1"),
              "2: Missing required argument url=.");
    EXPECT_EQ(Error(block + "add nohash prefetch item name=a url=http://r/a loose"),
              "2: Argument is not recognized.");
    EXPECT_EQ(Error(block + "add nohash prefetch item colour=red url=http://r/a"),
              "2: Argument is not recognized.");
    EXPECT_EQ(Error(block + "add nohash prefetch item url=http://r/a size=big"),
              "2: Prefetch command syntax error.");
}

TEST_P(MirrorParserTest, AddPrefetchItemKeepsOneAllowedHash) {
    const std::string item = "begin prefetch block\nadd prefetch item name=a.bin sha1=" + hex40 +
                             " size=10 sha256=" + hex64 +
                             " md5=0011 url=http://r/a\n"
                             "end prefetch block";
    EXPECT_EQ(Full(item), V{"a.bin|http://r/a|10|sha1:" + low40 + "|1|1"});
    EXPECT_EQ(Full(item, true), V{"a.bin|http://r/a|10|sha256:" + hex64 + "|1|1"});
    const std::string block = "begin prefetch block\nadd prefetch item ";
    EXPECT_EQ(Error(block + "name=a size=1 md5=0011 url=http://r/a"),
              "2: Missing required argument <hashalgorithm>=.");
    EXPECT_EQ(Error(block + "name=a sha1=" + hex40 + " url=http://r/a"),
              "2: Missing required argument size=.");
    EXPECT_EQ(Error(block + "name=a sha1=" + hex40 + " size=1"),
              "2: Missing required argument url=.");
    EXPECT_EQ(Error(block + "name=a sha1=" + hex40 + " size=size:1 url=http://r/a"),
              "2: Prefetch command syntax error.");
    EXPECT_EQ(Error(block + "name=a sha1 size=1 url=http://r/a"), "2: Argument is not recognized.");
    // Several items on one line.
    EXPECT_EQ(
        Full(block + "name=a size=1 SHA1=" + hex40 +
             " url=http://r/a;"
             "name=b size=2 sha256=" +
             hex64 + " url=http://r/b\nend prefetch block"),
        (V{"a|http://r/a|1|sha1:" + low40 + "|1|1", "b|http://r/b|2|sha256:" + hex64 + "|1|2"}));
}

// The value of the hash an item keeps names files and URLs later: it must be one digest of its
// algorithm, whether the line gives it or relevance works it out, in either walk.
TEST_P(MirrorParserTest, AnItemsHashValueMustBeADigestOfItsAlgorithm) {
    const std::string block = "begin prefetch block\nadd prefetch item ";
    for (const std::string& pair :
         {std::string("sha1=../../../../../victim"), "SHA1=" + hex40.substr(1),
          "sha1=" + hex40 + "0", std::string("sha256=xyz"), "sha256=" + hex40,
          "sha256=../" + hex64.substr(3)}) {
        SCOPED_TRACE(pair);
        const std::string script = block + "name=a.bin " + pair + " size=8 url=http://r/a";
        EXPECT_EQ(Error(script), "2: Hash argument is invalid.");
        EXPECT_EQ(Error(script, true), "2: Hash argument is invalid.");
        // The other items of the line are refused with it.
        EXPECT_EQ(Error(block + "name=b.bin size=1 sha1=" + hex40 + " url=http://r/b;name=a.bin " +
                        pair + " size=8 url=http://r/a"),
                  "2: Hash argument is invalid.");
        parser.relevance["{x}"] = "name=a.bin " + pair + " size=8 url=http://r/a";
        EXPECT_EQ(Error("begin prefetch block\nadd prefetch item {x}\nend prefetch block"),
                  "2: Hash argument is invalid.");
    }
}

TEST_P(MirrorParserTest, RelevancePrefetchItems) {
    const std::string script = "begin prefetch block\n"
                               "add prefetch item {items of \"x%25y%41\"}\n"
                               "collect prefetch items\n"
                               "end prefetch block\n";
    // Syntax-only: nothing is evaluated or added, yet the script downloads.
    EXPECT_EQ(SyntaxOnly(script), V{});
    EXPECT_FALSE(answer);
    EXPECT_EQ(parser.calls, V{});
    bool downloadSeen = false;
    parser.BuildMirrorDownloadList(script, list, version, downloadSeen, 1, true, behaviour, 0,
                                   false, "site-a");
    EXPECT_TRUE(downloadSeen);
    // The full walk: evaluated with only its percent signs escaped again; the base gives nothing.
    EXPECT_EQ(Full(script), V{});
    EXPECT_TRUE(seen);
    EXPECT_EQ(parser.calls, (V{"relevance:{items of \"x%25yA\"}", "need:0:7", "need:0:7"}));
    // What the evaluation gives is read as dynamic items.
    parser.calls.clear();
    parser.relevance["{items of \"x%25yA\"}"] = " name=a.bin size=3 sha1=" + hex40 +
                                                " url=http://r/a ; size=4 sha256=" + hex64 +
                                                " url=http://r/b ";
    EXPECT_EQ(Full(script), (V{"a.bin|http://r/a|3|sha1:" + low40 + "|1|d",
                               "|http://r/b|4|sha256:" + hex64 + "|1|d"}));
    EXPECT_EQ(list.lastOrdinal, 0);
    // Text that does not decode to UTF-8 is evaluated as it stands.
    parser.calls.clear();
    Full("begin prefetch block\nadd prefetch item {x%FF}\nend prefetch block");
    EXPECT_EQ(parser.calls.front(), "relevance:{x%FF}");
}

TEST_P(MirrorParserTest, CollectPrefetchItemsCanEndTheWalk) {
    const std::string script = "begin prefetch block\n"
                               "add nohash prefetch item url=http://r/a\n"
                               "collect prefetch items\n"
                               "add nohash prefetch item url=http://r/b\n"
                               "end prefetch block\n";
    parser.need = true;
    EXPECT_EQ(Full(script), V{"|http://r/a||:|1|1"});
    EXPECT_TRUE(answer);
    EXPECT_FALSE(list.complete);
    EXPECT_EQ(version, WinVersion());
    EXPECT_EQ(parser.calls, V{"need:1:7"});
    parser.need = false;
    parser.calls.clear();
    EXPECT_EQ(Full(script).size(), 2u);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(version, WinVersion::FromParts({7, 2, 1, 72}));
    EXPECT_EQ(parser.calls, (V{"need:1:7", "need:2:7"}));
    // The syntax check asks nothing and answers whether there are entries.
    parser.calls.clear();
    EXPECT_EQ(SyntaxOnly(script).size(), 2u);
    EXPECT_TRUE(answer);
    EXPECT_EQ(parser.calls, V{});
}

TEST_P(MirrorParserTest, PrefetchPlugInsRunOnlyInTheFullWalk) {
    RecordingDownloadManager manager;
    ScopedDownloadManager installed(manager);
    const std::string script = "begin prefetch block\n"
                               "add nohash prefetch item url=http://r/a\n"
                               "execute prefetch plug-in tool args\n"
                               "end prefetch block\n"
                               "parameter \"p\"=\"1\"\n";
    Full(script);
    EXPECT_EQ(manager.calls, V{"add-list:site-a:42:1:1"});
    EXPECT_EQ(parser.calls, (V{"plug-in:42", "need:1:7"}));
    manager.calls.clear();
    parser.calls.clear();
    SyntaxOnly(script);
    EXPECT_EQ(manager.calls, V{});
    EXPECT_EQ(parser.calls, V{});
    // Outside a prefetch block the parameter command reaches its handler in true blocks only.
    parser.truths = {{"no", false}};
    Full("parameter \"a\"=\"1\"\nif no\nparameter \"b\"=\"2\"\nendif");
    EXPECT_EQ(parser.calls, (V{"parameter:\"a\"=\"1\"", "if:no", "need:0:7"}));
}

TEST_P(MirrorParserTest, EndPrefetchBlockEndsOnlyTheFullWalk) {
    const std::string script = "begin prefetch block\n"
                               "add nohash prefetch item url=http://r/a\n"
                               "end prefetch block\n"
                               "no such command\n";
    EXPECT_EQ(Error(script), "none");
    EXPECT_EQ(Items(list), V{"|http://r/a||:|1|1"});
    EXPECT_EQ(Error(script, true), "4: Unknown action command.");
}

// A URL argument of white space only (what the argument splitter leaves of `x" `) is no URL.
TEST_P(MirrorParserTest, AURLOfWhiteSpaceIsNoURL) {
    EXPECT_EQ(Full("download as a.bin x\" \ndownload x\"\t\ndownload as b.bin \" http://r/b\" "),
              V{"b.bin|http://r/b||:|1|1"});
    EXPECT_EQ(Error("prefetch a.bin 1 x\" "), "1: Prefetch command syntax error.");
}

TEST_P(MirrorParserTest, DownloadNowAsIsNoDownloadOfTheList) {
    EXPECT_EQ(Full("download as a http://r/a\n"
                   "download now as b http://r/b\n"
                   "continue if {size = 3}"),
              V{"a|http://r/a|3|:|1|1"});
    EXPECT_EQ(Full("download now as b http://r/b"), V{});
    EXPECT_FALSE(seen);
    EXPECT_EQ(Full("download now http://r/b"), V{});
}

TEST_P(MirrorParserTest, BlocksDecideWhatIsRequired) {
    parser.truths = {{"yes", true}, {"no", false}};
    const std::string script = "if no\n"
                               "download as a http://r/a\n"
                               "continue if {size = 1}\n"
                               "elseif yes\n"
                               "download as b http://r/b\n"
                               "endif\n"
                               "download as c http://r/c\n";
    EXPECT_EQ(Full(script),
              (V{"a|http://r/a|1|:|0|1", "b|http://r/b||:|1|2", "c|http://r/c||:|1|3"}));
    EXPECT_TRUE(list.WasOridinalInTrueBlock(2));
    EXPECT_FALSE(list.WasOridinalInTrueBlock(1));
    EXPECT_EQ(parser.calls, (V{"if:no", "if:yes", "need:3:7"}));
    // The syntax check takes every condition as true.
    parser.calls.clear();
    EXPECT_EQ(SyntaxOnly(script).front(), "a|http://r/a|1|:|1|1");
    EXPECT_EQ(parser.calls, V{});
}

TEST_P(MirrorParserTest, UnknownCommandsAndBlockBodies) {
    const std::string script = "download as a http://r/a\n"
                               "  frobnicate now\n"
                               "createfile until EOF\n"
                               "download as b http://r/b\n"
                               "EOF\n"
                               "download as c http://r/c\n";
    EXPECT_EQ(Error(script), "2: Unknown action command.");
    behaviour = UnknownCommandBehavior::IgnoreCommands({"frobnicate"});
    EXPECT_EQ(Full(script), (V{"a|http://r/a||:|1|1", "c|http://r/c||:|1|2"}));
    behaviour = UnknownCommandBehavior::IgnoreCommands({"other"});
    EXPECT_EQ(Error(script), "2: Unknown action command.");
    // The entries before a failure stay in the list; a download still open is not one.
    EXPECT_EQ(Items(list), V{});
    EXPECT_EQ(Error("prefetch p 1 http://r/p\nprefetch q x http://r/q"),
              "2: Prefetch command syntax error.");
    EXPECT_EQ(Items(list), V{"p|http://r/p|1|:|1|1"});
    behaviour = UnknownCommandBehavior::IgnoreUnknownCommands();
    EXPECT_EQ(SyntaxOnly(script).size(), 2u);
}

TEST_P(MirrorParserTest, EachWalkStartsAfresh) {
    Full("if x\nprefetch a 1 http://r/a");
    EXPECT_EQ(version, WinVersion::FromParts({6, 0, 0, 0}));
    EXPECT_EQ(Full("download http://r/b"), V{"|http://r/b||:|1|1"});
    EXPECT_EQ(version, WinVersion());
    EXPECT_EQ(parser.lineNumber, 1);
    EXPECT_TRUE(parser.blocks.IsEmpty());
    EXPECT_EQ(Full(""), V{});
    EXPECT_TRUE(list.complete);
    EXPECT_FALSE(seen);
}

TEST_P(MirrorParserTest, PlacementErrorsComeFromTheSharedParser) {
    EXPECT_EQ(Error("download as a {x} http://r/a"), "1: Relevance substitution not allowed.");
    EXPECT_EQ(Error("add nohash prefetch item url=http://r/a"),
              "1: Command invalid outside prefetch block.");
}

INSTANTIATE_TEST_SUITE_P(Locales, MirrorParserTest, testing::Values("C", "C.UTF-8"));

TEST(GetKeywordValuePairTest, Table) {
    struct Case {
        const char* text;
        V pairs;
    };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a=1 b = 2\tc=\t3", {"a=1", "b=2", "c=3"}},
        {"word other=x", {"word", "other=x"}},
        {"key=", {"key="}},
        {"=v", {"=v"}},
        {"k=v=w", {"k=v=w"}},
        {"url=http://r/a?x=1", {"url=http://r/a?x=1"}},
    };
    for (const Case& c : cases) {
        std::string_view cursor = c.text, key, value;
        bool hasValue = true;
        V pairs;
        while (GetKeywordValuePair(cursor, key, value, hasValue))
            pairs.push_back(std::string(key) + (hasValue ? "=" + std::string(value) : ""));
        EXPECT_EQ(pairs, c.pairs) << c.text;
        EXPECT_FALSE(hasValue) << c.text;
    }
}

TEST(VerifyHashFormTest, Table) {
    struct Case {
        std::string hash;
        bool valid;
    };
    const Case cases[] = {
        {"sha1:" + hex40, true},
        {"SHA1:" + hex40, true},
        {"sha1:" + hex40.substr(1), false},
        {"sha1:" + hex40 + "0", false},
        {"sha1:" + hex40.substr(1) + "z", false},
        {"sha256:" + hex64, true},
        {"sha256:" + hex40, false},
        {"sha1:", false},
        {"md5:anything", true},
        {"sha1x:1", true},
    };
    for (const Case& c : cases) {
        bool thrown = false;
        try {
            VerifyHashFormIfKnownAlgorithm(c.hash, 9);
        } catch (const HashArgumentInvalid& error) {
            thrown = true;
            EXPECT_EQ(error.LineNumber(), 9);
        }
        EXPECT_EQ(thrown, !c.valid) << c.hash;
    }
}

TEST(InsureChecksTest, HashAlgorithmsAndSizes) {
    MirrorDownloadActionParser parser;
    EXPECT_NO_THROW(parser.InsureHashAlgorithms("sha1:null"));
    EXPECT_NO_THROW(parser.InsureHashAlgorithms("SHA1:NULL"));
    EXPECT_NO_THROW(parser.InsureHashAlgorithms("sha256:ab"));
    EXPECT_THROW(parser.InsureHashAlgorithms("md5:ab"), PrefetchCommandSyntaxError);
    EXPECT_THROW(parser.InsureHashAlgorithms(":ab"), PrefetchCommandSyntaxError);
    for (const char* good : {"", "size:null", "null", "size:0", "18446744073709551615"})
        EXPECT_NO_THROW(parser.InsureGoodSize(good)) << good;
    for (const char* bad : {"SIZE:1", "size: 1", "-1", "1.5", "size:"})
        EXPECT_THROW(parser.InsureGoodSize(bad), PrefetchCommandSyntaxError) << bad;
    EXPECT_EQ(UTF8ToStd(parser.Algorithms().ToString().Ref()), "sha256,sha1");
}

} // namespace
