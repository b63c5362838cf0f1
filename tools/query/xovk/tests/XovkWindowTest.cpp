// The built xovk under a test's own Xvfb, in the C and the C.UTF-8 locale: the window and its
// widgets, evaluation from the button and the keys, the message boxes of a failed evaluation,
// loading files, the ways the program ends, and files it must survive. Screenshots are kept with
// the other artefacts of each test in the build tree (xovk-artefacts/).
#include "agent/eval/context/EvaluateFile.h"
#include "files/storage/StoragePath.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/xovk/XOVKText.h"
#include "tools/query/xovk/tests/XovkSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using XovkTesting::Box;
using XovkTesting::XovkSession;

const char cDefaultMastheadMessage[] =
    "ZELClientActionMastheadPath not set, using /etc/opt/ZELClient/actionsite.azqm\n";
const char cQuestions[] = "Q: 1+1\nQ: 1 +\nQ: \"a\" & \"b\"";

FileLocation Location(const std::string& path) {
    return UnixPlatform::FileLocation(path.c_str());
}

// The text with the microseconds of its "T: " lines replaced by "#".
std::string WithoutTimes(const std::string& text) {
    static const std::regex times("(^|\n)T: [0-9]+");
    return std::regex_replace(text, times, "$1T: #");
}

// What evaluateFile writes for `questions`, as the text area shows it: with line feeds.
std::string Evaluated(const std::string& questions, bool evaluate, bool timing, bool showErrors) {
    Testing::TemporaryFolder folder;
    StoragePath::Reset();
    StoragePath::SetStorageLocation(Location(folder.Path()));
    const std::string input = folder.WriteFile("questions.txt", questions);
    const std::string output = folder.Child("answers.txt");
    EXPECT_TRUE(
        evaluateFile(Location(input), Location(output), showErrors, timing, evaluate, false));
    StoragePath::Reset();
    return XOVK::ReadTextWithLineFeeds(Location(output));
}

// A window id given in decimal (as xdotool gives it) as xprop writes it ("0x20002f").
std::string Hexadecimal(const std::string& decimal) {
    char text[32];
    std::snprintf(text, sizeof text, "%#lx", std::stoul(decimal));
    return text;
}

bool EndedWithStatus0(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Waits until `done` holds; false when it does not within the patience of the session.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + XovkTesting::cPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The files whose names begin with "tarnel" in a folder.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("tarnel"))
            names.push_back(entry.path().filename());
    return names;
}

class XovkWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        why = XovkSession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string artefacts = Testing::BuildPath(XOVK_ARTEFACTS) + "/" + name;
        std::filesystem::remove_all(artefacts);
        std::filesystem::create_directories(artefacts);
        session.emplace(artefacts);
    }

    bool Launch(XovkTesting::Start start = {}) {
        start.locale = GetParam();
        return session->Launch(start);
    }

    // Ends the program with "Quit" and expects status 0.
    void Quit() {
        session->ClickCentre(session->Quit());
        EXPECT_TRUE(EndedWithStatus0(session->WaitForEnd())) << session->Output();
    }

    bool Utf8() const { return std::string(GetParam()) == "C.UTF-8"; }

    std::optional<XovkSession> session;
};

TEST_P(XovkWindowTest, TheWindowOfClassOvkHoldsTheRowAboveTheTextArea) {
    // The widgets' names are seen in the heights they take from the resources.
    XovkTesting::Start start;
    start.arguments = {"-xrm", "*form.quit.height: 21",     "-xrm", "*form.ovk.height: 22",
                       "-xrm", "*form.filename.height: 23", "-xrm", "*form.open.height: 24"};
    ASSERT_TRUE(Launch(start));
    XovkSession& s = *session;
    EXPECT_EQ(s.Screenshot("window"), "1024x768");

    const Box text = s.Text();
    EXPECT_EQ(text.width, 400);
    EXPECT_EQ(text.height, 500);
    EXPECT_EQ(s.FileName().width, 200);
    const Box row[] = {s.Quit(), s.Ovk(), s.FileName(), s.Open()};
    for (std::size_t i = 0; i < std::size(row); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row[i].height, static_cast<long>(21 + i));
        EXPECT_LT(row[i].y + row[i].height, text.y);
        if (i > 0) {
            EXPECT_LE(row[i - 1].x + row[i - 1].width, row[i].x);
        }
    }
    // The buttons are as wide as their labels: "Quit" and "open" alike, "OVK" narrower.
    EXPECT_EQ(s.Quit().width, s.Open().width);
    EXPECT_LT(s.Ovk().width, s.Quit().width);
    EXPECT_EQ(s.ReadText(), "Q: ");
    EXPECT_EQ(s.ReadField(), "filename: ");

    const std::string properties =
        s.Run({XPROP_PROGRAM, "-id", s.MainWindow(), "WM_CLASS", "WM_PROTOCOLS"}).output;
    EXPECT_THAT(properties, HasSubstr("WM_CLASS(STRING) = \"xovk\", \"ovk\""));
    EXPECT_THAT(properties, HasSubstr("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW\n"));
    EXPECT_THAT(s.Output(), ::testing::StartsWith(cDefaultMastheadMessage));
    Quit();
}

TEST_P(XovkWindowTest, TypedQuestionsAreAnsweredAsFileEvaluationAnswersThem) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.ToEndOfText();
    s.Type("1+1");
    EXPECT_EQ(s.ReadText(), "Q: 1+1");
    s.ClickCentre(s.Ovk());
    const std::string answered = s.ReadText();
    EXPECT_EQ(answered, Evaluated("Q: 1+1", true, false, true));
    EXPECT_EQ(answered, "Q: 1+1\nA: 2\n\n");
    EXPECT_EQ(s.Screenshot("answered"), "1024x768");

    struct Case {
        const char* name;
        std::function<void()> press;
        bool evaluate;
        bool timing;
        bool showErrors;
    };
    const Case cases[] = {
        {"the OVK button", [&] { s.ClickCentre(s.Ovk()); }, true, false, true},
        {"Ctrl+A",
         [&] {
             s.PointAt(s.Text());
             s.Key({"ctrl+a"});
         },
         true, false, true},
        {"Ctrl+T",
         [&] {
             s.PointAt(s.Text());
             s.Key({"ctrl+t"});
         },
         true, true, true},
        {"Ctrl+Q",
         [&] {
             s.PointAt(s.Text());
             s.Key({"ctrl+q"});
         },
         false, false, false},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        s.ReplaceText(cQuestions);
        which.press();
        const std::string text = s.ReadText();
        EXPECT_EQ(WithoutTimes(text), WithoutTimes(Evaluated(cQuestions, which.evaluate,
                                                             which.timing, which.showErrors)));
        // Each answered question has its time line; without evaluation nothing is answered.
        static const std::regex timeLine("\nT: [0-9]+\n");
        const std::ptrdiff_t times = std::distance(
            std::sregex_iterator(text.begin(), text.end(), timeLine), std::sregex_iterator());
        EXPECT_EQ(times, which.timing ? 2 : 0) << text;
        if (which.evaluate) {
            EXPECT_THAT(text, HasSubstr("Q: 1+1\nA: 2\n"));
            EXPECT_THAT(text, HasSubstr("A: ab\n"));
        } else {
            EXPECT_THAT(text, Not(HasSubstr("A: ")));
            EXPECT_THAT(text, Not(HasSubstr("E: ")));
        }
    }
    EXPECT_TRUE(s.MessageBoxes().empty());
    // Both temporary files of every evaluation are gone.
    EXPECT_THAT(TemporaryFiles(s.Tmp()), ::testing::IsEmpty());
    Quit();
}

TEST_P(XovkWindowTest, TextOutsideAsciiIsAnsweredInTheUtf8Locale) {
    if (!Utf8()) GTEST_SKIP() << "the C locale has no characters outside ASCII";
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.ReplaceText("Q: \"caf\xc3\xa9\" & \"\xe2\x82\xac\"");
    s.ClickCentre(s.Ovk());
    EXPECT_EQ(s.ReadText(),
              "Q: \"caf\xc3\xa9\" & \"\xe2\x82\xac\"\nA: caf\xc3\xa9\xe2\x82\xac\n\n");
    Quit();
}

TEST_P(XovkWindowTest, AnEmptyTextAreaStaysAsItIs) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.ToEndOfText();
    s.Key({"BackSpace", "BackSpace", "BackSpace"});
    s.ClickCentre(s.Ovk());
    s.PointAt(s.Text());
    s.Key({"ctrl+a", "ctrl+t", "ctrl+q"});
    // Nothing was put into the text area: what is typed now is all there is.
    s.ToEndOfText();
    s.Type("x");
    EXPECT_EQ(s.ReadText(), "x");
    EXPECT_TRUE(s.MessageBoxes().empty());
    EXPECT_THAT(TemporaryFiles(s.Tmp()), ::testing::IsEmpty());
    Quit();
}

TEST_P(XovkWindowTest, AFailedEvaluationOpensAMessageBoxThatItsOwnOkCloses) {
    struct Case {
        const char* name;
        std::string program;
        bool readOnlyTmp;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"the evaluation reports failure", Testing::BuildPath(XOVK_FAILING_EVALUATION), false, {}},
        {"the evaluation raises",
         Testing::BuildPath(XOVK_FAILING_EVALUATION),
         false,
         {"XOVK_TEST_EVALUATION=raise"}},
        {"no temporary file can be made", Testing::BuildPath(XOVK_PROGRAM), true, {}},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        XovkTesting::Start start;
        start.program = which.program;
        start.readOnlyTmp = which.readOnlyTmp;
        start.environment = which.environment;
        // The widgets' names are seen in the resources they take: the button's width, and the
        // label's font, in which each of its characters is 6 pixels wide.
        start.arguments = {"-xrm", "*xovk.messagebox.Ok.width: 77", "-xrm",
                           "*xovk.messagebox.label.font: 6x13"};
        ASSERT_TRUE(Launch(start));
        XovkSession& s = *session;
        // The boxes open in the top left corner.
        s.MoveMainWindow(400, 100);

        s.ClickCentre(s.Ovk());
        std::vector<std::string> boxes;
        ASSERT_TRUE(WaitUntil([&] { return (boxes = s.MessageBoxes()).size() == 1; }));
        const std::string first = boxes.front();
        s.PointAt(s.Text());
        s.Key({"ctrl+a"});
        ASSERT_TRUE(WaitUntil([&] { return (boxes = s.MessageBoxes()).size() == 2; }));
        const std::string second = boxes.front() == first ? boxes.back() : boxes.front();
        s.Move(second, 0, 300);
        EXPECT_EQ(s.Screenshot("message-boxes"), "1024x768");

        for (const std::string& box : {first, second}) {
            EXPECT_EQ(s.Name(box), "xovk");
            EXPECT_THAT(s.Run({XPROP_PROGRAM, "-id", box, "WM_TRANSIENT_FOR"}).output,
                        HasSubstr("window id # " + Hexadecimal(s.MainWindow()) + "\n"));
            const XovkTesting::WindowTree tree = s.Tree(box);
            ASSERT_EQ(tree.children.size(), 2u);
            const Box label = tree.children.front().y < tree.children.back().y
                                  ? tree.children.front()
                                  : tree.children.back();
            const Box ok = tree.children.front().y < tree.children.back().y ? tree.children.back()
                                                                            : tree.children.front();
            EXPECT_EQ(ok.width, 77);
            // "Error processing temporary file." and the label's margins.
            EXPECT_EQ(label.width, 32 * 6 + 2 * 4);
        }

        // The main window keeps working while the boxes are open.
        s.ReplaceText("Q: 5");

        const auto closeBox = [&](const std::string& box) {
            const XovkTesting::WindowTree tree = s.Tree(box);
            const Box ok =
                tree.children.front().width == 77 ? tree.children.front() : tree.children.back();
            s.ClickCentre(ok);
        };
        closeBox(first);
        EXPECT_TRUE(WaitUntil([&] { return s.MessageBoxes() == std::vector{second}; }));
        closeBox(second);
        EXPECT_TRUE(WaitUntil([&] { return s.MessageBoxes().empty(); }));
        EXPECT_EQ(s.ReadText(), "Q: 5");
        Quit();
    }
}

TEST_P(XovkWindowTest, OpenLoadsTheNamedFileWithLineFeeds) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.WriteWorkFile("q.txt", "Q: 2+3\r\nQ: \"a\" & \"b\"\rQ: 7");
    // A relative name is taken in the current folder.
    s.TypeFileName("q.txt");
    EXPECT_EQ(s.ReadField(), "filename: q.txt");
    s.ClickCentre(s.Open());
    EXPECT_EQ(s.ReadText(), "Q: 2+3\nQ: \"a\" & \"b\"\nQ: 7");
    EXPECT_EQ(s.ReadField(), "filename: ");

    const std::string absolute = s.WriteWorkFile("r.txt", "Q: 4\n\n");
    s.TypeFileName(absolute);
    s.ClickCentre(s.Open());
    EXPECT_EQ(s.ReadText(), "Q: 4\n\n");
    EXPECT_EQ(s.ReadField(), "filename: ");
    Quit();
}

TEST_P(XovkWindowTest, OpenDoesNothingWithoutANameOrWithoutThePrompt) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.WriteWorkFile("q.txt", "Q: 2+3\n");
    s.ClickCentre(s.Open());
    EXPECT_EQ(s.ReadText(), "Q: ");
    EXPECT_EQ(s.ReadField(), "filename: ");

    // Ctrl+A and Ctrl+D in the field: to the beginning of the line, delete the "f".
    s.ClickCentre(s.FileName());
    s.Key({"ctrl+a", "ctrl+d", "ctrl+e"});
    s.Type("q.txt");
    EXPECT_EQ(s.ReadField(), "ilename: q.txt");
    s.ClickCentre(s.Open());
    EXPECT_EQ(s.ReadText(), "Q: ");
    EXPECT_EQ(s.ReadField(), "ilename: q.txt");
    Quit();
}

TEST_P(XovkWindowTest, AFileThatCannotBeReadLeavesTheTextAsItWas) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.ReplaceText("Q: 1");
    std::filesystem::create_directories(s.Work() + "/folder");
    for (const char* name : {"missing.txt", "folder"}) {
        SCOPED_TRACE(name);
        s.TypeFileName(name);
        s.ClickCentre(s.Open());
        EXPECT_EQ(s.ReadField(), "filename: ");
        EXPECT_EQ(s.ReadText(), "Q: 1");
    }
    EXPECT_TRUE(s.MessageBoxes().empty());
    Quit();
}

// A line end typed in the file name field loads the file as "open" does.
TEST_P(XovkWindowTest, ALineEndTypedInTheFieldLoadsTheNamedFile) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    s.WriteWorkFile("q.txt", "Q: 2+3\r\nQ: 4");
    s.TypeFileName("q.txt");
    s.Key({"Return"});
    EXPECT_EQ(s.ReadField(), "filename: ");
    EXPECT_EQ(s.ReadText(), "Q: 2+3\nQ: 4");
    // The text area keeps its string source: it is still evaluated.
    s.ClickCentre(s.Ovk());
    EXPECT_EQ(s.ReadText(), "Q: 2+3\nA: 5\n\nQ: 4\nA: 4\n\n");

    // A line end after the prompt alone names nothing.
    s.ClickCentre(s.FileName());
    s.Key({"ctrl+e", "Return"});
    EXPECT_EQ(s.ReadText(), "Q: 2+3\nA: 5\n\nQ: 4\nA: 4\n\n");
    EXPECT_TRUE(s.MessageBoxes().empty());
    Quit();
}

TEST_P(XovkWindowTest, QuitAndADeleteRequestEndWithStatus0AndOtherMessagesAreIgnored) {
    ASSERT_TRUE(Launch());
    Quit();

    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    const auto send = [&](const char* type, const char* data) {
        const Testing::ProgramRun sent =
            s.Run({Testing::BuildPath(XOVK_CLIENT_MESSAGE), s.MainWindow(), type, data});
        EXPECT_EQ(sent.status, 0) << sent.errors;
    };
    send("WM_PROTOCOLS", "WM_TAKE_FOCUS");
    send("ZEL_OTHER_MESSAGE", "WM_DELETE_WINDOW");
    send("WM_PROTOCOLS", "ZEL_OTHER_PROTOCOL");
    // The program has handled the messages before it answers for the selection.
    EXPECT_EQ(s.ReadText(), "Q: ");
    EXPECT_TRUE(s.Running());

    send("WM_PROTOCOLS", "WM_DELETE_WINDOW");
    EXPECT_TRUE(EndedWithStatus0(s.WaitForEnd())) << s.Output();
}

TEST_P(XovkWindowTest, FilesWithNulBytesBadUtf8OrTenMegabytesNeverStopTheWindow) {
    ASSERT_TRUE(Launch());
    XovkSession& s = *session;
    std::string large;
    while (large.size() < 10 * 1024 * 1024)
        large += "Q: \"" + std::string(70, 'x') + "\"\r\n";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"NUL bytes", "Q: 1+1\0Q: 2+2\r\nQ: 3"s},
        {"bad UTF-8", "Q: \"caf\xe9\"\r\nQ: \xff\xfe\xc3\r\n\x80"},
        {"ten megabytes", large},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        s.WriteWorkFile("bad.txt", which.content);
        s.TypeFileName("bad.txt");
        s.ClickCentre(s.Open());
        EXPECT_EQ(s.ReadField(), "filename: ");
        EXPECT_TRUE(s.Running());
        if (std::string(which.name) == "NUL bytes") {
            // The text area's text ends at the first NUL byte.
            EXPECT_EQ(s.ReadText(), "Q: 1+1");
        }
        // The window still evaluates.
        s.ReplaceText("Q: 1+1");
        s.ClickCentre(s.Ovk());
        EXPECT_EQ(s.ReadText(), "Q: 1+1\nA: 2\n\n");
    }
    Quit();
}

TEST_P(XovkWindowTest, TheWindowOpensWhateverTheFontSetCheckFinds) {
    XovkTesting::Start start;
    start.arguments = {"-xrm",
                       "*xtDefaultFontSet: -nobody-nothing-medium-r-normal--13-120-75-75-c-70-*"};
    ASSERT_TRUE(Launch(start));
    EXPECT_EQ(session->ReadText(), "Q: ");
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Locales, XovkWindowTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
