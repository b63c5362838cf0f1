// The content-type table: lookups by the exact extension, the built-in entries alone, the file
// written where none is, the lines a file adds, ignores and reports, and a file that cannot be
// read, in either locale.
#include "agent/webserver/contenttypes/ReadContentType.h"

#include "agent/webserver/config/tests/RecordingLogger.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

std::string TypeOf(const ReadContentType& table, const std::string& path) {
    return UTF8ToStd(table.GetContentType(At(path)));
}

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ReadContentTypeTest : public ::testing::TestWithParam<const char*> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on in the wrong
    // locale.
    void SetUp() override { ASSERT_TRUE(locale.Use(GetParam())); }

    Testing::ScopedLocale locale;
    // Declared before `installed`, which refers to it: members are destroyed in reverse order, so
    // the installation ends while the logger still exists.
    RecordingLogger logger;
    ScopedHTTPServerLogger installed{logger};
    Testing::TemporaryFolder folder;
};

TEST_P(ReadContentTypeTest, TheBuiltInEntriesAlone) {
    // An empty location ends the constructor after the built-in entries, so no file is looked for
    // or written.
    const ReadContentType table{FileLocation()};
    EXPECT_EQ(table.Size(), 447u);
    // Only the last full stop counts, so "archive.tar.gz" is looked up as ".gz", and
    // "/x/conf.d/README" as ".d/README", which no entry matches. Upper case is not folded, hence
    // the empty type for "REPORT.HTML".
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/x/report.html", "text/html"},
        {"/x/REPORT.HTML", ""},
        {"/x/archive.tar.gz", "application/x-gzip"},
        {"/x/README", ""},
        {"/x/conf.d/README", ""},
        {"/x/a.zip", "multipart/x-zip"},
        {"/x/a.jpg", "image/pjpeg"},
        {"/x/a.bin", "application/x-macbinary"},
        {"/x/a.c", "text/x-c"},
        {"/x/a.mc$", "application/x-magic-cap-package-1.0"},
        {"/x/a.c++", "text/plain"},
        {"/x/.txt", "text/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeOf(table, c.path), c.type) << c.path;
    EXPECT_EQ(UTF8ToStd(ReadContentType::ExtType(U8("/a.b/c")).Ref()), ".b/c");
    EXPECT_EQ(UTF8ToStd(ReadContentType::ExtType(U8("README")).Ref()), "README");
    EXPECT_TRUE(logger.Debugs().empty());
}

TEST_P(ReadContentTypeTest, AMissingFileIsWrittenWithTheBuiltInEntries) {
    const std::string path = folder.Child("ContentTypeHeaders.txt");
    // The mode of a new file depends on the process umask, so it is fixed here for the 0644 check
    // below and put back right after the table is built.
    const mode_t mask = ::umask(022);
    { const ReadContentType table(At(path)); }
    ::umask(mask);
    const std::vector<std::string> lines = LinesOf(path);
    ASSERT_EQ(lines.size(), 447u);
    // The first and last lines show the ascending order in which the map was written.
    EXPECT_EQ(lines.front(), ".3dm , x-world/x-3dmf");
    EXPECT_EQ(lines.back(), ".zsh , text/x-script.zsh");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_TRUE(logger.Debugs().empty());

    // Read back: nothing new, nothing reported.
    const ReadContentType again(At(path));
    // Each line read back starts with a known extension and is skipped before its fields are
    // counted, so the size stays at 447.
    EXPECT_EQ(again.Size(), 447u);
    EXPECT_TRUE(logger.Debugs().empty());
}

// Two processes that find no file at once: both tables are whole, and the file holds the
// entries once.
TEST_P(ReadContentTypeTest, TwoProcessesCreatingTheFileAtOnce) {
    const std::string path = folder.Child("ContentTypeHeaders.txt");
    // Each round removes the file first, so both processes start without it again; repeating gives
    // the two creations several chances to overlap differently.
    for (int round = 0; round < 5; ++round) {
        ::unlink(path.c_str());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child cannot report through the test framework of the parent, so its result
            // travels in the exit status. _exit leaves without the exit handlers and without
            // flushing the output buffers copied by fork.
            const ReadContentType table(At(path));
            ::_exit(table.Size() == 447 ? 0 : 1);
        }
        const ReadContentType table(At(path));
        EXPECT_EQ(table.Size(), 447u);
        int status = 0;
        // The child must have ended before the file is examined, or its writing could still be
        // under way while the lines are counted.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(LinesOf(path).size(), 447u);
        // A third table takes the path that reads the file, which shows that the finished file is
        // usable.
        const ReadContentType after(At(path));
        EXPECT_EQ(after.Size(), 447u);
    }
}

TEST_P(ReadContentTypeTest, WhatTheLinesOfAFileDo) {
    // Three lines add an entry: the first ".foo", ".q" (its empty middle field is dropped) and the
    // last one, which has no line ending. Three are reported: ".bar" with one field, ".one" with
    // three and the empty line with none. ".txt" and the second ".foo" are already known and pass
    // silently.
    const std::string path =
        folder.WriteFile("ContentTypeHeaders.txt", "  .foo ,  application/x-foo \r\n"
                                                   ".txt , text/other\n"
                                                   ".bar\n"
                                                   ".one , two , three\n"
                                                   "\n"
                                                   ".q,,type/q\n"
                                                   ".foo , application/second\n"
                                                   "\t.caf\xc3\xa9\t,\ttext/x-caf\xc3\xa9");
    const ReadContentType table(At(path));
    // The value shows that the blanks around both fields and the carriage return are gone, and
    // that the later ".foo" line did not replace the first.
    EXPECT_EQ(TypeOf(table, "/a.foo"), "application/x-foo");
    EXPECT_EQ(TypeOf(table, "/a.txt"), "text/plain");
    EXPECT_EQ(TypeOf(table, "/a.q"), "type/q");
    EXPECT_EQ(TypeOf(table, "/a.bar"), "");
    // The last line is read in the agent's local encoding, whatever it is: it adds an entry.
    EXPECT_EQ(table.Size(), 447u + 3);
    EXPECT_EQ(logger.Debugs(),
              std::vector<std::string>(3, "Error occurred while reading ContentTypeHeaders.txt"));
}

TEST_P(ReadContentTypeTest, AFileThatCannotBeReadLeavesTheBuiltInEntries) {
    const std::string path = folder.Child("ContentTypeHeaders.txt");
    // A folder in the file's place exists, so the constructor tries to read it rather than create
    // it, and the reading fails. Unlike withdrawn permissions, this fails for the superuser too.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    const ReadContentType table(At(path));
    EXPECT_EQ(table.Size(), 447u);
    const std::vector<std::string> lines = logger.Debugs();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix; the next check
    // asks for some description after it.
    EXPECT_EQ(lines[0].rfind("Creation of ContentTypeHeaders.txt failed: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("Creation of ContentTypeHeaders.txt failed: ").size());
}

// Every test above runs once in each of the two locales.
INSTANTIATE_TEST_SUITE_P(Locales, ReadContentTypeTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
