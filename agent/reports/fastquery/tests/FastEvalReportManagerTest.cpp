// The fast-query report posted to the loopback relay: the answer lines of each shape of result,
// the post's content type and status, the encryption policies with their log lines, the one
// resend in the clear after an OpenSSL failure, the carbon copies and the early refusals.
#include "agent/reports/fastquery/FastEvalReportManager.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/reports/tests/ReportFileServicesBase.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* cReportPath = "/cgi-bin/vavoravozovu/PostResults.exe";

class Lines final : public FastEvaluationLog {
public:
    void Write(std::string_view text, bool debug) override {
        (debug ? debugLines : agentLines).emplace_back(text);
    }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto* list : {&agentLines, &debugLines})
            n += static_cast<std::size_t>(std::count(list->begin(), list->end(), text));
        return n;
    }
    std::vector<std::string> agentLines, debugLines;
};

class Services final : public FastReportServices {
public:
    bool HasRestartCommand() override { return restart; }
    bool StopRequested() override { return false; }
    bool restart = false;
};

// An encrypter that passes the text through, or fails as the crypto library would.
class PassingEncrypter final : public EncryptedFileWriter {
public:
    explicit PassingEncrypter(bool fail, int& made) : fail_(fail) { ++made; }
    DataReceiver& operator()(DataReceiver& out, X509*, const EVP_CIPHER*) override {
        out_ = &out;
        return *this;
    }
    void Start() override { out_->Start(); }
    void Receive(ConstData bytes) override {
        if (fail_) throw OpenSSLError();
        out_->Receive(bytes);
    }
    void ReceiveEnd() override { out_->ReceiveEnd(); }
    using DataReceiver::Receive;

private:
    bool fail_;
    DataReceiver* out_ = nullptr;
};

class EnvelopeServices final : public ReportFileServicesBase {
public:
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<PassingEncrypter>(fail, made);
    }
    bool fail = false;
    int made = 0;
};

QuestionAnswer Answer(std::vector<AnswerValue> values) {
    QuestionAnswer answer;
    answer.values = std::move(values);
    return answer;
}

class FastEvalReportManagerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        fs::create_directories(
            reinterpret_cast<const char*>(StoragePath::GetDataLocation().LibPath().begin()));
        SetReportFileServices(&envelopes);
        FastEvalReportManager::The().ResetState();
        data.log = &log;
        data.computerId = 12345;
        data.reportUrl = relay.Url(cReportPath);
        data.fastEvalCompatible = true;
        data.reportEncryption = 2;
        query.id = 7;
    }
    void TearDown() override { SetReportFileServices(nullptr); }

    bool Send() { return FastEvalReportManager::The().SendChanges(query, data, services); }
    std::vector<Testing::RelayRequest> Posts() {
        std::vector<Testing::RelayRequest> posts;
        for (const Testing::RelayRequest& request : relay.Requests())
            if (request.path == cReportPath) posts.push_back(request);
        return posts;
    }
    void UseCertificate() { data.encryptionCertificate = StoreTesting::CAcertificate("relay-tls"); }

    Testing::ScopedLocale locale{GetParam()};
    Testing::TemporaryFolder storage, copies;
    Testing::LoopbackRelay relay;
    Lines log;
    Services services;
    EnvelopeServices envelopes;
    FastEvaluationManagerData data;
    FastQuery query;
};

TEST_P(FastEvalReportManagerTest, EachShapeOfResultHasItsLines) {
    query.answers = {Answer({{false, "5"}}), Answer({{true, "E"}}), Answer({}),
                     Answer({{false, "a"}, {true, "x"}, {false, "b"}})};
    ASSERT_TRUE(Send());
    const std::vector<Testing::RelayRequest> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Header("content-type").value_or(""), "application/x-tarnel-ridezevi-query");
    const std::string body = posts[0].Body();
    EXPECT_NE(body.find("DravinContext: 7\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\r\n1i: string\r\n1: 5\r\n2e: E\r\n3i: string\r\n3: \r\n"
                        "4m: \r\n4i: string\r\n4m: a\r\n4me: x\r\n4m: b\r\n"),
              std::string::npos)
        << body;
    EXPECT_EQ(log.Count("Tarnel Query Report of query with id 7 posted successfully"), 1u);
}

TEST_P(FastEvalReportManagerTest, AStatusOtherThanOneIsAFailedPost) {
    query.answers = {Answer({{false, "5"}})};
    for (const char* status : {"0", ""}) {
        relay.Set("report-status", status);
        EXPECT_FALSE(Send()) << status;
    }
    const std::string line =
        "QueryReportManager: Error posting report to: '" + data.reportUrl + "' (";
    EXPECT_EQ(std::count_if(log.agentLines.begin(), log.agentLines.end(),
                            [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
              2);
}

TEST_P(FastEvalReportManagerTest, EncryptionPolicies) {
    query.answers = {Answer({{false, "5"}})};
    const std::string notSent =
        "QueryReportManager Encryption: encryption required and no certificate; report not sent";
    const std::string cleartext = "QueryReportManager Encryption: optional encryption with no "
                                  "certificate; reports in cleartext";
    data.reportEncryption = 0;
    data.fastEvalCompatible = false;
    EXPECT_FALSE(Send());
    EXPECT_EQ(log.Count("QueryReportManager: Not sending report; encryption required and server "
                        "is not compatible."),
              1u);
    data.fastEvalCompatible = true;
    EXPECT_FALSE(Send());
    EXPECT_FALSE(Send());
    EXPECT_EQ(log.Count(notSent), 2u);
    data.reportEncryption = 1;
    EXPECT_TRUE(Send());
    EXPECT_TRUE(Send());
    EXPECT_EQ(log.Count(cleartext), 1u);
    EXPECT_EQ(Posts().size(), 2u);

    UseCertificate();
    EXPECT_TRUE(Send());
    EXPECT_TRUE(Send());
    EXPECT_EQ(log.Count("QueryReportManager Encryption: reports encrypted"), 1u);
    EXPECT_EQ(log.Count("Encrypted Tarnel Query Report of query with id 7 posted successfully"),
              2u);
}

TEST_P(FastEvalReportManagerTest, AnOpenSSLErrorResendsOnceInTheClear) {
    query.answers = {Answer({{false, "5"}})};
    data.reportEncryption = 1;
    UseCertificate();
    envelopes.fail = true;
    EXPECT_TRUE(Send());
    EXPECT_EQ(envelopes.made, 1);
    EXPECT_EQ(Posts().size(), 1u);
    EXPECT_EQ(log.Count("Tarnel Query Report of query with id 7 posted successfully"), 1u);

    // The resend fails too: no third attempt.
    relay.Set("report-status", "0");
    envelopes.made = 0;
    class FailingAgain final : public ReportFileServicesBase {
    public:
        std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
            return std::make_unique<PassingEncrypter>(true, made);
        }
        int made = 0;
    } failing;
    SetReportFileServices(&failing);
    EXPECT_FALSE(Send());
    EXPECT_EQ(failing.made, 1);
}

TEST_P(FastEvalReportManagerTest, CarbonCopiesOfQuery255) {
    query.id = 255;
    query.answers = {Answer({{false, "5"}})};
    const fs::path folder = fs::path(copies.Path()) / "cc";
    data.carbonCopyFolder = FileLocation(StdToUTF8Ref(folder.string()));
    data.reportEncryption = 1;
    UseCertificate();
    fs::create_directories(folder);
    std::ofstream(folder / "000000ff_fe.txt") << "old plain";
    std::ofstream(folder / "000000ff_fe.enc") << "old encrypted";
    ASSERT_TRUE(Send());
    std::ifstream plain(folder / "000000ff_fe.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(plain), {}};
    EXPECT_NE(text.find("1: 5\r\n"), std::string::npos) << text;
    std::ifstream encrypted(folder / "000000ff_fe.enc", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(encrypted), {}), "old encrypted");

    // A new folder is the agent's own, and so are the copies in it.
    const fs::path fresh = fs::path(copies.Path()) / "fresh";
    data.carbonCopyFolder = FileLocation(StdToUTF8Ref(fresh.string()));
    ASSERT_TRUE(Send());
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"000000ff_fe.txt", "000000ff_fe.enc"}) {
        ASSERT_EQ(::stat((fresh / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

// The copy folder a setting names, reached through another user's link to a folder of root's:
// nothing is made or written there, and the report goes without its copies.
TEST_P(FastEvalReportManagerTest, CarbonCopiesNeverGoThroughAUsersLink) {
    query.id = 255;
    query.answers = {Answer({{false, "5"}})};
    data.reportEncryption = 1;
    UseCertificate();
    const fs::path roots = fs::path(copies.Path()) / "roots";
    fs::create_directories(roots / "cc");
    const fs::path link = fs::path(copies.Path()) / "users-link";
    fs::create_directory_symlink(roots, link);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    for (const fs::path& folder : {link / "cc", link / "new" / "cc"}) {
        SCOPED_TRACE(folder.string());
        data.carbonCopyFolder = FileLocation(StdToUTF8Ref(folder.string()));
        ASSERT_TRUE(Send());
        EXPECT_TRUE(fs::is_empty(roots / "cc"));
        EXPECT_FALSE(fs::exists(roots / "new"));
    }
}

TEST_P(FastEvalReportManagerTest, EarlyRefusals) {
    EXPECT_FALSE(Send());
    EXPECT_EQ(log.Count("QueryReportManager: Not sending report because there is no answer."), 1u);

    query.answers = {Answer({{false, "5"}})};
    services.restart = true;
    EXPECT_FALSE(Send());
    EXPECT_EQ(log.Count("QueryReportManager: Report aborted with restart command pending"), 1u);
    services.restart = false;

    AllowableHashAlgorithms::The().SetAlgorithms(HashAlgorithms(), HashAlgorithms());
    EXPECT_FALSE(Send());
    EXPECT_EQ(log.Count("QueryReportManager: Not sending report; No valid signing algorithm."), 1u);
    HashAlgorithms defaults;
    AllowableHashAlgorithms::PushDefaultAllowed(defaults);
    AllowableHashAlgorithms::The().SetAlgorithms(defaults, defaults);
    EXPECT_TRUE(Posts().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, FastEvalReportManagerTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
