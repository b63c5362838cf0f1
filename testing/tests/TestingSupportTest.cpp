// The test support library: temporary folders disappear, fixtures read back, pins restore.
#include "testing/BoundedRun.h"
#include "testing/DeepFolders.h"
#include "testing/Fixtures.h"
#include "testing/ResultSlot.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

TEST(TemporaryFolder, ExistsWhileAliveAndIsRemovedWithItsContent) {
    // Declared outside the block, so that the name is still known once the folder object is gone.
    std::string path;
    {
        Testing::TemporaryFolder folder;
        path = folder.Path();
        // The explicit length 3 keeps the zero byte and the "y"; built from the literal alone, the
        // string would end after "x" and the test would miss a write or read that stops at a zero.
        std::string file = folder.WriteFile("a.txt", std::string("x\0y", 3));
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(Testing::ReadWholeFile(file), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Longer than a few of the pieces it is removed in, with a file in each folder: only the chain
// and its files go.
TEST(DeepFolders, AChainIsRemovedWholeWithItsFilesAndNothingElse) {
    Testing::TemporaryFolder folder;
    ASSERT_TRUE(Testing::MakeFolderChain(folder.Path(), 200, "d", static_cast<uid_t>(-1), "e.txt"));
    ASSERT_EQ(Testing::FolderChainDepth(folder.Path()), 200u);
    // Written beside the top of the chain, after its depth was checked: the removal must leave it.
    folder.WriteFile("keep.txt", "x");
    Testing::RemoveFolderChain(folder.Path());
    std::vector<std::string> left;
    // Only direct entries are listed, which is enough: any rest of the chain would still hang from
    // a folder here.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
}

TEST(Fixtures, MissingFileIsAnError) {
    EXPECT_THROW(Testing::ReadWholeFile("/nonexistent/zel/fixture"), std::runtime_error);
}

TEST(ScopedEnvironment, RestoresPreviousValue) {
    setenv("ZEL_TEST_VARIABLE", "before", 1);
    {
        Testing::ScopedEnvironment env("ZEL_TEST_VARIABLE", "during");
        EXPECT_STREQ(std::getenv("ZEL_TEST_VARIABLE"), "during");
        // A second change through the same object: its destructor must go back to "before", the
        // value ahead of the first change, not to "during".
        env.Unset("ZEL_TEST_VARIABLE");
        EXPECT_EQ(std::getenv("ZEL_TEST_VARIABLE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("ZEL_TEST_VARIABLE"), "before");
    unsetenv("ZEL_TEST_VARIABLE");
}

TEST(BoundedRun, TellsABodyThatReturnsFromOneThatNeverDoes) {
    Testing::TemporaryFolder folder;
    const std::string mark = folder.Child("mark");
    // The body leaves its mark in a file, not in a variable, so the check holds even where the
    // body runs in another process.
    EXPECT_TRUE(Testing::FinishesWithin(10, [&] { folder.WriteFile("mark", "done"); }));
    EXPECT_EQ(Testing::ReadWholeFile(mark), "done");
    // A body that ends by an exception has finished too, and the exception does not reach the
    // test.
    EXPECT_TRUE(Testing::FinishesWithin(10, [] { throw std::runtime_error("thrown"); }));
    EXPECT_FALSE(Testing::FinishesWithin(1, [] {
        // The volatile read keeps the loop in place; a loop without side effects may be assumed to
        // end and be optimised away.
        for (volatile bool forever = true; forever;) {
        }
    }));
}

TEST(ScopedLocale, RestoresThePreviousSettingOfItsCategoryOnly) {
    // Copied into strings at once, since a later setlocale call may overwrite the text its result
    // points to.
    const std::string all = std::setlocale(LC_ALL, nullptr);
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    {
        Testing::ScopedLocale ctype("C.UTF-8", LC_CTYPE);
        ASSERT_TRUE(ctype.Active());
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric);
        // A failed Use leaves the locale set before in force and only turns Active() false; the
        // destructor must still restore the first one.
        EXPECT_FALSE(ctype.Use("no-such-locale.ZEL"));
        EXPECT_FALSE(ctype.Active());
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), all);
}

TEST(ResultSlot, DestroysOnlyAValueThatWasMade) {
    const auto counted = std::make_shared<int>(0);
    {
        Testing::ResultSlot<std::shared_ptr<int>> slot;
        // The slot offers raw storage only: the test builds the value in it, and Take(true) tells
        // the slot that there is one.
        new (slot.Storage()) std::shared_ptr<int>(counted);
        const auto copy = slot.Take(true);
        ASSERT_TRUE(copy.has_value());
        // Three owners: counted, the value still in the slot, and the copy. Leaving the block ends
        // the last two, hence the count of 1 below.
        EXPECT_EQ(counted.use_count(), 3);
    }
    EXPECT_EQ(counted.use_count(), 1);
    Testing::ResultSlot<std::shared_ptr<int>> empty;
    // Nothing was built here, so the slot must not run a destructor on its raw bytes.
    EXPECT_FALSE(empty.Take(false).has_value());
}
