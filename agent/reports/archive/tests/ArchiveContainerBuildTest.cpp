// The container of an archive: the index first, new copies from "Next", unchanged ones from
// "Last" only when every file is sent, and a stop request between entries.
#include "agent/reports/archive/ArchiveContainerBuild.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ArchiveContainerBuild : public ::testing::Test {
protected:
    ArchiveContainerBuild()
        : folders(CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(root.Path())))) {
        root.WriteFile("Archive/Next/Index.tmp", "index");
        root.WriteFile("Archive/Next/Logs_0_new", "new");
        root.WriteFile("Archive/Last/Logs_1_old", "old");
        for (const char* name : {"Logs_0_new", "Logs_1_old", "Logs_2_failed"}) {
            list.AddItem(STDFileItem(FileLocation(StdToUTF8Ref("/src/" + std::string(name))),
                                     StdToUTF8Ref(name), Instant(0), 3, ManyVersion{},
                                     ManyVersion{}));
        }
    }

    // The names of the entries, in container order, from the unpacked container.
    std::vector<std::string> Build(bool sendAll, const std::function<bool()>& stop) {
        {
            UnixPlatform::FileWritingPath path;
            path.OpenNewOrAsNew(folders.nextArchive);
            ArchiveWriter writer(path, ArchiveWriter::FormatCompressed,
                                 ArchiveWriter::MaxFileSize32, ArchiveWriter::FilenameUTF8);
            BuildArchiveFile(writer, folders, sendAll, list, nullptr, stop, Instant(0));
        }
        const std::string out = root.Child("out");
        std::filesystem::create_directory(out);
        ReadArchive(folders.nextArchive, FileLocation(StdToUTF8Ref(out)), 0);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    Testing::TemporaryFolder root;
    ArchiveFolders folders;
    STDFileList list{ClientFilesOnly, nullptr};
};

TEST_F(ArchiveContainerBuild, NewCopiesOnly) {
    EXPECT_EQ(Build(false, [] { return false; }),
              (std::vector<std::string>{"Index.txt", "Logs_0_new"}));
}

TEST_F(ArchiveContainerBuild, SendAllAddsTheCopiesInLast) {
    EXPECT_EQ(Build(true, [] { return false; }),
              (std::vector<std::string>{"Index.txt", "Logs_0_new", "Logs_1_old"}));
}

TEST_F(ArchiveContainerBuild, StopRequestEndsTheBuild) {
    EXPECT_THROW(Build(true, [] { return true; }), ArchiveManagerAbort);
}

} // namespace
