// The running agent answers the local compliance interface: a requester puts a compliance
// document into the gathered action site's "__Compliance" folder as an installation would,
// renames requests into the request folder and polls until the evaluation is complete. Each
// item's evaluation is timed under its designator in the usage profile. Hostile requests (a name
// out of the folder, a linked request, a FIFO, an oversized file, a link at the response) get no
// answer or an error, and nothing outside the folders is read or changed.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/ui/compliance/ClientComplianceFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

class ZELClientComplianceTest : public ZELClientProgramTest {
protected:
    std::string RequestPath() const { return varOpt.Child("ZELClient/RequestDir/request.xml"); }
    std::string ResponsePath() const { return varOpt.Child("ZELClient/ResponseDir/response.xml"); }

    // As a requester does: the request written under a temporary name and renamed in.
    void PutRequest(const ClientComplianceRequest& request) {
        const std::string temporary = varOpt.Child("ZELClient/RequestDir/requestTemp.xml");
        std::ofstream(temporary, std::ios::binary) << WriteRequestText(request);
        ASSERT_EQ(::rename(temporary.c_str(), RequestPath().c_str()), 0);
    }

    // The answer to `request`, once the agent took it and wrote its response.
    ClientComplianceResponse Ask(const ClientComplianceRequest& request) {
        ::unlink(ResponsePath().c_str());
        PutRequest(request);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ::access(RequestPath().c_str(), F_OK) != 0 &&
                       ::access(ResponsePath().c_str(), F_OK) == 0;
            },
            60s))
            << LogTail();
        return ReadResponseText(ReadFile(ResponsePath()));
    }

    // Polls until the request is complete or failed.
    ClientComplianceResponse PollToTheEnd() {
        ClientComplianceResponse answer;
        for (int poll = 0; poll < 300; ++poll) {
            answer = Ask(CreateComplianceRequestProgress());
            if (answer.progressState != ClientComplianceResponse::stateInProgress) break;
            std::this_thread::sleep_for(200ms);
        }
        return answer;
    }

    std::string SiteURL() const { return relay->Url("/sites/actionsite"); }
};

TEST_P(ZELClientComplianceTest, ARequesterGetsOneItemPerValueAndHostileRequestsAreRefused) {
    // Every timer kept in the usage profile, so that the quick items are among them.
    ApplySettings({{"_ZELClient_Resource_TrackingCount", "5000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(varOpt.Child("ZELClient/RequestDir")); }, 60s));

    const fs::path compliance = fs::path(SiteFolder("actionsite")) / "__Compliance";
    fs::create_directories(compliance);
    std::ofstream(compliance / "c.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<ZELClientComplianceDocument Version=\"1.0\">"
           "<ComplianceItem><Designator>three</Designator><Expression>(1;2;3)</Expression>"
           "<Description>numbers</Description><Comment>a &amp; b</Comment></ComplianceItem>"
           "<ComplianceItem><Designator>text</Designator>"
           "<Expression>\"x&lt;y\"</Expression></ComplianceItem>"
           "<ComplianceItem><Designator>broken</Designator><Expression>(1</Expression>"
           "</ComplianceItem>"
           "<ComplianceItem><Designator>profile</Designator><Expression>(track dravins of "
           "evaluationcycle of client) whose (it ends with \":Compliance Designator\")"
           "</Expression></ComplianceItem></ZELClientComplianceDocument>";

    const ClientComplianceResponse acknowledged =
        Ask(CreateComplianceRequestOpen(SiteURL(), "c.xml", 0));
    EXPECT_EQ(acknowledged.type, ClientComplianceType::Open);
    const std::string acknowledgement = ReadFile(ResponsePath());
    EXPECT_EQ(acknowledgement.rfind("<?xml version=\"1.0\"?>\r\n<ZELClientComplianceResponse", 0),
              0u)
        << acknowledgement;

    const ClientComplianceResponse answer = PollToTheEnd();
    const std::string form = ReadFile(ResponsePath());
    ASSERT_EQ(answer.progressState, 1u) << answer.progressError << "\n" << form << LogTail();
    ASSERT_EQ(answer.GetComplianceCount(), 8u) << form;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answer[i].designator, "three");
        EXPECT_EQ(answer[i].result, std::to_string(i + 1));
        EXPECT_EQ(answer[i].resultType, "integer");
        EXPECT_EQ(answer[i].description, "numbers");
        EXPECT_EQ(answer[i].comment, "a & b");
    }
    EXPECT_EQ(answer[3].result, "x<y");
    EXPECT_EQ(answer[3].resultType, "string");
    EXPECT_EQ(answer[4].designator, "broken");
    EXPECT_EQ(answer[4].result.rfind("Error: ", 0), 0u) << answer[4].result;
    EXPECT_EQ(answer[4].resultType, "<error>");
    EXPECT_NE(form.find("<Result>x&lt;y</Result>"), std::string::npos) << form;
    // The items before the last were timed, each under its designator ("0.001: three:..."), in
    // the order of their times.
    std::vector<std::string> timed;
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_EQ(answer[i].designator, "profile");
        const std::string& entry = answer[i].result;
        const std::size_t label = entry.find(": ");
        ASSERT_NE(label, std::string::npos) << entry;
        EXPECT_EQ(entry.find_first_not_of("0123456789."), label) << entry;
        timed.push_back(entry.substr(label + 2));
    }
    std::sort(timed.begin(), timed.end());
    EXPECT_EQ(timed, (std::vector<std::string>{"broken:Compliance Designator",
                                               "text:Compliance Designator",
                                               "three:Compliance Designator"}));
    // Delivered once; then in progress again.
    EXPECT_EQ(Ask(CreateComplianceRequestProgress()).progressState, 3u);

    // A name that leaves the compliance folder is not opened.
    const std::string outsideDocument = SiteFolder("actionsite") + "/x.xml";
    fs::copy_file(compliance / "c.xml", outsideDocument);
    Ask(CreateComplianceRequestOpen(SiteURL(), "../x.xml", 0));
    ClientComplianceResponse refused = PollToTheEnd();
    EXPECT_EQ(refused.progressState, 2u);
    EXPECT_EQ(refused.progressError, -14);
    Ask(CreateComplianceRequestOpen("http://127.0.0.1:9/sites/none", "c.xml", 0));
    EXPECT_EQ(PollToTheEnd().progressError, -13);

    // Request files that are no regular file of the folder get no answer and stay.
    const std::string secret = work.WriteFile(
        "secret.xml", WriteRequestText(CreateComplianceRequestOpen(SiteURL(), "c.xml", 0)));
    struct Planting {
        const char* name;
        std::function<void()> plant;
    };
    const Planting plantings[] = {
        {"linked outside", [&] { ASSERT_EQ(::symlink(secret.c_str(), RequestPath().c_str()), 0); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(RequestPath().c_str(), 0666), 0); }},
        {"10 MiB",
         [&] {
             std::string text = WriteRequestText(CreateComplianceRequestClose());
             text.insert(text.find("</ZEL"), std::string(10 << 20, ' '));
             std::ofstream(RequestPath(), std::ios::binary) << text;
         }},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.name);
        ::unlink(ResponsePath().c_str());
        planting.plant();
        std::this_thread::sleep_for(2s); // ten polling rounds
        struct stat status {};
        EXPECT_EQ(::lstat(RequestPath().c_str(), &status), 0) << "the request was taken";
        EXPECT_NE(::access(ResponsePath().c_str(), F_OK), 0) << "it was answered";
        ::unlink(RequestPath().c_str());
    }
    EXPECT_EQ(ReadFile(secret),
              WriteRequestText(CreateComplianceRequestOpen(SiteURL(), "c.xml", 0)));

    // A link planted at the response is replaced, its target left alone.
    const std::string victim = work.WriteFile("victim", "untouched");
    ::unlink(ResponsePath().c_str());
    ASSERT_EQ(::symlink(victim.c_str(), ResponsePath().c_str()), 0);
    PutRequest(CreateComplianceRequestProgress());
    EXPECT_TRUE(WaitUntil([&] { return ::access(RequestPath().c_str(), F_OK) != 0; }, 60s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            struct stat status {};
            return ::lstat(ResponsePath().c_str(), &status) == 0 && S_ISREG(status.st_mode);
        },
        60s));
    EXPECT_EQ(ReadFile(victim), "untouched");

    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientComplianceTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
