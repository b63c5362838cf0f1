// A download folder's entries reached from its held descriptor do what the walked file
// operations do with the same paths: the same entries left, the same kind of failure.
#include "agent/actions/downloads/DownloadFolderEntries.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
    return std::string(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {});
}

// What is in `folder`: each entry's name, kind and, for a file, its content.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            found.insert(name + " -> " + fs::read_symlink(entry.path()).string());
        else if (entry.is_fifo())
            found.insert(name + " |");
        else if (entry.is_directory())
            found.insert(name + "/");
        else
            found.insert(name + " = " + ReadWhole(entry.path().string()));
    }
    return found;
}

// The class of what `work` threw, or "" when it threw nothing.
std::string Thrown(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        return typeid(failure).name();
    }
    return "";
}

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// The shapes of the folder the operations meet: nothing at the name, a file, a folder with
// something in it, a link (to a file outside, which must stay), a pipe (never waited on). A
// folder others may write in is no folder of the program's own: its files are opened as any
// other folder's.
void Arrange(const std::string& folder, const std::string& outside, const std::string& shape,
             bool shared) {
    fs::create_directories(folder);
    if (shared) fs::permissions(folder, fs::perms::all);
    std::ofstream(folder + "/7_tmp") << "received";
    std::ofstream(outside + "/kept") << "outside";
    if (shape == "file") std::ofstream(folder + "/7") << "old";
    if (shape == "folder") {
        fs::create_directories(folder + "/7/inner");
        std::ofstream(folder + "/7/inner/x") << "x";
    }
    if (shape == "link") fs::create_symlink(outside + "/kept", folder + "/7");
    if (shape == "pipe") {
        ASSERT_EQ(::mkfifo((folder + "/7").c_str(), 0600), 0);
    }
}

// Writes "new" at the start of the open file.
void WriteThrough(const FileWritingPath& path) {
    ASSERT_EQ(::pwrite(path.Descriptor(), "new", 3, 0), 3);
}

class DownloadFolderEntriesTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder walked, held, outside;
};

TEST_F(DownloadFolderEntriesTest, EachOperationMatchesTheWalkedOne) {
    struct Operation {
        const char* name;
        std::function<void(const std::string& folder)> walked;
        std::function<void(DownloadFolderEntries&, const std::string& folder)> held;
    };
    const Operation operations[] = {
        {"remove", [](const std::string& f) { ForceNonexistence(At(f + "/7")); },
         [](DownloadFolderEntries& e, const std::string& f) { e.Remove("7", At(f + "/7")); }},
        {"create", [](const std::string& f) { CreateFile(At(f + "/7")); },
         [](DownloadFolderEntries& e, const std::string& f) { e.Create("7", At(f + "/7")); }},
        {"move over", [](const std::string& f) { ForceMoveFile(At(f + "/7_tmp"), At(f + "/7")); },
         [](DownloadFolderEntries& e, const std::string& f) {
             e.MoveOver("7_tmp", At(f + "/7_tmp"), "7", At(f + "/7"));
         }},
        // The opens write where they opened: a trusted link at the name leads both to the file
        // outside (which the test restores before the walked step).
        {"open or make",
         [](const std::string& f) {
             WriteThrough(
                 FileWritingPath(At(f + "/7"), FileWritingPath::OpenExistingFileOrNewFile()));
         },
         [](DownloadFolderEntries& e, const std::string& f) {
             FileWritingPath path;
             e.Open(path, "7", At(f + "/7"), true);
             WriteThrough(path);
         }},
        {"open existing",
         [](const std::string& f) {
             WriteThrough(FileWritingPath(At(f + "/7"), FileWritingPath::OpenExistingFile()));
         },
         [](DownloadFolderEntries& e, const std::string& f) {
             FileWritingPath path;
             e.Open(path, "7", At(f + "/7"), false);
             WriteThrough(path);
         }},
    };
    for (const Operation& operation : operations) {
        for (const char* shape : {"nothing", "file", "folder", "link", "pipe"}) {
            for (const bool shared : {false, true}) {
                SCOPED_TRACE(std::string(operation.name) + " over " + shape +
                             (shared ? " in a shared folder" : ""));
                const std::string folder =
                    std::string(operation.name) + shape + (shared ? "-shared" : "");
                const std::string a = walked.Child(folder);
                const std::string b = held.Child(folder);
                Arrange(a, outside.Path(), shape, shared);
                Arrange(b, outside.Path(), shape, shared);
                DownloadFolderEntries entries;
                entries.Use(At(b));
                const std::string heldFailure = Thrown([&] { operation.held(entries, b); });
                const std::string throughLink = ReadWhole(outside.Path() + "/kept");
                std::ofstream(outside.Path() + "/kept") << "outside";
                const std::string walkedFailure = Thrown([&] { operation.walked(a); });
                EXPECT_EQ(heldFailure, walkedFailure);
                EXPECT_EQ(Listing(b), Listing(a));
                EXPECT_EQ(throughLink, ReadWhole(outside.Path() + "/kept"));
                EXPECT_TRUE(fs::exists(outside.Path() + "/kept"));
            }
        }
    }
}

// The folder held stays in use while it is there; once removed (and made again), the next use
// walks to the new one.
TEST_F(DownloadFolderEntriesTest, ARemovedFolderIsWalkedAnew) {
    const std::string folder = held.Child("jobs/5");
    fs::create_directories(folder);
    DownloadFolderEntries entries;
    entries.Use(At(folder));
    entries.Create("1_tmp", At(folder + "/1_tmp"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    entries.Use(At(folder));
    entries.Create("2_tmp", At(folder + "/2_tmp"));
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"2_tmp = "}));
    EXPECT_EQ(DownloadFolderEntries::NameOf(At(folder + "/2_tmp")), "2_tmp");
}

} // namespace
