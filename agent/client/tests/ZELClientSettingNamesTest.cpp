// The running agent's "setting" command keeps a client setting under a name that the settings
// file gives back as itself, or fails: names with a line break, an equals sign, a colon or leading
// blanks are written coded and read back (by ovk, in the agent's folders) as they were written,
// by name and among the client's settings; a name with a backslash, which the settings file keeps
// as the separator of its section paths, and one whose bytes are not UTF-8 text fail their action
// line with the reason, and nothing of them is written.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

struct NameCase {
    int action;
    const char* name;    // as the action line and the relevance text write it (percent-coded)
    const char* refused; // why its command fails, nullptr for a name that is kept
    bool askable;        // whether relevance text can name it
};

constexpr const char* cBackslash =
    "Setting name holds a backslash, the settings file's path separator";
constexpr const char* cNotUTF8 = "Setting name is not UTF-8 text";

const NameCase cNames[] = {
    {400, "ZELTa\\b", cBackslash, true},  {401, "ZELTe%0af", nullptr, true},
    {402, "ZELTc%0d%0ar", nullptr, true}, {403, "ZELTq=x", nullptr, true},
    {404, "ZELTk:y", nullptr, true},      {405, "  ZELTlead", nullptr, true},
    {406, "ZELTn%ffb", cNotUTF8, false},
};

std::string Value(const NameCase& c) {
    return "v" + std::to_string(c.action);
}

std::string SettingLine(const NameCase& c) {
    return "setting \"" + std::string(c.name) + "\"=\"" + Value(c) +
           "\" on \"Sat, 19 Dec 2026 10:00:00 +0000\" for client";
}

class ZELClientSettingNamesTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (const NameCase& c : cNames) {
            if (!messages.empty()) messages += ",";
            // Each its own action: a failing line ends the action it is in.
            messages += R"({"id": )" + std::to_string(c.action) + R"(, "subject": "Name )" +
                        std::to_string(c.action) +
                        R"(", "relevance": "true",)"
                        R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
                        R"( "action": {"script": ")" +
                        Testing::JsonEscaped(SettingLine(c) + "\n") + R"("}})";
        }
        return ActionSiteRelayOptions(messages);
    }

    // ovk's answers (each "A: …" or "E: …" line, "" for none) to `questions`, asked in the
    // agent's folders.
    std::vector<std::string> OvkAnswers(const std::vector<std::string>& questions) {
        std::string text;
        for (const std::string& question : questions)
            text += "Q: " + question + "\n";
        const std::string input = work.WriteFile("questions.txt", text);
        const std::string answers = work.Child("answers.txt");
        const int status =
            Testing::RunProgram(Command({"-o", answers, input}, false, {}, ZEL_OVK_PROGRAM),
                                Environment(), work.Child("ovk.out"), 120s);
        EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0")
            << ReadFile(work.Child("ovk.out"));
        std::vector<std::string> all;
        std::istringstream lines(ReadFile(answers));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Q: ", 0) == 0) all.emplace_back();
            if (!all.empty() && (line.rfind("A: ", 0) == 0 || line.rfind("E: ", 0) == 0))
                all.back() += (all.back().empty() ? "" : " | ") + line;
        }
        return all;
    }
};

TEST_P(ZELClientSettingNamesTest, ASettingNameReadsBackAsItselfOrItsCommandFails) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    for (const NameCase& c : cNames) {
        const std::string ending = "(action:" + std::to_string(c.action) + ") ending action";
        ASSERT_TRUE(WaitForLog(ending, 120s)) << ending << "\n" << LogTail();
    }
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::string log = Log();
    std::vector<std::string> questions;
    for (const NameCase& c : cNames) {
        SCOPED_TRACE(c.name);
        const std::string line = SettingLine(c) + " (action:" + std::to_string(c.action) + ")";
        if (c.refused == nullptr) {
            EXPECT_NE(log.find("Command succeeded " + line), std::string::npos) << LogTail();
        } else {
            // The line fails as a failed command does, and says why.
            EXPECT_NE(log.find("Command failed (" + std::string(c.refused) + ") " + line),
                      std::string::npos)
                << LogTail();
        }
        if (!c.askable) continue;
        // By its name, and among the settings the client's section lists.
        questions.push_back("exists setting \"" + std::string(c.name) + "\" of client");
        questions.push_back("value of setting \"" + std::string(c.name) + "\" of client");
        questions.push_back("exists settings whose (name of it = \"" + std::string(c.name) +
                            "\") of client");
    }
    // Each name the agent kept reads back as itself, with its value; nothing of a refused one is
    // in the file, neither under its name nor under the path its backslash would have made.
    const std::vector<std::string> answers = OvkAnswers(questions);
    ASSERT_EQ(answers.size(), questions.size()) << ReadFile(work.Child("ovk.out"));
    const std::string settingsFile = ReadFile(varOpt.Child("ZELClient/zelclient.config"));
    std::size_t asked = 0;
    for (const NameCase& c : cNames) {
        SCOPED_TRACE(c.name);
        const bool kept = c.refused == nullptr;
        EXPECT_EQ(settingsFile.find(Value(c)) != std::string::npos, kept) << settingsFile;
        if (!c.askable) continue;
        EXPECT_EQ(answers[asked], kept ? "A: True" : "A: False");
        if (kept) {
            EXPECT_EQ(answers[asked + 1], "A: " + Value(c));
        }
        EXPECT_EQ(answers[asked + 2], kept ? "A: True" : "A: False");
        asked += 3;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientSettingNamesTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
