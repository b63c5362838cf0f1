// The merge of a delivered archive into "Last", pruning by the index, and the recorded hashes.
#include "agent/reports/archive/ArchiveMerge.h"

#include "agent/reports/archive/ArchiveIndex.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An index naming the archive names, written where the folder's index goes.
void WriteIndex(const Testing::TemporaryFolder& root, const std::string& name,
                const std::vector<std::string>& listed) {
    std::string text;
    StringReceiver receiver(text);
    receiver.Start();
    WriteIndexHead(receiver, ArchiveIndexHead{});
    for (const std::string& file : listed) {
        const STDFileItem item(STDFileItem::ClientFileType(),
                               URL(StdToUTF8Ref("file:///src/" + file)), StdToUTF8Ref(file),
                               Instant(0), 1, {}, ManyVersion{}, ManyVersion{}, U8(""));
        OutputEntry(receiver, item, IANANamedTextEncoding("UTF-8"));
    }
    WriteIndexClosing(receiver);
    root.WriteFile(name, text);
}

class ArchiveMerge : public ::testing::Test {
protected:
    ArchiveMerge() : folders(CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(root.Path())))) {}

    Testing::TemporaryFolder root;
    ArchiveFolders folders;
};

TEST_F(ArchiveMerge, NextReplacesLastAndLastKeepsWhatTheIndexLists) {
    root.WriteFile("Archive/Last/Logs_0_a", "old a");
    root.WriteFile("Archive/Last/Logs_1_b", "kept b");
    root.WriteFile("Archive/Last/Logs_2_gone", "dropped");
    root.WriteFile("Archive/Last/_reserved", "kept");
    root.WriteFile("Archive/Next/Logs_0_a", "new a");
    root.WriteFile("Archive/Next/Archive.dat", "container");
    WriteIndex(root, "Archive/Next/Index.txt", {"Logs_0_a", "Logs_1_b"});
    archiveState = Dequeued;
    Resolve(folders);
    EXPECT_EQ(archiveState, Idle);
    EXPECT_EQ(Names(root.Child("Archive/Last")),
              (std::vector<std::string>{"Index.txt", "Logs_0_a", "Logs_1_b", "_reserved"}));
    EXPECT_EQ(Names(root.Child("Archive/Next")), std::vector<std::string>{"Archive.dat"});
}

TEST_F(ArchiveMerge, IndexInBuildOrderKeepsEveryListedFile) {
    const std::vector<std::string> listed = {"Web_0_z", "Logs_2_c", "Logs_0_a", "Logs_1_b",
                                             "A_0_x"};
    for (const auto& name : listed)
        root.WriteFile("Archive/Next/" + name, name);
    WriteIndex(root, "Archive/Next/Index.txt", listed);
    Resolve(folders);
    EXPECT_EQ(Names(root.Child("Archive/Last")),
              (std::vector<std::string>{"A_0_x", "Index.txt", "Logs_0_a", "Logs_1_b", "Logs_2_c",
                                        "Web_0_z"}));
}

TEST_F(ArchiveMerge, WithoutAnIndexInNextNothingMoves) {
    root.WriteFile("Archive/Last/Logs_0_a", "a");
    root.WriteFile("Archive/Next/Logs_0_b", "b");
    archiveState = Queued;
    Resolve(folders);
    EXPECT_EQ(archiveState, Idle);
    EXPECT_EQ(Names(root.Child("Archive/Last")), std::vector<std::string>{"Logs_0_a"});
    EXPECT_EQ(Names(root.Child("Archive/Next")), std::vector<std::string>{"Logs_0_b"});
}

TEST_F(ArchiveMerge, AnUnreadableIndexPrunesNothing) {
    root.WriteFile("Archive/Last/Logs_0_a", "a");
    root.WriteFile("Archive/Last/Index.txt", "not an index");
    ArchiveCleanupFolder(folders.last);
    EXPECT_EQ(Names(root.Child("Archive/Last")),
              (std::vector<std::string>{"Index.txt", "Logs_0_a"}));
}

TEST(ArchiveHashes, Sha1ThenSha256AndOthersDropped) {
    Testing::TemporaryFolder folder;
    const FileLocation file(StdToUTF8Ref(folder.WriteFile("f", "abc")));
    std::vector<OpenSSLHashValue> hashes;
    EXPECT_TRUE(GetHashes({"sha256", "md5", "sha1"}, file, hashes));
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0].AsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hashes[1].AsHexString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
