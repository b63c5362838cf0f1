// Related download files: the list file (golden text, bad files read as empty and deleted when
// asked, a reader in a second process never seeing a half-written list), the grouping of a
// download list into synonyms and same-named items, and the placement of target files with a
// fresh source, from what lies in the target folder, and against the lists of other downloads.
#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "agent/actions/downloads/tests/DownloadTestFiles.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DownloadTest;

using V = std::vector<std::string>;

V TargetNames(const RelatedFilenameInfo& info) {
    V names;
    for (const DownloadNameOfFile& entry : info.names)
        names.push_back(entry.name + "@" + std::to_string(entry.dlIndex));
    return names;
}

RelatedFilenameInfo InfoOf(const V& names, const std::string& redirect) {
    RelatedFilenameInfo info;
    for (std::size_t i = 0; i < names.size(); ++i)
        info.Add(names[i], static_cast<std::uint32_t>(i));
    info.AddRedirectFilename(redirect, 0);
    info.hashAlgorithm = "sha1";
    info.hashValue = "ab12";
    info.hashKnown = true;
    return info;
}

// A work folder and a target folder ("named") of one action.
class RelatedFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(named.c_str(), 0700), 0);
    }
    std::string Work(const std::string& name) const { return work + "/" + name; }
    std::string Named(const std::string& name) const { return named + "/" + name; }
    void WriteWork(const std::string& name, const std::string& text) const {
        std::ofstream(Work(name), std::ios::binary) << text;
    }
    void WriteNamed(const std::string& name, const std::string& text) const {
        std::ofstream(Named(name), std::ios::binary) << text;
    }

    Testing::TemporaryFolder folder;
    const std::string work = folder.Child("work");
    const std::string named = folder.Child("named");
};

TEST_F(RelatedFilesTest, TheListFile) {
    RelatedFilenameInfo info = InfoOf({"setup.bin", "Content1.txt"}, "sha1_1_ab12");
    info.names[1].dlIndex = 2;
    EXPECT_TRUE(SaveDownloadInfoFileListToFile(info, At(work), "sha1_1_ab12"));
    EXPECT_EQ(Read(Work("sha1_1_ab12")),
              R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"setup.bin","DLIndex":0},)"
              R"({"Name":"Content1.txt","DLIndex":2}]})");
    // Only the list: neither the "_" sibling nor a temporary file stays.
    EXPECT_EQ(Names(work), V{"sha1_1_ab12"});

    const auto read =
        RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(At(work), "sha1_1_ab12", true);
    EXPECT_EQ(TargetNames(*read), (V{"setup.bin@0", "Content1.txt@2"}));
    EXPECT_FALSE(read->isSynonym);
    // Only the three fields travel.
    EXPECT_FALSE(read->hashKnown);
    EXPECT_TRUE(read->redirectNames.empty());

    info.isSynonym = true;
    SaveDownloadInfoFileListToFile(info, At(Work("sha1_1_ab12")), "");
    EXPECT_TRUE(
        RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(At(Work("sha1_1_ab12")), "", false)
            ->isSynonym);

    // A list without names is no file.
    EXPECT_FALSE(SaveDownloadInfoFileListToFile(RelatedFilenameInfo(), At(work), "sha1_1_ab12"));
    EXPECT_FALSE(Exists(Work("sha1_1_ab12")));

    // Saved under the first of several names, the others deleted.
    WriteWork("sha1_2_cd34", "old");
    EXPECT_TRUE(SaveDownloadInfoFileListToFile(info, At(work), V{"sha1_1_ab12", "sha1_2_cd34"}));
    EXPECT_EQ(Names(work), V{"sha1_1_ab12"});
    EXPECT_FALSE(SaveDownloadInfoFileListToFile(info, At(work), V{}));
}

TEST_F(RelatedFilesTest, BadListFilesReadAsEmpty) {
    struct Case {
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {"other version", R"({"Verno":1715,"IsSyn":false,"Names":[{"Name":"a","DLIndex":0}]})"},
        {"no names", R"({"Verno":1716,"IsSyn":false})"},
        {"no version", R"({"IsSyn":false,"Names":[]})"},
        {"broken JSON", R"({"Verno":1716,"IsSyn":fal)"},
        {"not an object", R"([1716])"},
        {"wrong type", R"({"Verno":"1716","IsSyn":false,"Names":[]})"},
        {"index too large",
         R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"a","DLIndex":4294967296}]})"},
        {"negative index", R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"a","DLIndex":-1}]})"},
        {"name leaves the folder",
         R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"../a","DLIndex":0}]})"},
        {"name is the parent",
         R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"..","DLIndex":0}]})"},
        {"empty name", R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"","DLIndex":0}]})"},
        {"NUL in a name",
         R"({"Verno":1716,"IsSyn":false,"Names":[{"Name":"a\u0000b","DLIndex":0}]})"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        for (const bool deleteIfBad : {false, true}) {
            WriteWork("sha1_1_ab12", c.text);
            const auto read = RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                At(work), "sha1_1_ab12", deleteIfBad);
            EXPECT_TRUE(read->names.empty()) << c.label;
            EXPECT_EQ(read->version, RelatedFilenameInfo::ClassVersionNumber) << c.label;
            EXPECT_EQ(Exists(Work("sha1_1_ab12")), !deleteIfBad) << c.label;
        }
    }
    // A good list without names is kept unless bad lists are deleted.
    WriteWork("sha1_1_ab12", R"({"Verno":1716,"IsSyn":true,"Names":[]})");
    EXPECT_TRUE(
        RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(At(work), "sha1_1_ab12", false)
            ->isSynonym);
    EXPECT_TRUE(Exists(Work("sha1_1_ab12")));
    EXPECT_FALSE(
        RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(At(work), "sha1_1_ab12", true)
            ->isSynonym);
    EXPECT_FALSE(Exists(Work("sha1_1_ab12")));
    // Nothing there.
    EXPECT_TRUE(RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(At(work), "missing", true)
                    ->names.empty());
}

TEST_F(RelatedFilesTest, ReadingSeveralListsMergesTheirNames) {
    SaveDownloadInfoFileListToFile(InfoOf({"a", "b"}, ""), At(work), "sha1_1_x");
    SaveDownloadInfoFileListToFile(InfoOf({"b", "c"}, ""), At(work), "sha1_2_y");
    const auto merged = RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
        At(work), V{"sha1_1_x", "missing", "sha1_2_y"}, true);
    EXPECT_EQ(TargetNames(*merged), (V{"a@0", "b@1", "c@1"}));
}

TEST_F(RelatedFilesTest, AReaderInASecondProcessNeverSeesAHalfWrittenList) {
    RelatedFilenameInfo small = InfoOf({"a"}, "");
    V many;
    for (int i = 0; i < 500; ++i)
        many.push_back("Content" + std::to_string(i) + ".txt");
    RelatedFilenameInfo large = InfoOf(many, "");
    SaveDownloadInfoFileListToFile(small, At(work), "sha1_1_ab12");
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        for (int i = 0; i < 2000; ++i) {
            const auto read = RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                At(work), "sha1_1_ab12", false);
            if (read->names.size() != 1 && read->names.size() != 500) ::_exit(1);
        }
        ::_exit(0);
    }
    int status = -1;
    for (int i = 0; ::waitpid(reader, &status, WNOHANG) == 0; ++i) {
        SaveDownloadInfoFileListToFile(i % 2 ? small : large, At(work), "sha1_1_ab12");
        if (i > 20000) {
            ::kill(reader, SIGKILL);
            ::waitpid(reader, &status, 0);
            FAIL() << "the reader did not finish";
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader saw a half-written list";
}

TEST(RelatedFilenameInfoTest, EntriesAndTheirPositions) {
    RelatedFilenameInfo info;
    info.Add("a", 0);
    info.Add("", 1);
    info.Add("a", 2);
    info.Add("b", 3);
    info.AddRedirectFilename("sha1_1_x", 0);
    info.AddRedirectFilename("sha1_1_x", 1);
    info.AddRedirectFilename("", 1);
    EXPECT_EQ(TargetNames(info), (V{"a@0", "b@3"}));
    EXPECT_EQ(info.redirectNames, V{"sha1_1_x"});
    EXPECT_EQ(info.GetAt(5).name, "");
    EXPECT_EQ(info.GetAt(5).dlIndex, DownloadNameOfFile::unset);
    EXPECT_EQ(info.GetRedirectNameAt(1), "");
    EXPECT_EQ(info.FindDownloadNameOfFileInList({"b", 0}), 1);
    EXPECT_EQ(info.FindDownloadNameOfFileInList({"B", 0}), -1);
    EXPECT_EQ(info.removeAt(7), 2u);
    EXPECT_EQ(info.removeAt(0), 1u);
    EXPECT_EQ(info.GetAt(0).name, "b");
    EXPECT_EQ(info.GetDownloadWorkName(), "__d_");
    info.ordinal = 4;
    EXPECT_EQ(info.GetDownloadWorkName(), "4");
}

TEST(DownloadListRelatorTest, ItemsOfOneHashAreSynonymsOfTheFirst) {
    DownloadList list;
    list.AddOrdinal("http://h/a", "10", "sha1:ab12", "a.bin", true, false);
    list.AddOrdinal("http://h/b", "", "sha1:AB12", "b.bin", true, false);
    list.AddOrdinal("http://h/c", "10", "sha1:ab12", "c.bin", true, false);
    // Not required: no synonym.
    list.AddOrdinal("http://h/d", "10", "sha1:ab12", "d.bin", false, false);
    // Another algorithm.
    list.AddOrdinal("http://h/e", "10", "sha256:ab12", "e.bin", true, false);
    const DownloadListRelator relator(list);
    ASSERT_EQ(relator.GetCount(), 5u);
    const RelatedFilenameInfo& first = relator.GetAt(0);
    EXPECT_EQ(TargetNames(first), (V{"a.bin@0", "b.bin@1", "c.bin@2"}));
    EXPECT_EQ(first.redirectNames, (V{"sha1_1_ab12", "sha1_2_ab12", "sha1_3_ab12"}));
    EXPECT_TRUE(first.sizeKnown);
    EXPECT_EQ(first.size, 10u);
    EXPECT_FALSE(first.isSynonym);
    EXPECT_TRUE(relator.GetAt(1).isSynonym);
    EXPECT_TRUE(relator.GetAt(2).isSynonym);
    EXPECT_FALSE(relator.GetAt(3).isSynonym);
    EXPECT_FALSE(relator.GetAt(4).isSynonym);
    EXPECT_EQ(relator.GetAt(1).ordinal, 2);

    DownloadList marked(list);
    relator.SetHashVerified(0, marked);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(marked.GetDownloadFileInfo(i).hashVerified, i < 3) << i;
}

TEST(DownloadListRelatorTest, ANameClaimedTwiceGoesToTheFirst) {
    DownloadList list;
    list.AddOrdinal("http://h/x", "", "sha1:aa", "same.bin", true, false);
    list.AddOrdinal("http://h/y", "20", "sha1:bb", "same.bin", true, false);
    // Named by its URL.
    list.AddHashItem("http://h/same.bin", "", "sha256:cc", "", false, false);
    const DownloadListRelator relator(list);
    const RelatedFilenameInfo& first = relator.GetAt(0);
    EXPECT_EQ(TargetNames(first), V{"same.bin@0"});
    EXPECT_EQ(first.relatedIndices, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(first.redirectNames, (V{"sha1_1_aa", "sha1_2_bb", "sha256_cc"}));
    // Its own hash stays; the size comes from the second.
    EXPECT_EQ(first.hashValue, "aa");
    EXPECT_EQ(first.size, 20u);
    EXPECT_TRUE(relator.GetAt(1).sameNameAsEarlier);
    EXPECT_TRUE(relator.GetAt(2).sameNameAsEarlier);
    EXPECT_EQ(relator.GetAt(2).ordinal, -1);
    EXPECT_EQ(relator.GetAt(2).GetDownloadWorkName(), "__dsha256_cc");

    DownloadList marked(list);
    relator.SetHashVerified(0, marked);
    EXPECT_TRUE(marked.GetDownloadFileInfo(1).hashVerified);
    EXPECT_TRUE(marked.GetDownloadFileInfo(2).hashVerified);
}

TEST_F(RelatedFilesTest, AFreshSourceIsCopiedUnderEveryNameAndMovedLast) {
    const std::string source = folder.WriteFile("work.bin", "payload");
    // Left by an earlier placement of this download: its list and its files.
    SaveDownloadInfoFileListToFile(InfoOf({"stale.bin"}, ""), At(work), "sha1_1_ab12");
    WriteNamed("stale.bin", "stale");
    WriteNamed("b.bin", "old b");
    RelatedFilenameInfo info = InfoOf({"a.bin", "b.bin", "c.bin"}, "sha1_1_ab12");
    info.AddRedirectFilename("sha1_2_ab12", 1);
    WriteWork("sha1_2_ab12", "old");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), At(source), false, true),
              RelatedFilenameInfo::InPlace);
    EXPECT_EQ(Names(named), (V{"a.bin", "b.bin", "c.bin"}));
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_EQ(Read(Named(name)), "payload") << name;
    // Moved for the last name.
    EXPECT_FALSE(Exists(source));
    EXPECT_EQ(Names(work), V{"sha1_1_ab12"});
    EXPECT_EQ(TargetNames(*RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                  At(work), "sha1_1_ab12", false)),
              (V{"a.bin@0", "b.bin@1", "c.bin@2"}));

    // Without may-move the source stays.
    const std::string kept = folder.WriteFile("cached.bin", "payload");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), At(kept), false, false),
              RelatedFilenameInfo::InPlace);
    EXPECT_TRUE(Exists(kept));
}

// The target folder lies on a disk too small for the file (a file system of its own, in a mount
// namespace of a child process): the copy fails and leaves no part of the file under a target
// name, nor beside it, so that the file is never taken as in place by its name.
TEST_F(RelatedFilesTest, ACopyThatFillsTheDiskLeavesNoPartOfTheFile) {
    const std::string source = folder.WriteFile("cached.bin", std::string(200000, 'c'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 3: no private mount namespace here (not root); 1 or 2: what the copy left.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", named.c_str(), "tmpfs", 0, "size=65536") != 0)
            ::_exit(3);
        RelatedFilenameInfo info = InfoOf({"a.bin", "b.bin"}, "sha1_1_ab12");
        bool failed = false;
        try {
            info.PushTargetFilesIntoPlace(At(work), At(named), At(source), false, false);
        } catch (const std::exception&) {
            failed = true;
        }
        ::_exit(!failed ? 1 : Names(named).empty() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no private mount namespace: not root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the copy did not fail; 2: it left a part behind";
    EXPECT_TRUE(Exists(source));
}

TEST_F(RelatedFilesTest, WithoutASourceTheTargetFolderIsReused) {
    // Placed before as old.bin and kept.bin; now the names are kept.bin and new.bin.
    SaveDownloadInfoFileListToFile(InfoOf({"old.bin", "kept.bin"}, ""), At(work), "sha1_1_ab12");
    WriteNamed("old.bin", "content");
    WriteNamed("kept.bin", "content");
    RelatedFilenameInfo info = InfoOf({"kept.bin", "new.bin"}, "sha1_1_ab12");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), FileLocation(), true, false),
              RelatedFilenameInfo::InPlace);
    // The old name's file moved to the new name.
    EXPECT_EQ(Names(named), (V{"kept.bin", "new.bin"}));
    EXPECT_EQ(Read(Named("new.bin")), "content");
    EXPECT_EQ(TargetNames(*RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                  At(work), "sha1_1_ab12", false)),
              (V{"kept.bin@0", "new.bin@1"}));

    // No old file left to move: the kept file is copied.
    RelatedFilenameInfo more = InfoOf({"kept.bin", "new.bin", "third.bin"}, "sha1_1_ab12");
    EXPECT_EQ(more.PushTargetFilesIntoPlace(At(work), At(named), FileLocation(), true, false),
              RelatedFilenameInfo::InPlace);
    EXPECT_EQ(Names(named), (V{"kept.bin", "new.bin", "third.bin"}));
    EXPECT_EQ(Read(Named("third.bin")), "content");

    // Everything in place: nothing changes, the list is not written again.
    struct stat saved;
    ASSERT_EQ(::stat(Work("sha1_1_ab12").c_str(), &saved), 0);
    EXPECT_EQ(more.PushTargetFilesIntoPlace(At(work), At(named), FileLocation(), true, false),
              RelatedFilenameInfo::InPlace);
    struct stat after;
    ASSERT_EQ(::stat(Work("sha1_1_ab12").c_str(), &after), 0);
    EXPECT_EQ(saved.st_ino, after.st_ino);
}

TEST_F(RelatedFilesTest, AFileUnderANewNameWasNotPlacedByThisDownload) {
    SaveDownloadInfoFileListToFile(InfoOf({"kept.bin"}, ""), At(work), "sha1_1_ab12");
    WriteNamed("kept.bin", "content");
    WriteNamed("new.bin", "someone else's");
    RelatedFilenameInfo info = InfoOf({"kept.bin", "new.bin"}, "sha1_1_ab12");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), FileLocation(), true, false),
              RelatedFilenameInfo::InPlace);
    EXPECT_EQ(Read(Named("new.bin")), "content");
}

TEST_F(RelatedFilesTest, NothingToReuseIsNotPlaced) {
    RelatedFilenameInfo info = InfoOf({"a.bin", "b.bin"}, "sha1_1_ab12");
    info.AddRedirectFilename("sha1_2_ab12", 1);
    info.AddRedirectFilename("sha1_3_ab12", 2);
    SaveDownloadInfoFileListToFile(InfoOf({"a.bin"}, ""), At(work), "sha1_1_ab12");
    SaveDownloadInfoFileListToFile(InfoOf({"b.bin"}, ""), At(work), "sha1_2_ab12");
    SaveDownloadInfoFileListToFile(InfoOf({"b.bin"}, ""), At(work), "sha1_3_ab12");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), At(Named("missing")), true, true),
              RelatedFilenameInfo::NotPlaced);
    EXPECT_EQ(Names(work), V{"sha1_1_ab12"});
    EXPECT_TRUE(Names(named).empty());
}

TEST_F(RelatedFilesTest, NamesAreTakenOverFromOtherDownloads) {
    // Another download placed shared.bin and other.bin; a second one only shared.bin.
    SaveDownloadInfoFileListToFile(InfoOf({"shared.bin", "other.bin"}, ""), At(work),
                                   "sha1_2_cd34");
    SaveDownloadInfoFileListToFile(InfoOf({"shared.bin"}, ""), At(work), "sha256_ef56");
    // Not a list of a download: left alone.
    WriteWork("notes_shared.bin", "x");
    WriteNamed("shared.bin", "theirs");
    WriteNamed("other.bin", "theirs");
    const std::string source = folder.WriteFile("work.bin", "ours");
    RelatedFilenameInfo info = InfoOf({"shared.bin"}, "sha1_1_ab12");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), At(source), false, false),
              RelatedFilenameInfo::InPlace);
    EXPECT_EQ(Read(Named("shared.bin")), "ours");
    EXPECT_EQ(Read(Named("other.bin")), "theirs");
    EXPECT_EQ(TargetNames(*RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                  At(work), "sha1_2_cd34", false)),
              V{"other.bin@1"});
    // The list that lost its only name is gone.
    EXPECT_EQ(Names(work), (V{"notes_shared.bin", "sha1_1_ab12", "sha1_2_cd34"}));

    // DeleteDefunctRedirections alone: the other list's target file goes before ours is placed.
    SaveDownloadInfoFileListToFile(InfoOf({"x.bin"}, ""), At(work), "sha1_9_ff");
    WriteNamed("x.bin", "theirs");
    DeleteDefunctRedirections(InfoOf({"x.bin"}, "sha1_1_ab12"), At(work), At(named));
    EXPECT_FALSE(Exists(Named("x.bin")));
    EXPECT_FALSE(Exists(Work("sha1_9_ff")));
}

TEST_F(RelatedFilesTest, ComparingListsAgainstTheTargetFolder) {
    WriteNamed("kept.bin", "");
    WriteNamed("gone-present.bin", "");
    WriteNamed("new-present.bin", "");
    const RelatedFilenameInfo oldInfo =
        InfoOf({"gone-present.bin", "gone-missing.bin", "kept.bin", "kept-missing.bin"}, "");
    const RelatedFilenameInfo newInfo =
        InfoOf({"kept.bin", "kept-missing.bin", "new-present.bin", "new-missing.bin"}, "");
    RelatedFilenameInfoCompared compared;
    compared.oldPresent.push_back({9, 9, 9});
    EXPECT_EQ(CompareListsOfRelatedFiles(newInfo, oldInfo, compared, At(named)), 4u);
    const auto text = [](const std::vector<ListComparisonItem>& items) {
        V out;
        for (const ListComparisonItem& item : items)
            out.push_back(std::to_string(item.index) + "," + std::to_string(item.status) + "," +
                          std::to_string(item.otherIndex));
        return out;
    };
    EXPECT_EQ(text(compared.oldPresent), V{"0,1,-1"});
    EXPECT_EQ(text(compared.oldMissing), V{"1,2,-1"});
    EXPECT_EQ(text(compared.keptPresent), V{"0,1,2"});
    EXPECT_EQ(text(compared.toCreate), (V{"1,2,3", "2,1,-1", "3,2,-1"}));
    EXPECT_EQ(text(compared.newPresent), V{"2,1,-1"});
    EXPECT_TRUE(FileAtIndexExists(newInfo, At(named), 0));
    EXPECT_FALSE(FileAtIndexExists(newInfo, At(named), 1));
    EXPECT_FALSE(FileAtIndexExists(newInfo, At(named), 9));
}

// Names outside ASCII go through the list file as their bytes, whatever the locale.
class RelatedFilesLocaleTest : public RelatedFilesTest,
                               public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RelatedFilesTest::SetUp();
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(RelatedFilesLocaleTest, NamesKeepTheirBytes) {
    const std::string name = "d\xc3\xa9j\xc3\xa0.bin";
    const std::string source = folder.WriteFile("work.bin", "payload");
    RelatedFilenameInfo info = InfoOf({name}, "sha1_1_ab12");
    EXPECT_EQ(info.PushTargetFilesIntoPlace(At(work), At(named), At(source), false, false),
              RelatedFilenameInfo::InPlace);
    EXPECT_EQ(Read(Named(name)), "payload");
    EXPECT_EQ(TargetNames(*RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
                  At(work), "sha1_1_ab12", false)),
              V{name + "@0"});
}

INSTANTIATE_TEST_SUITE_P(Locales, RelatedFilesLocaleTest, testing::Values("C", "C.UTF-8"));

} // namespace
