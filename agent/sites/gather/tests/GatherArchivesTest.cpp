// Unpacking the full-site and differential archives into a site's stage folder: what is kept,
// what is read past, and what a damaged archive raises; under the C and C.UTF-8 locales.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace GatherTesting;

std::vector<std::string> debugLines;
void RecordDebugLine(std::string_view text) {
    debugLines.emplace_back(text);
}
using Contents = std::map<std::string, std::string>;

class GatherArchives : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        AllowableHashAlgorithms::PushDefaultAllowed(allowed);
    }
    std::string Archive(const std::string& bytes) {
        const std::string path = storage.Child("archive");
        WriteCompressed(path, bytes);
        return path;
    }
    void Extract(Site& site, const std::string& bytes, const STDFileList& list) {
        Gather gather(advice, site, allowed);
        gather.ExtractFiles(FileLocation(StdToUTF8Ref(Archive(bytes))), list);
    }
    void ApplyDiff(Site& site, const std::string& bytes, const STDFileList& list) {
        Gather gather(advice, site, allowed);
        gather.ApplyDiffFile(FileLocation(StdToUTF8Ref(Archive(bytes))), site.m_siteFolder, list);
    }

    HashAlgorithms allowed;
};

TEST_P(GatherArchives, KeepsListedFilesWhoseHashMatchesWithTheListsTime) {
    Site& site = MakeSite();
    const STDFileList list =
        ListOf({Entry("a.zqv", "alpha", 1'600'000'000), Entry("b.zqv", "bravo"), Entry("empty", ""),
                Entry("gone", "never in the archive")});
    debugLines.clear();
    InstallDebugMessageSink(RecordDebugLine);
    Extract(site,
            ArchiveEntry("d/a.zqv", "alpha") + ArchiveEntry("d/b.zqv", "BRAVO") +
                ArchiveEntry("d/empty", "") + ArchiveEntry("d/unlisted", "x") +
                ArchiveEntry("big", "charlie", '1') + archiveEnd,
            list);
    InstallDebugMessageSink(nullptr);
    EXPECT_EQ(FolderContents(StagePath(site)), (Contents{{"a.zqv", "alpha"}, {"empty", ""}}));
    // Unlisted files go without a word.
    EXPECT_EQ(debugLines, (std::vector<std::string>{"ExtractFiles: Successfully extracted a.zqv",
                                                    "ExtractFiles: Failed to extract b.zqv",
                                                    "ExtractFiles: Successfully extracted empty"}));
    const FileItem kept(site.m_gatherFolder.Child(U8("a.zqv")));
    EXPECT_EQ(kept.ModificationTime().Microseconds() / 1'000'000, 1'600'000'000);
}

// The omitted-file list counts on sites with the action flag only: there an omitted file is
// written and removed again without a word.
TEST_P(GatherArchives, OmittedFilesOnActionSites) {
    const STDFileList list = ListOf({Entry("a", "alpha"), Entry("skip", "omitted")});
    const std::string archive =
        ArchiveEntry("d/a", "alpha") + ArchiveEntry("d/skip", "omitted") + archiveEnd;
    for (const bool actionSite : {true, false}) {
        Site& site = MakeSite(actionSite ? "actionsite" : "opsite1",
                              SiteType(actionSite, 0, U8(""), U8(""), false));
        site.m_omittedFiles.AddOmittedFile(FileName(U8("skip")));
        debugLines.clear();
        InstallDebugMessageSink(RecordDebugLine);
        Extract(site, archive, list);
        InstallDebugMessageSink(nullptr);
        const Contents expected =
            actionSite ? Contents{{"a", "alpha"}} : Contents{{"a", "alpha"}, {"skip", "omitted"}};
        EXPECT_EQ(FolderContents(StagePath(site)), expected) << actionSite;
        EXPECT_EQ(debugLines.size(), actionSite ? 1u : 2u);
    }
}

TEST_P(GatherArchives, EndMarkersAndHeaderFaults) {
    Site& site = MakeSite();
    const STDFileList list = ListOf({Entry("a", "alpha")});
    // The end marker first, with or without the mark; nothing behind it is read.
    Extract(site, archiveEnd + ArchiveEntry("a", "alpha"), list);
    Extract(site, "2" + archiveEnd + ArchiveEntry("a", "alpha"), list);
    EXPECT_TRUE(FolderContents(StagePath(site)).empty());

    const struct {
        std::string bytes;
        bool differential;
    } faults[] = {
        {"x\x01"
         "a",
         false},
        // A date length of 0.
        {std::string("_\x01"
                     "a\x00",
                     4),
         false},
        // The 8-byte size only in the full-site archive.
        {ArchiveEntry("a", "alpha", '1') + archiveEnd, true},
        {"22_" + archiveEnd, false},
    };
    for (const auto& fault : faults) {
        if (fault.differential)
            EXPECT_THROW(ApplyDiff(site, fault.bytes, list), FormatError);
        else
            EXPECT_THROW(Extract(site, fault.bytes, list), FormatError);
    }
    EXPECT_THROW(Extract(site, ArchiveEntry("a", "alpha", '_', "not a date") + archiveEnd, list),
                 DebuggableException);
}

TEST_P(GatherArchives, DamagedArchivesThrow) {
    Site& site = MakeSite();
    const STDFileList list = ListOf({Entry("a", "alpha")});
    const std::string good = ArchiveEntry("a", "alpha") + archiveEnd;
    // Not in the compressed-file form.
    WriteBytes(storage.Child("plain"), good);
    Gather gather(advice, site, allowed);
    EXPECT_THROW(gather.ExtractFiles(FileLocation(StdToUTF8Ref(storage.Child("plain"))), list),
                 FileStartingBytesNotRecognized);
    // The archive ends inside an entry's header, and inside the zlib stream.
    EXPECT_THROW(Extract(site, good.substr(0, 4), list), NoMoreData);
    WriteCompressed(storage.Child("cut"), good);
    const std::string cut = ReadBytes(storage.Child("cut"));
    WriteBytes(storage.Child("cut"), cut.substr(0, cut.size() - 6));
    EXPECT_THROW(gather.ExtractFiles(FileLocation(StdToUTF8Ref(storage.Child("cut"))), list),
                 DebuggableException);
}

// Names that are not a plain name of the stage folder once their first component is gone, names
// that the list does not give, and listed names with another size are read past: no file is made
// or touched, and the entries behind them are unpacked as usual.
TEST_P(GatherArchives, UnsafeUnlistedAndMissizedEntriesAreReadPast) {
    Site& site = MakeSite();
    const std::string stage = StagePath(site);
    ::mkdir((stage + "/sub").c_str(), 0700);
    WriteBytes(stage + "/staged", "from an earlier try");
    const STDFileList list = ListOf({Entry("a", "alpha"), Entry("evil", "EVIL"),
                                     Entry("staged", "from an earlier try"), Entry("z", "zulu")});
    const std::string hostile[] = {
        "x/../../etc/f",
        "x/..",
        "x/.",
        "x/",
        "x/sub/evil",
        "x/sub\\evil",
        std::string("evil\0name.txt", 13),
        std::string("x/a\0b", 5),
        std::string("x/sta\0ged", 9),
    };
    std::string archive = ArchiveEntry("x/a", "alpha");
    for (const std::string& name : hostile)
        archive += ArchiveEntry(name, "EVIL");
    // Listed, with another size: the staged copy stays.
    archive += ArchiveEntry("x/staged", "other bytes");
    archive += ArchiveEntry("x/z", "zulu") + archiveEnd;
    Extract(site, archive, list);
    EXPECT_EQ(
        FolderContents(stage),
        (Contents{
            {"a", "alpha"}, {"staged", "from an earlier try"}, {"sub", "<dir>"}, {"z", "zulu"}}));
    EXPECT_TRUE(FolderContents(stage + "/sub").empty());
    EXPECT_FALSE(Exists(storage.Child("etc")));
    EXPECT_FALSE(Exists(PathOf(site.m_dataFolder) + "/etc"));

    // The same in a differential archive, difference entries included.
    archive = ArchiveEntry("x/a", "alpha");
    for (const std::string& name : hostile)
        archive += ArchiveEntry(name, "EVIL") + ArchiveEntry("__dif_" + name, "\x11\x01"
                                                                              "E");
    archive += ArchiveEntry("x/z", "zulu") + archiveEnd;
    ApplyDiff(site, archive, list);
    EXPECT_EQ(
        FolderContents(stage),
        (Contents{
            {"a", "alpha"}, {"staged", "from an earlier try"}, {"sub", "<dir>"}, {"z", "zulu"}}));
}

TEST_P(GatherArchives, DifferenceEntriesRebuildFilesFromTheSiteFolder) {
    Site& site = MakeSite();
    const std::string siteFolder = PathOf(site.m_siteFolder);
    WriteBytes(siteFolder + "/changed", "hello old world");
    WriteBytes(siteFolder + "/same", "unchanged bytes");
    const std::string changed = "hello new world!";
    const STDFileList list = ListOf({Entry("changed", changed), Entry("same", "unchanged bytes"),
                                     Entry("whole", "new file"), Entry("bad", "x")});
    // copy 6, skip 3, insert "new", copy 6, insert "!".
    const std::string stream = std::string("\x41\x06\x21\x03\x11\x03new\x41\x06\x11\x01!", 14);
    ApplyDiff(site,
              ArchiveEntry("d/__DIF_changed", stream) +
                  ArchiveEntry("d/__dif_same", std::string("\x41\x0f", 2)) +
                  ArchiveEntry("d/whole", "new file") + archiveEnd,
              list);
    const Contents staged{{"changed", changed}, {"same", "unchanged bytes"}, {"whole", "new file"}};
    EXPECT_EQ(FolderContents(StagePath(site)), staged);
    // Without its old file an entry is dropped; its stream is then left unread, so the next
    // header is read from inside it and fails.
    EXPECT_THROW(ApplyDiff(site, ArchiveEntry("d/__dif_bad", "\x21\x01x") + archiveEnd, list),
                 FormatError);
    EXPECT_EQ(FolderContents(StagePath(site)), staged);
}

// The generator's archives with an extra entry named "x/../../etc/f" and one whose name holds a
// NUL byte: both are read past; the full archive and the difference archive from version 1 give
// exactly the files of version 2, and nothing lands outside the stage folder.
TEST_P(GatherArchives, GeneratedArchivesWithHostileNames) {
    const FileListTesting::GeneratedDeployment deployment(
        "--fault archive-dotdot --fault archive-nul@actionsite/2");
    Site& site = MakeSite("actionsite", SiteType(true, 0, U8(""), U8(""), false));
    STDFileList list(ClientFilesOnly, nullptr);
    ReadSTDFileList(deployment.Location("sites/actionsite/2/list"), 2, list, nullptr);
    const Contents version2 = FolderContents(deployment.Path("sites/actionsite/2/files"));
    ASSERT_EQ(list.Count(), version2.size());
    const Contents before = FolderContents(storage.Path());

    Gather gather(advice, site, allowed);
    gather.ExtractFiles(deployment.Location("sites/actionsite/2/fullsite"), list);
    EXPECT_EQ(FolderContents(StagePath(site)), version2);

    for (const auto& [name, bytes] : FolderContents(deployment.Path("sites/actionsite/1/files")))
        WriteBytes(PathOf(site.m_siteFolder) + "/" + name, bytes);
    for (const auto& [name, bytes] : version2)
        ::unlink((StagePath(site) + "/" + name).c_str());
    gather.ApplyDiffFile(deployment.Location("sites/actionsite/2/diff/1"), site.m_siteFolder, list);
    for (const auto& [name, bytes] : FolderContents(StagePath(site)))
        EXPECT_EQ(bytes, version2.at(name)) << name;
    EXPECT_FALSE(FolderContents(StagePath(site)).empty());
    EXPECT_EQ(FolderContents(storage.Path()), before);
    EXPECT_FALSE(Exists(PathOf(site.m_dataFolder) + "/etc"));
    EXPECT_FALSE(Exists(StagePath(site) + "/evil"));
}

// Latin-1 as the local set: each byte is the code point of the same value.
class Latin1Transcoder final : public InspectorTranscodeContext {
public:
    bool RequiredForZqvAndUTF8() const override { return false; }
    CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>&,
                                 AutoUString<UTF8>&) const override {
        return {};
    }
    CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>&,
                                 AutoUString<IANANamedTextEncoding>&) const override {
        return {};
    }
    bool RequiredForLocalAndUTF8() const override { return true; }
    CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text,
                                   AutoUString<UTF8>& out) const override {
        std::string utf8;
        for (const char c : std::string(text.begin(), text.end())) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                utf8 += c;
            } else {
                utf8 += static_cast<char>(0xC0 | (byte >> 6));
                utf8 += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        out = MakeUString(StdToUTF8Ref(utf8));
        return {};
    }
    CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>&,
                                   AutoUString<Local8Bit>&) const override {
        return {};
    }
    void LogError(const CharacterSetResult&) const override {}
};

// A name without the UTF-8 mark is converted from the local set when the installed set-up asks
// for it; a marked name is used as it stands; without a set-up both stand as they are.
TEST_P(GatherArchives, NamesWithoutTheUTF8MarkComeFromTheLocalSet) {
    Site& site = MakeSite();
    const STDFileList list = ListOf({Entry("caf\xC3\xA9", "coffee"), Entry("na\xEFve", "plain")});
    // The mark dropped: "_" first.
    const std::string local = ArchiveEntry("d/caf\xE9", "coffee").substr(1);
    const std::string marked = ArchiveEntry("d/na\xEFve", "plain");
    Latin1Transcoder latin1;
    SiteGatherHooks hooks = QuietHooks();
    hooks.transcodeContext = &latin1;
    SetSiteGatherHooks(hooks);
    Extract(site, local + marked + archiveEnd, list);
    SetSiteGatherHooks(QuietHooks());
    EXPECT_EQ(FolderContents(StagePath(site)),
              (Contents{{"caf\xC3\xA9", "coffee"}, {"na\xEFve", "plain"}}));

    std::filesystem::remove_all(StagePath(site));
    ::mkdir(StagePath(site).c_str(), 0700);
    Extract(site, local + marked + archiveEnd, list);
    EXPECT_EQ(FolderContents(StagePath(site)), (Contents{{"na\xEFve", "plain"}}));
}

// The hand-back a pending stop raises through the agent's budget.
class StopHandBack : public InspectorInterruption {};

// A budget whose Nth balance raises the hand-back.
class StoppingBudget : public CpuBudget {
public:
    explicit StoppingBudget(int stopAt) : stopAt(stopAt) {}
    void Balance() override {
        if (++calls == stopAt) throw StopHandBack();
    }
    int calls = 0;

private:
    int stopAt;
};

// A stop raised while an entry is written ends the extraction there, as a stop ends the rest of a
// synchronisation: the entry's file is removed, and the entries after it are not read.
TEST_P(GatherArchives, AStopInsideAnEntryEndsTheExtraction) {
    Site& site = MakeSite();
    const STDFileList list = ListOf({Entry("a", "alpha"), Entry("b", "bravo"), Entry("c", "c")});
    const std::string archive = ArchiveEntry("d/a", "alpha") + ArchiveEntry("d/b", "bravo") +
                                ArchiveEntry("d/c", "c") + archiveEnd;
    // Four balances per entry: the stop comes at the second one of the second entry, after its
    // list lookup.
    StoppingBudget budget(6);
    SiteGatherHooks hooks = QuietHooks();
    hooks.budget = &budget;
    SetSiteGatherHooks(hooks);
    EXPECT_THROW(Extract(site, archive, list), StopHandBack);
    SetSiteGatherHooks(QuietHooks());
    EXPECT_EQ(budget.calls, 6);
    EXPECT_EQ(FolderContents(StagePath(site)), (Contents{{"a", "alpha"}}));
}

INSTANTIATE_TEST_SUITE_P(Locales, GatherArchives, testing::Values("C", "C.UTF-8"));

} // namespace
