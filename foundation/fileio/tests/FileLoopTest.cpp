// Directory loops: order, hidden names, patterns, missing and empty folders, dangling links
// among the entries, the end of the list, and joining a folder and a name.
#include "foundation/fileio/FileLoop.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/fileio/FileLocationChild.h"
#include "foundation/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace FileTest;

class FileLoopTest : public ::testing::Test {
protected:
    // The names the loop hands out for `pattern`.
    std::vector<std::string> NamesFor(const std::string& pattern) {
        std::vector<std::string> names;
        for (FileLoop loop(At(folder.Path()), EncodingCast<UStringRef<UTF8>>(pattern), false);
             loop.Unfinished(); ++loop) {
            const std::string path = Text(loop->Location().PathRef());
            names.push_back(path.substr(folder.Path().size() + 1));
        }
        return names;
    }

    Testing::TemporaryFolder folder;
};

using NameList = std::vector<std::string>;

TEST_F(FileLoopTest, ListsEveryEntryButDotAndDotDotInCollationOrder) {
    folder.WriteFile("b", "");
    folder.WriteFile("a", "");
    folder.WriteFile(".hidden", "");
    EXPECT_EQ(NamesFor(""), (NameList{".hidden", "a", "b"}));
}

TEST_F(FileLoopTest, APatternKeepsTheMatchingNames) {
    for (const char* name : {"x.zqv", "x.ZQV", "x.zqvs", "abc", "ac", "*star"})
        folder.WriteFile(name, "");
    EXPECT_EQ(NamesFor("*.zqv"), (NameList{"x.zqv"}));
    EXPECT_EQ(NamesFor("a?c"), (NameList{"abc"}));
    EXPECT_EQ(NamesFor("*"), (NameList{"*star", "abc", "ac", "x.ZQV", "x.zqv", "x.zqvs"}));
    EXPECT_EQ(NamesFor("*"), NamesFor(""));
}

TEST_F(FileLoopTest, ItemsCarryTheirStatus) {
    folder.WriteFile("file", Pattern(10));
    ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0777), 0);
    FileLoop loop(At(folder.Path()), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_TRUE(loop->IsFile());
    EXPECT_EQ(loop->Info().Size(), 10u);
    ++loop;
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_TRUE((*loop).IsDirectory());
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
}

TEST_F(FileLoopTest, AMissingFolderOrAFileGivesALoopThatWasNeverStarted) {
    const std::string file = folder.WriteFile("file", "x");
    for (const std::string& path : {folder.Child("missing"), file}) {
        FileLoop loop(At(path), U8(""), false);
        EXPECT_FALSE(loop.Unfinished()) << path;
        EXPECT_THROW(*loop, FileLoopUninitialized) << path;
    }
}

TEST_F(FileLoopTest, AnEmptyFolderGivesAStartedLoopWithoutItems) {
    FileLoop loop(At(folder.Path()), U8(""), false);
    EXPECT_FALSE(loop.Unfinished());
    EXPECT_THROW(*loop, UnixPlatform::FileLoop::InvalidIteratorPosition);
}

TEST_F(FileLoopTest, ALinkToAFolderIsListedLikeTheFolder) {
    const std::string real = folder.Child("real");
    ASSERT_EQ(::mkdir(real.c_str(), 0777), 0);
    folder.WriteFile("real/inside", "");
    Link(real, folder.Child("link"));
    FileLoop loop(At(folder.Child("link")), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_EQ(Text(loop->Location().PathRef()), folder.Child("link") + "/inside");
}

TEST_F(FileLoopTest, ADanglingLinkAmongTheEntriesIsAnErrorWhenReached) {
    folder.WriteFile("a", "");
    Link(folder.Child("nothing"), folder.Child("b"));
    folder.WriteFile("c", "");
    FileLoop loop(At(folder.Path()), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_THROW(++loop, FileNotFoundError);
    // The loop stands on the entry; moving on passes it.
    ++loop;
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_EQ(Text(loop->Location().PathRef()), folder.Child("c"));
}

TEST_F(FileLoopTest, ThePlatformLoopCanAcceptDanglingLinks) {
    Link(folder.Child("nothing"), folder.Child("b"));
    UnixPlatform::FileLoop loop;
    loop.Start(At(folder.Path()), true, U8(""));
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_FALSE(loop.Current().IsFile());
}

TEST_F(FileLoopTest, AfterTheLastEntryTheLoopStaysFinished) {
    folder.WriteFile("only", "");
    FileLoop loop(At(folder.Path()), U8(""), false);
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
    EXPECT_THROW(*loop, UnixPlatform::FileLoop::InvalidIteratorPosition);
}

TEST_F(FileLoopTest, ALoopCanBeStartedAgainElsewhere) {
    folder.WriteFile("a", "");
    FileLoop loop(At(folder.Path()), U8(""), false);
    loop.Start(At(folder.Child("missing")), U8(""), false);
    EXPECT_FALSE(loop.Unfinished());
    loop.WildcardStart(At(folder.Path()), U8("a"));
    EXPECT_TRUE(loop.Unfinished());
}

TEST(ChildLocation, JoinsFolderAndName) {
    struct Case {
        std::string parent;
        std::string name;
        std::string child;
    };
    const Case cases[] = {
        {"/var/tmp", "x", "/var/tmp/x"},
        {"/", "/x/", "/x"},
        {"/a", "", "/a"},
        {"/a", "/", "/a"},
        {"/a", "b/c", "/a/b/c"},
        {"/a", "//b//", "/a/b"},
        {"rel", "x", "rel/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Text(ChildLocation(At(c.parent), EncodingCast<UStringRef<UTF8>>(c.name)).PathRef()),
            c.child)
            << c.parent << " + " << c.name;
    EXPECT_THROW(ChildLocation(FileLocation(), U8("x")), EmptyFileLocationError);
}

TEST(ChildLocation, ABinaryParentGivesABinaryChild) {
    const std::uint8_t bytes[] = {'/', 't', 0xE9};
    const FileLocation parent(UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + 3)));
    const FileLocation child = ChildLocation(parent, U8("x"));
    EXPECT_TRUE(child.IsBinary());
    const UStringRef<Binary8Bit> path = child.BinaryPathRef();
    EXPECT_EQ(std::string(path.begin(), path.end()), "/t\xE9/x");
}

} // namespace
