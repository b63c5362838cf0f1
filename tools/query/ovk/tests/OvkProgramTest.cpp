// The built ovk program run as a user runs it: the command line, the storage folder from the
// agent's settings, interactive questions, question files, the co-process driven by the agent's
// end of the child-worker protocol, the settings files left untouched, the catalogue dump's bad
// path and the crypto set-up's failures. Each run sees test folders in place of /var/opt and
// /etc/opt (PrivateOptFolders.h).
#include "agent/eval/childworker/Manager.h"
#include "agent/masthead/tests/MastheadFileText.h"
#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/formats/sqlite/tests/ForeignDatabaseShapes.h"
#include "platform/logins/tests/LoginRecordFile.h"
#include "testing/DeepFolders.h"
#include "testing/Fixtures.h"
#include "testing/GeneratedLocale.h"
#include "testing/KernelFiles.h"
#include "testing/OpenWatch.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/SwappingUser.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/coprocess/tests/CoprocessQuestions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

const char cUsage[] =
    "   ovk [-t] [-showtypes] [-o output-file name] [zero or more input-file names]\n"
    "        -t displays execution time in non-interactive mode\n"
    "        -showtypes shows the result type of each query on a line prefixed by \"I:\"\n"
    "        -help prints this message.\n";

// Runs for minutes unless cut: the product of four sets of every registered property.
const char cLongQuestion[] = "number of (properties, properties, properties, properties)";

const char cNoMasthead[] = "ZELClientActionMastheadPath not set and no masthead found\n";

std::string GlobalOption(const std::string& name, const std::string& value) {
    return "[Software\\Tarnel\\Morvane\\GlobalOptions]\n" + name + " = " + value + "\n";
}

std::string ClientSetting(const std::string& name, const std::string& value) {
    return "[Software\\Tarnel\\Morvane\\Settings\\Client\\" + name + "]\nvalue = " + value + "\n";
}

std::string WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    EXPECT_TRUE(out.good()) << path;
    return path;
}

// Size, modification time and mode of every entry below a folder, by relative path.
using TreeState = std::map<std::string, std::string>;

TreeState StateOf(const std::string& folder) {
    TreeState state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat status {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0) << entry.path();
        state[std::filesystem::relative(entry.path(), folder)] =
            std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
            std::to_string(status.st_mtim.tv_nsec) + " " + std::to_string(status.st_mode);
    }
    return state;
}

// A locale a program runs in: the locale variables it is given and the character set they make.
struct LocaleCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* characterSet;
};

// A locale of "C" takes its character set from LANG when LANG names one; a service started
// without LANG runs in ASCII.
const LocaleCase cLocales[] = {
    {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, "UTF-8"},
    {"C, LANG C.UTF-8", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, "UTF-8"},
    {"C", {{"LC_ALL", "C"}}, "ANSI_X3.4-1968"},
};

// The line that ends a question file the local character set cannot decode.
std::string UndecodableFileLine(const std::string& file) {
    return "E: Relevance expressions are restricted to ZQV character set. Invalid character: "
           "\\xC3 included in file: " +
           file + "\n";
}

// `text` as a regular expression that matches only itself.
std::string LiteralPattern(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        if (std::strchr("\\.()[]{}*+?^$|", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

class OvkProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        for (const std::string& folder : {varOpt, etcOpt, work, varOpt + "/ZELClient"})
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    }

    // Puts `text` in a settings file below the stand-in of /var/opt, with mode 0600.
    void WriteSettings(const std::string& relativePath, const std::string& text) {
        const std::string path = varOpt + "/" + relativePath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, text);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    void WriteClientSettings(const std::string& text) {
        WriteSettings("ZELClient/zelclient.config", text);
    }
    std::string WriteQuestions(const std::string& name, const std::string& text) {
        return WriteFile(work + "/" + name, text);
    }

    // A run of the program in private folders with the test's own stand-ins of /var/opt and
    // /etc/opt, in its work folder.
    Testing::OptFoldersInvocation Invocation() const {
        Testing::OptFoldersInvocation invocation;
        invocation.varOpt = varOpt;
        invocation.etcOpt = etcOpt;
        invocation.workFolder = work;
        return invocation;
    }

    Testing::OptFoldersRun Run(std::vector<std::string> arguments, std::string input = "",
                               std::vector<std::pair<std::string, std::string>> environment = {}) {
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.arguments = std::move(arguments);
        invocation.input = std::move(input);
        invocation.environment = std::move(environment);
        return Testing::RunInPrivateOptFolders(Testing::BuildPath(OVK_PROGRAM), invocation);
    }

    // The answers to a question file on a machine below `machine`, under C and C.UTF-8.
    void ExpectAnswersOnMachine(const std::string& machine, const std::string& questions,
                                const std::string& expected) {
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(locale);
            const Testing::OptFoldersRun run =
                Run({questions}, "", {{"LC_ALL", locale}, {"ZEL_PLATFORM_ROOT", machine}});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, expected);
        }
    }

    Testing::TemporaryFolder root;
    const std::string varOpt = root.Child("var-opt");
    const std::string etcOpt = root.Child("etc-opt");
    const std::string work = root.Child("work");
};

// --- Command line ---------------------------------------------------------------------------

TEST_F(OvkProgramTest, HelpPrintsTheUsageAndExitsWithOneWhateverFollows) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"-help"},
        {"-help", "-qc"},
        {"-t", "missing.txt", "-help", "other.txt"},
        {"-o", "out.txt", "-help", "-o"},
    };
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Testing::OptFoldersRun run = Run(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, cUsage);
        EXPECT_EQ(run.out, "");
    }
    // -help ends the program before the output file is opened.
    EXPECT_FALSE(std::filesystem::exists(work + "/out.txt"));
}

TEST_F(OvkProgramTest, OptionsAreCaseSensitiveSoAnUpperCaseTIsAMissingInputFile) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    const Testing::OptFoldersRun run = Run({"-T", "q.txt"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, std::string(cNoMasthead) + "-T: No such file or directory\n");
    // No timing line: -T is not -t.
    EXPECT_EQ(run.out, "Q: 1+1\nA: 2\n\n");
}

TEST_F(OvkProgramTest, ALastDashOIsAUsageError) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    WriteQuestions("-o", "Q: 2*3\n");
    for (const auto& arguments :
         {std::vector<std::string>{"q.txt", "-o"}, std::vector<std::string>{"-o", "x.txt", "-o"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Testing::OptFoldersRun run = Run(arguments);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, std::string("Error: -o needs the name of an output file.\n") + cUsage);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(work + "/x.txt"));
}

TEST_F(OvkProgramTest, TheLastOutputFileWins) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    const Testing::OptFoldersRun run = Run({"-o", "first.txt", "q.txt", "-o", "second.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Testing::ReadWholeFile(work + "/second.txt"), "Q: 1+1\nA: 2\n\n");
    EXPECT_FALSE(std::filesystem::exists(work + "/first.txt"));
}

TEST_F(OvkProgramTest, FileNamesAreLocalText) {
    WriteQuestions("fr\xc3\xa5ga.txt", "Q: 2+3\n");
    const Testing::OptFoldersRun run = Run({"fr\xc3\xa5ga.txt", "-o", "sv\xc3\xa4r.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Testing::ReadWholeFile(work + "/sv\xc3\xa4r.txt"), "Q: 2+3\nA: 5\n\n");
}

TEST_F(OvkProgramTest, TheCalendarTypesAnswer) {
    WriteQuestions("q.txt", "Q: first monday of september of 2015\n"
                            "Q: (march of 2024 - 27 * month) as string\n"
                            "Q: date \"31 Feb 2015\"\n");
    const Testing::OptFoldersRun run = Run({"q.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Q: first monday of september of 2015\nA: Mon, 07 Sep 2015\n\n"
              "Q: (march of 2024 - 27 * month) as string\nA: December 2021\n\n"
              "Q: date \"31 Feb 2015\"\nE: The expression could not be evaluated: NoSuchDate\n\n");
}

TEST_F(OvkProgramTest, TimeRangesSiteVersionListsAndRandomNumbersAnswerInEveryLocale) {
    WriteQuestions(
        "q.txt",
        "Q: (time \"1 Jan 2002 01:00 +0000\" & time \"1 Jan 2002 03:00 +0000\") * "
        "(time \"1 Jan 2002 03:00 +0000\" & hour)\n"
        "Q: item 1 of (5 * (time \"1 Jan 2002 01:00 +0000\" & hour))\n"
        "Q: site version list \"1,10,0\" > site version list \"1,2\"\n"
        "Q: site version list \"4,5x,6\"\n"
        "Q: sum of (2 * day; -1 * day)\n"
        "Q: random integer of 0\n"
        "Q: random integer of 3 <= 3\n"
        "Q: significance threshold of random floating point = \"1e-15\" as floating point\n"
        "Q: (exists type \"mode\", exists type \"mode_mask\", exists type \"x509 "
        "certificate\", exists type \"utf8 string\")\n");
    const std::string expected =
        "Q: (time \"1 Jan 2002 01:00 +0000\" & time \"1 Jan 2002 03:00 +0000\") * "
        "(time \"1 Jan 2002 03:00 +0000\" & hour)\n"
        "A: Tue, 01 Jan 2002 03:00:00 +0000 to Tue, 01 Jan 2002 03:00:00 +0000\n\n"
        "Q: item 1 of (5 * (time \"1 Jan 2002 01:00 +0000\" & hour))\nA: 5\n\n"
        "Q: site version list \"1,10,0\" > site version list \"1,2\"\nA: True\n\n"
        "Q: site version list \"4,5x,6\"\nA: 4,5\n\n"
        "Q: sum of (2 * day; -1 * day)\nA: 1 day\n\n"
        "Q: random integer of 0\nA: 0\n\n"
        "Q: random integer of 3 <= 3\nA: True\n\n"
        "Q: significance threshold of random floating point = \"1e-15\" as floating point\n"
        "A: True\n\n"
        "Q: (exists type \"mode\", exists type \"mode_mask\", exists type \"x509 certificate\", "
        "exists type \"utf8 string\")\nA: True, True, True, True\n\n";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"LC_ALL", locale}, {"TZ", "UTC"}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// Answers leave in the local character set: in a UTF-8 locale as their bytes ("character 233" is
// the lone byte 0xE9, not a UTF-8 sequence, and prints as it is), in the C locale only when they
// are ASCII, every other answer failing its conversion.
TEST_F(OvkProgramTest, AnswersAreWrittenInTheLocalCharacterSet) {
    WriteQuestions("q.txt", "Q: \"plain\"\nQ: \"caf%C3%A9\"\nQ: character 233\n"
                            "Q: (\"x\"; character 233; \"y\")\n");
    const std::map<std::string, std::string> expected = {
        {"C.UTF-8", "Q: \"plain\"\nA: plain\n\nQ: \"caf%C3%A9\"\nA: caf\xC3\xA9\n\n"
                    "Q: character 233\nA: \xE9\n\n"
                    "Q: (\"x\"; character 233; \"y\")\nA: x\nA: \xE9\nA: y\n\n"},
        {"C", "Q: \"plain\"\nA: plain\n\nQ: \"caf%C3%A9\"\nE: Transcoding Failure of result\n\n"
              "Q: character 233\nE: Transcoding Failure of result\n\n"
              "Q: (\"x\"; character 233; \"y\")\nA: x\nE: Transcoding Failure of result\nA: y\n\n"},
    };
    for (const auto& [locale, answers] : expected) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"LC_ALL", locale}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, answers);
    }
}

TEST_F(OvkProgramTest, FilesAreOpenedByTheBytesOfTheirNamesInEveryLocale) {
    WriteQuestions("fr\xc3\xa5ga.txt", "Q: 2+3\n");
    WriteQuestions("raw\xff.txt", "Q: 4+4\n");
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // A name no locale can decode, of a file that is not there, is reported like any
        // missing file, the run goes on, and its status tells that an input was not read.
        const Testing::OptFoldersRun run =
            Run({"fr\xc3\xa5ga.txt", "gone\xff.txt", "raw\xff.txt", "-o", "sv\xc3\xa4r.txt"}, "",
                {{"LC_ALL", locale}});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err, std::string(cNoMasthead) + "gone\xff.txt: No such file or directory\n");
        EXPECT_EQ(Testing::ReadWholeFile(work + "/sv\xc3\xa4r.txt"),
                  "Q: 2+3\nA: 5\n\nQ: 4+4\nA: 8\n\n");
    }
}

TEST_F(OvkProgramTest, TheFileInspectorsAnswer) {
    WriteQuestions("data.txt", "one\ntwo\r\nthree");
    WriteQuestions("data.ini", "[General]\nName = Alpha ; c\n[Other]\nName: Beta\n");
    WriteQuestions("q.txt", "Q: number of lines of file \"" + work + "/data.txt\"\n" +
                                "Q: line 2 of file \"" + work + "/data.txt\"\n" +
                                "Q: key \"name\" of section \"Other\" of file \"" + work +
                                "/data.ini\"\n" + "Q: sha256 of file \"" + work + "/data.txt\"\n" +
                                "Q: names of find files \"data.*\" of folder \"" + work + "\"\n" +
                                "Q: exists filesystem \"" + work + "\"\n" + "Q: sqlite version\n");
    const Testing::OptFoldersRun run = Run({"q.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "Q: number of lines of file \"" + work + "/data.txt\"\nA: 3\n\n" + "Q: line 2 of file \"" +
            work + "/data.txt\"\nA: two\n\n" + "Q: key \"name\" of section \"Other\" of file \"" +
            work + "/data.ini\"\nA: Beta\n\n" + "Q: sha256 of file \"" + work +
            "/data.txt\"\nA: 6a5d032c2a5e691f918a2d8425a55a41853bb9968db887b207213f5df06e1783\n\n" +
            "Q: names of find files \"data.*\" of folder \"" + work +
            "\"\nA: data.ini\nA: data.txt\n\n" + "Q: exists filesystem \"" + work +
            "\"\nA: True\n\n" + "Q: sqlite version\nA: 3.40.1\n\n");
}

// Databases someone else holds or put in the way: one that another program keeps locked is an
// error after a short wait, a FIFO is no file to take a database of, a FIFO at a journal's name
// is refused at once (the journal then counts as one to roll back, which a reader cannot), and
// the questions after them are answered.
TEST_F(OvkProgramTest, ALockedDatabaseAndFifosInItsPlaceAreErrorsNotWaits) {
    const auto made = [&](const std::string& name) {
        const std::string path = work + "/" + name;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "create table t (v)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    };
    const std::string locked = made("locked.db");
    const std::string journalled = made("journalled.db");
    const std::string plain = made("plain.db");
    ASSERT_EQ(::mkfifo((work + "/fifo.db").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((journalled + "-journal").c_str(), 0666), 0);
    // Another program holds an exclusive lock until it is ended.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_NE(holder, -1);
    if (holder == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(locked.c_str(), &db);
        const char answer =
            sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 'n';
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');
    std::string questions;
    for (const std::string& database : {locked, work + "/fifo.db", journalled, plain})
        questions += "Q: number of tables of sqlite database of file \"" + database + "\"\n";
    WriteQuestions("q.txt", questions);
    const auto started = std::chrono::steady_clock::now();
    const Testing::OptFoldersRun run = Run({"q.txt"});
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out,
                MatchesRegex("Q: [^\n]*locked.db\"\nE: [^\n]*\\(SQLite error 0-5\\)\n\n"
                             "Q: [^\n]*fifo.db\"\nE: [^\n]*nonexistent object\\.\n\n"
                             "Q: [^\n]*journalled.db\"\nE: [^\n]*\\(SQLite error 3-8\\)\n\n"
                             "Q: [^\n]*plain.db\"\nA: 1\n\n"));
    EXPECT_LT(took, std::chrono::seconds(20));
}

// Files whatever size the system states for them: the kernel's generated files (none of which
// states what reading it gives; the control groups' state 0 bytes), an empty file and a regular
// one longer than a read block. Their digests are those of the system's own tools, their lines
// as many as `wc -l` counts, their JSON what `python3 -m json.tool` reads (and where it reads
// none, none), while their size stays the size they state.
TEST_F(OvkProgramTest, DigestsLinesAndJSONOfKernelEmptyAndRegularFilesAnswerInEveryLocale) {
    struct Digest {
        const char* property;
        const char* tool;
    };
    const Digest digests[] = {
        {"md5", "md5sum"},         {"sha1", "sha1sum"},       {"sha224", "sha224sum"},
        {"sha2_224", "sha224sum"}, {"sha256", "sha256sum"},   {"sha2_256", "sha256sum"},
        {"sha384", "sha384sum"},   {"sha2_384", "sha384sum"}, {"sha512", "sha512sum"},
        {"sha2_512", "sha512sum"},
    };
    std::string regular;
    for (int n = 0; n < 7000; ++n)
        regular += "line " + std::to_string(n) + "\n";
    ASSERT_GT(regular.size(), 65536u);
    std::vector<std::string> files = {WriteQuestions("Empty1.txt", ""),
                                      WriteQuestions("Content1.txt", regular)};
    for (const Testing::KernelFile& kernel : Testing::ReadableKernelFiles())
        files.push_back(kernel.path);
    if (!Testing::ToolJSON(WriteQuestions("Probe1.json", "[1]")))
        GTEST_SKIP() << "python3 -m json.tool cannot be run here";

    std::string asked;
    std::string expected;
    for (const std::string& file : files) {
        for (const Digest& digest : digests) {
            const std::string answer = Testing::ToolDigest(digest.tool, file);
            if (answer.empty()) GTEST_SKIP() << digest.tool << " cannot be run here";
            const std::string question =
                std::string("Q: ") + digest.property + " of file \"" + file + "\"\n";
            asked += question;
            expected += question + "A: " + answer + "\n\n";
        }
        const std::string text = Testing::ReadWholeFile(file);
        // Every line ends in a line feed, so `wc -l` counts them all.
        ASSERT_TRUE(text.empty() || text.back() == '\n') << file;
        const std::optional<std::uint64_t> lines = Testing::ToolLineCount(file);
        if (!lines) GTEST_SKIP() << "wc cannot be run here";
        const auto ask = [&](const std::string& phrase, const std::string& answer) {
            const std::string question = "Q: " + phrase + " of file \"" + file + "\"\n";
            asked += question;
            expected += question + answer + "\n\n";
        };
        ask("number of lines", "A: " + std::to_string(*lines));
        // The first line where the answer shows it as it stands (no tab or percent sign, which
        // the answer escapes).
        const std::string first = text.substr(0, text.find('\n'));
        if (!text.empty() && first.find_first_of("\t%") == std::string::npos)
            ask("line 1", "A: " + first);
        const std::optional<std::string> json = Testing::ToolJSON(file);
        ask("json", json ? "A: " + *json : "E: The expression could not be evaluated: InvalidJSON");
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        ask("size", "A: " + std::to_string(status.st_size));
    }
    WriteQuestions("q.txt", asked);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"LC_ALL", locale}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// A POSIX message queue's file states a size (80 bytes) that a read never gives: its digests are
// those of the system's own tool, which reads it to its end. The queue lives in a message-queue
// file system and an IPC namespace of the run's own.
TEST_F(OvkProgramTest, AMessageQueueFileIsReadToItsEnd) {
    const char* const unshare = "/usr/bin/unshare";
    if (::access(unshare, X_OK) != 0) GTEST_SKIP() << unshare << " is not installed";
    const std::string queues = root.Child("queues");
    ASSERT_EQ(::mkdir(queues.c_str(), 0755), 0);
    const std::string queue = queues + "/q";
    WriteQuestions("q.txt", "Q: sha256 of file \"" + queue + "\"\nQ: md5 of file \"" + queue +
                                "\"\nQ: number of lines of file \"" + queue + "\"\n");
    // Exit status 77: no message-queue file system here.
    const char* const script =
        "mount -t mqueue none \"$0\" || exit 77\n"
        ": > \"$0/q\" || exit 77\n"
        "{ sha256sum \"$0/q\"; md5sum \"$0/q\"; wc -l < \"$0/q\"; stat -c %s \"$0/q\"; } > \"$1\"\n"
        "exec \"$2\" q.txt\n";
    const std::string tools = root.Child("tools.txt");
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.arguments = {"--ipc", "--",   "/bin/sh", "-c",
                                script,  queues, tools,     Testing::BuildPath(OVK_PROGRAM)};
        invocation.environment = {{"LC_ALL", locale}};
        const Testing::OptFoldersRun run = Testing::RunInPrivateOptFolders(unshare, invocation);
        if (run.status == 77) GTEST_SKIP() << "a message-queue file system cannot be mounted here";
        std::istringstream told(Testing::ReadWholeFile(tools));
        std::string sha256, md5, name, lines, size;
        told >> sha256 >> name >> md5 >> name >> lines >> size;
        ASSERT_FALSE(size.empty()) << run.err;
        EXPECT_NE(std::stoul(size), 0u) << "the queue's file states no size";
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Q: sha256 of file \"" + queue + "\"\nA: " + sha256 +
                               "\n\nQ: md5 of file \"" + queue + "\"\nA: " + md5 +
                               "\n\nQ: number of lines of file \"" + queue + "\"\nA: " + lines +
                               "\n\n");
    }
}

// A program started with `arguments`, its output into `log`; killed when still running at the end.
class Started {
public:
    Started(const std::vector<std::string>& arguments, const std::string& log) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started() {
        if (pid_ == -1) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    bool Running() const { return pid_ != -1; }
    // Waits at most `seconds` for the end; whether it ended.
    bool Ended(int seconds) {
        for (int wait = 0; wait < seconds * 100; ++wait) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

// A local user swaps a file and a named pipe at a path whose digest root asks again and again:
// no question waits for a writer of the pipe, and each one is answered (whether the digest
// exists, or the error of a pipe found where the file was).
TEST_F(OvkProgramTest, APipeSwappedInForAHashedFileNeverHoldsTheAnswers) {
    if (::access(Testing::setprivPath, X_OK) != 0)
        GTEST_SKIP() << Testing::setprivPath << " is not installed";
    const std::string race = root.Child("race");
    ASSERT_EQ(::mkdir(race.c_str(), 0755), 0);
    ASSERT_EQ(::chown(race.c_str(), 4242, 4242), 0);
    constexpr int questions = 8000;
    const std::string question = "Q: exists sha256 of file \"" + race + "/a\"\n";
    std::string asked;
    for (int n = 0; n < questions; ++n)
        asked += question;
    WriteQuestions("q.txt", asked);

    Started swapper({"/bin/sh", "-c", Testing::fileAndPipeSwapScript, "swap", race},
                    root.Child("swapper.txt"));
    ASSERT_TRUE(swapper.Running());
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(race + "/ready"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(race + "/ready"))
        << Testing::ReadWholeFile(root.Child("swapper.txt"));
    std::atomic<bool> answered{false};
    Testing::OptFoldersRun run;
    std::thread asker([&] {
        // A question that waits in the pipe's open waits for good (the pipe is gone from the
        // path once the next swap is made), so the run is bounded.
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.arguments = {"30", Testing::BuildPath(OVK_PROGRAM), "q.txt"};
        invocation.environment = {{"LC_ALL", "C"}};
        run = Testing::RunInPrivateOptFolders("/usr/bin/timeout", invocation);
        answered = true;
    });
    // The swaps go on while the questions are asked, for a few seconds at most.
    for (int wait = 0; wait < 500 && !answered; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WriteFile(race + "/stop", "");
    EXPECT_TRUE(swapper.Ended(30)) << "the swaps did not stop";
    asker.join();
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t answers = 0;
    for (const char* answer : {"A: True\n", "A: False\n", "E: "})
        for (std::size_t at = run.out.find(answer); at != std::string::npos;
             at = run.out.find(answer, at + 1))
            ++answers;
    EXPECT_EQ(answers, static_cast<std::size_t>(questions)) << run.out.substr(0, 2000);
}

// A local user empties the shared index beside its database in write-ahead-log mode again and
// again while root asks about the database: the index is never mapped (no bus error), and every
// question is answered with the rows in the log.
TEST_F(OvkProgramTest, AnIndexItsOwnerEmptiesAgainAndAgainNeverStopsTheAnswers) {
    if (::access(Testing::setprivPath, X_OK) != 0)
        GTEST_SKIP() << Testing::setprivPath << " is not installed";
    // SQLite opens by the full path: the owner must pass the test's folders on its way.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0711), 0);
    const std::string race = root.Child("race");
    ASSERT_EQ(::mkdir(race.c_str(), 0755), 0);
    ASSERT_EQ(::chown(race.c_str(), 4242, 4242), 0);
    const std::string log = root.Child("owner.txt");
    ASSERT_EQ(Testing::DatabaseOwner(race, {"make", "100"}, log).Ended(60), 0)
        << Testing::ReadWholeFile(log);
    constexpr int questions = 40;
    std::string asked;
    for (int n = 0; n < questions; ++n)
        asked +=
            "Q: number of rows of statement \"select x from t\" of sqlite database of file \"" +
            race + "/w.db\"\n";
    WriteQuestions("q.txt", asked);
    Testing::DatabaseOwner truncator(race, {"truncate"}, log);
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(race + "/ready"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(race + "/ready")) << Testing::ReadWholeFile(log);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"LC_ALL", locale}});
        EXPECT_EQ(run.status, 0) << run.err;
        std::size_t answers = 0;
        for (std::size_t at = run.out.find("A: 100\n"); at != std::string::npos;
             at = run.out.find("A: 100\n", at + 1))
            ++answers;
        EXPECT_EQ(answers, static_cast<std::size_t>(questions)) << run.out.substr(0, 2000);
    }
    WriteFile(race + "/stop", "");
    EXPECT_EQ(truncator.Ended(30), 0) << Testing::ReadWholeFile(log);
}

// Another user's databases in each shape its programs and its hands can leave them in, in a folder
// of the user's: ovk answers each as SQLite's own reader answers it, or as busy within the reader's
// bounds (two seconds while a checkpoint of the owner's runs, at once for a log longer than the
// reader takes), in both locales, and makes, removes and changes nothing of the user's.
TEST_F(OvkProgramTest, AnotherUsersDatabaseInEachShapeIsAnsweredOrBusyWithinItsBounds) {
    using namespace ForeignShapes;
    // The owner's folder must be reachable for its programs.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0711), 0);
    const std::string user = root.Child("user");
    ASSERT_EQ(::mkdir(user.c_str(), 0755), 0);
    const auto rows = [&](const std::string& name) {
        return "number of rows of statement \"select x from t\" of sqlite database of file \"" +
               user + "/" + name + "\"";
    };
    const auto tables = [&](const std::string& name) {
        return "number of tables of sqlite database of file \"" + user + "/" + name + "\"";
    };
    const auto log = [&](const std::string& name) {
        MakeLeftInTheLog(user + "/" + name, 10);
        return ReadBytes(user + "/" + name + "-wal");
    };
    const auto inFileAndLog = [&](const std::string& path) {
        MakeRollbackDatabase(path, 100);
        RunAndDie(path, "pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                        "insert into t select x + 100, v from t where x <= 20");
    };
    const std::string busy = "E: [^\n]*database is locked[^\n]*";
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string question;
        std::string answer;
    } shapes[] = {
        {"apart.db", [](const std::string& path) { MakeMarksLeftApart(path, 100); },
         rows("apart.db"), "A: 100"},
        {"forged.db",
         [](const std::string& path) {
             MakeLeftInTheLog(path, 100);
             Patch(path + "-shm", 128, std::string("\0\0\0\7", 4));
         },
         rows("forged.db"), "A: 100"},
        {"x.db",
         [](const std::string& path) {
             MakeRollbackDatabase(path, 100);
             WriteBytes(path + "-wal", std::string(33, 'x'));
         },
         rows("x.db"), "A: 100"},
        {"page.db",
         [&](const std::string& path) {
             inFileAndLog(path);
             Patch(path + "-wal", 8, std::string("\0\0\x03\0", 4));
         },
         rows("page.db"), "A: 100"},
        {"logged.db", inFileAndLog, rows("logged.db"), "A: 120"},
        {"empty.db",
         [&](const std::string& path) {
             WriteBytes(path, "");
             WriteBytes(path + "-wal", log("other.db"));
         },
         tables("empty.db"), "A: 0"},
        {"byte.db", [](const std::string& path) { WriteBytes(path, "x"); }, tables("byte.db"),
         "A: 0"},
        {"long.db",
         [&](const std::string& path) {
             inFileAndLog(path);
             ASSERT_EQ(::truncate((path + "-wal").c_str(),
                                  static_cast<off_t>(SQLite::maxForeignLogBytes + 1)),
                       0);
         },
         rows("long.db"), busy},
        {"checkpoint.db", [](const std::string& path) { MakeMarksLeftApart(path, 100); },
         rows("checkpoint.db"), busy},
    };
    std::string questions;
    std::string answers;
    for (const auto& shape : shapes) {
        shape.make(user + "/" + shape.name);
        questions += "Q: " + shape.question + "\n";
        answers += "Q: " + LiteralPattern(shape.question) + "\n" + shape.answer + "\n\n";
    }
    for (const auto& entry : std::filesystem::directory_iterator(user))
        ASSERT_EQ(::chown(entry.path().c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(user.c_str(), 4242, 4242), 0);
    WriteQuestions("q.txt", questions);
    const CheckpointLockHolder checkpoint(user + "/checkpoint.db-shm");
    ASSERT_TRUE(checkpoint.Held());
    const TreeState before = StateOf(user);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const auto started = std::chrono::steady_clock::now();
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"LC_ALL", locale}});
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, MatchesRegex(answers));
        // One wait of two seconds, for the checkpoint; nothing else waits.
        EXPECT_LT(took, std::chrono::seconds(15));
    }
    EXPECT_EQ(StateOf(user), before);
}

// A local user swaps a regular file and links to a named pipe and to a device node (made with
// /dev/null's numbers, a stand-in for one whose open acts by itself) at a path whose digest root
// asks again and again: ovk only ever looks at what the name leads to (O_PATH) and opens no pipe
// or device, as the system calls it makes show.
TEST_F(OvkProgramTest, ALinkToAPipeOrADeviceIsLookedAtAndNeverOpened) {
    if (::access(Testing::setprivPath, X_OK) != 0)
        GTEST_SKIP() << Testing::setprivPath << " is not installed";
    const char* const strace = "/usr/bin/strace";
    if (::access(strace, X_OK) != 0) GTEST_SKIP() << strace << " is not installed";
    const std::string race = root.Child("race");
    const std::string pipe = root.Child("pipe");
    const std::string node = root.Child("node");
    ASSERT_EQ(::mkdir(race.c_str(), 0755), 0);
    ASSERT_EQ(::chown(race.c_str(), 4242, 4242), 0);
    if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
        GTEST_SKIP() << made;
    const std::string file = race + "/a";
    std::string asked;
    for (int n = 0; n < 300; ++n)
        asked += "Q: exists sha256 of file \"" + file + "\"\n";
    WriteQuestions("q.txt", asked);

    Started swapper({"/bin/sh", "-c", Testing::fileAndLinksSwapScript, "swap", race, pipe, node},
                    root.Child("swapper.txt"));
    ASSERT_TRUE(swapper.Running());
    for (int wait = 0; wait < 3000 && !std::filesystem::exists(race + "/ready"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(race + "/ready"))
        << Testing::ReadWholeFile(root.Child("swapper.txt"));
    const std::string trace = root.Child("trace.txt");
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.arguments = {"-f",   "-qq", "-e", "trace=open,openat",
                                "-o",   trace, "--", Testing::BuildPath(OVK_PROGRAM),
                                "q.txt"};
        // The leak check at the end does not work under a tracer.
        invocation.environment = {{"LC_ALL", locale}, {"ASAN_OPTIONS", "detect_leaks=0"}};
        const Testing::OptFoldersRun run = Testing::RunInPrivateOptFolders(strace, invocation);
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(Testing::ReadWholeFile(trace));
        std::size_t looks = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find('"' + file + '"') == std::string::npos &&
                line.find('"' + pipe + '"') == std::string::npos &&
                line.find('"' + node + '"') == std::string::npos)
                continue;
            EXPECT_THAT(line, HasSubstr("O_PATH"));
            ++looks;
        }
        EXPECT_GT(looks, 0u) << "ovk never looked at the swapped name";
    }
    WriteFile(race + "/stop", "");
    EXPECT_TRUE(swapper.Ended(30)) << "the swaps did not stop";
}

TEST_F(OvkProgramTest, ProcessesLoginsRunLevelAndUuidsAnswerInEveryLocale) {
    logintests::FixtureMachine machine;
    machine.WriteRecords({{7, "root", "pts/0", "host1", logintests::LivePid(), "ts/0", 0},
                          {7, "daemon", "pts/1", ":0.0", 4242, "ts/1", 0},
                          {1, "", "run-level 3", "", 0, "", 0}});
    WriteQuestions("q.txt", "Q: pid of process 1\n"
                            "Q: exists process whose (name of it = \"ovk\")\n"
                            "Q: names of logged on users\n"
                            "Q: remotes of logged on users\n"
                            "Q: value of runlevel\n"
                            "Q: exists current user\n"
                            "Q: uuid \"{01234567-89AB-CDEF-0123-456789ABCDEF}\" as string\n"
                            "Q: uuid \"x\"\n");
    const std::string expected =
        "Q: pid of process 1\nA: 1\n\n"
        "Q: exists process whose (name of it = \"ovk\")\nA: True\n\n"
        "Q: names of logged on users\nA: root\nA: daemon\n\n"
        "Q: remotes of logged on users\nA: True\nA: False\n\n"
        "Q: value of runlevel\nA: 3\n\n"
        "Q: exists current user\nA: False\n\n"
        "Q: uuid \"{01234567-89AB-CDEF-0123-456789ABCDEF}\" as string\n"
        "A: 01234567-89ab-cdef-0123-456789abcdef\n\n"
        "Q: uuid \"x\"\nE: Invalid UUID string specified. Expected format: "
        "\"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\", \"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\", "
        "or \"xx xx xx xx xx xx xx xx-xx xx xx xx xx xx xx xx\", where 'x' represents a "
        "hexadecimal digit.\n\n";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run =
            Run({"q.txt"}, "",
                {{"LC_ALL", locale}, {"TZ", "UTC"}, {"ZEL_PLATFORM_ROOT", machine.Path()}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// Users whose names go beyond ASCII, logged on and in a password database of the test's own:
// "jos\xe9" written in ISO 8859-1, "ren\xc3\xa9" in UTF-8. Each is looked up as the bytes it
// was read from and answered in the local character set: in ISO 8859-1 both, as those bytes; in
// UTF-8 the second alone; in the C locale, where names are UTF-8, the second too, whose name
// ASCII cannot write.
TEST_F(OvkProgramTest, UsersNamedBeyondASCIIAreFoundByTheBytesOfTheirNames) {
    Testing::GeneratedLocale latin1("en_US", "ISO-8859-1");
    if (!latin1.Available()) GTEST_SKIP() << "localedef made no ISO-8859-1 locale";
    logintests::FixtureMachine machine;
    machine.WriteRecords({{7, "plainuser", "pts/1", "", 11, "", 0},
                          {7, "jos\xe9", "pts/2", "", 12, "", 0},
                          {7, "ren\xc3\xa9", "pts/3", "", 13, "", 0}});
    WriteQuestions("q.txt", "Q: ids of users\nQ: names of users\n");
    const std::string both = "Q: ids of users\nA: 4301\nA: 4302\nA: 4303\n\n"
                             "Q: names of users\nA: plainuser\nA: jos\xe9\nA: ren\xc3\xa9\n\n";
    const std::string ids =
        "Q: ids of users\nA: 4301\nA: 4303\n\nQ: names of users\nA: plainuser\n";
    const std::map<std::string, std::string> expected = {
        {latin1.Name(), both},
        {"C.UTF-8", ids + "A: ren\xc3\xa9\n\n"},
        {"C", ids + "E: Transcoding Failure of result\n\n"},
    };
    Testing::OptFoldersInvocation invocation = Invocation();
    invocation.passwordFile = WriteFile(work + "/passwd", "root:x:0:0:root:/root:/bin/sh\n"
                                                          "plainuser:x:4301:4301::/:/bin/sh\n"
                                                          "jos\xe9:x:4302:4302::/:/bin/sh\n"
                                                          "ren\xc3\xa9:x:4303:4303::/:/bin/sh\n");
    invocation.arguments = {"q.txt"};
    for (const auto& [locale, answers] : expected) {
        SCOPED_TRACE(locale);
        invocation.environment = {{"LC_ALL", locale}, {"ZEL_PLATFORM_ROOT", machine.Path()}};
        const Testing::OptFoldersRun run =
            Testing::RunInPrivateOptFolders(Testing::BuildPath(OVK_PROGRAM), invocation);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, answers);
    }
}

// The client is ovk's own program; ovk's context has no character-set interface, so the local
// set falls back to the process's own and the report set has no context; nor has the computer
// id, which only the agent's deployment context answers.
TEST_F(OvkProgramTest, TheClientAnswersInEveryLocale) {
    WriteQuestions("q.txt", "Q: brand of client\n"
                            "Q: build target of client\n"
                            "Q: name of client\n"
                            "Q: local character set of client\n"
                            "Q: report character set of client\n"
                            "Q: exists registration address of client\n"
                            "Q: names of modules\n"
                            "Q: number of default web browsers\n"
                            "Q: computer id\n"
                            "Q: exists registration server\n");
    const std::string expected = "Q: brand of client\nA: Tarnel\n\n"
                                 "Q: build target of client\nA: Solaris 11 Sparc\n\n"
                                 "Q: name of client\nA: ovk\n\n"
                                 "Q: local character set of client\nA: @\n\n"
                                 "Q: report character set of client\nE: No inspector context.\n\n"
                                 "Q: exists registration address of client\n"
                                 "E: No inspector context.\n\n"
                                 "Q: names of modules\nA: HostApplication\n\n"
                                 "Q: number of default web browsers\nA: 0\n\n"
                                 "Q: computer id\nE: No inspector context.\n\n"
                                 "Q: exists registration server\nA: True\n\n";
    for (const LocaleCase& locale : cLocales) {
        SCOPED_TRACE(locale.name);
        std::string answers = expected;
        answers.replace(answers.find('@'), 1, locale.characterSet);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", locale.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, answers);
    }
}

// The agent's own state: ovk's context has none of the agent's interfaces, so those phrases have
// no context (the bare executions and evaluation cycle have no string form); the usage counts
// fail with the process table's error, which names the setting when tracking is off; the agent
// context, the client's version and the power level answer as in the agent.
TEST_F(OvkProgramTest, TheAgentsOwnStateAnswersAsTheQueryToolsContextAllows) {
    WriteQuestions("q.txt", "Q: exists executions \"zel-x\"\n"
                            "Q: executions \"zel-x\"\n"
                            "Q: pending restart\n"
                            "Q: upload progress of client\n"
                            "Q: exists evaluationcycle of client\n"
                            "Q: wake on lan subnet cidr string\n"
                            "Q: application usages \"zel-x\"\n"
                            "Q: (in agent context, in proxy agent context, in pellmarch context)\n"
                            "Q: version of client = version \"" ZEL_BUILD_VERSION "\"\n"
                            "Q: power level\n"
                            "Q: number of application usage summaries\n");
    const std::string before = "Q: exists executions \"zel-x\"\nE: No inspector context.\n\n"
                               "Q: executions \"zel-x\"\n"
                               "E: The operator \"string\" is not defined.\n\n"
                               "Q: pending restart\nE: No inspector context.\n\n"
                               "Q: upload progress of client\nE: No inspector context.\n\n"
                               "Q: exists evaluationcycle of client\nE: No inspector context.\n\n"
                               "Q: wake on lan subnet cidr string\nE: No inspector context.\n\n"
                               "Q: application usages \"zel-x\"\n";
    const std::string after =
        "Q: (in agent context, in proxy agent context, in pellmarch context)\n"
        "A: True, False, False\n\n"
        "Q: version of client = version \"" ZEL_BUILD_VERSION "\"\nA: True\n\n"
        "Q: power level\nA: full battery power plugged in\n\n"
        "Q: number of application usage summaries\nA: 0\n\n";
    for (const char* tracking : {"0", "1"}) {
        SCOPED_TRACE(tracking);
        WriteClientSettings(ClientSetting("_ZELClient_UsageManager_EnableAppUsage", tracking));
        const std::string usage = std::string(tracking) == "0"
                                      ? "E: application usage inspector is disabled\n\n"
                                      : "E: No inspector context.\n\n";
        for (const LocaleCase& locale : cLocales) {
            SCOPED_TRACE(locale.name);
            const Testing::OptFoldersRun run = Run({"q.txt"}, "", locale.environment);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, before + usage + after);
        }
    }
}

// The services' programs and folders below /opt, with an /opt of the test's own.
TEST_F(OvkProgramTest, ServiceFilesAndFoldersLiveBelowOpt) {
    const std::string platform = root.Child("platform");
    const std::string opt = root.Child("opt");
    for (const std::string& folder :
         {platform + "/var/sadm/pkg/ZELRelay", platform + "/var/sadm/pkg/ZELagent",
          opt + "/ZELRelay", opt + "/ZELClient/ZELClient"})
        std::filesystem::create_directories(folder);
    WriteFile(platform + "/var/sadm/pkg/ZELRelay/pkginfo", "PKG=ZELRelay\nVERSION=9.5.2\n");
    WriteFile(platform + "/var/sadm/pkg/ZELagent/pkginfo", "PKG=ZELagent\nVERSION=9.5.1\n");
    WriteFile(opt + "/ZELRelay/ZELRelay", "relay");
    WriteQuestions("q.txt", "Q: version of relay service\n"
                            "Q: pathname of file of relay service\n"
                            "Q: pathname of folder of relay service\n"
                            "Q: exists file of service \"ZELClient\"\n"
                            "Q: pathname of folder of service \"ZELClient\"\n"
                            "Q: exists pellmarch service\n");
    const std::string expected =
        "Q: version of relay service\nA: 9.5.2\n\n"
        "Q: pathname of file of relay service\nA: /opt/ZELRelay/ZELRelay\n\n"
        "Q: pathname of folder of relay service\nA: /opt/ZELRelay\n\n"
        "Q: exists file of service \"ZELClient\"\nA: False\n\n"
        "Q: pathname of folder of service \"ZELClient\"\n"
        "A: /opt/ZELClient\n\n"
        "Q: exists pellmarch service\nA: False\n\n";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.opt = opt;
        invocation.arguments = {"q.txt"};
        invocation.environment = {{"LC_ALL", locale}, {"ZEL_PLATFORM_ROOT", platform}};
        const Testing::OptFoldersRun run =
            Testing::RunInPrivateOptFolders(Testing::BuildPath(OVK_PROGRAM), invocation);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// --- Storage folder ---------------------------------------------------------------------------

TEST_F(OvkProgramTest, AnEmptyStorageSettingStopsWithStatus255) {
    WriteClientSettings(GlobalOption("StoragePath", "\"\""));
    WriteQuestions("q.txt", "Q: 1+1\n");
    const Testing::OptFoldersRun run = Run({"q.txt"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Error: Can't find data location.\n");
    EXPECT_EQ(run.out, "");
}

// Counts the times a folder is opened while it is watched (the site list is read from the
// storage folder's data folder at start-up).
class FolderOpenWatch {
public:
    explicit FolderOpenWatch(const std::string& folder)
        : fd(::inotify_init1(IN_NONBLOCK)),
          watch(::inotify_add_watch(fd, folder.c_str(), IN_OPEN)) {}
    ~FolderOpenWatch() { ::close(fd); }
    FolderOpenWatch(const FolderOpenWatch&) = delete;
    FolderOpenWatch& operator=(const FolderOpenWatch&) = delete;

    bool Watching() const { return fd >= 0 && watch >= 0; }
    int Opens() const {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            if (length <= 0) return count;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd;
    int watch;
};

TEST_F(OvkProgramTest, TheStorageFolderIsTheSettingOrElseTheDefault) {
    const std::string defaultData = varOpt + "/ZELClient/__ZELData";
    const std::string otherStorage = root.Child("other storage");
    const std::string otherData = otherStorage + "/__ZELData";
    std::filesystem::create_directories(defaultData);
    std::filesystem::create_directories(otherData);
    WriteQuestions("q.txt", "Q: 1+1\n");
    struct Case {
        const char* name;
        std::string settings;
        const std::string& used;
        const std::string& unused;
    };
    const Case cases[] = {
        {"without the setting", "", defaultData, otherData},
        // A path with a blank, coded in the file.
        {"with the setting", GlobalOption("StoragePath", root.Child("other%20storage")), otherData,
         defaultData},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        WriteClientSettings(which.settings);
        FolderOpenWatch usedWatch(which.used);
        FolderOpenWatch unusedWatch(which.unused);
        ASSERT_TRUE(usedWatch.Watching() && unusedWatch.Watching());
        const Testing::OptFoldersRun run = Run({"q.txt"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Q: 1+1\nA: 2\n\n");
        EXPECT_GT(usedWatch.Opens(), 0);
        EXPECT_EQ(unusedWatch.Opens(), 0);
    }
}

// --- Interactive ------------------------------------------------------------------------------

TEST_F(OvkProgramTest, InteractiveQuestionsAreAnsweredWithTheirTime) {
    const Testing::OptFoldersRun run = Run({}, "1+1\n\"ab\" & \"cd\"\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, cNoMasthead);
    // The typed text is not echoed; the line feed at the end of input ends the last prompt.
    EXPECT_THAT(run.out, MatchesRegex("Q: A: 2\nT: [0-9]+\n\nQ: A: abcd\nT: [0-9]+\n\nQ: \n"));
}

TEST_F(OvkProgramTest, InteractiveWithShowTypesAndAnOutputFile) {
    const Testing::OptFoldersRun run = Run({"-showtypes", "-o", "answers.txt"}, "1+1\n");
    EXPECT_EQ(run.status, 0);
    // Only the line feed written at the end of input goes to standard output.
    EXPECT_EQ(run.out, "\n");
    EXPECT_THAT(Testing::ReadWholeFile(work + "/answers.txt"),
                MatchesRegex("Q: A: 2\nT: [0-9]+\nI: integer\n\nQ: "));
}

TEST_F(OvkProgramTest, ACharacterOutsideTheContentEncodingIsReportedAndTheNextLineAnswered) {
    const std::string input = "\"\xe2\x82\xac\"\n\"caf\xc3\xa9\"\n1+1\n";
    const std::string rest = "Q: A: caf\xc3\xa9\nT: [0-9]+\n\nQ: A: 2\nT: [0-9]+\n\nQ: \n";
    struct Case {
        const char* name;
        std::string settings;
        std::string expected; // a regular expression of the whole output
    };
    const Case cases[] = {
        // ISO-8859-1 has no euro sign: the line is refused with the character's escaped form,
        // and no empty line follows.
        {"ISO-8859-1", ClientSetting("_ZELClient_ZqvEncoding_IANAName", "ISO-8859-1"),
         "Q: E: Relevance expressions are restricted to ZQV character set\\. Invalid character: "
         "\\\\x20AC\n" +
             rest},
        {"UTF-8", ClientSetting("_ZELClient_ZqvEncoding_IANAName", "UTF-8"),
         "Q: A: \xe2\x82\xac\nT: [0-9]+\n\n" + rest},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        WriteClientSettings(which.settings);
        const Testing::OptFoldersRun run = Run({}, input, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, MatchesRegex(which.expected));
    }
}

// --- Question files ---------------------------------------------------------------------------

TEST_F(OvkProgramTest, FilesGiveQuestionAnswerErrorTimeAndTypeLines) {
    WriteQuestions("first.txt", "Q: 1+1\nQ: \"a\" & \"b\"\nQ: 1 +\n");
    WriteQuestions("second.txt", "Q: (1;2;3)\nQ: 7 = 7\n");
    struct Case {
        std::vector<std::string> options;
        std::string expected; // a regular expression of the whole output
    };
    const Case cases[] = {
        {{},
         "Q: 1\\+1\nA: 2\n\n"
         "Q: \"a\" & \"b\"\nA: ab\n\n"
         "Q: 1 \\+\nE: This expression could not be parsed.\n\n"
         "Q: \\(1;2;3\\)\nA: 1\nA: 2\nA: 3\n\n"
         "Q: 7 = 7\nA: True\n\n"},
        {{"-t", "-showtypes"},
         "Q: 1\\+1\nA: 2\nT: [0-9]+\nI: integer\n\n"
         "Q: \"a\" & \"b\"\nA: ab\nT: [0-9]+\nI: string\n\n"
         "Q: 1 \\+\nE: This expression could not be parsed.\n\n"
         "Q: \\(1;2;3\\)\nA: 1\nA: 2\nA: 3\nT: [0-9]+\nI: integer\n\n"
         "Q: 7 = 7\nA: True\nT: [0-9]+\nI: boolean\n\n"},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(::testing::PrintToString(which.options));
        std::vector<std::string> arguments = which.options;
        arguments.insert(arguments.end(), {"first.txt", "missing.txt", "second.txt"});
        const Testing::OptFoldersRun run = Run(arguments);
        // The missing file fails the run; the others are answered.
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, std::string(cNoMasthead) + "missing.txt: No such file or directory\n");
        EXPECT_THAT(run.out, MatchesRegex(which.expected));
    }
}

TEST_F(OvkProgramTest, RopesAndHtmlAreAnsweredInEveryLocale) {
    WriteQuestions("html.txt", "Q: html tag (\"a\", attr list of (\"href\", \"x\"), \"t<\")\n"
                               "Q: unordered list \"class=x\" of (html \"a\"; html \"<b>b</b>\")\n"
                               "Q: rope \"ab\" & \"cd\" contains \"bc\"\n"
                               "Q: length of rope \"\xc3\xa9\"\n"
                               "Q: \"\xc3\xa9<\" as html as decoded string = \"\xc3\xa9<\"\n"
                               "Q: br\n");
    const std::string expected =
        "Q: html tag \\(\"a\", attr list of \\(\"href\", \"x\"\\), \"t<\"\\)\n"
        "A: <a href=\"x\">t&lt;</a>\n\n"
        "Q: unordered list \"class=x\" of \\(html \"a\"; html \"<b>b</b>\"\\)\n"
        "A: <ul class=x><li>a</li><li><b>b</b></li></ul>\n\n"
        "Q: rope \"ab\" & \"cd\" contains \"bc\"\nA: True\n\n"
        "Q: length of rope \".+\"\nA: 2\n\n"
        "Q: \".+<\" as html as decoded string = \".+<\"\nA: True\n\n"
        "Q: br\nA: <br/>\n\n";
    // In ASCII the file cannot be decoded: the question in progress is dropped with the file.
    const std::string undecodable = expected.substr(0, expected.find("A: True")) +
                                    LiteralPattern(UndecodableFileLine("html.txt"));
    for (const LocaleCase& locale : cLocales) {
        SCOPED_TRACE(locale.name);
        const Testing::OptFoldersRun run = Run({"html.txt"}, "", locale.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(
            run.out,
            MatchesRegex(std::string(locale.characterSet) == "UTF-8" ? expected : undecodable));
    }
}

TEST_F(OvkProgramTest, InputsThatCannotBeReadFailTheRunAndPipesAreRead) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    std::filesystem::create_directory(work + "/folder");
    ASSERT_EQ(::mkfifo((work + "/fifo").c_str(), 0600), 0);
    // A writer for the named pipe, as a shell's process substitution would be. A reader that
    // gives up without reading must fail the test, not end it by a broken pipe.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] { WriteFile(work + "/fifo", "Q: 2+2\n"); });
    const Testing::OptFoldersRun run = Run({"folder", "fifo", "q.txt", "/dev/zero", "q.txt"});
    writer.join();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, std::string(cNoMasthead) + "folder: Is a directory\n" +
                           "/dev/zero: a line is longer than 16777216 bytes\n");
    EXPECT_EQ(run.out, "Q: 2+2\nA: 4\n\nQ: 1+1\nA: 2\n\nQ: 1+1\nA: 2\n\n");
}

TEST_F(OvkProgramTest, AnswersThatCannotBeWrittenFailTheRunWithOneMessage) {
    WriteQuestions("q.txt", "Q: 1+1\nQ: 2+2\nQ: 3+3\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        bool closedStandardOutput;
        std::string message;
    };
    const Case cases[] = {
        {"full output file",
         {"-o", "/dev/full", "q.txt"},
         "",
         false,
         "/dev/full: No space left on device\n"},
        {"full output file, interactive",
         {"-o", "/dev/full"},
         "1\n2\n",
         false,
         "/dev/full: No space left on device\n"},
        {"closed standard output", {"q.txt"}, "", true, "standard output: Bad file descriptor\n"},
        {"closed standard output, interactive",
         {},
         "1\n2\n",
         true,
         "standard output: Bad file descriptor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::OptFoldersInvocation invocation = Invocation();
        invocation.arguments = c.arguments;
        invocation.input = c.input;
        invocation.closedStandardOutput = c.closedStandardOutput;
        const Testing::OptFoldersRun run =
            Testing::RunInPrivateOptFolders(Testing::BuildPath(OVK_PROGRAM), invocation);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, cNoMasthead + c.message);
    }
}

TEST_F(OvkProgramTest, HostileInteractiveInputIsAnsweredOrRefused) {
    struct Case {
        const char* name;
        std::string input;
        int status;
        std::string out; // a regular expression of the whole output
        std::string err;
    };
    const std::string refused = "Q: E: This expression contained a character which is not "
                                "allowed\\.\n\n";
    std::string sum = "1";
    for (int n = 0; n < 99999; ++n)
        sum += "+1";
    const Case cases[] = {
        {"zero bytes", std::string("1\0+5\n2+2\n\0003\n4\n", 14), 0,
         refused + "Q: A: 4\nT: [0-9]+\n\n" + refused + "Q: A: 4\nT: [0-9]+\n\nQ: \n", ""},
        {"no line end at the end", "1+1", 0, "Q: A: 2\nT: [0-9]+\n\nQ: \n", ""},
        {"a sum of 100,000 terms", sum + "\n", 0, "Q: A: 100000\nT: [0-9]+\n\nQ: \n", ""},
        {"nesting too deep",
         std::string(100000, '(') + "1" + std::string(100000, ')') + "+" +
             [] {
                 std::string deep;
                 for (int n = 0; n < 100000; ++n)
                     deep += "-(1+";
                 return deep + "1" + std::string(100000, ')');
             }() +
             "\n",
         0, "Q: E: This expression is too deeply nested\\.\n\nQ: \n", ""},
        {"an endless line", std::string(16 * 1024 * 1024 + 1, '1'), 255,
         "Q: ", "standard input: a line is longer than 16777216 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Testing::OptFoldersRun run = Run({}, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.out, MatchesRegex(c.out));
        EXPECT_EQ(run.err, cNoMasthead + c.err);
    }
}

TEST_F(OvkProgramTest, Svr4PackagesAndPatchesAreAnsweredInEveryLocale) {
    // A machine whose package directory holds the agent's own package and one with patches.
    const std::string machine = root.Child("machine");
    const std::string packages = machine + "/var/sadm/pkg";
    std::filesystem::create_directories(packages + "/ZELagent");
    std::filesystem::create_directories(packages + "/SUNWx");
    WriteFile(packages + "/ZELagent/pkginfo",
              "PKG=ZELagent\nNAME=ZEL agent\nVERSION=1.0\nVENDOR=Tarnel\n");
    WriteFile(packages + "/SUNWx/pkginfo",
              "PKG=SUNWx\nNAME=X\nPATCHLIST=111111-03 222222-01 111111-01\n");
    WriteQuestions("q.txt", "Q: pkginfo \"ZELagent\" of pkgdb as string\n"
                            "Q: patch ids of pkgdb\n"
                            "Q: revisions of patch \"111111\" of pkgdb\n"
                            "Q: param \"PKG\" of pkginfo \"SUNWx\" of pkgdb\n"
                            "Q: exists pkginfo \"sunwx\" of pkgdb\n");
    const std::string expected =
        "Q: pkginfo \"ZELagent\" of pkgdb as string\n"
        "A: \"ZELagent\" \"1.0\" \"ZEL agent\" \"Tarnel\"\n\n"
        "Q: patch ids of pkgdb\nA: 111111-01\nA: 111111-03\nA: 222222-01\n\n"
        "Q: revisions of patch \"111111\" of pkgdb\nA: 01\nA: 03\n\n"
        "Q: param \"PKG\" of pkginfo \"SUNWx\" of pkgdb\nA: SUNWx\n\n"
        "Q: exists pkginfo \"sunwx\" of pkgdb\nA: False\n\n";
    ExpectAnswersOnMachine(machine, "q.txt", expected);

    // A machine without the agent's package has no package database.
    WriteQuestions("none.txt", "Q: exists pkgdb\n");
    const Testing::OptFoldersRun none =
        Run({"none.txt"}, "", {{"ZEL_PLATFORM_ROOT", root.Child("empty")}});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "Q: exists pkgdb\nA: False\n\n");
}

// The zone calls come from their own shared library and a zone's configuration is read through
// the XML library, which brings the shared character set and C++ libraries into a program that
// carries its own: answers read through both, and character set work after them, are whole.
TEST_F(OvkProgramTest, ZonesAreAnsweredThroughTheZoneCallsAndTheXMLLibraryInEveryLocale) {
    const std::string machine = root.Child("machine");
    std::filesystem::create_directories(machine + "/proc");
    std::filesystem::create_directories(machine + "/etc/zones");
    WriteFile(machine + "/proc/zones", "0\tglobal\t4\t1\t\tnative\t0\tTS\t0\n"
                                       "2\tbeta\t4\t1\t-m verbose\tlx\t0\tFSS\t8");
    WriteFile(machine + "/etc/zones/index", "global:installed:/\n"
                                            "alpha:installed:/zones/alpha\n"
                                            "beta:running:/zones/beta\n");
    WriteFile(machine + "/etc/zones/alpha.xml",
              "<zone name=\"alpha\" zonepath=\"/zones/alpha\" bootargs=\"-s\">"
              "<network address=\"10.0.0.2\" physical=\"net0\"/>"
              "<attr name=\"comment\" value=\"a zone\"/></zone>");
    WriteQuestions("q.txt", "Q: names of zones\n"
                            "Q: boot argument 2 of zone \"beta\"\n"
                            "Q: comment of zone \"alpha\"\n"
                            "Q: addresses of network interfaces of zone \"alpha\"\n"
                            "Q: comment of zone \"alpha\" as uppercase\n");
    const std::string expected = "Q: names of zones\nA: global\nA: beta\nA: alpha\n\n"
                                 "Q: boot argument 2 of zone \"beta\"\nA: verbose\n\n"
                                 "Q: comment of zone \"alpha\"\nA: a zone\n\n"
                                 "Q: addresses of network interfaces of zone \"alpha\"\n"
                                 "A: 10.0.0.2\n\n"
                                 "Q: comment of zone \"alpha\" as uppercase\nA: A ZONE\n\n";
    ExpectAnswersOnMachine(machine, "q.txt", expected);
}

TEST_F(OvkProgramTest, ThePortableInspectorsAnswerInEveryLocale) {
    WriteQuestions("portable.txt", "Q: keys of json of \"{%22b%22:1,%22a%22:[1, 2]}\"\n"
                                   "Q: path \"$.a[1]\" of json of \"{%22a%22:[5,6]}\"\n"
                                   "Q: json of \"[1,\"\n"
                                   "Q: format \"{1}{0}\" + \"a\" + \"b\"\n"
                                   "Q: format \"{x}\"\n"
                                   "Q: format \"{2}\" + \"a\" + \"b\"\n"
                                   "Q: integers in (1, 10, 4)\n"
                                   "Q: integers in (1, 10, 0)\n"
                                   "Q: conjunction of (true; false)\n"
                                   "Q: product of (2; 3)\n"
                                   "Q: numeric value of \"-42\"\n"
                                   "Q: base64 encode \"a\"\n"
                                   "Q: percent encode \"a b%25c\"\n"
                                   "Q: tuple string of (\"a\"; \"b, c\")\n"
                                   "Q: fips mode of cryptography\n"
                                   "Q: version of cryptography starts with \"OpenSSL 3.\"\n");
    // Answer lines escape "%" themselves: the encoded "a b%25c" shows as "a b%2525c".
    const std::string expected =
        "Q: keys of json of \"{%22b%22:1,%22a%22:[1, 2]}\"\nA: a : [1,2]\nA: b : 1\n\n"
        "Q: path \"$.a[1]\" of json of \"{%22a%22:[5,6]}\"\nA: 6\n\n"
        "Q: json of \"[1,\"\nE: The expression could not be evaluated: InvalidJSON\n\n"
        "Q: format \"{1}{0}\" + \"a\" + \"b\"\nA: ba\n\n"
        "Q: format \"{x}\"\n"
        "E: The expression could not be evaluated: Invalid non-numeric format key: x\n\n"
        "Q: format \"{2}\" + \"a\" + \"b\"\n"
        "E: The expression could not be evaluated: Invalid format argument count: expected 3, "
        "found 2\n\n"
        "Q: integers in (1, 10, 4)\nA: 1\nA: 5\nA: 9\n\n"
        "Q: integers in (1, 10, 0)\n"
        "E: The expression could not be evaluated: \"integers in\" step argument must not be "
        "0\n\n"
        "Q: conjunction of (true; false)\nA: False\n\n"
        "Q: product of (2; 3)\nA: 6\n\n"
        "Q: numeric value of \"-42\"\nA: 42\n\n"
        "Q: base64 encode \"a\"\nA: YQ==\n\n"
        "Q: percent encode \"a b%25c\"\nA: a b%2525c\n\n"
        "Q: tuple string of (\"a\"; \"b, c\")\nA: a, ( b, c )\n\n"
        "Q: fips mode of cryptography\nA: False\n\n"
        "Q: version of cryptography starts with \"OpenSSL 3.\"\nA: True\n\n";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const Testing::OptFoldersRun run =
            Run({"portable.txt"}, "", {{"LC_ALL", locale}, {"TZ", "UTC"}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

TEST_F(OvkProgramTest, TheJSONOfFilesIsAnsweredInEveryLocale) {
    WriteFile(work + "/caf\xc3\xa9.json", "{\"b\": [1, 2], \"\xc3\xa9\": \"x\"}");
    WriteFile(work + "/null.json", "null");
    WriteFile(work + "/bad.json", "{\"a\": }");
    const std::string none = "E: Singular expression refers to nonexistent object.\n";
    // The malformed file fails its own question only; the next one is answered.
    const std::pair<std::string, std::string> questions[] = {
        {"keys of json of file \"@/caf\xc3\xa9.json\"", "A: b : [1,2]\nA: \xc3\xa9 : x\n"},
        {"exists json of file \"@/null.json\"", "A: False\n"},
        {"json of file \"@/null.json\"", none},
        {"json of file \"@/bad.json\"", "E: The expression could not be evaluated: InvalidJSON\n"},
        {"json of file \"@/gone.json\"", none},
        {"type of json of file \"@/caf\xc3\xa9.json\"", "A: json object\n"},
    };
    std::string asked;
    std::string expected;
    for (const auto& [question, answer] : questions) {
        std::string placed = question;
        placed.replace(placed.find('@'), 1, work);
        asked += "Q: " + placed + "\n";
        expected += "Q: " + placed + "\n" + answer + "\n";
    }
    WriteQuestions("q.txt", asked);
    for (const LocaleCase& locale : cLocales) {
        SCOPED_TRACE(locale.name);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", locale.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(locale.characterSet) == "UTF-8"
                               ? expected
                               : UndecodableFileLine("q.txt"));
    }
    EXPECT_EQ(Testing::ReadWholeFile(work + "/bad.json"), "{\"a\": }");
}

TEST_F(OvkProgramTest, FilesystemObjectsLinksSpecialFilesAndContentAnswerInEveryLocale) {
    std::filesystem::create_directory(work + "/d");
    ASSERT_EQ(::chmod((work + "/d").c_str(), 0755), 0);
    std::filesystem::create_symlink("/nowhere", work + "/dangling");
    WriteFile(work + "/v.ini", "x=1\n[Main]\n key = some value \n=skip\n[Bad\ny=2\n");
    const std::string none = "E: Singular expression refers to nonexistent object.\n";
    const std::pair<std::string, std::string> questions[] = {
        {"user mask of folder \"@/d\"", "A: 7\n"},
        {"(group mask of it, other mask of it, other write of it) of folder \"@/d\"",
         "A: 5, 5, False\n"},
        {"value of symlink \"@/dangling\"", "A: /nowhere\n"},
        {"value accessible of symlink \"@/dangling\"", "A: False\n"},
        {"file (symlink \"@/dangling\")", none},
        {"(device type of it, major of it, minor of it) of device file \"/dev/null\"",
         "A: char, 1, 3\n"},
        {"variables of file \"@/v.ini\"", "A: .x=1\nA: [Main].key=some value\nA: [Main].y=2\n"},
        {"content of file \"@/v.ini\" as uppercase contains \"KEY\"", "A: True\n"},
        {"byte 0 of file \"@/v.ini\"", "A: 120\n"},
    };
    std::string asked;
    std::string expected;
    for (const auto& [question, answer] : questions) {
        std::string placed = question;
        if (const auto at = placed.find('@'); at != std::string::npos) placed.replace(at, 1, work);
        asked += "Q: " + placed + "\n";
        expected += "Q: " + placed + "\n" + answer + "\n";
    }
    WriteQuestions("q.txt", asked);
    for (const LocaleCase& locale : cLocales) {
        SCOPED_TRACE(locale.name);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", locale.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// A folder tree whose paths pass the longest the system takes: 17 folders of 250-byte names with
// a file at the bottom. Every folder and the file are found; a question that must open the file
// by its path fails with that error rather than leave the file out.
TEST_F(OvkProgramTest, DescendantsPastTheLongestPathAreFoundInEveryLocale) {
    const std::string top = work + "/deep";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    const Testing::NamedFolderChain chain(top, std::vector<std::string>(17, std::string(250, 'n')),
                                          "hidden.txt");
    ASSERT_TRUE(chain.Whole());
    // The message names the file by as much of its path as a message holds.
    const std::pair<std::string, std::string> questions[] = {
        {"number of descendant folders of folder \"@\"", "A: 17\n"},
        {"exists descendants whose (name of it = \"hidden.txt\") of folder \"@\"", "A: True\n"},
        {"sizes of descendants of folder \"@\"", "A: 0\n"},
        {"sha1s of descendants of folder \"@\"",
         "E: The expression could not be evaluated: File error \"DirectoryNotFoundError\" on \"" +
             top + "/nnnn"},
    };
    std::string asked;
    std::string expected;
    for (const auto& [question, answer] : questions) {
        std::string placed = question;
        placed.replace(placed.find('@'), 1, top);
        asked += "Q: " + placed + "\n";
        expected += "Q: " + placed + "\n" + answer + (answer.back() == '\n' ? "\n" : "");
    }
    WriteQuestions("q.txt", asked);
    for (const LocaleCase& locale : cLocales) {
        SCOPED_TRACE(locale.name);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", locale.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, StartsWith(expected));
    }
}

// --- Co-process -------------------------------------------------------------------------------

class OvkCoprocessTest : public OvkProgramTest {
protected:
    void SetUp() override {
        OvkProgramTest::SetUp();
        if (IsSkipped()) return;
        // The manager starts the program through the launcher, which gives it the test folders;
        // the input file and output file are ignored in co-process mode.
        manager.programPath = Testing::BuildPath(OVK_TEST_LAUNCHER);
        manager.programArguments = {
            varOpt, etcOpt,           Testing::BuildPath(OVK_PROGRAM), "-qc", "missing.txt",
            "-o",   work + "/out.txt"};
        manager.headerTimeoutMs = 120000;
    }

    std::string Ask(const std::string& question, std::uint32_t maxQueryTime) {
        return AskCoprocess(manager, question, maxQueryTime);
    }

    ChildWorker::Manager manager;
};

TEST_F(OvkCoprocessTest, AnswersQuestionsAndCutsOneThatRunsPastItsTime) {
    EXPECT_EQ(Ask("1+1", 10), "\r\nA: 2\r\n");
    const int pid = manager.childProcessId();
    EXPECT_EQ(Ask("1 +", 10), "\r\nE: This expression could not be parsed.\r\n");

    const std::string response = Ask(cLongQuestion, 1);
    const std::string message = "E: The query running time exceeded the allowed time.\r\n";
    ASSERT_GE(response.size(), message.size()) << response;
    EXPECT_EQ(response.substr(response.size() - message.size()), message);

    // The same co-process goes on answering.
    EXPECT_EQ(Ask("\"a\" & \"b\"", 10), "\r\nA: ab\r\n");
    std::string sum = "1", deep;
    for (int n = 0; n < 99999; ++n) {
        sum += "+1";
        deep += "-(1+";
    }
    EXPECT_EQ(Ask(sum, 60), "\r\nA: 100000\r\n");
    EXPECT_EQ(Ask(deep + "1" + std::string(99999, ')'), 60),
              "\r\nE: This expression is too deeply nested.\r\n");
    EXPECT_EQ(manager.childProcessId(), pid);
    manager.terminateChild();
    EXPECT_FALSE(std::filesystem::exists(work + "/out.txt"));
}

TEST_F(OvkCoprocessTest, ARequestPastTheLimitEndsTheConversationWithAnError) {
    // Chunks that never end a request: the co-process refuses the request once it passes 16 MiB
    // instead of holding all of it.
    const std::string chunk(65536, 'x');
    bool refused = false;
    std::size_t sent = 0;
    try {
        for (; sent < 2000; ++sent)
            manager.sendRequestData(chunk.data(), chunk.size(), false);
    } catch (const ChildWorker::ErrorWithDebugInfo& failure) {
        refused = failure.toString().find("RequestTooLarge") != std::string::npos;
        EXPECT_TRUE(refused) << failure.toString();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(sent, 16u * 1024 * 1024 / chunk.size());
}

// --- What ovk leaves alone --------------------------------------------------------------------

TEST_F(OvkProgramTest, TheSettingsFilesAndTheAgentFoldersAreLeftAsTheyWere) {
    WriteClientSettings(ClientSetting("_ZELClient_ClientEncoding_OverrideToUTF8", "0") +
                        ClientSetting("_ZELClient_Cryptography_FipsMode", "none"));
    WriteSettings("ZELRelay/zelrelay.config", GlobalOption("Other", "1"));
    std::filesystem::create_directories(varOpt + "/ZELClient/__ZELData/__Global");
    WriteQuestions("q.txt", "Q: 1+1\n");
    const TreeState before = StateOf(varOpt);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    };
    const Case cases[] = {{"files", {"-t", "q.txt"}, ""}, {"interactive", {}, "1+1\n"}};
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        const Testing::OptFoldersRun run = Run(which.arguments, which.input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("A: 2\n"));
        EXPECT_EQ(StateOf(varOpt), before);
    }
    {
        SCOPED_TRACE("co-process");
        ChildWorker::Manager manager;
        manager.programPath = Testing::BuildPath(OVK_TEST_LAUNCHER);
        manager.programArguments = {varOpt, etcOpt, Testing::BuildPath(OVK_PROGRAM), "-qc"};
        const std::string payload =
            DataSerialize(FastQuestionEvaluationData{"1+1", 10, 0, 5, 10, ""});
        manager.sendRequestData(payload.data(), payload.size(), true);
        ASSERT_TRUE(manager.fetchResponseData());
        const auto& data = manager.peekResponseData();
        EXPECT_EQ(std::string(data.begin(), data.end()), "\r\nA: 2\r\n");
        while (manager.fetchResponseData()) {
        }
        manager.terminateChild();
        EXPECT_EQ(StateOf(varOpt), before);
    }
}

TEST_F(OvkProgramTest, ADumpPathNamingAFolderIsReportedAndTheFolderKept) {
    const std::string dump = work + "/catalogue";
    std::filesystem::create_directories(dump + "/inner");
    WriteFile(dump + "/inner/kept.txt", "kept");
    WriteQuestions("q.txt", "Q: 1+1\nQ: \"x\"\n");
    const Testing::OptFoldersRun run = Run({"q.txt"}, "", {{"OVKDumpInspectorsFilePath", dump}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "E: Invalid inspectors dump file path: '" + dump +
                           "'\nQ: 1+1\nA: 2\n\nQ: \"x\"\nA: x\n\n");
    EXPECT_TRUE(std::filesystem::is_directory(dump));
    EXPECT_EQ(Testing::ReadWholeFile(dump + "/inner/kept.txt"), "kept");
}

// --- Masthead and crypto set-up ---------------------------------------------------------------

TEST_F(OvkProgramTest, TheMastheadMessageTellsWhichMastheadIsUsed) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    struct Case {
        const char* name;
        bool defaultExists;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string message;
    };
    const Case cases[] = {
        {"none", false, {}, cNoMasthead},
        {"default",
         true,
         {},
         "Default masthead location, using /etc/opt/ZELClient/actionsite.azqm\n"},
        {"named",
         true,
         {{"ZELClientActionMastheadPath", "/srv/missing.azqm"}},
         "ZELClientActionMastheadPath set, using /srv/missing.azqm\n"},
        {"named, not ASCII",
         false,
         {{"ZELClientActionMastheadPath", "/srv/caf\xc3\xa9.azqm"}},
         "ZELClientActionMastheadPath set, using /srv/caf\xc3\xa9.azqm\n"},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        std::filesystem::remove_all(etcOpt + "/ZELClient");
        if (which.defaultExists) {
            std::filesystem::create_directories(etcOpt + "/ZELClient");
            WriteFile(etcOpt + "/ZELClient/actionsite.azqm",
                      MastheadTesting::Signed(MastheadTesting::Entity("Subject: s\n")));
        }
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", which.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, which.message);
        EXPECT_EQ(run.out, "Q: 1+1\nA: 2\n\n");
    }
}

TEST_F(OvkProgramTest, CryptoSetUpFailuresStopWithStatus255) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    const std::string noLibrary = root.Child("no-crypto");
    ASSERT_EQ(::mkdir(noLibrary.c_str(), 0755), 0);
    // A library that loads but has none of the crypto functions: the C library.
    const std::string wrongLibrary = root.Child("wrong-crypto");
    ASSERT_EQ(::mkdir(wrongLibrary.c_str(), 0755), 0);
    Dl_info libc{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &libc), 0);
    std::filesystem::create_symlink(libc.dli_fname, wrongLibrary + "/libZELcrypto.so");

    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string message; // a regular expression of standard error after the masthead line
    };
    const Case cases[] = {
        {"missing library",
         "",
         {{"ZEL_LIBPATH", noLibrary}},
         "Missing library: Dynamic library failed to load \\(" + noLibrary +
             "/libZELcrypto\\.so\\): .+\n"},
        {"missing function",
         "",
         {{"ZEL_LIBPATH", wrongLibrary}},
         "Missing function '[A-Za-z0-9_]+' from libZELcrypto\\.\n"},
        // FIPS mode required by the setting, on a computer without a FIPS provider.
        {"FIPS mode required",
         ClientSetting("_ZELClient_Cryptography_FipsMode", "required"),
         {},
         "Cryptographic module failed to initialize required FIPS mode: .+\n"},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        WriteClientSettings(which.settings);
        const Testing::OptFoldersRun run = Run({"q.txt"}, "", which.environment);
        EXPECT_EQ(run.status, 255);
        EXPECT_THAT(run.err, MatchesRegex(std::string(cNoMasthead) + which.message));
        EXPECT_EQ(run.out, "");
    }
}

// Run through PATH, the program's first argument is its bare name; the crypto library is still
// looked for beside the program, never in the caller's current folder.
TEST_F(OvkProgramTest, TheCryptoLibraryComesFromBesideTheProgramWhateverItsName) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    WriteFile(work + "/ovk", "");
    Dl_info libc{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &libc), 0);
    std::filesystem::create_symlink(libc.dli_fname, work + "/libZELcrypto.so");
    Testing::OptFoldersInvocation invocation = Invocation();
    invocation.programName = "ovk";
    invocation.arguments = {"q.txt"};
    const Testing::OptFoldersRun run =
        Testing::RunInPrivateOptFolders(Testing::BuildPath(OVK_PROGRAM), invocation);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Q: 1+1\nA: 2\n\n");
}

TEST_F(OvkProgramTest, TheMastheadFileTakesPartInTheCryptoSetUp) {
    WriteQuestions("q.txt", "Q: 1+1\n");
    const std::string masthead = root.Child("site.azqm");
    struct Case {
        const char* name;
        std::string content;
        int status;
        std::string message; // a regular expression of standard error after the masthead line
        std::string out;
    };
    const Case cases[] = {
        // FIPS mode asked for by the masthead is optional: on a computer without a FIPS provider
        // the failure is told and ovk goes on.
        {"FIPS mode wanted by the masthead",
         MastheadTesting::Signed(MastheadTesting::Entity("x-zel-require-fips-cryptography: 1\n")),
         0, "Cryptographic module failed to enter optional FIPS mode: [^\n]+\n.*",
         "Q: 1+1\nA: 2\n\n"},
        {"no FIPS header",
         MastheadTesting::Signed(MastheadTesting::Entity("x-zel-require-fips-cryptography: 0\n")),
         0, "", "Q: 1+1\nA: 2\n\n"},
        {"not a masthead", "not a masthead", 255,
         "Failed to refresh fips mode configuration: NotASignedMessage\n", ""},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        WriteFile(masthead, which.content);
        const Testing::OptFoldersRun run =
            Run({"q.txt"}, "", {{"ZELClientActionMastheadPath", masthead}});
        EXPECT_EQ(run.status, which.status) << run.err;
        EXPECT_THAT(run.err, MatchesRegex("ZELClientActionMastheadPath set, using " + masthead +
                                          "\n" + which.message));
        EXPECT_EQ(run.out, which.out);
    }
}

} // namespace
