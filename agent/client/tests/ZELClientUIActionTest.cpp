// An action that asks the console user, end to end: the running agent offers it to the real
// XZELClientUI on the test's own X server, the user selects it and clicks "Take Action", the
// answer reaches the action manager, the action runs and the next report carries its result. In a
// quiet period the dialog takes nothing. Each step leaves a screenshot among the dialog tests'
// artefacts.
#include "testing/JsonText.h"
#include "agent/client/tests/ZELClientUIFixture.h"
#include "testing/AddressSanitizer.h"
#include "testing/EditresClient.h"
#include "testing/LoopbackRelay.h"
#include "testing/SourceTree.h"
#include "testing/XDesktop.h"
#include "testing/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/personality.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

// The toolkit names a widget to a resource editor by the low half of its address; the sanitizers'
// allocator keeps blocks of each size in a region of its own, so in a sanitized build only the
// shell itself can be read back.
#if ZEL_ADDRESS_SANITIZER
constexpr bool cWidgetsReadable = false;
#else
constexpr bool cWidgetsReadable = true;
#endif

// Action 100 asks the user first (its first user-interface flag) and, once taken, leaves
// "done.txt" behind, which ends its relevance.
constexpr const char* cAskingScript = "folder create /var/opt/ZELTest\n"
                                      "appendfile taken\n"
                                      "move __appendfile /var/opt/ZELTest/done.txt\n";

class ZELClientUIActionTest : public ZELClientUITest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages());
    }

    // The action site's messages.
    virtual std::string Messages() { return AskingAction("T1", "D1"); }

    // Action 100 under its name and description (JSON texts), with more headers after them
    // (each a JSON pair, each preceded by a comma).
    static std::string AskingAction(const std::string& name, const std::string& description,
                                    const std::string& moreHeaders = "") {
        return R"({"id": 100, "subject": "Asking",)"
               R"( "relevance": "not exists file \"/var/opt/ZELTest/done.txt\"",)"
               R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"],)"
               R"( ["action-ui-1", "1,0,0"], ["action-ui-name", ")" +
               name + R"("], ["action-ui-short-description", ")" + description + R"("])" +
               moreHeaders + R"(], "action": {"script": ")" + Testing::JsonEscaped(cAskingScript) +
               R"("}})";
    }

    // The real program (or another build of it) as the agent's user interface, on a server whose
    // display the console session names.
    void UseTheRealProgram(const char* program = XZELCLIENTUI_PROGRAM,
                           const std::string& fontPath = "") {
        const std::string xFolder = work.Child("x");
        fs::create_directories(xFolder);
        server.emplace(xFolder, Testing::ScreenSize{}, fontPath);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        const std::string artefacts = Testing::BuildPath(CLIENTUI_ARTEFACTS) + "/agent-" + name;
        fs::remove_all(artefacts);
        fs::create_directories(artefacts);
        desktop.emplace(*server, artefacts);
        fs::copy_file(Testing::BuildPath(program),
                      fs::path(opt.Path()) / "ZELClient/bin/XZELClientUI",
                      fs::copy_options::overwrite_existing);
        session = std::make_unique<Testing::ChildProcess>(
            std::vector<std::string>{"/bin/sleep", "600"},
            std::vector<std::string>{"DISPLAY=" + server->Display(),
                                     "XAUTHORITY=" + server->Authority(), "HOME=/nowhere"},
            work.Child("session-x.txt"));
        WriteLoginRecord(session->Pid());
    }

    // The environment the agent starts in.
    virtual std::vector<std::string> StartEnvironment() const { return AgentEnvironment(); }

    // The agent, and the programs it starts, without address randomisation: the editres client
    // finds the program's widgets again by their addresses.
    std::unique_ptr<Testing::ChildProcess> StartAgent() {
        const int before = ::personality(0xffffffff);
        ::personality(static_cast<unsigned long>(before) | ADDR_NO_RANDOMIZE);
        auto agent = std::make_unique<Testing::ChildProcess>(Command({"-noservice"}),
                                                             StartEnvironment(), output);
        ::personality(static_cast<unsigned long>(before));
        return agent;
    }

    // The first mapped window named `name` once it is there; empty when it does not come.
    std::string AwaitWindow(const std::string& name = "Tarnel Action Requests") const {
        std::string window;
        WaitUntil(
            [&] {
                const std::vector<std::string> found =
                    desktop->Search({"--onlyvisible", "--name", "^" + name + "$"});
                if (!found.empty()) window = found.front();
                return !window.empty();
            },
            180s);
        return window;
    }

    // Whether a report section line the relay received holds `text`.
    bool Reported(const std::string& text) const {
        for (const Testing::RelayReport& report : relay->Reports())
            for (const Testing::RelayReportSection& section : report.sections)
                for (const std::string& line : section.lines)
                    if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::string DoneFile() const { return varOpt.Child("ZELTest/done.txt"); }

    std::optional<Testing::XvfbServer> server;
    std::optional<Testing::XDesktop> desktop;
};

TEST_P(ZELClientUIActionTest, TheUserTakesTheOfferedActionAndItRunsAndIsReported) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    UseTheRealProgram();
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);

    const std::string window = AwaitWindow();
    ASSERT_FALSE(window.empty()) << LogTail() << ReadFile(output);
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) Action signature verified for UI", 60s))
        << LogTail();
    // Asked, not yet run.
    EXPECT_FALSE(fs::exists(DoneFile()));
    const Testing::WindowTree tree = desktop->Tree(window);
    // Title, description, caption, list, four buttons, the snooze caption, list and button.
    ASSERT_EQ(tree.children.size(), 11u);
    EXPECT_EQ(desktop->Screenshot("offered"), "1024x768");

    const Testing::Box description = tree.children[1];
    desktop->Click(tree.children[3], 30, 8);
    std::this_thread::sleep_for(300ms);
    std::string complaint;
    const std::optional<std::string> text = desktop->ReadSelection(
        description, 18, 4, description.width - 20, description.height - 10, &complaint);
    ASSERT_TRUE(text) << complaint;
    EXPECT_EQ(text->rfind("D1", 0), 0u) << *text;
    EXPECT_EQ(desktop->Screenshot("selected"), "1024x768");
    Testing::EditresClient editres(*server);
    const Testing::EditresTree widgets = editres.Tree(window);
    ASSERT_FALSE(widgets.widgets.empty());
    EXPECT_EQ(editres.Value(window, widgets.widgets.front(), "title"), "Tarnel Action Requests");
    if (cWidgetsReadable) {
        const auto value = [&](const std::string& name, const char* resource) {
            return editres.Value(window, Testing::FindWidget(widgets, "form." + name), resource);
        };
        EXPECT_EQ(value("actiontitle", "label"), "T1");
        EXPECT_EQ(value("takeActions", "sensitive"), "true");
    }

    desktop->ClickCentre(tree.children[5]);
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) starting action", 180s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(DoneFile()); }, 180s)) << LogTail();
    EXPECT_EQ(desktop->Screenshot("taken"), "1024x768");
    EXPECT_TRUE(WaitUntil([&] { return Reported(":s=Executed"); }, 240s)) << LogTail();
    EXPECT_EQ(ReadFile(DoneFile()), "taken\n");

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// A quiet period that begins once the action is offered: the program shows its notice, every
// control of the dialog goes insensitive and a click on "Take Action" sends nothing: once the
// period is over and the agent reads its user interface again, nothing of that click arrives, and
// the same click then takes the action.
TEST_P(ZELClientUIActionTest, InAQuietPeriodTheDialogTakesNothing) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    UseTheRealProgram();
    // From the first whole minute at least a minute away, for 75 seconds, in the agent's local
    // time.
    const std::time_t begins = (std::time(nullptr) / 60 + 2) * 60;
    std::tm local{};
    ASSERT_NE(::localtime_r(&begins, &local), nullptr);
    char start[8];
    std::snprintf(start, sizeof start, "%02d:%02d", local.tm_hour, local.tm_min);
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   {"_ZELClient_Resource_QuietEnable", "1"},
                   {"_ZELClient_Resource_QuietStartTime", start},
                   {"_ZELClient_Resource_QuietSeconds", "75"}});
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    const std::string window = AwaitWindow();
    ASSERT_FALSE(window.empty()) << LogTail() << ReadFile(output);
    EXPECT_EQ(desktop->Screenshot("offered"), "1024x768");

    ASSERT_TRUE(WaitForLog("Start quiet mode.", 240s)) << LogTail();
    const std::string notice = AwaitWindow("Not Currently Available");
    EXPECT_FALSE(notice.empty()) << LogTail();
    // The program handles the period at its next tick.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(desktop->Screenshot("quiet"), "1024x768");
    if (cWidgetsReadable) {
        Testing::EditresClient editres(*server);
        const Testing::EditresTree widgets = editres.Tree(window);
        for (const char* name :
             {"takeAllActions", "takeActions", "cancelAction", "actionDetails", "snoozeButton"})
            EXPECT_EQ(editres.Value(window,
                                    Testing::FindWidget(widgets, std::string("form.") + name),
                                    "sensitive"),
                      "false")
                << name;
    }
    const Testing::WindowTree tree = desktop->Tree(window);
    ASSERT_EQ(tree.children.size(), 11u);
    desktop->Click(tree.children[3], 30, 8);
    desktop->ClickCentre(tree.children[5]);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(desktop->Screenshot("clicked"), "1024x768");

    ASSERT_TRUE(WaitForLog("End quiet mode.", 240s)) << LogTail();
    std::this_thread::sleep_for(10s);
    EXPECT_EQ(DebugLog().find("Action OK with user"), std::string::npos) << DebugLog();
    EXPECT_FALSE(fs::exists(DoneFile()));
    EXPECT_EQ(Log().find("ActionLogMessage: (action:100) starting action"), std::string::npos)
        << LogTail();

    // The period over, the same clicks take it.
    desktop->Click(tree.children[3], 30, 8);
    desktop->ClickCentre(tree.children[5]);
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) starting action", 180s)) << LogTail();
    EXPECT_EQ(desktop->Screenshot("taken"), "1024x768");

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// The asking action that the user may put off for a day: without a deadline of its own, the
// agent gives it one a day after it is first shown, so that the user may snooze it.
class ZELClientUISnoozeTest : public ZELClientUIActionTest {
protected:
    std::string Messages() override {
        return AskingAction("T1", "D1", R"(, ["action-ui-allow-postpone-seconds", "86400"])");
    }
};

// A translation in the agent's UI support folder reaches the real dialog: its one line turns the
// snooze button's "Snooze" into "Later" (the field between the two tabs is not read). The button
// snoozes: the dialog goes and stays away; the launcher, run as the user would, brings it back at
// the program's next tick, and running it again leaves that one dialog.
TEST_P(ZELClientUISnoozeTest, TheBrandTranslationRenamesSnoozeAndTheLauncherBringsTheDialogBack) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    UseTheRealProgram();
    const fs::path support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    fs::create_directories(support);
    std::ofstream(support / "_brand.xlat", std::ios::binary) << "Snooze\tx\tLater\n";
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    const std::string window = AwaitWindow();
    ASSERT_FALSE(window.empty()) << LogTail() << ReadFile(output);
    EXPECT_EQ(desktop->Screenshot("offered"), "1024x768");

    const Testing::WindowTree tree = desktop->Tree(window);
    ASSERT_EQ(tree.children.size(), 11u);
    // The buttons are as wide as their labels in a font of one width for every character: "Take
    // All Actions" and "Action Details" give a character's width and what a button adds to its
    // label, so the snooze button's width tells the length of its label.
    const long takeAll = tree.children[4].width;
    const long details = tree.children[7].width;
    const long character = (takeAll - details) / 2;
    ASSERT_GT(character, 0) << takeAll << " " << details;
    const long padding = details - 14 * character;
    EXPECT_EQ(tree.children[10].width, 5 * character + padding)
        << "the snooze button is " << tree.children[10].width << " wide, \"Snooze\" would be "
        << 6 * character + padding;
    if (cWidgetsReadable) {
        Testing::EditresClient editres(*server);
        const Testing::EditresTree widgets = editres.Tree(window);
        EXPECT_EQ(editres.Value(window, Testing::FindWidget(widgets, "form.snoozeButton"), "label"),
                  "Later");
        EXPECT_EQ(editres.Value(window, Testing::FindWidget(widgets, "form.snoozeLabel"), "label"),
                  "Click Snooze to be reminded again:");
    }

    const auto visible = [&] {
        return desktop->Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"});
    };
    desktop->ClickCentre(tree.children[10]);
    EXPECT_TRUE(WaitUntil([&] { return visible().empty(); }, 60s));
    // Past the program's next ticks, the snooze holds.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(visible().empty());
    EXPECT_EQ(desktop->Screenshot("snoozed"), "1024x768");

    Testing::ProgramRun launched = desktop->Run({Testing::BuildPath(XKIVUI_PROGRAM)});
    EXPECT_EQ(Testing::DescribeWaitStatus(launched.status), "exit status 0") << launched.errors;
    EXPECT_EQ(launched.errors, "");
    const std::string again = AwaitWindow();
    ASSERT_FALSE(again.empty()) << LogTail();
    EXPECT_EQ(desktop->Screenshot("shown-again"), "1024x768");
    launched = desktop->Run({Testing::BuildPath(XKIVUI_PROGRAM)});
    EXPECT_EQ(Testing::DescribeWaitStatus(launched.status), "exit status 0") << launched.errors;
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(visible(), std::vector<std::string>{again});
    // The action was only put off: nothing ran.
    EXPECT_FALSE(fs::exists(DoneFile()));

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// The program built for a display without a usable font, started by the agent for the asking
// action: the toolkit's warning reaches the agent log first with the character sets the
// program's check found missing, then as "noFont" alone; the program ends without a dialog and
// the agent goes on.
TEST_P(ZELClientUIActionTest, WithoutAUsableFontTheAgentLogsTheFontReports) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    UseTheRealProgram(XZELCLIENTUI_NOFONTS_PROGRAM);
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    const std::string reported = "UI FontError -- noFont (XtToolkitError) ( missing charsets: "
                                 "Default Xt font type: -*-*-*-R-*-*-*-120-*-*-*-*,* ISO8859-1";
    const std::string noFont = "UI FontError -- noFont (XtToolkitError)\n";
    ASSERT_TRUE(WaitForLog(noFont, 240s)) << LogTail();
    const std::string log = Log();
    const std::size_t first = log.find(reported);
    ASSERT_NE(first, std::string::npos) << LogTail();
    EXPECT_LT(first, log.find(noFont)) << LogTail();
    // The C locale needs one character set; the UTF-8 one ends with the universal set.
    const std::string line = log.substr(first, log.find('\n', first) - first);
    if (GetParam() == std::string("C")) {
        EXPECT_EQ(line, reported + " )");
    } else {
        EXPECT_NE(line.find(" ISO8859-2 ", reported.size()), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 13), " ISO10646-1 )") << line;
    }
    EXPECT_TRUE(desktop->Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"}).empty());
    EXPECT_EQ(desktop->Screenshot("no-font"), "1024x768");
    EXPECT_FALSE(fs::exists(DoneFile()));

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// On a server with only its built-in fixed font, the build of the program whose own font search
// lists nothing keeps what the toolkit's default font set lacks: the toolkit's warning about those
// sets reaches the agent log with them, and the dialog shows all the same. The built-in font
// covers the C locale, where nothing is reported.
TEST_P(ZELClientUIActionTest, WhileCharacterSetsAreMissingTheAgentLogsTheWarningsWithThem) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string fonts = work.Child("fonts");
    fs::create_directories(fonts);
    std::ofstream(fonts + "/fonts.dir") << "0\n";
    UseTheRealProgram(XZELCLIENTUI_NOFONTLIST_PROGRAM, fonts);
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    ASSERT_FALSE(AwaitWindow().empty()) << LogTail() << ReadFile(output);
    EXPECT_EQ(desktop->Screenshot("offered"), "1024x768");
    const std::string reported = "UI FontError -- missingCharsetList (XtToolkitError) ( missing "
                                 "charsets: Default Xt font type: -*-*-*-R-*-*-*-120-*-*-*-*,* "
                                 "ISO8859-2 ";
    if (GetParam() == std::string("C")) {
        // The agent reads the program's messages within a second or two.
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(Log().find("UI FontError"), std::string::npos) << LogTail();
    } else {
        ASSERT_TRUE(WaitForLog(reported, 60s)) << LogTail();
        const std::string log = Log();
        const std::size_t at = log.find(reported);
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.size() - 13), " ISO10646-1 )") << line;
        EXPECT_EQ(log.find("UI FontError -- noFont"), std::string::npos) << LogTail();
    }

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

// The asking action under a title and a description beyond ASCII.
class ZELClientUIAccentTest : public ZELClientUIActionTest {
protected:
    std::string Messages() override { return AskingAction("Caf\\u00e9", "D\\u00e9"); }
    // Starts the agent with the real program and reads the asking dialog's description as the
    // user selects it; `tree` is the dialog's window tree, for the clicks that follow.
    void ReadTheDescription(std::unique_ptr<Testing::ChildProcess>& agent,
                            Testing::WindowTree& tree, std::string& text) {
        UseTheRealProgram();
        ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
        agent = StartAgent();
        ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
        const std::string window = AwaitWindow();
        ASSERT_FALSE(window.empty()) << LogTail() << ReadFile(output);
        tree = desktop->Tree(window);
        ASSERT_EQ(tree.children.size(), 11u);
        desktop->Click(tree.children[3], 30, 8);
        std::this_thread::sleep_for(300ms);
        const Testing::Box description = tree.children[1];
        std::string complaint;
        const std::optional<std::string> read = desktop->ReadSelection(
            description, 18, 4, description.width - 20, description.height - 10, &complaint);
        ASSERT_TRUE(read) << complaint;
        text = *read;
    }
};

// The agent passes the program its own locale. Under C the action's texts cannot be shown in the
// local encoding: the dialog shows the fallback text in their place and the user still takes
// the action; under C.UTF-8 they show as they are.
TEST_P(ZELClientUIAccentTest, TextsTheLocaleCannotShowLeaveTheDialogUsable) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::unique_ptr<Testing::ChildProcess> agent;
    Testing::WindowTree tree;
    std::string text;
    ReadTheDescription(agent, tree, text);
    if (HasFatalFailure()) return;
    const bool c = GetParam() == std::string("C");
    EXPECT_EQ(text.rfind(c ? "<Invalid String>" : "D\xc3\xa9", 0), 0u) << text;
    EXPECT_EQ(desktop->Screenshot("selected"), "1024x768");
    EXPECT_EQ(Log().find("TranscodeError"), std::string::npos) << LogTail();

    desktop->ClickCentre(tree.children[5]);
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) starting action", 180s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(DoneFile()); }, 180s)) << LogTail();

    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}
// The assignments of the "Environment=" lines of the agent's systemd unit, in their order.
std::vector<std::string> UnitEnvironment() {
    std::ifstream unit(Testing::SourcePath("packaging/systemd/zelclient.service"));
    std::vector<std::string> assignments;
    constexpr std::string_view key = "Environment=";
    for (std::string line; std::getline(unit, line);) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream words(line.substr(key.size()));
        for (std::string word; words >> word;)
            assignments.push_back(word);
    }
    return assignments;
}

// The agent as its systemd unit starts it: none of the caller's locale variables, only what the
// unit's environment gives. The unit gives a UTF-8 locale, so the program the agent starts shows
// the action's accented texts as they are.
class ZELClientUIServiceLocaleTest : public ZELClientUIAccentTest {
protected:
    std::vector<std::string> StartEnvironment() const override {
        std::vector<std::string> environment;
        for (const std::string& entry : AgentEnvironment()) {
            const std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("LANG", 0) != 0 && name.rfind("LC_", 0) != 0)
                environment.push_back(entry);
        }
        for (const std::string& assignment : UnitEnvironment())
            environment.push_back(assignment);
        return environment;
    }
};

TEST_P(ZELClientUIServiceLocaleTest, UnderTheUnitsLocaleTheDialogShowsAccentedTexts) {
    EXPECT_EQ(UnitEnvironment(), std::vector<std::string>{"LANG=C.UTF-8"});
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::unique_ptr<Testing::ChildProcess> agent;
    Testing::WindowTree tree;
    std::string text;
    ReadTheDescription(agent, tree, text);
    if (HasFatalFailure()) return;
    EXPECT_EQ(text.rfind("D\xc3\xa9", 0), 0u) << text;
    EXPECT_EQ(desktop->Screenshot("selected"), "1024x768");
    EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Service, ZELClientUIServiceLocaleTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("Unit");
                         });

// Action 100 with a deadline a day away in its own header. The dialog lists the action with that
// deadline and lets the user snooze it: the snooze hides the dialog and the action does not run.
class ZELClientUIDeadlineTest : public ZELClientUIActionTest {
protected:
    // The moment a day from now in the header form, in UTC.
    static std::string DayAway() {
        static const char* const cDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const cMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t at = std::time(nullptr) + 86400;
        std::tm utc{};
        ::gmtime_r(&at, &utc);
        char text[64];
        std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                      cDays[utc.tm_wday], utc.tm_mday, cMonths[utc.tm_mon], utc.tm_year + 1900,
                      utc.tm_hour, utc.tm_min, utc.tm_sec);
        return text;
    }

    std::string Messages() override {
        return AskingAction("T1", "D1",
                            R"(, ["action-ui-deadline-to-run", ")" + DayAway() + R"("])");
    }

    void SnoozeTheOfferedAction() {
        const std::string why = Testing::XDesktop::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        UseTheRealProgram();
        ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
        ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
        const std::string window = AwaitWindow();
        ASSERT_FALSE(window.empty()) << LogTail() << ReadFile(output);
        // The program fills the dialog at its next tick.
        std::this_thread::sleep_for(2500ms);
        EXPECT_EQ(desktop->Screenshot("offered"), "1024x768");
        const Testing::WindowTree tree = desktop->Tree(window);
        // Title, description, caption, list, four buttons, the snooze caption, list and button.
        ASSERT_EQ(tree.children.size(), 11u);
        if (cWidgetsReadable) {
            Testing::EditresClient editres(*server);
            const Testing::EditresTree widgets = editres.Tree(window);
            EXPECT_EQ(editres.Value(window, Testing::FindWidget(widgets, "form.snoozeButton"),
                                    "sensitive"),
                      "true");
        }

        desktop->ClickCentre(tree.children[10]);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return desktop->Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"})
                    .empty();
            },
            60s))
            << LogTail();
        EXPECT_EQ(desktop->Screenshot("snoozed"), "1024x768");
        std::this_thread::sleep_for(5s);
        EXPECT_FALSE(fs::exists(DoneFile()));
        EXPECT_EQ(Log().find("ActionLogMessage: (action:100) starting action"), std::string::npos)
            << LogTail();

        EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

TEST_P(ZELClientUIDeadlineTest, AnActionWithADeadlineADayAwayCanBeSnoozed) {
    SnoozeTheOfferedAction();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIDeadlineTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// Action 102 runs unasked for a while and tells the user: its running message while it runs, then
// its completion (a running message with a title and a text, which the completion message
// reuses; both percent-coded, as content carries them, and shown decoded). It waits for
// "go.txt", which the test writes once the user interface is up.
constexpr const char* cTellingScript = "wait /bin/sleep 12\n"
                                       "appendfile told\n"
                                       "move __appendfile /var/opt/ZELTest2/done.txt\n";

class ZELClientUIMessagesTest : public ZELClientUIActionTest {
protected:
    std::string Messages() override {
        return R"({"id": 102, "subject": "Telling",)"
               R"( "relevance": "exists file \"/var/opt/ZELTest2/go.txt\")"
               R"( and not exists file \"/var/opt/ZELTest2/done.txt\"",)"
               R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"],)"
               R"( ["action-ui-progress-title", "Running%20T2"],)"
               R"( ["action-ui-progress-text", "Please%20wait%20while%20T2%20runs."]],)"
               R"( "action": {"script": ")" +
               Testing::JsonEscaped(cTellingScript) + R"("}})";
    }

    // How many children of the window's form are mapped, as xwininfo tells.
    std::size_t MappedFormChildren(const std::string& window) const {
        const Testing::ProgramRun tree =
            desktop->Run({"/usr/bin/xwininfo", "-children", "-id", window});
        std::string form;
        for (const std::string& line : Testing::NonEmptyLines(tree.output)) {
            const std::size_t at = line.find("0x");
            if (line.find("child") == std::string::npos && at != std::string::npos &&
                line.find("Window id") == std::string::npos &&
                line.find("Root window") == std::string::npos &&
                line.find("Parent window") == std::string::npos) {
                form = line.substr(at, line.find(' ', at) - at);
                break;
            }
        }
        if (form.empty()) return 0;
        const Testing::ProgramRun children =
            desktop->Run({"/usr/bin/xwininfo", "-children", "-id", form});
        std::size_t mapped = 0;
        bool listing = false;
        for (const std::string& line : Testing::NonEmptyLines(children.output)) {
            if (line.find("child") != std::string::npos) {
                listing = true;
                continue;
            }
            const std::size_t at = line.find("0x");
            if (!listing || at == std::string::npos) continue;
            const std::string child = line.substr(at, line.find(' ', at) - at);
            if (desktop->Run({"/usr/bin/xwininfo", "-id", child}).output.find("IsViewable") !=
                std::string::npos)
                ++mapped;
        }
        return mapped;
    }

    void RunAndTell(bool persist) {
        const std::string why = Testing::XDesktop::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        UseTheRealProgram();
        std::vector<std::pair<std::string, std::string>> settings = {
            {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}};
        if (persist) settings.emplace_back("_ZELClient_ActionManager_PersistRunningMessage", "1");
        ApplySettings(settings);
        const std::unique_ptr<Testing::ChildProcess> agent = StartAgent();
        ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !desktop->Search({"--classname", "^ZELClientUIHiddenWindow$"}).empty();
            },
            120s))
            << LogTail();
        fs::create_directories(varOpt.Child("ZELTest2"));
        std::ofstream(varOpt.Child("ZELTest2/go.txt")) << "go\n";

        // While it runs: a window of its own under its progress title, showing its progress
        // text, both decoded.
        const std::string running = AwaitWindow("Running T2");
        ASSERT_FALSE(running.empty()) << LogTail() << ReadFile(output);
        EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest2/done.txt")));
        EXPECT_EQ(desktop->Screenshot("running"), "1024x768");
        const Testing::WindowTree runningTree = desktop->Tree(running);
        ASSERT_FALSE(runningTree.children.empty());
        std::string complaint;
        const Testing::Box runningText = runningTree.children[0];
        const std::optional<std::string> shown = desktop->ReadSelection(
            runningText, 18, 4, runningText.width - 20, runningText.height - 10, &complaint);
        ASSERT_TRUE(shown) << complaint;
        EXPECT_EQ(shown->rfind("Please wait while T2 runs.", 0), 0u) << *shown;
        // The text, and the OK button unless the running message persists.
        EXPECT_EQ(MappedFormChildren(running), persist ? 1u : 2u);

        const std::string done = AwaitWindow("Tarnel notification:");
        ASSERT_FALSE(done.empty()) << LogTail();
        EXPECT_TRUE(fs::exists(varOpt.Child("ZELTest2/done.txt")));
        const Testing::WindowTree tree = desktop->Tree(done);
        ASSERT_FALSE(tree.children.empty());
        const Testing::Box text = tree.children[0];
        const std::optional<std::string> said =
            desktop->ReadSelection(text, 18, 4, text.width - 20, text.height - 10, &complaint);
        ASSERT_TRUE(said) << complaint;
        EXPECT_NE(said->find("Action \"Running T2\" has completed."), std::string::npos) << *said;
        EXPECT_EQ(MappedFormChildren(done), 2u);
        EXPECT_EQ(desktop->Screenshot("completed"), "1024x768");

        EXPECT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

TEST_P(ZELClientUIMessagesTest, AnActionThatRunsTellsTheUserWhileItRunsAndWhenItIsDone) {
    RunAndTell(false);
}

TEST_P(ZELClientUIMessagesTest, APersistentRunningMessageHasNoButton) {
    RunAndTell(true);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIMessagesTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIAccentTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUISnoozeTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIActionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
