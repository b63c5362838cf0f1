// Reading a masthead file's header fields without its signature: the signed layers, the
// innermost entity's fields winning, the bounded header values, and malformed files.
#include "agent/masthead/MastheadMaker.h"
#include "agent/masthead/MastheadErrors.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/tests/MastheadFileText.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MastheadTesting::Entity;
using MastheadTesting::Signed;

std::string WithCRLF(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class MastheadMakerTest : public testing::Test {
protected:
    MastheadHeaderSet Read(const std::string& content) {
        const std::string path = folder.WriteFile("masthead.azqm", content);
        MastheadHeaderSet set;
        set.zqvCharset = "stale";
        MastheadHeaderSetMaker maker;
        ReadMastheadHeaders(FileLocation(EncodingCast<UStringRef<UTF8>>(path)), maker(set, 2));
        return set;
    }
    void ExpectFailure(const std::string& content, const char* what) {
        const std::string path = folder.WriteFile("bad.azqm", content);
        MastheadHeaderSet set;
        MastheadHeaderSetMaker maker;
        try {
            ReadMastheadHeaders(FileLocation(EncodingCast<UStringRef<UTF8>>(path)), maker(set, 2));
            ADD_FAILURE() << what << ": no error";
        } catch (const DebuggableException& e) {
            EXPECT_STREQ(e.what(), what);
        }
    }
    Testing::TemporaryFolder folder;
};

TEST_F(MastheadMakerTest, TheSignedEntitysCharsetsAreRead) {
    const std::string entity =
        Entity("X-Zel-Zqv-Charset: windows-1252\nx-zel-report-charset: UTF-8\nSubject: s\n");
    for (const std::string& file : {Signed(entity), WithCRLF(Signed(entity))}) {
        const MastheadHeaderSet set = Read(file);
        EXPECT_EQ(set.zqvCharset, "windows-1252");
        EXPECT_EQ(set.reportCharset, "UTF-8");
        EXPECT_EQ(set.supportedMastheadVersion, 2u);
    }
}

TEST_F(MastheadMakerTest, AbsentFieldsAreEmptyAfterTheReset) {
    const MastheadHeaderSet set = Read(Signed(Entity("Subject: s\n")));
    EXPECT_EQ(set.zqvCharset, "");
    EXPECT_EQ(set.reportCharset, "");
}

TEST_F(MastheadMakerTest, FieldsOfTheOuterEntityAndTheSignaturePartDoNotCount) {
    // The outer entity's headers and a header-like line in the signature part are ignored.
    std::string file = "x-zel-zqv-charset: outer\n" + Signed(Entity("Subject: s\n"));
    const std::size_t signature = file.find("MIIBsignaturebytes");
    file.insert(signature, "x-zel-report-charset: signature\n");
    const MastheadHeaderSet set = Read(file);
    EXPECT_EQ(set.zqvCharset, "");
    EXPECT_EQ(set.reportCharset, "");
}

TEST_F(MastheadMakerTest, InAMastheadSignedTwiceTheInnerFieldsWin) {
    const std::string inner = Entity("x-zel-zqv-charset: inner-set\n");
    const std::string middle = "x-zel-zqv-charset: middle-set\n"
                               "x-zel-report-charset: middle-report\n"
                               "Content-Type: multipart/signed; boundary=mid\n"
                               "\n"
                               "--mid\n" +
                               inner +
                               "\n--mid\n"
                               "Content-Type: application/x-pkcs7-signature\n"
                               "\n"
                               "AAAA\n"
                               "--mid--";
    const MastheadHeaderSet set = Read(Signed(middle));
    EXPECT_EQ(set.zqvCharset, "inner-set");
    EXPECT_EQ(set.reportCharset, "");
}

TEST_F(MastheadMakerTest, CharsetValuesKeepAtMost256Bytes) {
    const std::string longName(300, 'a');
    const MastheadHeaderSet set = Read(Signed(Entity("x-zel-zqv-charset: " + longName + "\n")));
    EXPECT_EQ(set.zqvCharset, std::string(256, 'a'));
}

TEST_F(MastheadMakerTest, TheMastheadTypeParameterIgnoresCase) {
    std::string entity = Entity("x-zel-zqv-charset: koi8-r\n");
    const std::size_t type = entity.find("x-Dravin-Site-Masthead");
    entity.replace(type, 22, "X-DRAVIN-SITE-MASTHEAD");
    EXPECT_EQ(Read(Signed(entity)).zqvCharset, "koi8-r");
}

TEST_F(MastheadMakerTest, MalformedFilesGiveTheirError) {
    const std::string good = Entity("x-zel-zqv-charset: koi8-r\n");
    std::string noSecondDelimiter = Signed(good);
    noSecondDelimiter.resize(noSecondDelimiter.find("\n--outer\nContent-Type: application"));
    std::string wrongMastheadType = good;
    wrongMastheadType.replace(wrongMastheadType.find("x-Dravin-Site-Masthead"), 22, "other");
    std::string nested = good;
    for (int layer = 0; layer < 10; ++layer)
        nested = "Content-Type: multipart/signed; boundary=b" + std::to_string(layer) + "\n\n--b" +
                 std::to_string(layer) + "\n" + nested + "\n--b" + std::to_string(layer) + "--";
    struct Case {
        std::string content;
        const char* error;
    };
    const Case cases[] = {
        {"", "NotASignedMessage"},
        {"just some text\n", "NotASignedMessage"},
        {"Content-Type: text/plain\n\nhello\n", "NotASignedMessage"},
        {"Content-Type: multipart/signed\n\n--x\n", "NotASignedMessage"},
        {"Content-Type: multipart/signed; boundary=x\n\nno delimiter here\n",
         "MultipartFirstPartMissing"},
        {"Content-Type: multipart/signed; boundary=x\n", "MultipartFirstPartMissing"},
        {noSecondDelimiter, "MultipartPartUnterminated"},
        {Signed("Subject: no type\n\nbody"), "NotAMasthead"},
        {Signed("Content-Type: text/plain\n\nbody"), "NotAMasthead"},
        {Signed(wrongMastheadType), "NotAMasthead"},
        {Signed("Content-Type: multipart/signed\n\nbody"), "NotAMasthead"},
        {Signed(nested), "NotAMasthead"},
        {"Content-Type: multipart/signed; boundary=x,y\n\n--x\n", "InvalidMIMEData"},
        {Signed("Content-Type: multipart/related; type=a@b\n\nbody"), "InvalidMIMEData"},
        {"Content-Type: multipart/signed; boundary=x\n\n--x\n--x--\n", "NotAMasthead"},
    };
    for (const Case& c : cases)
        ExpectFailure(c.content, c.error);
}

TEST_F(MastheadMakerTest, AMissingFileIsAFileError) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    EXPECT_THROW(ReadMastheadHeaders(
                     FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("absent.azqm"))),
                     maker(set, 2)),
                 DebuggableException);
}

} // namespace
