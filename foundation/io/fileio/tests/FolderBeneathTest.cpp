// Writing below a folder without following links: a link planted at a file, at a folder on the
// way or dangling at a new name is refused with its name and nothing outside changes; the folder
// itself may be a link; folders are made level by level.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFolderBeneath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace FileTest;
using UnixPlatform::FolderBeneath;
using UnixPlatform::PathBelow;
namespace fs = std::filesystem;

class FolderBeneathTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Inside(""));
        fs::create_directories(root.Child("outside"));
        std::ofstream(root.Child("outside/kept.txt")) << "kept\n";
    }
    std::string Inside(const std::string& name) const { return root.Child("dest/" + name); }
    FolderBeneath Dest() const { return FolderBeneath(At(root.Child("dest"))); }

    // Writes `text` into the file `path` below the folder.
    void Write(const PathBelow& path, const std::string& text) const {
        UnixPlatform::FileWritingPath file;
        Dest().OpenNewOrAsNew(path, file);
        ASSERT_EQ(::write(file.Descriptor(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        file.Close();
    }
    // What the folder outside holds, name and content.
    std::string Outside() const {
        std::string listing;
        for (const auto& entry : fs::directory_iterator(root.Child("outside")))
            listing += entry.path().filename().string() + "=" + Slurp(entry.path()) + ";";
        return listing;
    }

    Testing::TemporaryFolder root;
};

TEST_F(FolderBeneathTest, ALinkInTheWayIsRefusedWithItsNameAndNothingOutsideChanges) {
    Link(root.Child("outside/kept.txt"), Inside("file-link"));
    Link(root.Child("outside"), Inside("folder-link"));
    Link(root.Child("outside/new.txt"), Inside("dangling"));
    struct Case {
        const char* what;
        PathBelow path;
        bool folder;
        const char* named;
    };
    const Case cases[] = {
        {"a file that is a link", {"file-link"}, false, "dest/file-link"},
        {"a dangling link at a new name", {"dangling"}, false, "dest/dangling"},
        {"a file below a linked folder", {"folder-link", "kept.txt"}, false, "dest/folder-link"},
        {"a folder that is a link", {"folder-link"}, true, "dest/folder-link"},
        {"a folder below a linked folder", {"folder-link", "sub"}, true, "dest/folder-link"},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            if (c.folder)
                Dest().CreateFolders(c.path);
            else
                Write(c.path, "written\n");
            ADD_FAILURE() << c.what << ": nothing refused";
        } catch (const SymbolicLinkInTheWay& error) {
            message = error.what();
        }
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(Outside(), "kept.txt=kept\n;") << c.what;
    }
}

TEST_F(FolderBeneathTest, FoldersAreMadeLevelByLevelAndFilesWrittenInThem) {
    Dest().CreateFolders({"a", "b", "c"});
    Dest().CreateFolders({"a", "b"}); // already there: no error
    Write({"a", "b", "c", "Content1.txt"}, "first\n");
    Write({"a", "b", "c", "Content1.txt"}, "new\n"); // emptied, then written
    EXPECT_EQ(Slurp(Inside("a/b/c/Content1.txt")), "new\n");

    // A file where a folder is to be: the folder is not made, the file stays.
    std::ofstream(Inside("plain")) << "plain\n";
    EXPECT_EQ(ThrownType([&] { Dest().CreateFolders({"plain", "sub"}); }), typeid(FileFoundError));
    EXPECT_EQ(Slurp(Inside("plain")), "plain\n");
    // A file needs its folder: none is made for it.
    EXPECT_EQ(ThrownType([&] {
                  Write({"missing", "Content1.txt"}, "x");
              }),
              typeid(FileNotFoundError));
    EXPECT_FALSE(fs::exists(Inside("missing")));
}

TEST_F(FolderBeneathTest, TheFolderItselfMayBeALink) {
    Link(root.Child("dest"), root.Child("dest-link"));
    const FolderBeneath through(At(root.Child("dest-link")));
    through.CreateFolders({"sub"});
    UnixPlatform::FileWritingPath file;
    through.OpenNewOrAsNew({"sub", "Content1.txt"}, file);
    file.Close();
    EXPECT_TRUE(fs::is_regular_file(Inside("sub/Content1.txt")));
    EXPECT_EQ(Text(through.LocationOf({"sub", "Content1.txt"}).PathRef()),
              root.Child("dest-link/sub/Content1.txt"));
    // Not a folder at all.
    EXPECT_EQ(ThrownType([&] { FolderBeneath(At(root.Child("outside/kept.txt"))); }),
              typeid(DirectoryNotFoundError));
}

} // namespace
