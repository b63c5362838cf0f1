// Files, folders and applications end to end, under the C and C.UTF-8 locales: lookups by path,
// by name in a folder and with an encoding; links; names, paths, parents and sizes; and the
// download storage folder through the host's storage context.
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

// @/hosts (20 bytes), @/empty, @/a/b/c ("hello"), links to a file, a folder and nowhere.
class Tree {
public:
    Tree() {
        std::filesystem::create_directories(folder.Child("a/b"));
        folder.WriteFile("hosts", "127.0.0.1 localhost\n");
        folder.WriteFile("empty", "");
        folder.WriteFile("a/b/c", "hello");
        std::filesystem::create_symlink(folder.Child("hosts"), folder.Child("link-to-file"));
        std::filesystem::create_symlink(folder.Child("a"), folder.Child("link-to-folder"));
        std::filesystem::create_symlink(folder.Child("nowhere"), folder.Child("dangling"));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case lookups[] = {
    {"exists file \"@/a\"", "False"},
    {"exists folder \"@/a\"", "True"},
    {"exists file \"@/hosts\"", "True"},
    {"exists folder \"@/hosts\"", "False"},
    {"exists file \"@/missing\"", "False"},
    {"exists file \"\"", "False"},
    {"exists folder \"\"", "False"},
    {"exists application \"\"", "False"},
    {"exists file \"\" of folder \"@/a\"", "False"},
    {"exists folder \"\" of folder \"@\"", "False"},
    {"exists application \"\" of folder \"@\"", "False"},
    {"exists file \"\" of encoding \"UTF-8\"", "False"},
    // Links: to a file a file, to a folder a folder, dangling neither.
    {"size of file \"@/link-to-file\"", "20"},
    {"name of file \"@/link-to-file\"", "link-to-file"},
    {"pathname of folder \"@/link-to-folder\"", "@/link-to-folder"},
    {"exists file \"@/link-to-folder\"", "False"},
    {"exists file \"@/dangling\"", "False"},
    {"exists folder \"@/dangling\"", "False"},
    {"exists application \"@/dangling\"", "False"},
    // Paths: one trailing "/" dropped, names in folders joined by the child rule.
    {"pathname of folder \"@/a/\"", "@/a"},
    {"pathname of folder \"/\"", "/"},
    {"pathname of file \"b/c\" of folder \"@/a\"", "@/a/b/c"},
    {"pathname of folder \"/b\" of folder \"@/a\"", "@/a/b"},
    {"pathname of folder \"/\" of folder \"@/a\"", "@/a"},
    {"pathname of file \"c\" of folder \"b\" of folder \"@/a\"", "@/a/b/c"},
    // Names, parents and locations.
    {"length of name of folder \"/\"", "0"},
    {"exists parent folder of folder \"/\"", "False"},
    {"exists location of folder \"/\"", "False"},
    {"location of file \"@/a/b/c\"", "@/a/b"},
    {"binary location of file \"@/a/b/c\"", "@/a/b"},
    {"name of file \"@/a/b/c\"", "c"},
    {"binary name of file \"@/a/b/c\"", "c"},
    {"binary pathname of file \"@/a/b/c\"", "@/a/b/c"},
    {"pathname of parent folder of folder \"@/a\"", "@"},
    {"pathname of parent folder of parent folder of file \"@/a/b/c\"", "@/a"},
    {"pathname of root folder", "/"},
    {"pathname of system folder", "/"},
    {"file \"@/hosts\" as string", "@/hosts"},
    // Applications are files by another type, found at the path given and nowhere else.
    {"pathname of application \"@/hosts\"", "@/hosts"},
    {"pathname of application \"b/c\" of folder \"@/a\"", "@/a/b/c"},
    {"exists application \"hosts\"", "False"},
    // The encoding is carried, not used to find the file.
    {"pathname of file \"@/hosts\" of encoding \"UTF-16LE\"", "@/hosts"},
    {"pathname of folder \"@/a\" of encoding \"UTF-16LE\"", "@/a"},
    // Binary paths and names.
    {"pathname of file (\"@/hosts\" as binary_string)", "@/hosts"},
    {"pathname of file (\"c\" as binary_string) of folder \"@/a/b\"", "@/a/b/c"},
    {"pathname of folder (\"@/a\" as binary_string)", "@/a"},
    {"exists file (\"\" as binary_string)", "False"},
    // Sizes.
    {"size of file \"@/hosts\"", "20"},
    {"size of file \"@/empty\"", "0"},
};

class FileLookups : public fileanswers::LocaleTable<Tree> {};

TEST_P(FileLookups, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Files, FileLookups, fileanswers::InEveryLocale(lookups));

TEST(FileTypes, LookupsGiveTheirTypes) {
    EXPECT_EQ(RelevanceType("application \"/bin/sh\""), "application");
    EXPECT_EQ(RelevanceType("file \"/bin/sh\""), "file");
    EXPECT_EQ(RelevanceType("folders \"/tmp\""), "folder");
    EXPECT_EQ(RelevanceType("root folder"), "folder");
    EXPECT_EQ(RelevanceAnswer("exists parent folder of application \"/bin/sh\""), "True");
}

TEST(FileTypes, RelativePathsResolveAgainstTheCurrentFolder) {
    const Tree tree;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    EXPECT_EQ(RelevanceAnswer("size of file \"hosts\""), "20");
    EXPECT_EQ(RelevanceAnswer("exists application \"a/b/c\""), "True");
    EXPECT_EQ(RelevanceAnswer("location of file \"a/b/c\""), "a/b");
    // The parent of a single relative name cannot be named.
    EXPECT_EQ(RelevanceAnswer("parent folder of file \"hosts\""), "evaluate: InvalidFileLocation");
    std::filesystem::current_path(previous);
}

// A host context whose storage folder a test chooses (or that has none).
class StorageContext : public InspectorContext, public InspectorStorageContext {
public:
    explicit StorageContext(const std::string* folder) {
        storageFolder = folder;
        if (folder != nullptr) GetStorageLocation = &Storage;
    }

private:
    static const FileLocation& Storage() {
        static FileLocation location;
        location = FileLocation(EncodingCast<UStringRef<UTF8>>(storageFolder->c_str()));
        return location;
    }
    static inline const std::string* storageFolder = nullptr;
};

class OtherContext : public InspectorContext {};

TEST(DownloadStorageFolder, NeedsTheHostsStorageFolder) {
    EXPECT_EQ(RelevanceAnswer("exists download storage folder"), "evaluate: NoInspectorContext");
    const OtherContext other;
    EXPECT_EQ(RelevanceAnswer("exists download storage folder", &other),
              "evaluate: NoInspectorContext");
    const StorageContext withoutFolder(nullptr);
    EXPECT_EQ(RelevanceAnswer("exists download storage folder", &withoutFolder),
              "evaluate: InspectorStorageContextError");
}

TEST(DownloadStorageFolder, IsTheDownloadFolderAndCountsEveryFileBelowIt) {
    const Testing::TemporaryFolder storage;
    const StorageContext context(&storage.Path());
    EXPECT_EQ(AnswerIn(storage.Path(), "exists download storage folder", &context), "False");

    std::filesystem::create_directories(storage.Child("__Download/sub"));
    EXPECT_EQ(AnswerIn(storage.Path(), "pathname of download storage folder", &context),
              "@/__Download");
    EXPECT_EQ(RelevanceType("download storage folder", &context), "download storage folder");
    EXPECT_EQ(RelevanceAnswer("total size of download storage folder", &context), "0");
    storage.WriteFile("__Download/x", "abc");
    storage.WriteFile("__Download/sub/y", "defg");
    EXPECT_EQ(RelevanceAnswer("total size of download storage folder", &context), "7");
    EXPECT_EQ(RelevanceAnswer("exists parent folder of download storage folder", &context), "True");
}

} // namespace
