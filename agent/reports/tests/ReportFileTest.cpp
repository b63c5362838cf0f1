// Tests of the report document's writer: the file header, section headers and bodies, the work
// file's life, copied files, and the writer stack with its envelope doubles, the crypto layer's
// own envelopes, and the plain copy.
#include "agent/reports/ReportFile.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/reports/ReportFormat.h"
#include "agent/reports/tests/ReportDoubles.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

using ReportTest::ReadAll;

// 2024-03-05 09:00:00 UTC, shown as 10:00:00 +0100.
const Instant cReportDate = Instant(1709629200LL * 1000000);

// Gives the eight header lines and the empty line after them, for sequence range 0 to 1. The
// boundary is left out, so callers append "===\r\n" or their first section. The id, host name and
// date have to agree with the folder's report services and with cReportDate.
std::string HeaderText(std::string_view version, std::string_view epoch) {
    return "ResultsMessageVersion: " + std::string(version) +
           "\r\n"
           "ComputerID: 12345678\r\n"
           "ComputerName: golden-host\r\n"
           "ActionSiteEpoch: " +
           std::string(epoch) +
           "\r\n"
           "Date: Tue, 05 Mar 2024 10:00:00 +0100\r\n"
           "ReportSequenceRangeStart: 0\r\n"
           "ReportSequenceRangeEnd: 1\r\n"
           "ReportEncoding: UTF-8\r\n"
           "\r\n";
}

// The trailing zero parts of the many-part version are dropped when it is written: 1, 2, 0, 0
// comes out as "ManySiteVersion: 1.2" in the section header test.
ReportSiteHeader ActionSite() {
    ReportSiteHeader site;
    site.name = "actionsite";
    site.version = 3;
    site.manyVersion = ManyVersion{1, 2, 0, 0};
    site.locatorDecoded = "http://relay.example:52311/cgi-bin/vavoravozovu/actionsite.zqv";
    return site;
}

// A stat that fails for another reason than a missing file, such as a folder that may not be
// searched, also counts as absent.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The parameter is a locale name. The expected bytes are the same in both locales, so a date or
// number formatted through the C locale in a way that depends on it would show up here.
class ReportFileTest : public testing::TestWithParam<const char*> {
protected:
    // A failed assertion in SetUp keeps the test body from running, so a machine without the
    // locale reports its name instead of a misleading comparison.
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }

    // Tests that leave its epoch file alone count on the value 7 in it. It is declared before the
    // locale and so is destroyed after it.
    ReportTest::ReportFolder folder;

private:
    Testing::ScopedLocale locale_;
};

// Building the report does not count as a change; the first thing added does. ReportEnd writes the
// closing boundary and closes the file, which is why the text can be read back while the report
// object still lives.
TEST_P(ReportFileTest, HeaderOnlyReportIsEightLinesAnEmptyLineAndTheBoundary) {
    ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
    EXPECT_FALSE(report.Changed());
    report.AddFileHeader();
    EXPECT_TRUE(report.Changed());
    report.ReportEnd();
    EXPECT_FALSE(report.IsOpen());
    EXPECT_EQ(ReadAll(folder.WorkFilePath()), HeaderText("1.4", "7") + "===\r\n");
}

// The golden work file of a full report of one site, byte for byte.
TEST_P(ReportFileTest, FullReportOfOneSiteMatchesTheGoldenFile) {
    // No AddFileHeader call is made: the first section brings the file header with it. The four
    // state lines cover absolute and diff entries with the flag both set and clear, so a change to
    // one of these forms has to change the fixture file too.
    ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
    report.AddSiteHeader(ActionSite());
    report.AddDravinStateAbsolute(12, true);
    report.AddDravinStateDiff(13, true);
    report.AddDravinStateAbsolute(14, false);
    report.AddDravinStateDiff(15, false);
    report.ReportEnd();
    EXPECT_EQ(ReadAll(folder.WorkFilePath()), ReadAll(ZEL_FIXTURE_PATH("FullReportOneSite.txt")));
}

// The fourth argument chooses the version line of an ordinary report, false giving 1.3. The fast
// report gets the same false and still has to say 1.4.
TEST_P(ReportFileTest, VersionFlagClearSaysOneThreeWhileTheFastHeaderAlwaysSaysOneFour) {
    {
        // This report has a scope of its own, so it is destroyed before the fast one is built.
        ReportFile report(folder.epoch, 0, 1, cReportDate, false, {}, nullptr);
        report.AddFileHeader();
        report.ReportEnd();
        EXPECT_EQ(ReadAll(folder.WorkFilePath()), HeaderText("1.3", "7") + "===\r\n");
    }
    ReportFile fast(true, folder.epoch, cReportDate, false, {}, nullptr);
    // The first argument, 77, ends up in the DravinContext line, and the second, 99, replaces the
    // services' 12345678 as ComputerID. This header has no ActionSiteEpoch line, and both ends of
    // its sequence range are 0.
    fast.AddFastQuestionsHeader(77, 99);
    // Number and suffix together form the label: 1 with "i" is written as "1i: string", and 1 with
    // an empty suffix as "1: hello".
    fast.AddFastQuestionAnswer(1, "i", ConstData("string"));
    fast.AddFastQuestionAnswer(1, "", ConstData("hello"));
    fast.ReportEnd();
    EXPECT_EQ(ReadAll(folder.dataPath + "/__fasteval_report"),
              "ResultsMessageVersion: 1.4\r\n"
              "ComputerID: 99\r\n"
              "ComputerName: golden-host\r\n"
              "Date: Tue, 05 Mar 2024 10:00:00 +0100\r\n"
              "ReportSequenceRangeStart: 0\r\n"
              "ReportSequenceRangeEnd: 0\r\n"
              "ReportEncoding: UTF-8\r\n"
              "\r\n"
              "===\r\n"
              "SiteName: Query\r\n"
              "SiteVersion: 1\r\n"
              "SiteType: Questions\r\n"
              "DravinContext: 77\r\n"
              "\r\n"
              "1i: string\r\n"
              "1: hello\r\n"
              "===\r\n");
}

// CR or LF ends the value, and a line without either is cut at 64 bytes: 100 times x gives 64 of
// them. In the last case 63 times y puts the CR at byte 64, still inside the limit, so it is taken
// as the line end and not as part of the value. An empty file leaves the header line in place with
// nothing after its colon.
TEST_P(ReportFileTest, EpochValueIsTheFirstLineOfTheFirstSixtyFourBytes) {
    struct Case {
        std::string content;
        std::string value;
    };
    const std::string longLine(100, 'x');
    for (const Case& c : {Case{"7\r\n", "7"}, Case{"42\nmore\n", "42"}, Case{"", ""},
                          Case{longLine + "\r\n", std::string(64, 'x')},
                          Case{std::string(63, 'y') + "\rz", std::string(63, 'y')}}) {
        // The epoch file is rewritten before the report is made, and the report is local to the
        // pass, so no value carries over from the case before.
        folder.folder.WriteFile("ActionSiteEpoch.txt", c.content);
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
        report.AddFileHeader();
        report.ReportEnd();
        EXPECT_EQ(ReadAll(folder.WorkFilePath()), HeaderText("1.4", c.value) + "===\r\n")
            << c.content;
    }
}

// An absent epoch file is an error, unlike an empty one, which gives an empty value.
TEST_P(ReportFileTest, WithoutAnEpochFileThereIsNoReport) {
    const FileLocation missing = ReportTest::Location(folder.folder.Child("NoEpoch.txt"));
    {
        // The inner scope makes the destructor run before the check below, which therefore covers
        // the state after the failed report is gone.
        ReportFile report(missing, 0, 1, cReportDate, true, {}, nullptr);
        EXPECT_ANY_THROW(report.AddSiteHeader(ActionSite()));
    }
    EXPECT_FALSE(Exists(folder.WorkFilePath()));
}

TEST_P(ReportFileTest, FragmentStartsWithItsSectionAndHasNoFileHeaderNorFinalBoundary) {
    // This shorter constructor, with neither credentials nor copy receiver, opens the work file at
    // once: the report is open and changed before anything is added, whereas the longer form waits
    // for its first content.
    ReportFile fragment(folder.epoch, 3, 5, cReportDate);
    EXPECT_TRUE(fragment.IsOpen());
    EXPECT_TRUE(fragment.Changed());
    fragment.AddSiteHeader(ActionSite());
    fragment.AddDravinStateAbsolute(12, false);
    // ReportClose leaves out the final boundary that ReportEnd would write, so the text stops
    // after the last state line.
    fragment.ReportClose();
    const std::string text = ReadAll(folder.WorkFilePath());
    // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("===\r\nSiteName: actionsite\r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("ResultsMessageVersion"), std::string::npos);
    // The seven bytes are the CRLF of the empty line that ends the section header, then "!12" and
    // its CRLF; the false flag is what puts the exclamation mark there.
    EXPECT_EQ(text.substr(text.size() - 7), "\r\n!12\r\n");
}

TEST_P(ReportFileTest, SectionHeadersOfEachKind) {
    // With every part zero the ManySiteVersion line is left out altogether, as the expected text
    // for the first, third and fourth sections shows.
    ReportSiteHeader zeros = ActionSite();
    zeros.manyVersion = ManyVersion{0, 0, 0};
    ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
    // True selects the ActionResults subtype and false RetrievedProperties. For the analysis
    // header a context of 0 also gives RetrievedProperties, while 123 replaces the subtype line
    // with "DravinContext: 123".
    report.AddQuestionResultsHeader(zeros, true);
    report.AddQuestionResultsHeader(ActionSite(), false);
    report.AddActivatedAnalysisResultsHeader(zeros, 0);
    report.AddActivatedAnalysisResultsHeader(zeros, 123);
    report.ReportEnd();
    const std::string site = "SiteName: actionsite\r\nSiteVersion: 3\r\n";
    const std::string url =
        "SiteURL: http://relay.example:52311/cgi-bin/vavoravozovu/actionsite.zqv\r\n";
    EXPECT_EQ(ReadAll(folder.WorkFilePath()),
              HeaderText("1.4", "7") + "===\r\n" + site + url +
                  "SiteType: Questions\r\nSiteSubType: ActionResults\r\n\r\n"
                  "===\r\n" +
                  site + "ManySiteVersion: 1.2\r\n" + url +
                  "SiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n"
                  "===\r\n" +
                  site + url +
                  "SiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n"
                  "===\r\n" +
                  site + url + "SiteType: Questions\r\nDravinContext: 123\r\n\r\n===\r\n");
}

TEST_P(ReportFileTest, AddFileCopiesBytesAndRefusesANulLedFileWritingNothing) {
    // The body is over 3000 bytes, to go well past a small copy buffer, and ends with its own
    // CRLF, because the closing boundary follows directly with no line break added.
    const std::string results = "1: a\r\n2e: b\r\n" + std::string(3000, 'z') + "\r\n";
    const FileLocation resultsFile =
        ReportTest::Location(folder.folder.WriteFile("results", results));
    // The length is given because the string starts with a NUL; without it the string would be
    // empty and would test the accepted case instead.
    const FileLocation nulLed =
        ReportTest::Location(folder.folder.WriteFile("nul", std::string("\0abc", 4)));
    const FileLocation empty = ReportTest::Location(folder.folder.WriteFile("empty", ""));
    {
        // On a fresh report the refusal comes before the work file is created, so not even the
        // file header is left behind.
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
        EXPECT_THROW(report.AddFile(nulLed), BadReportComponent);
        EXPECT_FALSE(report.IsOpen()) << "nothing created for a refused file";
        EXPECT_FALSE(Exists(folder.WorkFilePath()));
    }
    ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
    report.AddFile(empty);
    EXPECT_TRUE(report.IsOpen()) << "an empty file still brings the header";
    report.AddFile(resultsFile);
    // Here the report is already open. The refusal must leave it usable: ReportEnd still works,
    // and the text has no byte of the refused file between the results and the boundary.
    EXPECT_THROW(report.AddFile(nulLed), BadReportComponent);
    report.ReportEnd();
    EXPECT_EQ(ReadAll(folder.WorkFilePath()), HeaderText("1.4", "7") + results + "===\r\n");
}

TEST_P(ReportFileTest, EndAndCloseWithoutAWorkFileDoNothingAndTheDestructorDeletesIt) {
    {
        // With nothing added there is no work file, so neither call may create one or mark the
        // report as changed.
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
        report.ReportEnd();
        report.ReportClose();
        EXPECT_FALSE(Exists(folder.WorkFilePath()));
        EXPECT_FALSE(report.Changed());
    }
    {
        // This report is neither ended nor closed, so the file seen inside the scope must be gone
        // after it.
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
        report.AddFileHeader();
        EXPECT_TRUE(Exists(folder.WorkFilePath()));
    }
    EXPECT_FALSE(Exists(folder.WorkFilePath()));
}

TEST_P(ReportFileTest, ANameThatCannotBeTranscodedIsLoggedAndWrittenPercentEncoded) {
    // The two bytes C3 A9 are one accented letter in UTF-8. When the conversion fails they are
    // written as %c3%a9 in lowercase hex, and the hyphen becomes %2d, while plain letters and the
    // digit stay as they are.
    folder.services.computerName = "h\xC3\xA9te-1";
    folder.services.transcode = true;
    folder.services.transcodeFails = true;
    ReportFile report(folder.epoch, 0, 1, cReportDate, true, {}, nullptr);
    report.AddFileHeader();
    report.ReportEnd();
    const std::string text = ReadAll(folder.WorkFilePath());
    EXPECT_NE(text.find("\r\nComputerName: h%c3%a9te%2d1\r\n"), std::string::npos) << text;
    // The failure costs one log line and not the report, which is still finished with the encoded
    // name.
    ASSERT_EQ(folder.services.logged.size(), 1u);
    EXPECT_EQ(folder.services.logged[0], "transcoding UTF8ToReport in ReportFile::AddFileHeader");
}

// The file holds the envelopes in stack order while the copy receiver sees the plain text.
TEST_P(ReportFileTest, CopyGetsPlainTextWhileTheFileGetsTheEnvelopesInStackOrder) {
    // No objects stand behind these addresses; they merely differ from null, which is what
    // switches an envelope on. The envelope doubles must therefore not follow them.
    X509* certificate = reinterpret_cast<X509*>(0x1000);
    EVP_PKEY* key = reinterpret_cast<EVP_PKEY*>(0x2000);
    struct Case {
        bool sign;
        bool encrypt;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        ReportCredentials credentials;
        credentials.digestName = "sha256";
        // Signing is given a certificate and its key together, while encryption needs the
        // recipient's certificate alone. What stays null leaves its envelope out of the stack.
        if (c.sign) credentials.signingCertificate = certificate, credentials.signingKey = key;
        if (c.encrypt) credentials.encryptionCertificate = certificate;
        // The string and its receiver are declared before the report, so they outlive it and are
        // still there if it writes on its way out.
        std::string copy;
        StringReceiver copyReceiver(copy);
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, credentials, &copyReceiver);
        report.AddSiteHeader(ActionSite());
        for (std::uint64_t id = 1; id <= 300; ++id) // several 512-byte blocks
            report.AddDravinStateAbsolute(id, id % 2 == 0);
        report.ReportEnd();

        EXPECT_EQ(copy.rfind(HeaderText("1.4", "7"), 0), 0u);
        EXPECT_EQ(copy.substr(copy.size() - 5), "===\r\n");
        // The signature is the inner envelope. It wraps the plain text before compression and
        // encryption, so with both switched on the file has the form E(header, zlib(S(copy))).
        const std::string signedText = c.sign ? "S(" + copy + ")" : copy;
        const std::string file = ReadAll(folder.WorkFilePath());
        // Compression comes with encryption: a report that is merely signed is stored as it
        // stands.
        if (!c.encrypt) {
            EXPECT_EQ(file, signedText) << c.sign;
            continue;
        }
        // E( "##SC001" NUL, four checksum bytes left 0, the zlib stream )
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(file.substr(0, 2), "E(");
        // The explicit length 12 keeps the NULs: seven characters, the NUL that ends them and four
        // zero checksum bytes.
        EXPECT_EQ(file.substr(2, 12), std::string("##SC001\0\0\0\0\0", 12));
        EXPECT_EQ(file.back(), ')');
        // The stream starts after 2 bytes of "E(" and 12 of header, so at 14. Leaving off the
        // final ")" as well makes its length the file size less 15.
        const std::string zlibStream = file.substr(14, file.size() - 15);
        EXPECT_EQ(Decompress(ConstData(std::string_view(zlibStream))), signedText) << c.sign;
    }
}

// With the crypto layer's own writers: the file is the encrypted form, which the command-line
// tool decrypts after its 8 signature bytes to the compressed form of a signed message, whose
// signature it accepts and whose content is the plain copy.
TEST_P(ReportFileTest, TheRealEnvelopesSignAndEncryptWhatTheCopySees) {
    // Just the two envelope writers are replaced; the host name, the computer id and the rest
    // still come from the fake services, so the header stays predictable.
    struct RealEnvelopes : ReportTest::FakeReportServices {
        std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
            return std::make_unique<SignedDataWriter>();
        }
        std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
            return std::make_unique<EncryptedFileWriter>();
        }
    } real;
    // The report gets its envelope writers from the registered services, so these have to be in
    // place before it is built.
    SetReportFileServices(&real);
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    const AutoX509 signer = StoreTesting::CAcertificate("owner");
    const AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    const AutoX509 recipient = StoreTesting::CAcertificate("encryption");
    ReportCredentials credentials;
    credentials.digestName = "sha256";
    // The credentials hold plain pointers. The three owning objects above are declared first and
    // so live longer than the report that uses them.
    credentials.signingCertificate = signer.Get();
    credentials.signingKey = key.Get();
    credentials.encryptionCertificate = recipient.Get();
    std::string copy;
    StringReceiver copyReceiver(copy);
    {
        ReportFile report(folder.epoch, 0, 1, cReportDate, true, credentials, &copyReceiver);
        report.AddSiteHeader(ActionSite());
        for (std::uint64_t id = 1; id <= 500; ++id)
            report.AddDravinStateAbsolute(id, id % 3 == 0);
        report.ReportEnd();
        const std::string file = ReadAll(folder.WorkFilePath());
        ASSERT_EQ(file.substr(0, 8), std::string("##SE001\0", 8));
        // The part after the 8 signature bytes is a bare DER envelope, which is what the tool
        // expects with -inform DER.
        const std::string envelope = folder.folder.WriteFile("envelope.der", file.substr(8));
        const std::string compressed = folder.folder.Child("compressed");
        const std::string decrypt = std::string(ZEL_OPENSSL) + " smime -decrypt -inform DER -in '" +
                                    envelope + "' -inkey '" +
                                    Testing::TestCAFile("encryption", ".key") + "' -out '" +
                                    compressed + "'";
        ASSERT_EQ(std::system(decrypt.c_str()), 0);
        const std::string form = ReadAll(compressed);
        ASSERT_EQ(form.substr(0, 8), std::string("##SC001\0", 8));
        // The compressed form has 8 signature bytes and 4 checksum bytes ahead of the zlib stream,
        // hence the 12.
        const std::string message = Decompress(ConstData(std::string_view(form).substr(12)));
        const std::string signedPath = folder.folder.WriteFile("signed", message);
        // A PEM file can hold several certificates in a row, so both go into the single file that
        // -CAfile takes.
        const std::string trusted =
            folder.folder.WriteFile("trusted.pem", Testing::ReadTestCAFile("root.pem") +
                                                       Testing::ReadTestCAFile("registrar.pem"));
        const std::string content = folder.folder.Child("content");
        // The binary option asks for no text conversion, since the content is compared with the
        // copy byte for byte. The tool's messages are thrown away; its exit status carries the
        // verdict.
        const std::string verify = std::string(ZEL_OPENSSL) + " smime -verify -binary -in '" +
                                   signedPath + "' -CAfile '" + trusted + "' -out '" + content +
                                   "' 2>/dev/null";
        ASSERT_EQ(std::system(verify.c_str()), 0);
        EXPECT_EQ(ReadAll(content), copy);
    }
    SetReportFileServices(&folder.services);
}

INSTANTIATE_TEST_SUITE_P(Locales, ReportFileTest, testing::Values("C", "C.UTF-8"));

} // namespace

namespace {

// The number is padded with zeros to eight digits, 42 being 2a in hex. 0xDEADBEEF fills all eight
// and shows that the top bit does not turn the value negative.
TEST(ReportCopyNameTest, SequenceInEightLowercaseHexDigits) {
    EXPECT_EQ(ReportCopyName(42, ".txt"), "0000002a.txt");
    EXPECT_EQ(ReportCopyName(0, ".enc"), "00000000.enc");
    EXPECT_EQ(ReportCopyName(0xDEADBEEF, ".txt"), "deadbeef.txt");
}

} // namespace
