// The checks of downloaded and staged files, the agent transform that puts a downloaded file
// into its stored form, and the difference stream's operations.
#include "agent/sites/gather/GatheredFiles.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace GatherTesting;
using Contents = std::map<std::string, std::string>;

// Runs the published-hash checks, the agent transform and the difference decoder on real files in
// a temporary folder. The base fixture holds that folder and the allowed hash algorithms, which
// SetUp fills before each test; AgentTransform inherits both and adds an entry whose published and
// stored forms differ. The tests write plain or compressed bytes into the folder, call the code,
// and compare its answer with the bytes left on disk. One test forks a second process that watches
// the same folder while the transform runs.
class GatheredFiles : public testing::Test {
protected:
    void SetUp() override { AllowableHashAlgorithms::PushDefaultAllowed(allowed); }
    FileLocation Location(const std::string& name) const {
        return FileLocation(StdToUTF8Ref(folder.Child(name)));
    }
    // The output of the difference `stream` over the old bytes, or the exception's type.
    std::string UnDiff(const std::string& old, const std::string& stream,
                       std::uint64_t count = std::uint64_t(-1)) {
        // `count` defaults to the uncompressed length of `stream`; another value claims a size
        // that the stream does not have. Exceptions from UnDiffFile pass through to the test.
        WriteBytes(folder.Child("old"), old);
        WriteCompressed(folder.Child("stream"), stream);
        const FileReadingPath oldPath(Location("old"), false);
        FileReader oldFile(oldPath, 0);
        const FileReadingPath streamPath(Location("stream"), false);
        CompressedFileReader in(streamPath);
        std::string out, hashed;
        StringReceiver outReceiver(out), hashReceiver(hashed);
        UnDiffFile(count == std::uint64_t(-1) ? stream.size() : count, oldFile, in, outReceiver,
                   hashReceiver);
        // The hash receiver must get the very bytes the output gets, or the hash would describe a
        // different file.
        EXPECT_EQ(out, hashed);
        return out;
    }

    Testing::TemporaryFolder folder;
    HashAlgorithms allowed;
};

TEST_F(GatheredFiles, DifferenceOperations) {
    const std::string old = "0123456789";
    // The high half of an operation byte selects insert (1), skip (2) or copy (4); the low half is
    // the number of little-endian length bytes after it. In the third case 22 02 00 skips 2 old
    // bytes and 42 03 00 copies 3, which gives "234". The string lengths are spelled out because
    // the streams contain zero bytes.
    const struct {
        std::string stream;
        std::string output;
    } cases[] = {
        {std::string("\x41\x0a", 2), old},
        {std::string("\x11\x00", 2), ""},
        {std::string("\x22\x02\x00\x42\x03\x00", 6), "234"},
        {std::string("\x13\x02\x00\x00xy\x24\x01\x00\x00\x00\x41\x01", 13), "xy1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnDiff(old, c.stream), c.output) << c.output;

    // In turn: no length byte, five length bytes, operation 3, and an insert far longer than the
    // entry. The last literal is split because "a" and "b" are hex digits and would be drawn into
    // the \x05 escape.
    const std::string faults[] = {
        std::string("\x10", 1),
        std::string("\x15\x01\x00\x00\x00\x00", 6),
        std::string("\x31\x01", 2),
        std::string("\x14\xff\xff\xff\xff", 5),
        // An insert that runs past the entry's size.
        std::string("\x11\x05"
                    "ab",
                    4),
    };
    for (const std::string& fault : faults)
        EXPECT_THROW(UnDiff(old, fault), FormatError) << fault.size();
    // Length bytes that run past the entry's size.
    EXPECT_THROW(UnDiff(old, std::string("\x42\x01\x00", 3), 2), FormatError);
    // The stream ends early, and a copy runs past the old file's end.
    EXPECT_THROW(UnDiff(old,
                        std::string("\x11\x05"
                                    "ab",
                                    4),
                        7),
                 NoMoreData);
    // Skipping 9 of the 10 old bytes leaves one, and the copy asks for 2.
    EXPECT_THROW(UnDiff(old, std::string("\x21\x09\x41\x02", 4)), DebuggableException);
}

TEST_F(GatheredFiles, FileChecksUseTheBestAllowedPublishedHash) {
    WriteBytes(folder.Child("f"), "content");
    const FileItem file(Location("f"));
    STDFileItem entry = Entry("f", "content");
    EXPECT_TRUE(FileValid(entry, file, allowed));
    EXPECT_TRUE(PostTransformFileValid(entry, file, allowed));
    STDFileItem other = Entry("f", "other");
    EXPECT_FALSE(FileValid(other, file, allowed));
    EXPECT_FALSE(PostTransformFileValid(other, file, allowed));

    // Only an MD5 hash, which is not allowed: no check passes.
    const STDFileItem md5(STDFileItem::ClientFileType(), URL(U8("http://r/f")), U8("f"), Instant(),
                          7, {HashOf("content", nidMD5)}, ManyVersion{1}, ManyVersion{1}, U8(""));
    // The size of 7 and the MD5 value are right for "content", so the refusal comes from the
    // algorithm alone.
    EXPECT_FALSE(FileValid(md5, file, allowed));
    EXPECT_FALSE(PostTransformFileValid(md5, file, allowed));
}

class AgentTransform : public GatheredFiles {
protected:
    // An entry published as `published` and kept compressed, stored as `stored`.
    STDFileItem CompressedEntry(const std::string& published, const std::string& stored,
                                std::uint64_t storedSize) {
        // The published size and hash describe the compressed download, the storage ones its
        // decompressed form. `storedSize` is passed separately so that a test can contradict
        // `stored`.
        STDFileItem entry = Entry("f", published);
        entry.SetStorage(STDFileTransform::Compressed(), storedSize, {HashOf(stored)});
        return entry;
    }
};

TEST_F(AgentTransform, ReplacesTheDownloadByItsCheckedStoredForm) {
    WriteCompressed(folder.Child("f"), "the stored bytes");
    const std::string published = ReadBytes(folder.Child("f"));
    const STDFileItem entry = CompressedEntry(published, "the stored bytes", 16);
    const TransportStatus status = AgentTransformSiteFile(Location("f"), entry, allowed);
    EXPECT_TRUE(status.GetSuccess());
    // The whole folder is compared, so a leftover work file would fail the test as well.
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{{"f", "the stored bytes"}}));
}

TEST_F(AgentTransform, MismatchesAreCode17AndLeaveTheDownload) {
    WriteCompressed(folder.Child("f"), "the stored bytes");
    const std::string published = ReadBytes(folder.Child("f"));
    // The first entry claims 17 bytes where 16 come out; the second has the right length and fails
    // on the hash. So each text is tied to its own check.
    const struct {
        STDFileItem entry;
        const char* text;
    } cases[] = {
        // One byte short of the stored size, although the hash matches.
        {CompressedEntry(published, "the stored bytes", 17),
         "Length of transformed file doesn't match mailbox directory listing"},
        {CompressedEntry(published, "other bytes", 16),
         "Hash of transformed file doesn't match mailbox directory listing"},
    };
    for (const auto& c : cases) {
        const TransportStatus status = AgentTransformSiteFile(Location("f"), c.entry, allowed);
        EXPECT_EQ(status.Code(), TransportStatus::StatusChecksumError);
        EXPECT_EQ(UTF8ToStd(status.TransportStatusHelperText()), c.text);
        // The next case transforms the same file, so a refusal must leave it intact.
        EXPECT_EQ(ReadBytes(folder.Child("f")), published);
    }

    STDFileItem noHash = Entry("f", published);
    // Size and MD5 value are both right here; with no allowed algorithm to check by, the code
    // stays the same and the text differs.
    noHash.SetStorage(STDFileTransform::Compressed(), 16, {HashOf("the stored bytes", nidMD5)});
    const TransportStatus status = AgentTransformSiteFile(Location("f"), noHash, allowed);
    EXPECT_EQ(status.Code(), TransportStatus::StatusChecksumError);
    EXPECT_EQ(UTF8ToStd(status.TransportStatusHelperText()), "No valid hash algorithm configured");
    EXPECT_EQ(ReadBytes(folder.Child("f")), published);
}

// A second process reading the file the whole time sees either the download or its stored form,
// never a mixture or a missing file: the stored form replaces the download in one step.
TEST_F(AgentTransform, AReaderSeesTheDownloadOrTheStoredFormWhole) {
    const std::string stored(200000, 's');
    WriteCompressed(folder.Child("published"), stored);
    const std::string published = ReadBytes(folder.Child("published"));
    const STDFileItem entry = CompressedEntry(published, stored, stored.size());
    const std::string file = folder.Child("f");
    const std::string done = folder.Child("done");
    // The file must hold the download before the fork, because the child reads at once and accepts
    // only the two whole contents.
    WriteBytes(file, published);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int reads = 0;
        // At least ten reads are made even if the parent has finished before the child gets to
        // run.
        while (!Exists(done) || reads < 10) {
            const std::string bytes = ReadBytes(file);
            // _exit ends the child without running the destructors or exit handlers it inherited
            // from the test process.
            if (bytes != published && bytes != stored) ::_exit(1);
            ++reads;
        }
        ::_exit(0);
    }
    // Each round stores the file and then puts the download back by rename; rewriting it in place
    // would itself show the reader a partial file.
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(AgentTransformSiteFile(Location("f"), entry, allowed).GetSuccess());
        WriteBytes(folder.Child("again"), published);
        ASSERT_EQ(::rename(folder.Child("again").c_str(), file.c_str()), 0);
    }
    WriteBytes(done, "");
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    // The exit status has a meaning only after a normal exit, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(AgentTransform, APlainTransformLeavesTheFileUnread) {
    // The file does not even exist.
    EXPECT_TRUE(
        AgentTransformSiteFile(Location("missing"), Entry("missing", "x"), allowed).GetSuccess());
}

} // namespace
