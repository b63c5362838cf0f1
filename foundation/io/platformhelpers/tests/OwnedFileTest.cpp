// Owned handles are released exactly once; AutoFILEOpen opens or gives a null stream.
#include "foundation/io/platformhelpers/OwnedFile.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shows when Owned gives up a handle and what AutoFILEOpen does with awkward paths. The ownership
// test uses plain ints as handles and logs each disposal in this shared vector, which it clears
// first; the stream tests work on real files in a temporary folder.
std::vector<int> disposed;

// Zero is the empty handle here, so disposing of a moved-from or released owner leaves no trace in
// the log.
struct RecordDisposal {
    static void Dispose(int handle) {
        if (handle) disposed.push_back(handle);
    }
};

TEST(Owned, ReleasesOnceOnDestructionAndAssignmentButNotAfterRelease) {
    disposed.clear();
    {
        Owned<int, RecordDisposal> a(1);
        Owned<int, RecordDisposal> b(std::move(a));
        EXPECT_FALSE(a);
        Owned<int, RecordDisposal> c(2);
        c = std::move(b);
        // Assigning to `c` disposes of its old 2 at once; the 1 that began in `a` now lives in
        // `c`.
        EXPECT_EQ(disposed, std::vector<int>{2});
        Owned<int, RecordDisposal> d(3);
        EXPECT_EQ(d.Release(), 3);
    }
    // At the end of the scope only `c` still owns something, so 1 follows 2, and the released 3
    // never appears.
    EXPECT_EQ(disposed, (std::vector<int>{2, 1}));
}

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

TEST(AutoFILEOpen, OpensOrGivesNull) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "content");
    {
        const OwnedFILE file = AutoFILEOpen(At(path), "rb");
        ASSERT_TRUE(file);
        char buffer[8] = {};
        EXPECT_EQ(std::fread(buffer, 1, 7, file.Get()), 7u);
        EXPECT_STREQ(buffer, "content");
    }
    EXPECT_FALSE(AutoFILEOpen(At(folder.Child("missing")), "rb"));
    // The length 3 keeps the embedded NUL. Cut at the NUL, the path would name the existing "f"
    // and the open would succeed.
    EXPECT_FALSE(AutoFILEOpen(At(std::string("f\0g", 3)), "rb"));
    const OwnedFILE written = AutoFILEOpen(At(folder.Child("new")), "w");
    EXPECT_TRUE(written);
}

TEST(AutoFILEOpen, NeverWaitsOnAFifoNorWritesThroughAnotherName) {
    Testing::TemporaryFolder folder;
    const std::string fifo = folder.Child("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the FIFO open for writing, so an ordinary blocking open for reading would hang
    // here.
    EXPECT_FALSE(AutoFILEOpen(At(fifo), "rb"));
    const std::string other = folder.WriteFile("other", "somebody else's");
    ASSERT_EQ(::link(other.c_str(), folder.Child("linked").c_str()), 0);
    {
        // "linked" and "other" are two names of one file; truncating it in place would destroy
        // what "other" shows.
        const OwnedFILE written = AutoFILEOpen(At(folder.Child("linked")), "w");
        ASSERT_TRUE(written);
        std::fputs("ours", written.Get());
    }
    const OwnedFILE read = AutoFILEOpen(At(other), "r");
    ASSERT_TRUE(read);
    char buffer[32] = {};
    EXPECT_STREQ(std::fgets(buffer, sizeof buffer, read.Get()), "somebody else's");
}

} // namespace
