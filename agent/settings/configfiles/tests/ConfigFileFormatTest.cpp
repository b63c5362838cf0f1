// Reading and writing the INI layout of the configuration files, and replacing a file on disk.
#include "agent/settings/configfiles/ConfigFileFormat.h"

#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The sorted names in the folder at `path`.
std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Value(const ConfigDictionary& dictionary, const std::string& key) {
    const std::string* value = dictionary.Get(key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

struct LineCase {
    const char* what;
    std::string line;
    std::optional<std::string> value; // of "s:k"; nothing when the line must be ignored
    friend std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.what; }
};

class ValueLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(ValueLineTable, ReadsTheValueAsTheFileFormatSays) {
    const auto dictionary = ParseConfigText("[s]\n" + GetParam().line + "\n[t]\nk = other\n");
    EXPECT_EQ(Value(dictionary, "s:k"), GetParam().value) << GetParam().what;
    EXPECT_EQ(Value(dictionary, "t:k"), "other") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ValueLineTable,
    ::testing::Values(
        LineCase{"plain", "k = v", "v"}, LineCase{"no blanks around =", "k=v", "v"},
        LineCase{"leading white space", " \t k =  v", "v"},
        LineCase{"trailing white space and CR", "k = v  \t\r", "v"},
        LineCase{"no comment after a value", "k = a;b #c", "a;b #c"},
        LineCase{"quoted", "k = \"a b\" tail", "a b"},
        LineCase{"quote to end of line", "k = \"abc", "abc"},
        LineCase{"two double quotes", "k = \"\"", ""},
        LineCase{"two double quotes and CR", "k = \"\"\r", ""},
        LineCase{"two single quotes", "k = ''", ""}, LineCase{"escapes", "k = a%20b%25", "a b%"},
        LineCase{"bytes that are not UTF-8", "k = \xff\xfe\x80", "\xff\xfe\x80"},
        LineCase{"NUL inside the value", "k = a\0b"s, "a\0b"s},
        LineCase{"nothing after =", "k =", std::nullopt},
        LineCase{"only blanks after =", "k =   \r", std::nullopt},
        LineCase{"no =", "k v", std::nullopt}, LineCase{"comment ;", "; k = v", std::nullopt},
        LineCase{"comment #", "  # k = v", std::nullopt},
        LineCase{"bad escape", "k = 100%", std::nullopt},
        LineCase{"short escape", "k = %4", std::nullopt},
        LineCase{"over-long line", "k = " + std::string(cMaxConfigLine, 'x'), std::nullopt}));

TEST(ConfigFileFormat, NamesKeepTheirCaseAndMatchWithoutIt) {
    const auto dictionary = ParseConfigText("[Software\\Sec]\nEffective Date = 1\n");
    EXPECT_EQ(Value(dictionary, "software\\sec:effective date"), "1");
    EXPECT_EQ(Value(dictionary, "SOFTWARE\\SEC:EFFECTIVE DATE"), "1");
    ASSERT_EQ(dictionary.Size(), 2u);
    EXPECT_EQ(dictionary.At(0).key, "Software\\Sec");
    EXPECT_EQ(dictionary.At(1).key, "Software\\Sec:Effective Date");
}

TEST(ConfigFileFormat, ASectionNameEndsAtTheLastBracket) {
    const auto dictionary = ParseConfigText("[a[1]]b] ; a comment\r\nk = v\n[plain\n x = y\n");
    EXPECT_EQ(Value(dictionary, "a[1]]b:k"), "v");
    EXPECT_EQ(Value(dictionary, "plain:x"), "y");
}

TEST(ConfigFileFormat, ValuesBeforeTheFirstSectionBelongToNone) {
    const auto dictionary = ParseConfigText("k = v\n[s]\nk = w\n");
    EXPECT_EQ(Value(dictionary, ":k"), "v");
    EXPECT_EQ(Value(dictionary, "s:k"), "w");
}

TEST(ConfigFileFormat, ALaterLineReplacesAnEarlierValueInPlace) {
    const auto dictionary = ParseConfigText("[s]\na = 1\nb = 2\nA = 3\n");
    EXPECT_EQ(Value(dictionary, "s:a"), "3");
    EXPECT_EQ(dictionary.At(1).key, "s:a");
    EXPECT_EQ(dictionary.At(2).key, "s:b");
}

TEST(ConfigFileFormat, MalformedLinesAreSkippedAndTheRestLoads) {
    const std::string text = "[s]\n"
                             "good1 = 1\n"
                             "bad = %zz\n" +
                             std::string(100000, 'q') + " = 5\n" + "[" + std::string(5000, 's') +
                             "]\n" +
                             "lost = under the over-long section\n"
                             "[t]\n"
                             "good2 = 2\n"
                             "truncated = no line feed at the end";
    const auto dictionary = ParseConfigText(text);
    EXPECT_EQ(Value(dictionary, "s:good1"), "1");
    EXPECT_EQ(Value(dictionary, "s:bad"), std::nullopt);
    // The values of an over-long section line are not taken for values of the section before.
    EXPECT_EQ(Value(dictionary, "s:lost"), std::nullopt);
    EXPECT_EQ(Value(dictionary, "t:good2"), "2");
    EXPECT_EQ(Value(dictionary, "t:truncated"), "no line feed at the end");
    EXPECT_EQ(dictionary.Size(), 5u);
}

TEST(ConfigFileFormat, KeysBeyondTheLimitAreDropped) {
    const std::string section(cMaxConfigKey - 2, 's');
    const auto dictionary = ParseConfigText("[" + section + "]\nk = fits\nkk = too long\n");
    EXPECT_EQ(Value(dictionary, section + ":k"), "fits");
    EXPECT_EQ(Value(dictionary, section + ":kk"), std::nullopt);
}

TEST(ConfigFileFormat, WritesPaddedValuesUnderTheirSections) {
    ConfigDictionary dictionary;
    dictionary.Set("First", std::nullopt);
    dictionary.Set("Empty", std::nullopt);
    dictionary.Set("First:value", "a b");
    dictionary.Set("Second", std::nullopt);
    dictionary.Set("Second:a name of more than thirty bytes", "");
    dictionary.Set("first:effective date", "x");
    dictionary.Set("Second:gone", std::nullopt);
    EXPECT_EQ(FormatConfigDictionary(dictionary), "\n[First]\n"
                                                  "value                          = a%20b\n"
                                                  "effective date                 = x\n"
                                                  "\n[Second]\n"
                                                  "a name of more than thirty bytes = \"\"\n"
                                                  "\n");
}

TEST(ConfigFileFormat, WritesPlainLinesWithoutSections) {
    ConfigDictionary dictionary;
    dictionary.Set("a:b", "1 2");
    dictionary.Set("c:d", std::nullopt);
    dictionary.Set(":before", "x");
    EXPECT_EQ(FormatConfigDictionary(dictionary), "a:b = 1%202\nbefore = x\n");
    // Values before any section read back under the same keys.
    const auto reread = ParseConfigText(*FormatConfigDictionary(ParseConfigText("k = v\n")));
    EXPECT_EQ(Value(reread, ":k"), "v");
}

TEST(ConfigFileFormat, WhatIsWrittenReadsBackTheSame) {
    std::mt19937 random(7);
    auto text = [&random](std::size_t most) {
        std::string bytes(random() % most, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() % 256);
        return bytes;
    };
    for (int round = 0; round < 50; ++round) {
        ConfigDictionary written;
        for (int section = 0; section < 5; ++section) {
            const std::string name = "Section " + std::to_string(section) + "\\x[y]";
            written.Set(name, std::nullopt);
            for (int value = 0; value < 4; ++value)
                written.Set(name + ":name " + std::to_string(value), text(200));
        }
        const auto read = ParseConfigText(*FormatConfigDictionary(written));
        ASSERT_EQ(read.Size(), written.Size());
        for (std::size_t i = 0; i < read.Size(); ++i) {
            EXPECT_EQ(read.At(i).key, written.At(i).key);
            EXPECT_EQ(read.At(i).value, written.At(i).value);
        }
    }
}

TEST(ConfigFileFormat, ValuesThatWouldNotReadBackDoNotFit) {
    EXPECT_TRUE(ConfigValueFits("s", "value", std::string(3000, 'x')));
    EXPECT_FALSE(ConfigValueFits("s", "value", std::string(3100, 'x')));
    // Coded bytes count three.
    EXPECT_FALSE(ConfigValueFits("s", "value", std::string(1100, ' ')));
    EXPECT_FALSE(ConfigValueFits(std::string(cMaxConfigKey, 's'), "value", "1"));
    for (const char* name : {"a=b", "line\nfeed", " lead", "trail ", ";x", "#x", "[x"})
        EXPECT_FALSE(ConfigValueFits("s", name, "1")) << name;
    for (const char* section : {"a:b", "a\nb", "a\rb"})
        EXPECT_FALSE(ConfigValueFits(section, "value", "1")) << section;
}

TEST(ConfigFileFormat, ValuesOfASectionWithAColonAreDropped) {
    const auto dictionary = ParseConfigText("[s]\na = 1\n[x:y]\nb = 2\n[t]\nc = 3\n");
    EXPECT_EQ(Value(dictionary, "s:a"), "1");
    EXPECT_EQ(Value(dictionary, "x:y:b"), std::nullopt);
    EXPECT_EQ(Value(dictionary, "t:c"), "3");
}

class ReplaceConfigFileTest : public ::testing::Test {
protected:
    ConfigDictionary Dictionary(const std::string& value) {
        ConfigDictionary dictionary;
        dictionary.Set("s", std::nullopt);
        dictionary.Set("s:k", value);
        return dictionary;
    }
    Testing::TemporaryFolder folder;
    std::string path = folder.Child("file.config");
};

TEST_F(ReplaceConfigFileTest, RenamesACompleteNewFileOverTheOld) {
    folder.WriteFile("file.config", "old content\n");
    // A second name of the old file: a write in place would change it too.
    ASSERT_EQ(::link(path.c_str(), folder.Child("old").c_str()), 0);
    ASSERT_TRUE(ReplaceConfigFile(Dictionary("new"), path, ReplacementMode{0640, true}));
    EXPECT_EQ(Testing::ReadWholeFile(path), "\n[s]\nk                              = new\n\n");
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("old")), "old content\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_NE(::access((path + ".tmp").c_str(), F_OK), 0);
}

TEST_F(ReplaceConfigFileTest, AStaleTemporaryFileIsReplacedNotReused) {
    folder.WriteFile("file.config.tmp", "stale");
    ::chmod((path + ".tmp").c_str(), 0666);
    ASSERT_TRUE(ReplaceConfigFile(Dictionary("v"), path, ReplacementMode{0600, true}));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(ReplaceConfigFileTest, AFailedWriteLeavesThePreviousFile) {
    folder.WriteFile("file.config", "old content\n");
    // A value too long to be coded fails the write half-way.
    EXPECT_FALSE(ReplaceConfigFile(Dictionary(std::string(4000, 'v')), path, ReplacementMode{}));
    EXPECT_EQ(Testing::ReadWholeFile(path), "old content\n");
    // A rename that fails: a folder holds the name.
    const std::string taken = folder.Child("taken");
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    folder.WriteFile("taken/inside", "");
    EXPECT_FALSE(ReplaceConfigFile(Dictionary("new"), taken, ReplacementMode{}));
    EXPECT_EQ(Testing::ReadWholeFile(taken + "/inside"), "");
    // No temporary file stays behind either way.
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"file.config", "taken"}));
}

TEST_F(ReplaceConfigFileTest, TheNewFileGetsItsModeLessTheUmaskUnlessExact) {
    const mode_t mask = ::umask(027);
    const bool replaced = ReplaceConfigFile(Dictionary("v"), path, ReplacementMode{0666, false});
    ::umask(mask);
    ASSERT_TRUE(replaced);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// The text that writer `writer` puts in the file at its round `round`: large enough that a reader
// could catch it half-written, and recognisable whole.
ConfigDictionary RoundDictionary(int writer, int round) {
    ConfigDictionary dictionary;
    for (int section = 0; section < 40; ++section) {
        const std::string name = "section" + std::to_string(section);
        dictionary.Set(name, std::nullopt);
        dictionary.Set(name + ":value", std::string(400, static_cast<char>('a' + section % 26)));
    }
    dictionary.Set("last", std::nullopt);
    dictionary.Set("last:writer", std::to_string(writer));
    dictionary.Set("last:round", std::to_string(round));
    return dictionary;
}

// Whether `text` is exactly what one writer wrote in one of its rounds.
bool IsAWholeRound(const std::string& text) {
    const ConfigDictionary read = ParseConfigText(text);
    const std::string* writer = read.Get("last:writer");
    const std::string* round = read.Get("last:round");
    if (!writer || !round) return false;
    const auto written =
        FormatConfigDictionary(RoundDictionary(std::stoi(*writer), std::stoi(*round)));
    return written && *written == text;
}

TEST_F(ReplaceConfigFileTest, TwoWritersAndAReaderAlwaysSeeAWholeFile) {
    constexpr int rounds = 300;
    ASSERT_TRUE(ReplaceConfigFile(RoundDictionary(0, 0), path, ReplacementMode{}));
    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int round = 1; round <= rounds; ++round)
                if (!ReplaceConfigFile(RoundDictionary(writer, round), path, ReplacementMode{}))
                    ++failed;
            ::_exit(failed > 0 ? 1 : 0);
        }
        writers.push_back(pid);
    }
    int reads = 0;
    int partial = 0;
    std::vector<int> statuses;
    while (statuses.size() < writers.size()) {
        ++reads;
        if (!IsAWholeRound(Testing::ReadWholeFile(path))) ++partial;
        for (const pid_t pid : writers) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) statuses.push_back(status);
        }
    }
    for (const int status : statuses) {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer saw a write fail";
    }
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    // The file holds the last round of one of the writers, and nothing else is left behind.
    const ConfigDictionary left = ParseConfigText(Testing::ReadWholeFile(path));
    ASSERT_NE(left.Get("last:round"), nullptr);
    EXPECT_EQ(*left.Get("last:round"), std::to_string(rounds));
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"file.config"});
}

TEST_F(ReplaceConfigFileTest, MissingDictionaryOrDescriptorFailsToWrite) {
    ConfigDictionary dictionary;
    EXPECT_EQ(WriteConfigDictionary(nullptr, 1), -1);
    EXPECT_EQ(WriteConfigDictionary(&dictionary, -1), -1);
}

TEST_F(ReplaceConfigFileTest, LoadingAMissingOrUnreadableFileGivesNothing) {
    EXPECT_FALSE(LoadConfigFile(folder.Child("missing")));
    ASSERT_EQ(::mkdir(folder.Child("folder").c_str(), 0700), 0);
    EXPECT_FALSE(LoadConfigFile(folder.Child("folder")));
}

} // namespace
