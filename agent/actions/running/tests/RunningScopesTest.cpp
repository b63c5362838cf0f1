// The working-folder and current-site scopes.
#include "agent/actions/running/CurrentSite.h"
#include "agent/actions/running/SetDirectory.h"
#include "agent/sites/SiteMapHolder.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

FileLocation Location(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

class SetDirectoryTest : public ::testing::Test {
protected:
    SetDirectoryTest() : start(fs::current_path()) {}
    ~SetDirectoryTest() override { fs::current_path(start); }
    const fs::path start;
    Testing::TemporaryFolder folder;
};

TEST_F(SetDirectoryTest, TheScopeReturnsToThePreviousFolder) {
    {
        UnixPlatform::SetDirectory scope(Location(folder.Path()));
        EXPECT_EQ(fs::current_path(), fs::path(folder.Path()));
    }
    EXPECT_EQ(fs::current_path(), start);
}

TEST_F(SetDirectoryTest, AnEmptyTargetNeitherChangesNorRestores) {
    {
        UnixPlatform::SetDirectory scope{FileLocation()};
        fs::current_path(folder.Path());
    }
    EXPECT_EQ(fs::current_path(), fs::path(folder.Path()));
}

TEST_F(SetDirectoryTest, AfterResetTheEndOfTheScopeDoesNothing) {
    {
        UnixPlatform::SetDirectory scope(Location(folder.Path()));
        scope.Reset();
        EXPECT_EQ(fs::current_path(), start);
        fs::current_path(folder.Path());
    }
    EXPECT_EQ(fs::current_path(), fs::path(folder.Path()));
}

TEST_F(SetDirectoryTest, AFailedChangeRaisesTheFileErrorAndStaysPut) {
    try {
        UnixPlatform::SetDirectory scope(Location(folder.Child("missing")));
        FAIL() << "no error";
    } catch (const FileIOError& error) {
        EXPECT_EQ(error.GetCode(), ENOENT);
    }
    EXPECT_EQ(fs::current_path(), start);
}

TEST_F(SetDirectoryTest, AFolderPathLongerThanTheBufferGivesNothingToReturnTo) {
    std::string deep = folder.Path();
    while (deep.size() < 1100) {
        deep += "/" + std::string(100, 'd');
        fs::create_directory(deep);
    }
    fs::current_path(deep);
    EXPECT_TRUE(UnixPlatform::GetOldDirectory().IsEmpty());
    {
        UnixPlatform::SetDirectory scope(Location(folder.Path()));
        EXPECT_EQ(fs::current_path(), fs::path(folder.Path()));
    }
    // Nothing was remembered, so the scope stayed where it went.
    EXPECT_EQ(fs::current_path(), fs::path(folder.Path()));
}

TEST(CurrentSiteTest, AnUnknownSiteIsNoneUntilTheScopeEnds) {
    int marker = 0;
    const auto* previous = reinterpret_cast<const SiteMap*>(&marker);
    SiteMapHolder::SetCurrentSite(previous);
    {
        CurrentSite scope(U8("http://127.0.0.1/no-such-site"));
        EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
        {
            CurrentSite inner(ConstData("http://127.0.0.1/another"));
            EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
        }
        EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
    }
    EXPECT_EQ(SiteMapHolder::GetCurrentSite(), previous);
    SiteMapHolder::SetCurrentSite(nullptr);
}

} // namespace
