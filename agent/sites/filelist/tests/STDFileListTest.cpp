// The site file list in memory: which kinds a list keeps, the CPU budget, lookups by name and
// URL, Reset and the index errors; reading list files into it; and ValidFileList against a
// masthead signed here by the test CA's owner.
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileListMaker.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using FileListTesting::MastheadKeys;
using FileListTesting::SignedByCLI;
using FileListTesting::Text;

class CountingBudget : public CpuBudget {
public:
    void Balance() override { ++calls; }
    int calls = 0;
};

STDFileItem Kind(const std::string& type, const std::string& name,
                 const std::string& url = "http://relay/x") {
    return STDFileItem(StdToUTF8Ref(type), URL(StdToUTF8Ref(url)), StdToUTF8Ref(name), Instant(), 1,
                       {}, {}, {}, StdToUTF8Ref(""));
}

FileName Name(const std::string& name) {
    return FileName(StdToUTF8Ref(name));
}

TEST(STDFileListTest, TheModeDecidesWhichKindsAreKept) {
    const std::vector<std::string> kinds = {"FILE", "NONCLIENTFILE", "NONCLIENTFILEPATH", "file",
                                            "OTHER"};
    for (const STDFileListMode mode : {ClientFilesOnly, AllFileKinds}) {
        CountingBudget budget;
        STDFileList list(mode, &budget);
        for (const std::string& kind : kinds)
            list.AddItem(Kind(kind, kind + ".txt"));
        const std::uint32_t kept = mode == ClientFilesOnly ? 1 : 3;
        EXPECT_EQ(list.Count(), kept);
        EXPECT_EQ(budget.calls, static_cast<int>(kept)) << "a dropped kind spends nothing";
        EXPECT_EQ(Text(list[0].Type()), "FILE");
        EXPECT_EQ(list.Mode(), mode);
    }
}

TEST(STDFileListTest, Lookups) {
    STDFileList list(AllFileKinds, nullptr);
    EXPECT_EQ(list.LookupByName(Name("a")), nullptr);
    for (const char* name : {"alpha", "Beta", "delta", "gamma"})
        list.AddItem(Kind("FILE", name, std::string("http://relay/site/") + name + ".dat"));
    list.AddItem(Kind("NONCLIENTFILEPATH", "dir/zeta"));
    for (const char* name : {"ALPHA", "beta", "Delta", "gamma", "zeta"})
        EXPECT_NE(list.LookupByName(Name(name)), nullptr) << name;
    for (const char* name : {"alp", "c", "omega", ""})
        EXPECT_EQ(list.LookupByName(Name(name)), nullptr) << name;

    EXPECT_EQ(list.FindByName(Name("Beta"), StdToUTF8Ref("")), &list[1]);
    EXPECT_EQ(list.FindByName(Name("beta"), StdToUTF8Ref("")), nullptr);
    EXPECT_EQ(list.FindByName(Name("zeta"), StdToUTF8Ref("dir/")), &list[4]);
    EXPECT_EQ(list.FindByName(Name("zeta"), StdToUTF8Ref("")), nullptr);

    EXPECT_EQ(list.FindByPreHAURL(URL(StdToUTF8Ref("http://relay/site/delta.dat"))), &list[2]);
    EXPECT_EQ(list.FindByPreHAURL(URL(StdToUTF8Ref("http://relay/site/DELTA.dat"))), nullptr);
    EXPECT_EQ(list.FindByPreHAURLName(StdToUTF8Ref("gamma.dat")), &list[3]);
    EXPECT_EQ(list.FindByPreHAURLName(StdToUTF8Ref("Gamma.dat")), nullptr);

    EXPECT_THROW(list.Set(list.Count()), IndexError);
    EXPECT_THROW(list[list.Count()], std::out_of_range);
    list.Set(0) = Kind("FILE", "replaced");
    EXPECT_EQ(Text(list[0].Name().NameURef()), "replaced");
}

TEST(STDFileListTest, ItemsFromFilesOnDisk) {
    Testing::TemporaryFolder folder;
    STDFileList list(ClientFilesOnly, nullptr);
    const FileLocation present(StdToUTF8Ref(folder.WriteFile("present.txt", "12345")));
    list.AddItem(FileItem(present));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(Text(list[0].Name().NameURef()), "present.txt");
    EXPECT_EQ(list[0].Size(), 5u);
    EXPECT_EQ(Text(list[0].Type()), "FILE");
    const FileLocation missing(StdToUTF8Ref(folder.Child("missing.txt")));
    UnixPlatform::FileItem withoutStatus;
    withoutStatus.Lookup(missing);
    EXPECT_THROW(list.AddItem(FileItem(withoutStatus)), FileItemError);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(STDFileListTest, TheMakerFillsTheHeaderValues) {
    FileListHeaderSet headers;
    headers.SetVersion(10);
    headers.SetUniqueId(77);
    headers.SetFullSiteSize(1234);
    headers.SetFullSiteURLText(ConstData("http://relay/full"));
    headers.SetSiteDifferences(ConstData("http://relay/diff/"), ConstData("1"));
    headers.SetSourceVersions(ManyVersion{4, 5});
    headers.SetRelevance(StdToUTF8Ref("true"));
    headers.SetDisplayName(StdToUTF8Ref("Site"));
    headers.SetEpochText(StdToUTF8Ref("Tue, 01 Jan 2002 00:00:00 +0000"));

    STDFileList list(ClientFilesOnly, nullptr);
    FileListHeaderSet copy;
    STDFileListMaker maker;
    FileListReceiver& receiver = maker(9, list, copy);
    receiver.Start(headers);
    receiver.ReceiveFileListEntry(Kind("FILE", "a"));
    receiver.ReceiveEnd();
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Version(), 10u);
    EXPECT_EQ(list.UniqueId(), 77u);
    EXPECT_EQ(list.FullSiteSize(), 1234u);
    EXPECT_EQ(Text(list.GetFullSiteURL().UText()), "http://relay/full");
    EXPECT_EQ(Text(list.GetDiffURL().UText()), "http://relay/diff/9");
    EXPECT_TRUE(list.SourceVersions().Ref() == ManyVersion({4, 5}).Ref());
    EXPECT_EQ(Text(list.Relevance()), "true");
    EXPECT_EQ(Text(list.DisplayName()), "Site");
    EXPECT_TRUE(list.EpochIsSet());
    EXPECT_EQ(copy.Version(), 10u);

    list.Reset();
    EXPECT_EQ(list.UniqueId(), 77u) << "Reset keeps the unique id";
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Version(), 0u);
    EXPECT_FALSE(list.EpochIsSet());
    EXPECT_TRUE(list.GetDiffURL().UText().IsEmpty());

    // Items added during a walk are visited.
    list.AddItem(Kind("FILE", "x"));
    int visited = 0;
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop) {
        if (visited++ == 0) list.AddItem(Kind("FILE", "y"));
    }
    EXPECT_EQ(visited, 2);
}

// A masthead of the test deployment's action site signed by `role`, `registrar` carried.
std::string Masthead(const Testing::TemporaryFolder& folder, const std::string& registrar) {
    const std::string entity =
        "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
        "boundary=\"PARTS\"\n"
        "x-dravin-site-gather-url: "
        "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\n"
        "x-dravin-site-name: actionsite\n"
        "organization: ZEL Test Organization\n\n"
        "--PARTS\nContent-Type: text/plain\n\nThe description.\n"
        "--PARTS\nContent-Type: text/plain\nContent-ID: Operator-List\n\n"
        "version=2\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:\n"
        "--PARTS--\n";
    return SignedByCLI(folder, entity, "owner", registrar);
}

class ReadSTDFileListTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    FileLocation Write(const std::string& name, const std::string& content) {
        return FileLocation(StdToUTF8Ref(folder.WriteFile(name, content)));
    }

    Testing::TemporaryFolder folder;
    const std::string list =
        "Content-Type: multipart/x-directory2; boundary=\"E\"\nversion: 3\nunique-id: 8\n\n"
        "--E\n\nURL: http://r/b\nNAME: b\nTYPE: FILE\nMODIFIED: Tue, 01 Jan 2002 00:00:00 +0000\n"
        "--E\n\nURL: http://r/a\nNAME: a\nTYPE: NONCLIENTFILE\nMODIFIED: Tue, 01 Jan 2002 "
        "00:00:00 +0000\n--E--\n";
};

TEST_F(ReadSTDFileListTest, ReadsWithAndWithoutASignatureCheck) {
    const FileLocation plain = Write("plain", list);
    const FileLocation signedList = Write("signed", SignedByCLI(folder, list));
    STDFileList all(AllFileKinds, nullptr);
    ReadSTDFileList(plain, 0, all, nullptr);
    ASSERT_EQ(all.Count(), 2u);
    EXPECT_EQ(Text(all[0].Name().NameURef()), "a") << "sorted by the merge";
    EXPECT_EQ(all.Version(), 3u);

    MastheadKeys keys;
    FileListSignaturePolicy policy(true, 0, false, false, "");
    policy.SetKeys(keys.set);
    CountingBudget budget;
    STDFileList clientOnly(ClientFilesOnly, &budget);
    ReadSTDFileList(signedList, 0, clientOnly, policy, nullptr, &budget);
    EXPECT_EQ(clientOnly.Count(), 1u);
    EXPECT_EQ(clientOnly.UniqueId(), 8u);

    FileListHeaderSet headers;
    ReadSTDFileList(signedList, 0, clientOnly, policy, headers, nullptr);
    EXPECT_EQ(headers.Version(), 3u);

    // A failure leaves the list as it was.
    EXPECT_THROW(ReadSTDFileList(plain, 0, clientOnly, policy, nullptr, nullptr),
                 NotASignedMessage);
    EXPECT_EQ(clientOnly.Count(), 1u);
    EXPECT_EQ(clientOnly.Version(), 3u);
}

TEST_F(ReadSTDFileListTest, ValidFileListChecksTheSignerAgainstTheMasthead) {
    const FileLocation masthead = Write("masthead", Masthead(folder, "registrar"));
    const FileLocation owned = Write("owned", SignedByCLI(folder, list));
    const FileLocation foreign =
        Write("foreign", SignedByCLI(folder, list, "foreign-owner", "foreign-registrar"));
    const FileLocation expired =
        Write("expired", SignedByCLI(folder, list, "owner", "expired-registrar"));
    const FileLocation missing(StdToUTF8Ref(folder.Child("missing")));
    EXPECT_TRUE(ValidFileList(masthead, owned));
    EXPECT_TRUE(
        ValidFileList(Write("expired-masthead", Masthead(folder, "expired-registrar")), expired));
    EXPECT_FALSE(ValidFileList(masthead, foreign));
    EXPECT_FALSE(ValidFileList(masthead, missing));
    EXPECT_FALSE(ValidFileList(missing, owned));
    EXPECT_FALSE(ValidFileList(masthead, Write("unsigned", list)));
}

} // namespace

namespace {

using FileListTesting::GeneratedDeployment;

std::vector<std::string> ListedNames(const STDFileList& list) {
    std::vector<std::string> names;
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop)
        names.push_back(Text(loop->Name().NameURef()));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(ReadSTDFileListTest, GeneratedListsPlainAndCompressed) {
    const GeneratedDeployment plain("");
    const GeneratedDeployment compressed("--compress-lists");
    const FileLocation masthead = plain.Location("actionsite.azqm");
    for (const std::string version : {"1", "2"}) {
        SCOPED_TRACE("action site version " + version);
        const std::string list = "sites/actionsite/" + version + "/list";
        EXPECT_TRUE(ValidFileList(masthead, plain.Location(list)));
        EXPECT_TRUE(
            ValidFileList(compressed.Location("actionsite.azqm"), compressed.Location(list)));
        STDFileList fromPlain(ClientFilesOnly, nullptr);
        ReadSTDFileList(plain.Location(list), 1, fromPlain, nullptr);
        // The compressed list reads like its own text expanded.
        std::ifstream in(compressed.Path(list), std::ios::binary);
        const std::string packed{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(packed.size(), 12u);
        EXPECT_EQ(packed.substr(0, 7), "##SC001");
        const FileLocation expanded = Write(
            "expanded" + version, Decompress(ConstData(packed.data() + 12, packed.size() - 12)));
        STDFileList fromCompressed(ClientFilesOnly, nullptr);
        STDFileList fromExpanded(ClientFilesOnly, nullptr);
        ReadSTDFileList(compressed.Location(list), 1, fromCompressed, nullptr);
        ReadSTDFileList(expanded, 1, fromExpanded, nullptr);
        EXPECT_EQ(ListedNames(fromPlain),
                  FolderNames(plain.Path("sites/actionsite/" + version + "/files")));
        EXPECT_EQ(ListedNames(fromCompressed), ListedNames(fromPlain));
        ASSERT_EQ(fromExpanded.Count(), fromCompressed.Count());
        for (std::uint32_t i = 0; i < fromExpanded.Count(); ++i)
            EXPECT_TRUE(fromExpanded[i] == fromCompressed[i]);
        EXPECT_EQ(fromPlain.Version(), static_cast<std::uint32_t>(std::stoul(version)));
        EXPECT_EQ(Text(fromPlain.DisplayName()), "actionsite");
        for (STDFileLoop loop(fromPlain); loop.Unfinished(); ++loop)
            EXPECT_EQ(loop->Hashes().size(), 2u) << "SHA-1 and SHA-256";
    }
}

TEST_F(ReadSTDFileListTest, GeneratedFaultyListsAreNotValid) {
    const GeneratedDeployment faulty("--fault altered-list@actionsite/1 "
                                     "--fault foreign-list@actionsite/2");
    const GeneratedDeployment unsigned_("--compress-lists --fault unsigned-list");
    EXPECT_FALSE(ValidFileList(faulty.Location("actionsite.azqm"),
                               faulty.Location("sites/actionsite/1/list")));
    EXPECT_FALSE(ValidFileList(faulty.Location("actionsite.azqm"),
                               faulty.Location("sites/actionsite/2/list")));
    EXPECT_FALSE(ValidFileList(unsigned_.Location("actionsite.azqm"),
                               unsigned_.Location("sites/actionsite/2/list")));
    // Read without a check, each still gives its entries.
    STDFileList list(ClientFilesOnly, nullptr);
    ReadSTDFileList(unsigned_.Location("sites/actionsite/2/list"), 0, list, nullptr);
    EXPECT_GT(list.Count(), 0u);
}
