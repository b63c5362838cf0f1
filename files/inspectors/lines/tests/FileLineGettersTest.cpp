// The line and section getters called directly, where relevance text cannot reach: byte ranges,
// files that change under open lines, and offsets beyond 4 GiB.
#include "files/inspectors/lines/FileLine.h"
#include "files/inspectors/lines/FileSection.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Takes the size from the text instead of looking for a terminating zero.
std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

file FileAt(const std::string& path) {
    return FileOfWorld(AsPlainInspectorString(ConstData(path)));
}

// The lines take 5, 4, 6 and 5 bytes with their endings, so the third spans 5 + 4 = 9 to 9 + 6 =
// 15 and the fourth starts at 15. Reading backwards must give the same text, index and range as
// reading by number.
TEST(FileLineGetters, PreviousLineIsTheNumberedLineBefore) {
    const Testing::TemporaryFolder folder;
    const file value = FileAt(folder.WriteFile("f", "one\r\ntwo\nthree\rfour\n"));
    const file_line fourth = NumberedLine(integer(4), Of{}, value);
    const file_line third = NumberedLine(integer(3), Of{}, value);
    const file_line previous = PreviousLine(Of{}, fourth);
    EXPECT_EQ(Text(previous), Text(third));
    EXPECT_EQ(previous.Index(), third.Index());
    EXPECT_EQ(previous.Range().start, third.Range().start);
    EXPECT_EQ(previous.Range().end, third.Range().end);
    EXPECT_EQ(third.Range().start, 9u);
    EXPECT_EQ(third.Range().end, 15u);
    const file_line next = NextLine(Of{}, third);
    EXPECT_EQ(Text(next), "four");
    EXPECT_EQ(next.Range().start, fourth.Range().start);
}

// Each of the first three lines takes 11 bytes, so the fourth starts at 33. Cut to 15 bytes, the
// file ends before that start, and the stored range no longer points into it.
TEST(FileLineGetters, AFileThatShrankHasNoPreviousLine) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "0123456789\n0123456789\n0123456789\nlast\n");
    const file_line fourth = NumberedLine(integer(4), Of{}, FileAt(path));
    ASSERT_EQ(::truncate(path.c_str(), 15), 0);
    EXPECT_THROW(PreviousLine(Of{}, fourth), NoSuchObject);
}

TEST(FileLineGetters, NeighboursAreReadFromTheFileTheLineCameFrom) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "old 1\nold 2\n");
    const file_line first = NumberedLine(integer(1), Of{}, FileAt(path));
    const std::string replacement = folder.WriteFile("g", "new 1\nnew 2\n");
    // The rename gives the path to another file, while the open one lives on behind the descriptor
    // that the line holds. The line must therefore be read before this step, and a file opened by
    // path afterwards shows the new content.
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    EXPECT_EQ(Text(NextLine(Of{}, first)), "old 2");
    EXPECT_EQ(Text(NumberedLine(integer(2), Of{}, FileAt(path))), "new 2");
}

// A sparse file whose text lies past 4 GiB: "start\n", a hole, then two lines.
class BeyondFourGibibytes : public testing::Test {
protected:
    // The checks are EXPECT and not ASSERT, because ASSERT returns from the function, which a
    // constructor does not allow. The part between the two writes stays a hole, so the file needs
    // little disk space.
    BeyondFourGibibytes() : path(folder.Child("sparse")) {
        const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        const std::string tail = "[far]\nfirst = one\nsecond = two\n";
        EXPECT_EQ(::pwrite(descriptor, "start\n", 6, 0), 6);
        EXPECT_EQ(::pwrite(descriptor, tail.data(), tail.size(), static_cast<off_t>(far)),
                  static_cast<ssize_t>(tail.size()));
        ::close(descriptor);
    }

    // Cut to 32 bits, this offset would be 6, which lies in the hole right behind "start\n", so a
    // narrowed offset would read zeros instead of the text.
    const std::uint64_t far = (std::uint64_t(1) << 32) + 6;
    // Must stay before path, whose initialiser asks the folder for a child.
    Testing::TemporaryFolder folder;
    std::string path;
};

TEST_F(BeyondFourGibibytes, NextLineReadsWhereTheLineEnds) {
    const file value = FileAt(path);
    // The header line is built by hand, which spares reading 4 GiB to reach it; its index of 1000
    // is made up. "[far]\n" takes 6 bytes, hence the end at far + 6.
    LineRange range;
    range.start = far;
    range.end = far + 6;
    const file_line header(AsPlainInspectorString(ConstData("[far]")), 1000, range,
                           MakeFileReadingPath(value.Location(), false));
    const file_line next = NextLine(Of{}, header);
    EXPECT_EQ(Text(next), "first = one");
    EXPECT_EQ(next.Range().start, far + 6);
    const file_line after = NextLine(Of{}, next);
    EXPECT_EQ(Text(after), "second = two");
    // "first = one\n" takes 12 bytes, and 6 + 12 = 18.
    EXPECT_EQ(after.Range().start, far + 18);
    EXPECT_EQ(Text(PreviousLine(Of{}, after)), "first = one");
}

TEST_F(BeyondFourGibibytes, SectionKeysAreReadWhereTheSectionIs) {
    const file value = FileAt(path);
    // The range covers both key lines, 12 + 13 bytes from far + 6. The key is in the second one,
    // so the getter has to step its 64-bit position past the first, to far + 18.
    const file_section section(value.Location(), far + 6, far + 31, FileEncoding(value.Location()));
    EXPECT_EQ(section.Start(), far + 6);
    EXPECT_EQ(Text(key_of_section(AsPlainInspectorString(ConstData("second")), Of{}, section)),
              "two");
}

} // namespace
