// Ancestors and descendants: the walk up to "/", the depth-first walk down, links (cycles
// included), special files, dangling links and entries that go while the walk runs.
#include "files/inspectors/objects/Ancestry.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixTreeWalk.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/DeepFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

// @/a/b/c; @/walk holding x, s/y, z (in that order); @/empty; @/links with a link to a file, a
// link to a folder, a link back up (a cycle) and a fifo; @/broken with a dangling link deep down.
class Trees {
public:
    Trees() {
        for (const char* path : {"a/b", "walk/s", "empty", "links/d", "broken/deep/er"})
            std::filesystem::create_directories(folder.Child(path));
        for (const char* name :
             {"a/b/c", "walk/x", "walk/s/y", "walk/z", "links/d/f", "links/g", "broken/deep/ok"})
            folder.WriteFile(name, "");
        std::filesystem::create_symlink(folder.Child("links/g"), folder.Child("links/to-file"));
        std::filesystem::create_symlink(folder.Child("links/d"), folder.Child("links/to-folder"));
        std::filesystem::create_symlink(folder.Child("links"), folder.Child("links/d/up"));
        ::mkfifo(folder.Child("links/pipe").c_str(), 0600);
        std::filesystem::create_symlink(folder.Child("nowhere"),
                                        folder.Child("broken/deep/er/gone"));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case walks[] = {
    {"number of ancestors of folder \"/\"", "0"},
    {"pathnames of ancestors of folder \"/\"", "<none>"},
    {"pathnames of descendants of folder \"@/walk\"", "@/walk/s/y; @/walk/x; @/walk/z"},
    {"pathnames of descendant folders of folder \"@/walk\"", "@/walk/s"},
    {"number of descendants of folder \"@/empty\"", "0"},
    {"number of descendant folders of folder \"@/empty\"", "0"},
    // Links count as what they lead to; a folder on the current path is never entered again.
    {"pathnames of descendants of folder \"@/links\"",
     "@/links/d/f; @/links/g; @/links/to-file; @/links/to-folder/f"},
    {"pathnames of descendant folders of folder \"@/links\"",
     "@/links/d; @/links/d/up; @/links/to-folder; @/links/to-folder/up"},
    {"pathnames of descendants of folder \"@/broken\"", "evaluate: FileNotFoundError"},
    {"pathnames of descendant folders of folder \"@/broken\"", "evaluate: FileNotFoundError"},
};

class Walks : public fileanswers::LocaleTable<Trees> {};

TEST_P(Walks, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Trees, Walks, fileanswers::InEveryLocale(walks));

// Paths longer than the system takes: @/deep, 17 folders of 250-byte names with "hidden.txt" at
// the bottom; @/near, folders whose last ("m...") ends 4,090 bytes from the root, so that only the
// path of the file in it is too long.
class PastPathMax {
public:
    const std::string& Path() const { return folder.Path(); }

private:
    static std::string Made(const std::string& path) {
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    // 250-byte names and one shorter "m..." name that together end 4,090 bytes from the root.
    static std::vector<std::string> NearNames(std::size_t prefix) {
        const std::size_t room = 4090 - prefix - 1;
        const std::size_t full = (room - 1) / 251;
        std::vector<std::string> names(full, std::string(250, 'n'));
        names.push_back(std::string(room - 251 * full, 'm'));
        return names;
    }

    const Testing::DeepTreeFolder folder;
    const Testing::NamedFolderChain deep{Made(folder.Child("deep")),
                                         std::vector<std::string>(17, std::string(250, 'n')),
                                         "hidden.txt"};
    const Testing::NamedFolderChain near{Made(folder.Child("near")),
                                         NearNames(folder.Child("near").size()), "hidden.txt"};
};

const Case pastPathMax[] = {
    {"number of descendant folders of folder \"@/deep\"", "17"},
    {"number of descendants whose (name of it = \"hidden.txt\") of folder \"@/deep\"", "1"},
    {"sizes of descendants of folder \"@/deep\"", "0"},
    {"names of descendants of folder \"@/near\"", "hidden.txt"},
    {"names of files of descendant folders whose (name of it starts with \"m\") of folder "
     "\"@/near\"",
     "hidden.txt"},
    // What opens such a value by its path fails; it is never taken for missing.
    {"number of files of descendant folders of folder \"@/deep\"",
     "evaluate: DirectoryNotFoundError"},
};

class LongPaths : public fileanswers::LocaleTable<PastPathMax> {};

TEST_P(LongPaths, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(PastPathMax, LongPaths, fileanswers::InEveryLocale(pastPathMax));

TEST(Ancestors, ClimbToTheRootAndStop) {
    const Trees trees;
    // The test folder's own ancestors end the list: "/" last.
    const std::string answer = AnswerIn(trees.Path(), "pathnames of ancestors of file \"@/a/b/c\"");
    EXPECT_EQ(answer.substr(0, 12), "@/a/b; @/a; ");
    EXPECT_EQ(answer.substr(answer.size() - 3), "; /");
}

TEST(Descendants, AnEntryGoneBeforeItsValueIsMadeIsSkipped) {
    Testing::TemporaryFolder folder;
    for (const char* name : {"a", "b"})
        folder.WriteFile(name, "");
    const class folder top = FolderOfWorld(AsPlainInspectorString(ConstData(folder.Path())));
    descendant_iterator walk;
    walk.AddLocation(top.Location());
    std::filesystem::remove(folder.Child("a"));
    const file next = walk.Next(Of{}, top);
    EXPECT_EQ(next.Location().Name().NameURef().SizeInUnits(), 1u);
    EXPECT_THROW(walk.Next(Of{}, top), NoSuchObject);
}

// A chain of folders as deep as paths may be long, each holding a file that comes after the
// folder: every folder and file is found, with a handful of descriptors (the walk holds no loop
// open per level).
TEST(Descendants, ADeepTreeIsWalkedWholeWithAHandfulOfDescriptors) {
    const Testing::DeepTreeFolder deep;
    ASSERT_FALSE(deep.Path().empty());
    constexpr int depth = 1500;
    ASSERT_TRUE(Testing::MakeFolderChain(deep.Path(), depth, "d", static_cast<uid_t>(-1), "e.txt"));
    std::string folders, files;
    {
        const Testing::DescriptorLimit tight(UnixPlatform::FolderChain::cOpenFolders + 16);
        folders = AnswerIn(deep.Path(), "number of descendant folders of folder \"@\"");
        files = AnswerIn(deep.Path(),
                         "number of descendants whose (name of it = \"e.txt\") of folder \"@\"");
    }
    EXPECT_EQ(folders, std::to_string(depth));
    EXPECT_EQ(files, std::to_string(depth));
}

} // namespace
