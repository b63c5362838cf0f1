// The merge of the leaf lists of one file: which entries a leaf keeps, which copy of a file
// both name survives, which files a later leaf removes, and the merged headers.
#include "agent/sites/filelist/FileListMerger.h"

#include "agent/sites/filelist/tests/FileListTestSupport.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FileListTesting::Collector;

// "name/size" of each entry delivered, in order.
std::vector<std::string> Entries(const Collector& out) {
    // Keeps the order of delivery, so a comparison with the expected list covers order as well as
    // content. The size acts as a label: "x/2" means that the copy of x with size 2 survived.
    std::vector<std::string> entries;
    for (const STDFileItem& item : out.items)
        entries.push_back(UTF8ToStd(item.Name().NameURef()) + "/" + std::to_string(item.Size()));
    return entries;
}

struct Entry {
    std::string name;
    ManyVersion creation;
    ManyVersion modification;
    std::uint64_t size = 0; // tells the copies of one file apart
};

struct Leaf {
    ManyVersion sourceVersions;
    // Also gives the leaf its display name in Merge, by which the test recognises whose headers
    // were kept.
    std::uint32_t version = 0;
    std::vector<Entry> entries;
};

struct MergeCase {
    const char* what;
    std::vector<Leaf> leaves;
    std::vector<std::string> merged; // "name/size", in order
    std::uint32_t version;
    ManyVersion sourceVersions;
};

// The URL is derived from the name, and kind, time and the remaining fields are the same for every
// entry, so entries differ only in name, size and the two versions.
STDFileItem ItemOf(const Entry& e) {
    return STDFileItem(StdToUTF8Ref("FILE"), URL(StdToUTF8Ref("http://relay/" + e.name)),
                       StdToUTF8Ref(e.name), Instant(), e.size, {}, e.creation, e.modification,
                       StdToUTF8Ref(""));
}

void Merge(FileListMerger& merger, const std::vector<Leaf>& leaves) {
    // Lets one merger be used for several files in turn; the last test relies on this call.
    merger.Reset();
    for (const Leaf& leaf : leaves) {
        FileListHeaderSet headers;
        headers.SetSourceVersions(leaf.sourceVersions);
        headers.SetVersion(leaf.version);
        headers.SetDisplayName(StdToUTF8Ref("leaf " + std::to_string(leaf.version)));
        // A receiver is asked for anew for each leaf and is driven as a reader would drive it:
        // headers first, then the entries, then the end.
        FileListReceiver& receiver = merger.StartLeafList();
        receiver.Start(headers);
        for (const Entry& e : leaf.entries)
            receiver.ReceiveFileListEntry(ItemOf(e));
        receiver.ReceiveEnd();
    }
}

// Runs each row through a fresh merger and checks the entries, the version and the source versions
// of the result, as well as a header that must not change.
TEST(FileListMergerTest, LeavesFoldIntoOneList) {
    // Absence from a later leaf means removal only if that leaf's source versions cover the entry.
    // Leaf 1.1 covers x at 1.0, so x goes; leaf 1.0 does not cover x at 0.1, so x stays. Source
    // versions merge part by part, so 0.1 and 1.0 give 1.1. In the row with four leaves they run
    // 2.0, 2.3, 3.3, 3.9, while the version goes from 5 to 7 at leaf 3.0 and ignores the older
    // leaves 1.3 and 0.9.
    const std::vector<MergeCase> cases = {
        {"one leaf: valid entries sorted without case",
         {{{1, 1},
           5,
           {{"b", {1}, {1}, 1},
            {"A", {1}, {1, 1}, 1},
            {"newer", {1}, {1, 2}, 1},               // modification above the source versions
            {"created later", {1, 1}, {1, 0, 0}, 1}, // creation above modification
            {"c", {}, {}, 1}}}},
         {"A/1", "b/1", "c/1"},
         5,
         {1, 1}},
        {"1.0 then 1.1: an unlisted entry the second leaf knew is removed",
         {{{1, 0}, 1, {{"x", {1, 0}, {1, 0}, 1}}}, {{1, 1}, 2, {{"y", {1, 1}, {1, 1}, 1}}}},
         {"y/1"},
         2,
         {1, 1}},
        {"0.1 then 1.0: an unlisted entry the second leaf did not know stays",
         {{{0, 1}, 1, {{"x", {0, 1}, {0, 1}, 1}}}, {{1, 0}, 2, {{"y", {1, 0}, {1, 0}, 1}}}},
         {"x/1", "y/1"},
         2,
         {1, 1}},
        {"a not-older leaf replaces an entry it covers",
         {{{1}, 1, {{"x", {1}, {1}, 1}}}, {{2}, 2, {{"x", {1}, {2}, 2}}}},
         {"x/2"},
         2,
         {2}},
        {"an older leaf keeps the merged copy",
         {{{2}, 2, {{"x", {1}, {2}, 1}}}, {{1}, 3, {{"x", {1}, {1}, 2}}}},
         {"x/1"},
         2,
         {2}},
        {"a new entry the merged list already knew of is dropped",
         {{{2}, 1, {{"x", {1}, {2}, 1}}}, {{2}, 2, {{"x", {1}, {2}, 1}, {"gone", {1}, {1}, 1}}}},
         {"x/1"},
         2,
         {2}},
        {"version follows the last leaf that was not older; source versions the maximum",
         {{{2, 0}, 5, {}}, {{1, 3}, 6, {}}, {{3, 0}, 7, {}}, {{0, 9}, 8, {}}},
         {},
         7,
         {3, 9}},
        {"both case variants listed again stay two entries, not three",
         {{{1}, 1, {{"a.txt", {1}, {1}, 1}, {"A.txt", {1}, {1}, 2}}},
          {{1}, 2, {{"a.txt", {1}, {1}, 1}, {"A.txt", {1}, {1}, 2}}}},
         {"a.txt/1", "A.txt/2"},
         2,
         {1}},
        {"names that differ in case are different files",
         {{{1}, 1, {{"a.txt", {1}, {1}, 1}, {"A.txt", {1}, {1}, 2}}},
          {{1}, 2, {{"A.txt", {1}, {1}, 2}}}},
         {"a.txt/1", "A.txt/2"},
         2,
         {1}},
    };
    for (const MergeCase& c : cases) {
        // Adds the row's description to any failure below, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        FileListMerger merger;
        Merge(merger, c.leaves);
        Collector out;
        merger.PutMergedFileList(out);
        // The receiver must see one start and one end however many leaves went in, even when no
        // entry is left to deliver.
        EXPECT_EQ(out.starts, 1);
        EXPECT_EQ(out.ends, 1);
        std::vector<std::string> got = Entries(out);
        std::vector<std::string> want = c.merged;
        if (std::string(c.what).find("case") != std::string::npos) {
            // Their relative order is not fixed.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(out.headers.Version(), c.version);
        EXPECT_TRUE(out.headers.SourceVersions().Ref() == c.sourceVersions.Ref());
        // Every header but those two stays as the first leaf gave it.
        EXPECT_EQ(UTF8ToStd(out.headers.DisplayName()),
                  "leaf " + std::to_string(c.leaves.front().version));
    }
}

// The second file is deliberately older than the first. If anything of source version 3 remained,
// "new", created at 1, would count as already known and be dropped, and the version would stay at
// 3.
TEST(FileListMergerTest, ResetForgetsTheEarlierFile) {
    FileListMerger merger;
    Merge(merger, {{{3}, 3, {{"old", {1}, {1}, 1}}}});
    Merge(merger, {{{1}, 1, {{"new", {1}, {1}, 1}}}});
    Collector out;
    merger.PutMergedFileList(out);
    EXPECT_EQ(Entries(out), std::vector<std::string>{"new/1"});
    EXPECT_EQ(out.headers.Version(), 1u);
}

} // namespace
