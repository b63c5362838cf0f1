// The built XZELClientUI on a fake agent's pipes and the test's own Xvfb: its first frame and its
// ends (the pipe closed before the initialisation, no display, a protocol error, a lost server),
// then the dialog as the user sees it: its title and place, a line clicked, the description read
// back, the take button's answer. Each dialog leaves a screenshot among the artefacts.
#include "ui/clientui/dialogs/tests/ClientUIProgramSession.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include "agent/ui/messages/InitializationInfo.h"
#include "testing/EditresClient.h"
#include "testing/Fixtures.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace ClientUITesting;
using ::testing::HasSubstr;

std::string Artefacts(const std::string& name) {
    return Testing::BuildPath(CLIENTUI_ARTEFACTS) + "/" + name;
}

InitializationInfo Info(const std::string& baseDirectory) {
    InitializationInfo info;
    info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(baseDirectory));
    info.settings.remindInterval = Minutes(5);
    info.settings.allowSnooze = true;
    return info;
}

class XZELClientUIProgram : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string why = ClientUIProgramSession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        locale_ = GetParam();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        session_.emplace(Artefacts(name));
    }

    // The program up with one action offered and its dialog found.
    std::string StartWithOneAction(bool fixedAddresses = false) {
        ClientUIProgramSession::Start start;
        start.locale = locale_;
        start.fixedAddresses = fixedAddresses;
        session_->Launch(start);
        EXPECT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
        InitializationInfo info = Info(session_->BaseFolder());
        info.supportFiles.emplace_back(U8("hello"), FileName(U8("Content1.txt")), FileName());
        session_->Agent().Send(info);
        session_->Agent().Send(MakeAction({}));
        const std::string window = session_->AwaitDialog();
        EXPECT_FALSE(window.empty()) << session_->Errors();
        return window;
    }

    std::optional<ClientUIProgramSession> session_;
    std::string locale_;
};

TEST_P(XZELClientUIProgram, AnnouncesItselfAndEndsWith0WhenThePipeClosesBeforeInitialisation) {
    // No server answers on this display: opening it would end the program with 255.
    session_->Launch(locale_, ":31999");
    const auto start = std::chrono::steady_clock::now();
    const std::string first = session_->Agent().NextDocument();
    EXPECT_THAT(first, HasSubstr("<ReadyForData>"));
    for (const char* field :
         {"<ProtocolVersionMin>1<", "<ProtocolVersionMax>1<", "<NewProtocolVersionMin>1<",
          "<NewProtocolVersionMax>1<", "<ClientUIPid>0<"})
        EXPECT_THAT(first, HasSubstr(field));
    session_->Agent().CloseOutput();
    const std::optional<int> status = session_->WaitForEnd(30s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ExitedWith(status, 0)) << session_->Errors();
    // Noticed within a second, then the two-second pause.
    EXPECT_GE(took, 2s);
    EXPECT_TRUE(session_->Agent().SeesEndOfData());
}

TEST_P(XZELClientUIProgram, EndsWith255WhenTheDisplayCannotBeOpened) {
    session_->Launch(locale_, ":31999");
    session_->Agent().Send(Info(session_->BaseFolder()));
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 255)) << session_->Errors();
}

TEST_P(XZELClientUIProgram, AProtocolErrorEndsWith255AfterThePause) {
    const std::string window = StartWithOneAction();
    ASSERT_FALSE(window.empty());
    // Another client destroys the dialog's window; the program's next change to it fails.
    const Testing::ProgramRun destroyed =
        session_->Desktop().Run({Testing::BuildPath(CLIENTUI_DESTROY_WINDOW), window});
    ASSERT_EQ(destroyed.status, 0) << destroyed.errors;
    const auto start = std::chrono::steady_clock::now();
    ActionFields second;
    second.id = 2;
    second.title = "T2";
    session_->Agent().Send(MakeAction(second));
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 255)) << session_->Errors();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

TEST_P(XZELClientUIProgram, TheCloseRequestEndsWith0OnlyWhereAResourceBindsIt) {
    // Unbound, the close request does nothing.
    const std::string window = StartWithOneAction();
    ASSERT_FALSE(window.empty());
    const std::string tool = Testing::BuildPath(CLIENTUI_DESTROY_WINDOW);
    EXPECT_EQ(session_->Desktop().Run({tool, "close", window}).status, 0);
    EXPECT_FALSE(session_->WaitForEnd(3s));
}

TEST_P(XZELClientUIProgram, TheCloseRequestEndsTheProgramWhenAResourceBindsSystemMenuClose) {
    ClientUIProgramSession::Start start;
    start.locale = locale_;
    // The toolkit's options reach it: the binding comes from outside, as an X resource.
    start.arguments = {"-xrm", "*translations: #override <Message>WM_PROTOCOLS: SystemMenuClose()"};
    session_->Launch(start);
    session_->Agent().Send(Info(session_->BaseFolder()));
    session_->Agent().Send(MakeAction({}));
    const std::string window = session_->AwaitDialog();
    ASSERT_FALSE(window.empty()) << session_->Errors();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(session_->Desktop()
                  .Run({Testing::BuildPath(CLIENTUI_DESTROY_WINDOW), "close", window})
                  .status,
              0);
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 2s);
}

TEST_P(XZELClientUIProgram, EndsWith0WhenTheServerGoes) {
    ASSERT_FALSE(StartWithOneAction().empty());
    session_->StopServer();
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
}

TEST_P(XZELClientUIProgram, TheDialogShowsTheActionAndItsTakeButtonAnswers) {
    const std::string window = StartWithOneAction();
    ASSERT_FALSE(window.empty());
    const Testing::XDesktop& desktop = session_->Desktop();
    EXPECT_EQ(desktop.Name(window), "Tarnel Action Requests");
    const Testing::WindowTree tree = desktop.Tree(window);
    // Centred on the 1280x1024 screen: the shell's position is its border's, the box its
    // inside.
    const long border = tree.box.x - (1280 - tree.box.width) / 2;
    EXPECT_TRUE(border == 0 || border == 1) << tree.box.x;
    EXPECT_EQ(tree.box.y - (1024 - tree.box.height) / 2, border) << tree.box.y;
    // The form's children in creation order: title, description, caption, list, the four
    // buttons, the snooze caption, list and button.
    ASSERT_EQ(tree.children.size(), 11u);
    EXPECT_EQ(desktop.Screenshot("offered"), "1280x1024");
    // The support files of the initialisation are in the base directory.
    EXPECT_EQ(Testing::ReadWholeFile(session_->BaseFolder() + "/Content1.txt"), "hello");

    const Testing::Box description = tree.children[1];
    const Testing::Box list = tree.children[3];
    const Testing::Box take = tree.children[5];
    desktop.Click(list, 30, 8);
    std::this_thread::sleep_for(300ms);
    std::string why;
    const std::optional<std::string> text = desktop.ReadSelection(
        description, 18, 4, description.width - 20, description.height - 10, &why);
    ASSERT_TRUE(text) << why;
    EXPECT_EQ(text->rfind("D1", 0), 0u) << *text;
    EXPECT_EQ(desktop.Screenshot("selected"), "1280x1024");

    desktop.ClickCentre(take);
    const std::string answer = session_->AwaitDocument("<ActionTaken>");
    EXPECT_THAT(answer, HasSubstr("<ID>1</ID>"));
    EXPECT_THAT(answer, HasSubstr("ClientUI"));
    EXPECT_EQ(desktop.Screenshot("taken"), "1280x1024");

    session_->Agent().CloseOutput();
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
}

TEST_P(XZELClientUIProgram, InQuietModeAClickOnTakeSendsNothing) {
    const std::string window = StartWithOneAction();
    ASSERT_FALSE(window.empty());
    QuietModeStart quiet;
    quiet.startTime = TimeObject(Instant::Now() - Minutes(5), TimeZone());
    quiet.endTime = TimeObject(Instant::Now() + Minutes(55), TimeZone());
    session_->Agent().Send(quiet);
    // Handled at the next tick.
    std::this_thread::sleep_for(2500ms);
    const Testing::XDesktop& desktop = session_->Desktop();
    const Testing::WindowTree tree = desktop.Tree(window);
    ASSERT_EQ(tree.children.size(), 11u);
    desktop.Click(tree.children[3], 30, 8);
    desktop.ClickCentre(tree.children[5]);
    desktop.ClickCentre(tree.children[4]);
    EXPECT_TRUE(session_->Agent().Quiet(3000));
    EXPECT_EQ(desktop.Screenshot("quiet"), "1280x1024");

    // Quiet mode over, the same clicks take the action.
    session_->Agent().Send(QuietModeEnd{});
    std::this_thread::sleep_for(2500ms);
    desktop.Click(tree.children[3], 30, 8);
    desktop.ClickCentre(tree.children[5]);
    EXPECT_THAT(session_->AwaitDocument("<ActionTaken>"), HasSubstr("<ID>1</ID>"));
}

TEST_P(XZELClientUIProgram, ListsOneLinePerTitledActionWithItsDeadline) {
    ClientUIProgramSession::Start start;
    start.locale = locale_;
    start.recordLists = true;
    session_->Launch(start);
    session_->Agent().Send(Info(session_->BaseFolder()));
    const Instant deadline(1'900'000'000'000'000); // 2030-03-17 17:46:40 UTC
    ActionFields first;
    first.deadline = deadline;
    ActionFields second;
    second.id = 2;
    second.title = "T2";
    ActionFields untitled;
    untitled.id = 3;
    untitled.title = "";
    session_->Agent().Send(MakeAction(first));
    session_->Agent().Send(MakeAction(second));
    session_->Agent().Send(MakeAction(untitled));
    const std::string window = session_->AwaitDialog();
    ASSERT_FALSE(window.empty()) << session_->Errors();
    // The record's last change of the pending list (the viewport "viewport" holds it).
    const auto lastPendingList = [&] {
        const std::string record = "\n" + Testing::ReadWholeFile(session_->ListRecord());
        const std::size_t at = record.rfind("\nviewport\n");
        if (at == std::string::npos) return std::string();
        const std::size_t end = record.find("\n\n", at + 1);
        return record.substr(at + 1, end == std::string::npos ? end : end + 2 - (at + 1));
    };
    const auto deadlineLine = [] {
        return std::string("viewport\nT1  --  Sun, 17 Mar 2030 17:46:40\nT2\n\n");
    };
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (lastPendingList() != deadlineLine() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(lastPendingList(), deadlineLine());
    EXPECT_EQ(session_->Desktop().Screenshot("listed"), "1280x1024");
}

// The toolkit names a widget to a resource editor by the low half of its address and takes the
// high half from the tree's root; the sanitizers' allocator keeps blocks of each size in a region
// of its own, so in a sanitized build only the shell itself can be read back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool cWidgetsReadable = false;
#else
constexpr bool cWidgetsReadable = true;
#endif

// The one child of `parent` of class `className`.
const Testing::EditresWidget& ChildOfClass(const Testing::EditresTree& tree,
                                           const Testing::EditresWidget& parent,
                                           const std::string& className) {
    const Testing::EditresWidget* found = nullptr;
    for (const Testing::EditresWidget& widget : tree.widgets)
        if (widget.className == className && widget.path.size() == parent.path.size() + 1 &&
            std::equal(parent.path.begin(), parent.path.end(), widget.path.begin()))
            found = &widget;
    if (found == nullptr) throw Testing::EditresError("no " + className + " in " + parent.name);
    return *found;
}

TEST_P(XZELClientUIProgram, TheDialogReadFromOutsideShowsItsControlsAndQuietModeDisablesThem) {
    const std::string window = StartWithOneAction(true);
    ASSERT_FALSE(window.empty());
    Testing::EditresClient editres(session_->Server());
    const Testing::EditresTree tree = editres.Tree(window);
    ASSERT_FALSE(tree.widgets.empty());
    const Testing::EditresWidget& shell = tree.widgets.front();
    EXPECT_EQ(shell.name, "XZELClientUI");
    EXPECT_EQ(editres.Value(window, shell, "title"), "Tarnel Action Requests");
    // Centred on the 1280x1024 screen as the program places a shell (a 300x200 one at 490, 412):
    // its outer corner at half the room its inside leaves.
    const Testing::EditresGeometry placed = editres.Geometry(window, shell);
    EXPECT_TRUE(placed.mapped);
    EXPECT_GT(placed.width, 100u);
    EXPECT_GT(placed.height, 100u);
    EXPECT_EQ(placed.x, (1280 - static_cast<int>(placed.width)) / 2);
    EXPECT_EQ(placed.y, (1024 - static_cast<int>(placed.height)) / 2);

    const std::vector<std::string> controls = {"takeAllActions", "takeActions", "cancelAction",
                                               "actionDetails", "snoozeButton"};
    for (const std::string& name : controls)
        EXPECT_NO_THROW(Testing::FindWidget(tree, "form." + name)) << name;
    const Testing::EditresWidget& details = Testing::FindWidget(tree, "form.actionDetails");
    const Testing::EditresWidget& list =
        ChildOfClass(tree, Testing::FindWidget(tree, "form.viewport"), "List");
    const Testing::EditresWidget& snoozeList =
        ChildOfClass(tree, Testing::FindWidget(tree, "form.snoozeViewport"), "List");
    if (!cWidgetsReadable) return;

    const auto value = [&](const std::string& name, const char* resource) {
        return editres.Value(window, Testing::FindWidget(tree, "form." + name), resource);
    };
    EXPECT_EQ(value("actiontitle", "label"), "There is 1 pending action.");
    EXPECT_EQ(value("actionListLabel", "label"), "Title  --  Deadline");
    EXPECT_EQ(editres.Value(window, list, "numberStrings"), "1");
    // Nothing selected yet: only what acts on every action answers.
    EXPECT_EQ(value("takeActions", "label"), "Take Actions");
    struct Control {
        const char* name;
        const char* sensitive;
    };
    const Control before[] = {{"takeAllActions", "true"},
                              {"takeActions", "false"},
                              {"cancelAction", "false"},
                              {"snoozeButton", "true"}};
    for (const Control& control : before)
        EXPECT_EQ(value(control.name, "sensitive"), control.sensitive) << control.name;
    // No preview: the details button is there but not mapped.
    EXPECT_EQ(editres.Value(window, details, "mappedWhenManaged"), "false");
    EXPECT_FALSE(editres.Geometry(window, details).mapped);
    EXPECT_TRUE(editres.Geometry(window, Testing::FindWidget(tree, "form.takeActions")).mapped);

    QuietModeStart quiet;
    quiet.startTime = TimeObject(Instant::Now() - Minutes(5), TimeZone());
    quiet.endTime = TimeObject(Instant::Now() + Minutes(55), TimeZone());
    session_->Agent().Send(quiet);
    // Handled at the next tick.
    std::this_thread::sleep_for(2500ms);
    for (const std::string& name : controls)
        EXPECT_EQ(value(name, "sensitive"), "false") << name;
    EXPECT_EQ(editres.Value(window, list, "sensitive"), "false");
    EXPECT_EQ(editres.Value(window, snoozeList, "sensitive"), "false");
}

// The text of the first `element` in `document`; empty when there is none.
std::string ElementText(const std::string& document, const std::string& element) {
    const std::size_t start = document.find("<" + element + ">");
    if (start == std::string::npos) return "";
    const std::size_t from = start + element.size() + 2;
    const std::size_t end = document.find("</" + element + ">", from);
    return end == std::string::npos ? "" : document.substr(from, end - from);
}

// On a display without a font the program can use, the font-set check keeps what the toolkit's
// default lacks, so the toolkit's warning that no font loads is first reported with the missing
// character sets, then as "noFont" alone, once the agent has it the program ends with 0, before
// any dialog shows.
TEST_P(XZELClientUIProgram, WithoutAUsableFontTheAgentIsToldAndTheProgramEndsWith0) {
    ClientUIProgramSession::Start start;
    start.locale = locale_;
    start.program = XZELCLIENTUI_NOFONTS_PROGRAM;
    session_->Launch(start);
    ASSERT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
    // The locale's own character sets, as the agent asks by default.
    InitializationInfo info = Info(session_->BaseFolder());
    info.settings.useLocale = true;
    session_->Agent().Send(info);
    session_->Agent().Send(MakeAction({}));

    const std::string warning = session_->AwaitDocument("ClientUIErrorMessage");
    EXPECT_EQ(ElementText(warning, "ErrorCode"), "1") << warning;
    const std::string text = ElementText(warning, "DebugString");
    const std::string report = "noFont (XtToolkitError) ( missing charsets: Default Xt font type: "
                               "-*-*-*-R-*-*-*-120-*-*-*-*,* ISO8859-1";
    if (locale_ == "C") {
        // The C locale needs one character set.
        EXPECT_EQ(text, report + " )");
    } else {
        // Every set of the UTF-8 locale, ending with the universal one.
        EXPECT_EQ(text.rfind(report + " ISO8859-1 ISO8859-2 ", 0), 0u) << text;
        EXPECT_THAT(text, ::testing::EndsWith(" ISO10646-1 )"));
    }
    const std::string noFont = session_->AwaitDocument("ClientUIErrorMessage");
    EXPECT_EQ(ElementText(noFont, "ErrorCode"), "1") << noFont;
    EXPECT_EQ(ElementText(noFont, "DebugString"), "noFont (XtToolkitError)") << noFont;
    EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
    EXPECT_TRUE(session_->Desktop()
                    .Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"})
                    .empty());
}

// On a server with only its built-in fixed font, which covers the C locale alone, and a program
// whose own search lists no font: what the toolkit's default font set lacks stays in the report,
// and the toolkit's warning about those sets reaches the agent with them; the program goes on and
// its dialog shows. In the C locale nothing is missing and nothing is reported.
TEST_P(XZELClientUIProgram, WhileCharacterSetsAreMissingEveryWarningCarriesThem) {
    // A font folder without fonts: the server keeps its built-in ones.
    const Testing::TemporaryFolder fonts;
    std::ofstream(fonts.Child("fonts.dir")) << "0\n";
    session_.reset();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    session_.emplace(Artefacts(name), fonts.Path());
    ClientUIProgramSession::Start start;
    start.locale = locale_;
    start.program = XZELCLIENTUI_NOFONTLIST_PROGRAM;
    session_->Launch(start);
    ASSERT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
    InitializationInfo info = Info(session_->BaseFolder());
    info.settings.useLocale = true;
    session_->Agent().Send(info);
    session_->Agent().Send(MakeAction({}));

    if (locale_ == "C") {
        ASSERT_FALSE(session_->AwaitDialog().empty()) << session_->Errors();
        EXPECT_TRUE(session_->Agent().Quiet(2500));
        return;
    }
    const std::string warning = session_->AwaitDocument("ClientUIErrorMessage");
    EXPECT_EQ(ElementText(warning, "ErrorCode"), "1") << warning;
    const std::string text = ElementText(warning, "DebugString");
    // The built-in font covers both halves of ISO8859-1: every other set of the locale is missing.
    EXPECT_EQ(text.rfind("missingCharsetList (XtToolkitError) ( missing charsets: Default Xt font "
                         "type: -*-*-*-R-*-*-*-120-*-*-*-*,* ISO8859-2 ",
                         0),
              0u)
        << text;
    EXPECT_THAT(text, ::testing::EndsWith(" ISO10646-1 )"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("ISO8859-1 ")));
    const std::string window = session_->AwaitDialog();
    ASSERT_FALSE(window.empty()) << session_->Errors();
    EXPECT_EQ(session_->Desktop().Screenshot("missing-charsets"), "1280x1024");
    EXPECT_FALSE(session_->WaitForEnd(1s));
}

INSTANTIATE_TEST_SUITE_P(Locales, XZELClientUIProgram, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "UTF8";
                         });

} // namespace
