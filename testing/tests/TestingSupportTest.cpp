// The test support library: temporary folders disappear, fixtures read back, pins restore.
#include "testing/Fixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(TemporaryFolder, ExistsWhileAliveAndIsRemovedWithItsContent) {
    std::string path;
    {
        Testing::TemporaryFolder folder;
        path = folder.Path();
        std::string file = folder.WriteFile("a.txt", std::string("x\0y", 3));
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(Testing::ReadWholeFile(file), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Fixtures, MissingFileIsAnError) {
    EXPECT_THROW(Testing::ReadWholeFile("/nonexistent/zel/fixture"), std::runtime_error);
}

TEST(ScopedEnvironment, RestoresPreviousValue) {
    setenv("ZEL_TEST_VARIABLE", "before", 1);
    {
        Testing::ScopedEnvironment env("ZEL_TEST_VARIABLE", "during");
        EXPECT_STREQ(std::getenv("ZEL_TEST_VARIABLE"), "during");
        env.Unset("ZEL_TEST_VARIABLE");
        EXPECT_EQ(std::getenv("ZEL_TEST_VARIABLE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("ZEL_TEST_VARIABLE"), "before");
    unsetenv("ZEL_TEST_VARIABLE");
}
