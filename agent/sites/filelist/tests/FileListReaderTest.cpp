// Reading site file list files: the format of the list headers and entries (a table of
// hand-made lists and what they give, or the error they fail with), the container and leaf
// structure, signed lists read with and without a signature policy, and the CPU budget.
#include "agent/sites/filelist/FileListReader.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/url/HexDecoder.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using FileListTesting::Collector;
using FileListTesting::MastheadKeys;
using FileListTesting::SignedByCLI;
using FileListTesting::Text;

std::string Part(const std::string& fields, const std::string& partHeaders = "") {
    return "--ENTRY\n" + partHeaders + "\n" + fields;
}

// A directory document with the list headers and entry parts given.
std::string Directory(const std::string& headers, const std::vector<std::string>& parts) {
    std::string text =
        "Content-Type: multipart/x-directory2; boundary=\"ENTRY\"\n" + headers + "\n";
    for (const std::string& part : parts)
        text += part + "\n";
    return text + "--ENTRY--\n";
}

const std::string cModified = "MODIFIED: Tue, 01 Jan 2002 00:00:00 +0000\n";

// The fields of a valid entry named `name`, with more fields after.
std::string Fields(const std::string& name, const std::string& more = "") {
    return "URL: http://relay/" + name + "\nNAME: " + name + "\nTYPE: FILE\n" + cModified + more;
}

// A container of the given messages.
std::string Mixed(const std::vector<std::string>& messages, const std::string& boundary = "MIX") {
    std::string text = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    for (const std::string& message : messages)
        text += "--" + boundary + "\n" + message + "\n";
    return text + "--" + boundary + "--\n";
}

class FileListReaderTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    FileLocation Write(const std::string& content) {
        return FileLocation(
            StdToUTF8Ref(folder.WriteFile("list" + std::to_string(++files), content)));
    }
    Collector Read(const std::string& content) {
        Collector out;
        ReadFileList(Write(content), out, nullptr);
        return out;
    }

    Testing::TemporaryFolder folder;
    int files = 0;
};

struct FormatCase {
    const char* what;
    std::string list;
    std::function<void(const Collector&)> check; // null when the read must fail
    // Rethrows and checks the error; null when any error will do.
    std::function<void()> failure = nullptr;
};

// The text in the compressed-file form.
std::string Compressed(const std::string& text) {
    const ConstData signature = CompressedFileSignature();
    return std::string(signature.begin(), signature.end()) + std::string(4, '\0') +
           Compress(ConstData(text));
}

std::string Hex(char c, int bytes) {
    return std::string(static_cast<std::size_t>(bytes) * 2, c);
}

TEST_F(FileListReaderTest, FormatAndEntries) {
    const std::string sha1a = Hex('a', 20), sha1b = Hex('b', 20), sha256c = Hex('c', 32),
                      sha256d = Hex('d', 32);
    const std::vector<FormatCase> cases = {
        {"an 11-byte file that starts with the compressed signature is plain text",
         "##SC001abcd", nullptr},
        {"field names in any case",
         "CONTENT-TYPE: multipart/x-directory2; boundary=ENTRY\nVERSION: 7\n\n--ENTRY\n"
         "CONTENT-TYPE: TEXT/PLAIN\n\nurl: http://r/x\nNaMe: x\nTYPE: FILE\nmodified: Tue, 01 Jan "
         "2002 00:00:00 +0000\n--ENTRY--\n",
         [](const Collector& c) {
             EXPECT_EQ(c.headers.Version(), 7u);
             ASSERT_EQ(c.items.size(), 1u);
             EXPECT_EQ(Text(c.items[0].GetURL().UText()), "http://r/x");
         }},
        {"sitedifflist 101 at version 10",
         Directory("version: 10\nsitediffbaseurl: http://d/\nsitedifflist: 101\n", {}),
         [](const Collector& c) {
             EXPECT_EQ(Text(c.headers.SiteDifferenceURL(9).UText()), "http://d/9");
             EXPECT_EQ(Text(c.headers.SiteDifferenceURL(8).UText()), "");
             EXPECT_EQ(Text(c.headers.SiteDifferenceURL(7).UText()), "http://d/7");
             EXPECT_EQ(Text(c.headers.SiteDifferenceURL(10).UText()), "");
         }},
        {"list fields longer than 256 bytes are cut",
         Directory("sitedifflist: " + std::string(300, '1') + "\nfullsiteurl: http://f/" +
                       std::string(300, 'u') + "\n",
                   {}),
         [](const Collector& c) {
             EXPECT_EQ(c.headers.SiteDifferenceList().Size(), 256u);
             EXPECT_EQ(c.headers.FullSiteURLText().Size(), 256u);
         }},
        {"utf8name needs name; with both it wins",
         Directory("", {Part("URL: http://r/1\nUTF8NAME: only\nTYPE: FILE\n" + cModified),
                        Part(Fields("plain", "UTF8NAME: caf%C3%A9\n"))}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 1u);
             EXPECT_EQ(Text(c.items[0].Name().NameURef()), "caf\xc3\xa9");
         }},
        {"a hashinfo SHA-1 beats sha1; the first of two same-algorithm hashinfo wins",
         Directory("", {Part(Fields("h", "SHA1: " + sha1b + "\nHASHINFO: sha1," + sha1a +
                                             "\nHASHINFO: sha256," + sha256c +
                                             "\nHASHINFO: sha256," + sha256d + "\n"))}),
         [&](const Collector& c) {
             ASSERT_EQ(c.items.size(), 1u);
             const auto& hashes = c.items[0].Hashes();
             ASSERT_EQ(hashes.size(), 2u);
             EXPECT_EQ(hashes[0].AsHexString(), sha1a);
             EXPECT_EQ(hashes[1].AsHexString(), sha256c);
         }},
        {"blanks and doubled commas in hashinfo",
         Directory("", {Part(Fields("h", "hashinfo:  sha256 ,, " + sha256c + " ,\n"))}),
         [&](const Collector& c) {
             ASSERT_EQ(c.items.size(), 1u);
             ASSERT_EQ(c.items[0].Hashes().size(), 1u);
             EXPECT_EQ(c.items[0].Hashes()[0].AsHexString(), sha256c);
         }},
        {"hashinfo without a comma", Directory("", {Part(Fields("h", "HASHINFO: sha256\n"))}),
         nullptr,
         [] {
             try {
                 throw;
             } catch (const BadHashInfo&) {
             }
         }},
        {"an unknown hash algorithm",
         Directory("", {Part(Fields("h", "HASHINFO: nohash," + sha1a + "\n"))}), nullptr,
         [] {
             try {
                 throw;
             } catch (const OpenSSLBadHashValueAlgorithm&) {
             }
         }},
        {"a non-hexadecimal digest", Directory("", {Part(Fields("h", "SHA1: xyz1\n"))}), nullptr,
         [] {
             try {
                 throw;
             } catch (const InvalidHexDigit&) {
             }
         }},
        {"sizes: 12x leaves 0, 1 2 gives 12",
         Directory("", {Part(Fields("a", "SIZE: 12x\n")), Part(Fields("b", "SIZE: 1 2\n"))}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 2u);
             EXPECT_EQ(c.items[0].Size(), 0u);
             EXPECT_EQ(c.items[1].Size(), 12u);
         }},
        {"a 33-byte type is cut to 32 bytes",
         Directory("", {Part("URL: http://r/t\nNAME: t\nTYPE: " + std::string(33, 'F') + "\n" +
                             cModified)}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 1u);
             EXPECT_EQ(Text(c.items[0].Type()), std::string(32, 'F'));
         }},
        {"modification versions default to the creation versions",
         Directory("source-versions: 9,9\n",
                   {Part(Fields("a", "creation-versions: 3,4\n")),
                        Part(Fields("b", "creation-versions: 3\nmodification-versions: 5\n"))}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 2u);
             EXPECT_TRUE(c.items[0].ModificationVersions().Ref() == ManyVersion({3, 4}).Ref());
             EXPECT_TRUE(c.items[1].ModificationVersions().Ref() == ManyVersion({5}).Ref());
         }},
        {"a NONCLIENTFILEPATH keeps its directory part, a NONCLIENTFILE does not",
         Directory("", {Part("URL: http://r/1\nNAME: a/b\\c.txt\nTYPE: NONCLIENTFILEPATH\n" +
                             cModified),
                        Part("URL: http://r/2\nNAME: a/b\\c.txt\nTYPE: NONCLIENTFILE\n" +
                             cModified)}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 2u);
             for (const STDFileItem& item : c.items)
                 EXPECT_EQ(Text(item.Name().NameURef()), "c.txt");
             const bool pathFirst = Text(c.items[0].Type()) == "NONCLIENTFILEPATH";
             EXPECT_EQ(Text(c.items[pathFirst ? 0 : 1].DirectoryPart()), "a/b\\");
             EXPECT_EQ(Text(c.items[pathFirst ? 1 : 0].DirectoryPart()), "");
         }},
        {"agent fields count only with agent-transform",
         Directory("", {Part(Fields("a", "agent-sha1: " + sha1a + "\nagent-size: 9\n")),
                        Part(Fields("b", "agent-sha1: " + sha1a +
                                             "\nagent-size: 9\nagent-transform: AAE=\n")),
                        Part(Fields("c", "encrypted-data: AQID\n"))}),
         [&](const Collector& c) {
             ASSERT_EQ(c.items.size(), 3u);
             EXPECT_TRUE(c.items[0].StoredHashes().empty());
             EXPECT_EQ(c.items[0].StoredSize(), 0u);
             EXPECT_EQ(c.items[1].Transform().Type(), STDFileTransform::compressed);
             EXPECT_EQ(c.items[1].StoredSize(), 9u);
             ASSERT_EQ(c.items[1].StoredHashes().size(), 1u);
             EXPECT_EQ(c.items[1].StoredHashes()[0].AsHexString(), sha1a);
             EXPECT_EQ(c.items[2].EncryptedMetadata(), std::string("\1\2\3"));
         }},
        {"a bad agent-transform", Directory("", {Part(Fields("a", "agent-transform: AQA=\n"))}),
         nullptr,
         [] {
             try {
                 throw;
             } catch (const InvalidSTDFileTransform& e) {
                 EXPECT_EQ(Text(e.uwhat()), "Invalid agent-transform (incompatible version)");
             }
         }},
        {"entries without URL, type, name or time are left out; other parts are skipped",
         Directory("", {Part("NAME: a\nTYPE: FILE\n" + cModified),
                        Part("URL: http://r/b\nTYPE: FILE\n" + cModified),
                        Part("URL: http://r/c\nNAME: c\n" + cModified),
                        Part("URL: http://r/d\nNAME: d\nTYPE: FILE\n"),
                        Part(Fields("e"), "Content-Type: application/octet-stream\n"),
                        Part(Fields("f", "\nURL: http://ignored/after-a-blank-line\n"))}),
         [](const Collector& c) {
             ASSERT_EQ(c.items.size(), 1u);
             EXPECT_EQ(Text(c.items[0].GetURL().UText()), "http://relay/f");
         }},
        {"a bad modification time", Directory("", {Part("URL: u\nNAME: n\nTYPE: FILE\nMODIFIED: "
                                                        "someday\n")}),
         nullptr},
        {"header texts: encoded words and Latin-1",
         Directory("sitedisplayname: =?utf-8?B?Q2Fmw6k=?=\nx-relevant-when: caf\xe9\n"
                   "actionsiteepoch: Tue, 01 Jan 2002 00:00:00 +0000\nunique-id: 42\n",
                   {}),
         [](const Collector& c) {
             EXPECT_EQ(Text(c.headers.DisplayName()), "Caf\xc3\xa9");
             EXPECT_EQ(Text(c.headers.Relevance()), "caf\xc3\xa9");
             EXPECT_TRUE(c.headers.UseActionSiteEpochFlag());
             EXPECT_EQ(c.headers.UniqueId(), 42u);
         }},
        {"an encoded word in another character set",
         Directory("sitedisplayname: =?koi8-r?B?QQ==?=\n", {}), nullptr},
        {"no Content-Type", "version: 1\n\nbody\n", nullptr,
         [] {
             try {
                 throw;
             } catch (const NotAFileList&) {
             }
         }},
        {"an empty file", "", nullptr,
         [] {
             try {
                 throw;
             } catch (const NotAFileList&) {
             }
         }},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        Collector out;
        try {
            ReadFileList(Write(c.list), out, nullptr);
            if (c.check) {
                EXPECT_EQ(out.starts, 1);
                EXPECT_EQ(out.ends, 1);
                c.check(out);
            } else {
                ADD_FAILURE() << "read without error";
            }
        } catch (const std::exception& e) {
            if (c.check) {
                ADD_FAILURE() << "failed: " << e.what();
                continue;
            }
            EXPECT_EQ(out.starts, 0) << "nothing is delivered on failure";
            EXPECT_TRUE(out.items.empty());
            try {
                if (c.failure) c.failure();
            } catch (const std::exception& other) {
                ADD_FAILURE() << "another error: " << other.what();
            }
        }
    }
}

std::string Nested(int levels, const std::string& leaf) {
    std::string text = leaf;
    for (int level = 0; level < levels; ++level)
        text = Mixed({text}, "L" + std::to_string(level));
    return text;
}

// A file the agent keeps is named by one plain file name, and by no other entry: a list that
// names one by a path (which would be kept under its last part, beside or over another file), or
// names one twice, is refused whole.
TEST_F(FileListReaderTest, AFileNamedByAPathOrTwiceIsRefused) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> refused = {
        {"../x",
         {Part(Fields("a")), Part("URL: http://r/1\nNAME: ..%2Fx\nTYPE: FILE\n" + cModified)}},
        {"/abs/x", {Part("URL: http://r/1\nNAME: %2Fabs%2Fx\nTYPE: FILE\n" + cModified)}},
        {"sub/x", {Part("URL: http://r/1\nNAME: sub/x\nTYPE: FILE\n" + cModified)}},
        {"sub\\x", {Part("URL: http://r/1\nNAME: sub%5Cx\nTYPE: FILE\n" + cModified)}},
        {"evil/Readme.txt",
         {Part(Fields("Readme.txt")), Part(Fields("plain", "UTF8NAME: evil%2FReadme.txt\n"))}},
        {"..", {Part("URL: http://r/1\nNAME: ..\nTYPE: FILE\n" + cModified)}},
        {".", {Part("URL: http://r/1\nNAME: .\nTYPE: FILE\n" + cModified)}},
        {"a%00b", {Part("URL: http://r/1\nNAME: a%00b\nTYPE: FILE\n" + cModified)}},
        {"Readme.txt",
         {Part(Fields("Readme.txt")), Part(Fields("Other.txt")),
          Part(Fields("Readme.txt", "SIZE: 3\n"))}},
    };
    for (const auto& [name, parts] : refused) {
        SCOPED_TRACE(name);
        Collector out;
        try {
            ReadFileList(Write(Directory("version: 3\n", parts)), out, nullptr);
            ADD_FAILURE() << "read without error";
        } catch (const BadFileListEntry& e) {
            EXPECT_NE(Text(e.uwhat()).find("\"" + name + "\""), std::string::npos)
                << Text(e.uwhat());
        }
        EXPECT_EQ(out.starts, 0);
        EXPECT_TRUE(out.items.empty());
    }
    // Names that differ in letter case name two files; so do a file and a file of the site that
    // the agent does not keep; and a later leaf replaces an entry of an earlier one.
    const Collector cased = Read(
        Directory("", {Part(Fields("a.txt")), Part(Fields("A.txt")),
                       Part("URL: http://r/n\nNAME: a.txt\nTYPE: NONCLIENTFILE\n" + cModified)}));
    EXPECT_EQ(cased.items.size(), 3u);
    const Collector replaced = Read(Mixed(
        {Directory("source-versions: 1\n", {Part(Fields("a.txt", "creation-versions: 1\n"))}),
         Directory("source-versions: 2\n", {Part(Fields("a.txt", "creation-versions: 2\n"))})}));
    ASSERT_EQ(replaced.items.size(), 1u);
    EXPECT_TRUE(replaced.items[0].CreationVersions().Ref() == ManyVersion({2}).Ref());
}

TEST_F(FileListReaderTest, CompressedListsReadLikeTheirText) {
    const std::string list = Nested(2, Directory("version: 4\nsource-versions: 1\n",
                                                 {Part(Fields("a", "creation-versions: 1\n")),
                                                  Part(Fields("b", "creation-versions: 1\n"))}));
    const Collector out = Read(Compressed(list));
    EXPECT_EQ(out.headers.Version(), 4u);
    EXPECT_EQ(out.items.size(), 2u);
    // A compressed stream cut short fails and delivers nothing.
    const std::string whole = Compressed(list);
    EXPECT_ANY_THROW(Read(whole.substr(0, whole.size() - 10)));
}

TEST_F(FileListReaderTest, ContainersNestTenDeep) {
    const std::string leaf = Directory("version: 3\n", {Part(Fields("a"))});
    const Collector ten = Read(Nested(10, leaf));
    EXPECT_EQ(ten.items.size(), 1u);
    EXPECT_EQ(ten.headers.Version(), 3u);
    EXPECT_THROW(Read(Nested(11, leaf)), StackFull);
}

TEST_F(FileListReaderTest, SiblingLeavesMergeIntoOneList) {
    // Two independent sources: neither leaf knew the other's files.
    const std::string first = Directory(
        "version: 1\nsource-versions: 1\n",
        {Part(Fields("b", "creation-versions: 1\n")), Part(Fields("a", "creation-versions: 1\n"))});
    const std::string second = Directory("version: 2\nsource-versions: 0,1\n",
                                         {Part(Fields("c", "creation-versions: 0,1\n")),
                                          Part(Fields("B", "creation-versions: 0,1\n"))});
    const Collector out = Read(Mixed({"version: 99\n" + first, second}));
    EXPECT_EQ(out.starts, 1);
    EXPECT_EQ(out.ends, 1);
    ASSERT_EQ(out.items.size(), 4u);
    EXPECT_EQ(Text(out.items[0].Name().NameURef()), "a");
    EXPECT_EQ(Text(out.items[3].Name().NameURef()), "c");
    // The second leaf is older than the first (1 before 0,1): the version stays the first's.
    EXPECT_EQ(out.headers.Version(), 1u);
    EXPECT_TRUE(out.headers.SourceVersions().Ref() == ManyVersion({1, 1}).Ref());
}

TEST_F(FileListReaderTest, ContentTypeIsCutAt512BytesOnReplay) {
    const auto list = [](std::size_t comment) {
        return "Content-Type: (" + std::string(comment, 'x') +
               ") multipart/x-directory2; boundary=ENTRY\n\n" + Part(Fields("a")) + "\n--ENTRY--\n";
    };
    EXPECT_EQ(Read(list(400)).items.size(), 1u);
    // The container level saw the whole value; the leaf gets its first 512 bytes, all comment.
    EXPECT_THROW(Read(list(600)), NotAFileList);
}

class BalanceCounter : public CpuBudget {
public:
    void Balance() override { ++calls; }
    int calls = 0;
};

class SignedFileListTest : public FileListReaderTest {
protected:
    // Reads under the file list policy of the site whose masthead the owner signed.
    Collector ReadSigned(const std::string& content, CpuBudget* budget = nullptr) {
        FileListSignaturePolicy policy(true, 0, false, false, "");
        policy.SetKeys(keys.set);
        Collector out;
        ReadFileList(Write(content), out, policy, nullptr, budget);
        return out;
    }

    MastheadKeys keys;
    const std::string list = Directory("version: 5\nsource-versions: 5\n",
                                       {Part(Fields("a", "SIZE: 1\n")), Part(Fields("b"))});
};

TEST_F(SignedFileListTest, SignedListsAreCheckedUnderAPolicy) {
    const std::string signedList = SignedByCLI(folder, list);
    const Collector verified = ReadSigned(signedList);
    EXPECT_EQ(verified.items.size(), 2u);
    EXPECT_EQ(verified.headers.Version(), 5u);

    // Without a policy the same list reads like its content.
    const Collector plain = Read(signedList);
    const Collector content = Read(list);
    ASSERT_EQ(plain.items.size(), content.items.size());
    for (std::size_t i = 0; i < plain.items.size(); ++i)
        EXPECT_TRUE(plain.items[i] == content.items[i]);

    EXPECT_THROW(ReadSigned(list), NotASignedMessage);
    EXPECT_THROW(ReadSigned(SignedByCLI(folder, list, "foreign-owner", "foreign-registrar")),
                 NoAuthorizedSignature);

    std::string altered = signedList;
    altered[altered.find("SIZE: 1") + 6] = '2';
    EXPECT_ANY_THROW(ReadSigned(altered));
    EXPECT_EQ(Read(altered).items.size(), 2u);

    // A damaged signature part, in the second of two leaves: nothing is delivered.
    std::string damaged = SignedByCLI(folder, list);
    const std::size_t signature = damaged.find("\n\nMII");
    ASSERT_NE(signature, std::string::npos);
    damaged.replace(signature + 2, 8, "AAAAAAAA");
    Collector out;
    FileListSignaturePolicy policy(true, 0, false, false, "");
    policy.SetKeys(keys.set);
    EXPECT_ANY_THROW(
        ReadFileList(Write(Mixed({signedList, damaged}, "TWO")), out, policy, nullptr, nullptr));
    EXPECT_EQ(out.starts, 0);
    EXPECT_TRUE(out.items.empty());
    EXPECT_EQ(Read(Mixed({signedList, damaged}, "TWO")).items.size(), 2u);

    // Compressed, the same signed list verifies.
    EXPECT_EQ(ReadSigned(Compressed(signedList)).items.size(), 2u);
}

TEST_F(SignedFileListTest, OuterHeadersOfASignedLeafAreNotListHeaders) {
    const std::string inner = Directory("sitedisplayname: inner\n", {Part(Fields("a"))});
    std::string signedList = SignedByCLI(folder, inner);
    signedList = "version: 99\nsitedisplayname: outer\n" + signedList;
    for (const Collector& out : {Read(signedList), ReadSigned(signedList)}) {
        EXPECT_EQ(out.headers.Version(), 0u);
        EXPECT_EQ(Text(out.headers.DisplayName()), "inner");
    }
    // An unsigned leaf's own header fields are its list headers.
    EXPECT_EQ(Text(Read(inner).headers.DisplayName()), "inner");
}

TEST_F(SignedFileListTest, TheBudgetIsBalancedOncePerChunk) {
    std::vector<std::string> parts;
    for (int i = 0; i < 200; ++i)
        parts.push_back(Part(Fields("file" + std::to_string(i))));
    const std::string signedList = SignedByCLI(folder, Directory("", parts));
    BalanceCounter budget;
    EXPECT_EQ(ReadSigned(signedList, &budget).items.size(), 200u);
    EXPECT_EQ(budget.calls, static_cast<int>((signedList.size() + 2047) / 2048));
}

} // namespace
