// Loops over the files of one content kind: the pattern made from the kind's extension, the
// case-sensitive match, the kinds without extension listing everything, restarting on another
// kind, and folders that are missing or not folders.
#include "files/names/ContentFileLoop.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::vector<std::string> Collated(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
        return std::strcoll(x.c_str(), y.c_str()) < 0;
    });
    return names;
}

// The names a loop hands out from where it stands to its end.
std::vector<std::string> Rest(ContentFileLoop& loop) {
    std::vector<std::string> names;
    for (; loop.Unfinished(); ++loop)
        names.push_back(Text(loop->Name().NameURef()));
    return names;
}

class ContentFileLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name : all)
            folder.WriteFile(name, "");
    }

    const std::vector<std::string> all = {"a.zqv", "b.ZQV", "c.zqvx", ".hidden.zqv",
                                          "d.log", "e.htm", "f.html", "g"};
    Testing::TemporaryFolder folder;
};

TEST(ContentFilePattern, IsAStarFollowedByTheKindsExtension) {
    struct Case {
        TarnelFileType type;
        std::string pattern;
    };
    const Case cases[] = {
        {AdviceFileTypes::Advice(), "*.zqv"},   {AdviceFileTypes::HTML(), "*.htm"},
        {AdviceFileTypes::Inspector(), "*.so"}, {AdviceFileTypes::Site(), "*"},
        {AdviceFileTypes::Miscellany(), "*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(ContentFilePattern(c.type).Ref()), c.pattern) << c.type.Kind();
}

TEST_F(ContentFileLoopTest, ListsTheFilesOfOneKindCaseSensitively) {
    struct Case {
        TarnelFileType type;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {AdviceFileTypes::Advice(), {".hidden.zqv", "a.zqv"}},
        {AdviceFileTypes::HTML(), {"e.htm"}}, // the first extension of the kind only
        {AdviceFileTypes::Log(), {"d.log"}},
        {AdviceFileTypes::Notation(), {}},
        {AdviceFileTypes::Profile(), all}, // no extension: every entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.Kind());
        ContentFileLoop loop(At(folder.Path()), c.type);
        EXPECT_EQ(Rest(loop), Collated(c.names));
    }
}

TEST_F(ContentFileLoopTest, RestartsOnAnotherKindOrWithAPattern) {
    ContentFileLoop loop(At(folder.Path()), AdviceFileTypes::Advice());
    ++loop;
    loop.Start(At(folder.Path()), AdviceFileTypes::Log());
    EXPECT_EQ(Rest(loop), std::vector<std::string>{"d.log"});
    loop.Start(At(folder.Path()), U8("?.ZQV"), false);
    EXPECT_EQ(Rest(loop), std::vector<std::string>{"b.ZQV"});
}

TEST_F(ContentFileLoopTest, AMissingFolderOrAFileLeavesTheLoopUnstarted) {
    for (const std::string& path : {folder.Child("missing"), folder.Child("d.log")}) {
        ContentFileLoop loop(At(path), AdviceFileTypes::Log());
        EXPECT_FALSE(loop.Unfinished()) << path;
        EXPECT_THROW(*loop, FileLoopUninitialized) << path;
    }
}

} // namespace
