// "extract" of archives in the download folder, "utility" marks, "parameter" through the context
// and "action parameter query".
#include "agent/actions/script/tests/CommandFixture.h"
#include "agent/reports/archive/ArchiveWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Testing::ReadWholeFile;

class ExtractCommandsTest : public Testing::CommandFixture {
protected:
    // An archive "__Download/NAME" holding Content1.txt with `text`.
    void MakeArchive(const std::string& name, const std::string& text) {
        fs::create_directories(Path("source"));
        const std::string source = site.WriteFile("source/Content1.txt", text);
        fs::create_directories(Path("__Download"));
        UnixPlatform::FileWritingPath path;
        path.OpenNewOrAsNew(FileLocation(StdToUTF8Ref(Path("__Download/" + name))));
        ArchiveWriter writer(path, ArchiveWriter::FormatPlain, ArchiveWriter::MaxFileSize32,
                             ArchiveWriter::FilenameUTF8);
        writer.AddFile(FileLocation(StdToUTF8Ref(source)), U8("Content1.txt"), Instant(0));
        writer.End();
    }
};

TEST_F(ExtractCommandsTest, ANameNotInTheDownloadFolderFails) {
    site.WriteFile("Content1.zip", "not in the download folder");
    EXPECT_FALSE(Run("extract Content1.zip"));
    EXPECT_FALSE(Run("extract"));
    EXPECT_EQ(log.lines, (V{"Command failed (Unable to extract file.  Named file not found in "
                            "__Download folder)|Content1.zip|5|47|0",
                            "Command failed (Missing source '<no path>')||5|47|0"}));
}

TEST_F(ExtractCommandsTest, ARelativeDestinationIsMadeInTheSiteFolder) {
    MakeArchive("bundle", "inside");
    EXPECT_TRUE(Run("extract bundle out/inner"));
    EXPECT_EQ(ReadWholeFile(Path("out/inner/Content1.txt")), "inside");
    EXPECT_EQ(log.lines, V{"Command succeeded|bundle out/inner|5|47|0"});
}

TEST_F(ExtractCommandsTest, WithoutADestinationTheArchiveIsUnpackedInTheDownloadFolder) {
    MakeArchive("bundle", "here");
    EXPECT_TRUE(Run("extract {\"bun\" & \"dle\"}"));
    EXPECT_EQ(ReadWholeFile(Path("__Download/Content1.txt")), "here");
}

TEST_F(ExtractCommandsTest, BadArchivesAndDestinations) {
    fs::create_directories(Path("__Download"));
    site.WriteFile("__Download/broken", "this is no archive");
    EXPECT_FALSE(Run("extract broken"));
    EXPECT_EQ(log.lines.back(), "Command failed (Unable to extract archive file.)|broken|5|47|0");
    site.WriteFile("plain-file", "x");
    EXPECT_FALSE(Run("extract broken plain-file"));
    EXPECT_EQ(log.lines.back(), "Command failed (Destination Directory invalid '" +
                                    Path("plain-file") + "')|broken plain-file|5|47|0");
}

TEST_F(ExtractCommandsTest, UtilityMarksTheFirstDownloadOfThatNameSilently) {
    downloads.AddOrdinal("http://127.0.0.1/a", "1", "sha1:00", "Content1.txt", true, false);
    downloads.AddOrdinal("http://127.0.0.1/b", "1", "sha1:01", "Content1.txt", true, false);
    EXPECT_TRUE(Run("utility __download\\Content1.txt"));
    EXPECT_TRUE(downloads.GetDownloadFileInfo(0).utility);
    EXPECT_FALSE(downloads.GetDownloadFileInfo(1).utility);
    EXPECT_TRUE(log.lines.empty());
    for (const char* line : {"utility Content1.txt", "utility __Download/Other.txt",
                             "utility __Downloads/Content1.txt", "utility"})
        EXPECT_FALSE(Run(line)) << line;
    EXPECT_EQ(log.lines.front(),
              "Command failed (Unable to mark download as utility.)|Content1.txt|5|48|0");
}

TEST_F(ExtractCommandsTest, ParametersGoToTheContext) {
    context.calls.clear();
    EXPECT_TRUE(Run("parameter \"a\"=\"b\""));
    EXPECT_EQ(context.calls, V{"ParameterCommand:\"a\"=\"b\",5,55,0"});
    EXPECT_TRUE(Run("action parameter query \"x\""));
    EXPECT_EQ(log.lines, V{"Command succeeded|\"x\"|5|36|0"});
}

} // namespace
