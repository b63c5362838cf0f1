// The listings of a folder's files and sub-folders: order, links, patterns, names that are not
// text, and entries that change while a listing runs.
#include "files/inspectors/objects/FolderItemIterator.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

// @/only holds only folders; @/mixed files, folders, links and a fifo; @/dangling a dangling
// link among files; @/odd a name that is not UTF-8; @/utf8 names beyond ASCII, which are text
// also where the locale's code page is ASCII.
class Folders {
public:
    Folders() {
        for (const char* path : {"only/B", "only/a", "only/c", "mixed/sub", "mixed/.hidden-dir",
                                 "dangling", "odd", "utf8/na\xC3\xAFve/\xC3\xA9t\xC3\xA9"})
            std::filesystem::create_directories(folder.Child(path));
        for (const char* name :
             {"mixed/x.log", "mixed/abc", "mixed/abcd", "mixed/.profile", "mixed/y.log",
              "mixed/a.log.txt", "dangling/a", "dangling/z", "odd/plain"})
            folder.WriteFile(name, "");
        folder.WriteFile("odd/caf\xE9", "");
        folder.WriteFile("utf8/caf\xC3\xA9", "");
        folder.WriteFile("utf8/na\xC3\xAFve/\xC3\xA9t\xC3\xA9/plain", "");
        std::filesystem::create_symlink("caf\xC3\xA9", folder.Child("utf8/lien"));
        std::filesystem::create_symlink(folder.Child("mixed/abc"), folder.Child("mixed/link"));
        std::filesystem::create_symlink(folder.Child("mixed/sub"), folder.Child("mixed/sublink"));
        ::mkfifo(folder.Child("mixed/pipe").c_str(), 0600);
        std::filesystem::create_symlink(folder.Child("nowhere"), folder.Child("dangling/m"));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case listings[] = {
    {"number of files of folder \"@/only\"", "0"},
    {"names of folders of folder \"@/only\"", "B; a; c"},
    {"names of files of folder \"@/mixed\"", ".profile; a.log.txt; abc; abcd; link; x.log; y.log"},
    {"names of folders of folder \"@/mixed\"", ".hidden-dir; sub; sublink"},
    {"names of string named files of folder \"@/mixed\"",
     ".profile; a.log.txt; abc; abcd; link; x.log; y.log"},
    {"names of binary named folders of folder \"@/mixed\"", ".hidden-dir; sub; sublink"},
    {"names of find files \"*.log\" of folder \"@/mixed\"", "x.log; y.log"},
    {"names of find files \"a?c\" of folder \"@/mixed\"", "abc"},
    {"names of find files \"A*\" of folder \"@/mixed\"", "<none>"},
    {"number of find files \"\" of folder \"@/mixed\"", "7"},
    {"names of find folders \"s*\" of folder \"@/mixed\"", "sub; sublink"},
    {"names of find folders \"*.log\" of folder \"@/mixed\"", "<none>"},
    {"pathnames of files of folder \"sub\" of folder \"@/mixed\"", "<none>"},
    // A dangling link fails every listing that reaches it; a pattern can keep it out.
    {"names of files of folder \"@/dangling\"", "evaluate: FileNotFoundError"},
    {"names of folders of folder \"@/dangling\"", "evaluate: FileNotFoundError"},
    {"names of find files \"*\" of folder \"@/dangling\"", "evaluate: FileNotFoundError"},
    {"names of find files \"m\" of folder \"@/dangling\"", "evaluate: FileNotFoundError"},
    {"names of find files \"a\" of folder \"@/dangling\"", "a"},
    // A name that is not text: given as bytes, or refused.
    {"names of string named files of folder \"@/odd\"", "evaluate: FileIOError"},
    {"names of files of folder \"@/odd\"", "evaluate: FileIOError"},
    {"lengths of binary names of binary named files of folder \"@/odd\"", "4; 5"},
    {"names of binary named files of folder \"@/odd\"", "evaluate: UnrepresentableBinaryStringU8"},
    // Names beyond ASCII are taken by their bytes, whatever the locale.
    {"names of files of folder \"@/utf8\"", "caf\xC3\xA9; lien"},
    {"names of string named files of folder \"@/utf8\"", "caf\xC3\xA9; lien"},
    {"names of binary named files of folder \"@/utf8\"", "caf\xC3\xA9; lien"},
    {"names of folders of folder \"@/utf8\"", "na\xC3\xAFve"},
    {"names of find files \"caf*\" of folder \"@/utf8\"", "caf\xC3\xA9"},
    {"names of find folders \"*\" of folder \"@/utf8\"", "na\xC3\xAFve"},
    {"sizes of files of folder \"@/utf8\"", "0; 0"},
    {"pathnames of descendants of folder \"@/utf8\"",
     "@/utf8/caf\xC3\xA9; @/utf8/lien; @/utf8/na\xC3\xAFve/\xC3\xA9t\xC3\xA9/plain"},
    {"(pathnames of ancestors of folder \"@/utf8/na\xC3\xAFve/\xC3\xA9t\xC3\xA9\") whose (it "
     "starts "
     "with \"@/\")",
     "@/utf8/na\xC3\xAFve; @/utf8"},
    {"name of file \"caf\xC3\xA9\" of folder \"@/utf8\"", "caf\xC3\xA9"},
    {"exists file \"@/utf8/caf\xC3\xA9\"", "True"},
    {"symlink \"@/utf8/lien\" as string", "@/utf8/lien"},
};

class FolderListings : public fileanswers::LocaleTable<Folders> {};

TEST_P(FolderListings, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderListings, fileanswers::InEveryLocale(listings));

// The iterator driven as the engine drives it, so that the folder can change between steps.
class ChangingFolder : public testing::Test {
protected:
    ChangingFolder() {
        for (const char* name : {"a", "b", "c"})
            tree.WriteFile(name, name);
    }
    folder Value() const { return FolderOfWorld(AsPlainInspectorString(ConstData(tree.Path()))); }
    static std::string NameOf(const filesystem_object& object) {
        const inspector_string name = Name(Of{}, object);
        return std::string(reinterpret_cast<const char*>(name.begin()), name.Bytes().Size());
    }

    Testing::TemporaryFolder tree;
    folder_item_iterator<file, file_visitor> files;
};

TEST_F(ChangingFolder, AnEntryGoneBeforeItsValueIsMadeIsSkipped) {
    const folder parent = Value();
    files.Start(Of{}, parent);
    // The loop has read the status of "a"; "a" goes before its value is made.
    std::filesystem::remove(tree.Child("a"));
    ASSERT_FALSE(files.Finished(Of{}, parent));
    EXPECT_EQ(NameOf(files.Next(Of{}, parent)), "b");
    EXPECT_EQ(NameOf(files.Next(Of{}, parent)), "c");
    EXPECT_TRUE(files.Finished(Of{}, parent));
}

TEST_F(ChangingFolder, AnEntryReplacedByAFolderIsSkipped) {
    const folder parent = Value();
    files.Start(Of{}, parent);
    std::filesystem::remove(tree.Child("a"));
    std::filesystem::create_directory(tree.Child("a"));
    EXPECT_EQ(NameOf(files.Next(Of{}, parent)), "b");
}

TEST_F(ChangingFolder, AnEntryGoneBeforeTheLoopReachesItFailsTheListing) {
    const folder parent = Value();
    files.Start(Of{}, parent);
    std::filesystem::remove(tree.Child("b"));
    EXPECT_THROW(files.Next(Of{}, parent), FileNotFoundError);
}

TEST_F(ChangingFolder, AFolderGoneSinceItsValueWasMadeListsNothing) {
    const folder parent = Value();
    std::filesystem::remove_all(tree.Path());
    files.Start(Of{}, parent);
    EXPECT_TRUE(files.Finished(Of{}, parent));
    EXPECT_THROW(files.Next(Of{}, parent), NoSuchObject);
}

} // namespace
