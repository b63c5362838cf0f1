// The agent program's wiring end to end, against the loopback relay: the start-up's check of its
// services (passed by the program, failed by a start-up that lacks a service), the foundation's
// debug lines in the agent's debug log, the inspector
// families answering as ovk answers, operator and custom sites gathered by the rules of their
// seams (site-level relevance, downloads and their log lines, the throttling settings on the
// wire), the agent's sites and settings as its properties report them and ovk answers, a
// revocation served with the action site, and a UDP notice that the agent acts on before
// its periodic command poll would.
#include "agent/client/tests/AnalysisMessages.h"
#include "agent/client/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ProgramTesting;
using Testing::Answer;
using Testing::PropertyMessages;
using Testing::ReportedAnswers;

// The text between `start` and the end of its line in `text`, from the first `start` on; empty
// when `text` has none.
std::string LineAfter(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return {};
    const std::size_t from = at + start.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

std::vector<std::string> SplitList(const std::string& text, const std::string& separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        items.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return items;
}

// ---- The start-up's check ----

using WiringTest = ZELClientProgramTest;

// The program links every inspector family and installs every service: it enters the service
// loop and names, in its debug log, the services that are not built yet.
TEST_P(WiringTest, TheProgramsStartUpFindsEveryServiceInstalled) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Log().find("Required service not installed"), std::string::npos) << LogTail();
    const std::string debug = DebugLog();
    EXPECT_EQ(debug.find("Service not built yet: loop service: client authentication changes"),
              std::string::npos);
    EXPECT_EQ(debug.find("Service not built yet: offer manager"), std::string::npos);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The same start-up in a build of the program that does not link the inspector families: the
// check stops the start-up before the service loop as an unexpected error, with a log line that
// names every family missing, and nothing else, so that every other required hook and service was
// found installed by the agent's real start-up.
TEST_P(WiringTest, AStartUpThatLacksAServiceStopsNamingIt) {
    ApplySettings();
    const int status =
        Testing::RunProgram(Command({"-noservice"}, false, {}, ZEL_CLIENT_WITHOUT_FAMILIES),
                            Environment(), output, 120s);
    // A run ended by a failure exits with its stop reason, 7 for an unexpected error.
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 7") << ReadFile(output);
    const std::string log = Log();
    EXPECT_EQ(log.find("Entering Service Loop."), std::string::npos) << LogTail();
    const std::string missing = LineAfter(log, "Unhandled error: Required service not installed: ");
    ASSERT_FALSE(missing.empty()) << LogTail();
    for (const std::string& name : SplitList(missing, ", "))
        EXPECT_EQ(name.rfind("inspector family ", 0), 0u) << name;
    EXPECT_NE(log.find("Client shutdown (Unexpected error)"), std::string::npos) << LogTail();
}

// The foundation's debug lines reach the agent's debug log: a report sequence file that cannot be
// read is noted there when the first report is made.
TEST_P(WiringTest, TheFoundationsDebugLinesReachTheAgentsDebugLog) {
    ApplySettings();
    const fs::path global = fs::path(varOpt.Path()) / "ZELClient/__ZELData/__Global";
    fs::create_directories(global);
    std::ofstream(global / "ReportSequenceData", std::ios::binary) << "no sequence numbers here";
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    EXPECT_NE(DebugLog().find("ReportSequenceData load error"), std::string::npos) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, WiringTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- The inspector families, as ovk answers them ----

// One question per inspector family (a few families more than once), each with the same answer
// wherever it is asked on this computer.
const std::vector<std::string>& FamilyQuestions() {
    static const std::vector<std::string> questions = {
        // files: the client, content bytes, filesystems, hashes, JSON, lines, objects, SQLite,
        // services.
        "exists client",
        "exists byte 1 of file \"/etc/hostname\"",
        "exists filesystem \"/\"",
        "sha2_256 of file \"/etc/hostname\"",
        "exists json of file \"/etc/hostname\"",
        "number of lines of file \"/etc/hostname\"",
        "exists folder \"/etc\"",
        "mode of file \"/etc/hostname\"",
        "exists sqlite database of file \"/etc/hostname\"",
        "exists service \"zelnone\"",
        // the computer: hardware, the operating system, processes, processors, routes, users,
        // sessions, SMF, packages, zones, the network.
        "exists uuid of hardware",
        "exists ips image",
        "exists network",
        "name of operating system",
        "exists uuid of operating system",
        "exists process whose (pid of it = 1)",
        "number of processors",
        "exists ipv4 routing table",
        "number of local users \"nobodyhere\"",
        "exists smf",
        "exists pkgdb",
        "exists user \"nobody\"",
        "number of zones",
        "exists cryptography",
        // the portable inspectors and the value types.
        "numeric value of \"abc123\"",
        "length of rope \"abcd\"",
        "html \"<b>\"",
        "(json of \"%22a%22\") as string",
        "format \"{0}-{1}\" + \"a\" + \"b\"",
        "base64 encode \"ab\"",
        "conjunction of (true; false; true)",
        "integers to 3",
        "1 + 1",
        "first 5 of \"abcdefgh\"",
        "sha256 of \"abc\"",
        "month of january 5",
        "day_of_week of date \"01 Jan 2020\"",
        "(time \"01 Jan 2020 00:00:00 +0000\") as string",
        "user mask of mode of file \"/etc/hostname\"",
        "exists type \"x509 certificate\"",
        "name of type \"integer\"",
        "bit set \"0000101\"",
        "\"abc\" contains regex \"b\"",
        "size of set of (3; 1; 3)",
        "version \"1,2,3\"",
        "ip version 0 = ipv4",
    };
    return questions;
}

constexpr std::uint64_t cFirstPropertyId = 100;

// The action site's universal properties: one content message per question, in a content file
// whose name marks it as one of properties.
std::string PropertiesContent() {
    return "[{\"tag\": \"actionsite\", \"versions\": [{\"files\": [{\"name\": \"Content.zqv\", "
           "\"messages\": [{\"id\": 1, \"subject\": \"Content one\", \"relevance\": \"true\"}]}, "
           "{\"name\": \"questionFamilies.zqv\", \"messages\": [" +
           PropertyMessages(FamilyQuestions(), cFirstPropertyId) + "]}]}]}]";
}

// ovk's answers to the questions, in their order.
std::vector<std::vector<Answer>> OvkAnswers(const std::string& folder) {
    std::string questions;
    for (const std::string& question : FamilyQuestions())
        questions += "Q: " + question + "\n";
    const std::string input = folder + "/questions.txt";
    const std::string answers = folder + "/answers.txt";
    std::ofstream(input, std::ios::binary) << questions;
    const int status =
        Testing::RunProgram({Testing::BuildPath(ZEL_OVK_PROGRAM), "-o", answers, input},
                            Testing::ServiceEnvironment("C.UTF-8"), folder + "/ovk.out", 120s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0")
        << ReadFile(folder + "/ovk.out");
    std::vector<std::vector<Answer>> all;
    std::istringstream lines(ReadFile(answers));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Q: ", 0) == 0) all.emplace_back();
        if (all.empty()) continue;
        if (line.rfind("A: ", 0) == 0) all.back().emplace_back("A", line.substr(3));
        if (line.rfind("E: ", 0) == 0) all.back().emplace_back("E", line.substr(3));
    }
    return all;
}

class FamilyAnswersTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        const std::string content = work.Child("content.json");
        std::ofstream(content, std::ios::binary) << PropertiesContent();
        options.makeArguments.insert(options.makeArguments.end(), {"--content", content});
        return options;
    }
};

// The action site's properties ask one question of every inspector family; the results the
// agent reports are ovk's answers to the same questions on the same computer.
TEST_P(FamilyAnswersTest, ThePropertiesTheAgentReportsAreOvksAnswers) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    std::map<std::uint64_t, std::vector<Answer>> reported;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Testing::RelayRequest& request : relay->Requests()) {
                if (request.path.find("PostResults.exe") == std::string::npos) continue;
                reported = ReportedAnswers(request.Body());
                if (reported.size() >= FamilyQuestions().size()) return true;
            }
            return false;
        },
        240s))
        << "reported " << reported.size() << " properties\n"
        << LogTail();
    const std::vector<std::vector<Answer>> expected = OvkAnswers(work.Path());
    ASSERT_EQ(expected.size(), FamilyQuestions().size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(reported[cFirstPropertyId + i], expected[i]) << FamilyQuestions()[i];
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, FamilyAnswersTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

// ---- The agent's own state, as its properties report it and as ovk answers ----

// Questions of the agent's sites, settings and content messages, asked by an analysis in the
// second version of the action site.
const std::vector<std::string>& AgentStateQuestions() {
    static const std::vector<std::string> questions = {
        "version of site \"actionsite\"",
        "names of sites",
        "value of setting \"TestSetting_A\" of client",
        "sha256 of setting \"TestSetting_A\" of client",
        "value of setting \"testsetting_b\" of client",
        "number of dravins of site \"actionsite\"",
    };
    return questions;
}

constexpr std::uint64_t cFirstStateQuestionId = 300;

class AgentStateAnswersTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        const std::string content = work.Child("content.json");
        std::ofstream(content, std::ios::binary)
            << "[{\"tag\": \"actionsite\", \"versions\": [{\"files\": [{\"name\": "
               "\"Content.zqv\", \"messages\": [{\"id\": 1, \"subject\": \"Content one\", "
               "\"relevance\": \"true\"}]}]}, {\"files\": [{\"name\": \"Content.zqv\", "
               "\"messages\": [{\"id\": 1, \"subject\": \"Content one\", \"relevance\": "
               "\"true\"}, {\"id\": 2, \"subject\": \"Content two\", \"relevance\": "
               "\"false\"}]}, {\"name\": \"questionState.zqv\", \"messages\": ["
            << PropertyMessages(AgentStateQuestions(), cFirstStateQuestionId) << "]}]}]}]";
        options.makeArguments.insert(options.makeArguments.end(),
                                     {"--content", content, "--setting", "TestSetting_A=alpha",
                                      "--setting", "TestSetting_B=b value"});
        return options;
    }

    // ovk's answers to the questions, run as the agent runs: in its private folders.
    std::vector<std::vector<Answer>> OvkAnswersInTheAgentsFolders() {
        std::string questions;
        for (const std::string& question : AgentStateQuestions())
            questions += "Q: " + question + "\n";
        const std::string input = work.Child("state-questions.txt");
        const std::string answers = work.Child("state-answers.txt");
        std::ofstream(input, std::ios::binary) << questions;
        const int status =
            Testing::RunProgram(Command({"-o", answers, input}, false, {}, ZEL_OVK_PROGRAM),
                                Environment(), work.Child("ovk.out"), 120s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0")
            << ReadFile(work.Child("ovk.out"));
        std::vector<std::vector<Answer>> all;
        std::istringstream lines(ReadFile(answers));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Q: ", 0) == 0) all.emplace_back();
            if (all.empty()) continue;
            if (line.rfind("A: ", 0) == 0) all.back().emplace_back("A", line.substr(3));
            if (line.rfind("E: ", 0) == 0) all.back().emplace_back("E", line.substr(3));
        }
        return all;
    }
};

// The agent gathers the second version of the action site and reports what its analysis asks:
// the version gathered, the sites, the settings as settings.json gave them and the action site's
// messages; ovk, in the same folders afterwards, gives the same site and setting answers.
TEST_P(AgentStateAnswersTest, TheAgentReportsItsSitesAndSettings) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    std::map<std::uint64_t, std::vector<Answer>> reported;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Testing::RelayRequest& request : relay->Requests()) {
                if (request.path.find("PostResults.exe") == std::string::npos) continue;
                reported = ReportedAnswers(request.Body());
                if (reported.size() >= AgentStateQuestions().size()) return true;
            }
            return false;
        },
        240s))
        << "reported " << reported.size() << " properties\n"
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    const auto answer = [&](std::size_t i) { return reported[cFirstStateQuestionId + i]; };
    EXPECT_EQ(answer(0), (std::vector<Answer>{{"A", "2"}}));
    const std::vector<Answer> sites = answer(1);
    EXPECT_NE(std::find(sites.begin(), sites.end(), Answer{"A", "actionsite"}), sites.end());
    EXPECT_EQ(answer(2), (std::vector<Answer>{{"A", "alpha"}}));
    // The digest of "alpha".
    EXPECT_EQ(answer(3),
              (std::vector<Answer>{
                  {"A", "8ed3f6ad685b959ead7022518e1af76cd816f8e8ec7ccdda1ed4018e8f2223f8"}}));
    EXPECT_EQ(answer(4), (std::vector<Answer>{{"A", "b value"}}));
    // The two content messages and the analyses themselves.
    EXPECT_EQ(answer(5),
              (std::vector<Answer>{{"A", std::to_string(2 + AgentStateQuestions().size())}}));
    const std::vector<std::vector<Answer>> ovk = OvkAnswersInTheAgentsFolders();
    ASSERT_EQ(ovk.size(), AgentStateQuestions().size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ovk[i], answer(i)) << AgentStateQuestions()[i];
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentStateAnswersTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- Sites gathered by the rules of their seams ----

// A deployment of the given content (a JSON list of sites) and `zeldeploy make` arguments.
class DeploymentTest : public ZELClientProgramTest {
protected:
    virtual std::string Content() const = 0;
    virtual std::vector<std::string> MakeArguments() const { return {}; }
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        const std::string content = work.Child("content.json");
        std::ofstream(content, std::ios::binary) << Content();
        options.makeArguments.insert(options.makeArguments.end(), {"--content", content});
        for (const std::string& argument : MakeArguments())
            options.makeArguments.push_back(argument);
        return options;
    }
    // The bodies of the reports posted so far, concatenated.
    std::string Reports() {
        std::string bodies;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path.find("PostResults.exe") != std::string::npos) bodies += request.Body();
        return bodies;
    }
    // The site section of `site` in a report body, up to the next section.
    static std::string SiteSection(const std::string& reports, const std::string& site) {
        const std::size_t at = reports.find("SiteName: " + site + "\r\n");
        if (at == std::string::npos) return {};
        return reports.substr(at, reports.find("\r\n===", at) - at);
    }
};

const char* const cActionSite =
    R"({"tag": "actionsite", "versions": [{"files": [{"name": "Content.zqv", "messages": [)"
    R"({"id": 1, "subject": "Content one", "relevance": "true"}]}]}]})";
// The operator's site, signed by the operator.
const char* const cOperatorSite =
    R"({"tag": "opsite1", "signer": "operator", "versions": [{"files": [{"name": "Operator.zqv",)"
    R"( "messages": [{"id": 5, "subject": "Operator message", "relevance": "true"}]}]}]})";

// The operator has a role that gets an operator site (not "Administrator"), and this computer
// subscribes to it.
class OperatorSiteTest : public DeploymentTest {
protected:
    std::string Content() const override {
        return std::string("[") + cActionSite + ", " + cOperatorSite + "]";
    }
    std::vector<std::string> MakeArguments() const override {
        return {"--operator-role", "Operator"};
    }
    void Subscribe() {
        // The computer id is held already: no client reset removes the subscription.
        ApplySettings({{"_ZELClient_Download_LimitBytesPerSecond", "1000000"}}, HeldComputerId());
        AddSectionSetting("Administrators", "zeloperator");
    }
};

// The operator site is added and gathered; the archives' downloads are logged, and the gather
// transfers carry the download limit and the throttle group.
TEST_P(OperatorSiteTest, TheOperatorsSiteIsGatheredWithItsDownloadsLoggedAndThrottled) {
    Subscribe();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("Adding operator site (zeloperator)", 60s)) << LogTail();
    EXPECT_TRUE(WaitForLog("Successful Synchronization with site 'opsite1'", 120s)) << LogTail();
    for (const char* site : {"actionsite", "opsite1"})
        EXPECT_TRUE(
            WaitForLog("Downloaded '" + relay->Url("/sites/") + site + "/1/fullsite' as '", 60s))
            << site << "\n"
            << LogTail();
    bool throttled = false;
    for (const Testing::RelayRequest& request : relay->Requests())
        if (request.path.find("/fullsite") != std::string::npos)
            throttled = request.Header("x-zel-download-bytespersecond") == "1000000" &&
                        request.Header("x-zel-download-throttlegroup") == "12345";
    EXPECT_TRUE(throttled);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The action site serves "Revocations.dat": a document whose signature carries the owner's CRL
// of the operator's certificate. Once it is read, the operator site's list, signed under that
// certificate, is refused and the site is not gathered.
class RevocationTest : public OperatorSiteTest {
protected:
    std::vector<std::string> MakeArguments() const override {
        return {"--operator-role", "Operator", "--revocations", "operator"};
    }
};

TEST_P(RevocationTest, ARevokedOperatorsSiteIsRefused) {
    Subscribe();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Adding operator site (zeloperator)", 60s)) << LogTail();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return DebugLog().find("SiteSynchronization: opsite1: FAILED to Synchronize") !=
                   std::string::npos;
        },
        120s))
        << LogTail();
    EXPECT_EQ(Log().find("Successful Synchronization with site 'opsite1'"), std::string::npos)
        << LogTail();
    EXPECT_EQ(RequestsFor("/sites/opsite1/1/fullsite"), 0u);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// Two custom sites this computer subscribes to: one relevant everywhere, one whose site-level
// relevance is false here.
class CustomSiteTest : public DeploymentTest {
protected:
    std::string Content() const override {
        return std::string("[") + cActionSite +
               R"(, {"tag": "CustomSite_Here", "relevance": "true", "versions": [{"files": [)"
               R"({"name": "Here.zqv", "messages": [{"id": 7, "subject": "Here",)"
               R"( "relevance": "true"}]}]}]},)"
               R"( {"tag": "CustomSite_Elsewhere", "relevance": "false", "versions": [{"files": [)"
               R"({"name": "Elsewhere.zqv", "messages": [{"id": 8, "subject": "Elsewhere",)"
               R"( "relevance": "true"}]}]}]}])";
    }
};

TEST_P(CustomSiteTest, ACustomSiteThatIsNotRelevantHereIsNeitherGatheredNorReportedRelevant) {
    ApplySettings({}, HeldComputerId());
    AddSectionSetting("CustomSites", "CustomSite_Here");
    AddSectionSetting("CustomSites", "CustomSite_Elsewhere");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'CustomSite_Here'", 120s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("Site level relevance is now: False for relevance 'false'", 60s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("Downloaded '" + relay->Url("/sites/customsite_here/1/fullsite"), 10s))
        << LogTail();
    // A report posted after both sites were gathered never counts the other site's message
    // relevant, as a state ("=") or as a change ("+").
    const std::size_t synchronised = LogCount("Successful Synchronization with site");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LogCount("Full Report posted successfully") > 0 &&
                   Log().rfind("Full Report posted successfully") >
                       Log().find("Successful Synchronization with site 'CustomSite_Elsewhere'");
        },
        120s))
        << LogTail();
    EXPECT_GE(synchronised, 3u);
    const std::string reports = Reports();
    for (std::size_t at = reports.find("SiteName: CustomSite_Elsewhere\r\n");
         at != std::string::npos; at = reports.find("SiteName: CustomSite_Elsewhere\r\n", at + 1)) {
        const std::string section = reports.substr(at, reports.find("\r\n===", at) - at) + "\r\n";
        EXPECT_EQ(section.find("\r\n=8\r\n"), std::string::npos) << section;
        EXPECT_EQ(section.find("\r\n+8\r\n"), std::string::npos) << section;
    }
    // Nothing of the other site's version beyond its list was fetched (the lists name their
    // archives and files in lower case).
    std::size_t fetched = 0;
    for (const Testing::RelayRequest& request : relay->Requests()) {
        std::string path = request.path;
        std::transform(path.begin(), path.end(), path.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (path.find("/sites/customsite_elsewhere/1/") != std::string::npos &&
            path.find("/1/list") == std::string::npos)
            ++fetched;
    }
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, OperatorSiteTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, RevocationTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });
INSTANTIATE_TEST_SUITE_P(Locales, CustomSiteTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- The relay's notices ----

// A force-refresh notice on the agent's UDP port, after the first report: the agent acts on it in
// the next passes of its loop (it logs the command, gathers and posts a full report) while its
// periodic command poll, every 900 seconds, is far from due.
using NoticeTest = ZELClientProgramTest;

TEST_P(NoticeTest, ANoticeIsActedOnBeforeThePeriodicPollWould) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    ASSERT_TRUE(WaitForLog("SetupListener success", 60s)) << LogTail();
    const auto Polls = [&] {
        std::size_t count = 0;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.requestType == "FetchCommands") ++count;
        return count;
    };
    const std::size_t polls = Polls();
    ASSERT_GT(polls, 0u);
    const std::size_t fullReports = LogCount("Full Report posted successfully");
    relay->Notify(4, 0);
    EXPECT_TRUE(WaitForLog("ForceRefresh command received.", 60s)) << LogTail();
    EXPECT_TRUE(
        WaitUntil([&] { return LogCount("Full Report posted successfully") > fullReports; }, 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    EXPECT_EQ(Polls(), polls);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, NoticeTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

} // namespace
