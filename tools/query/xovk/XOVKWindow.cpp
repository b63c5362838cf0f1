// xovk's window, built with the X Toolkit Intrinsics and the Athena widgets. Everything runs in
// the toolkit's event loop: an evaluation blocks the window until it ends.
#include "tools/query/xovk/XOVKWindow.h"

#include "agent/eval/context/EvaluateFile.h"
#include "files/operations/TemporaryFileLocation.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "tools/query/xovk/XOVKStartUp.h"
#include "tools/query/xovk/XOVKText.h"
#include "tools/x11/WindowProtocols.h"
#include "tools/x11/XlibFontSets.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/MultiSrc.h>
#include <X11/Xaw/Text.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace XOVK {
namespace {

// The font report list of the font-set check, emptied at process exit.
std::vector<std::string> missingCharSets;

// The toolkit's state: the application context and the widgets of the window.
XtAppContext app_context = nullptr;
Widget toplevel = nullptr;
Widget form = nullptr;
Widget quit = nullptr;
Widget eval = nullptr;
Widget text = nullptr;
Widget fname = nullptr;

// The file name field's change callback: its re-entry flag, the field's text source, and
// whether a typed line end waits to be handled.
bool textCallActive = false;
Widget fnameSource = nullptr;
bool lineEndPending = false;

FileEvaluator evaluator = evaluateFile;

// MessageBox takes the toolkit's String (char*).
char evaluationFailed[] = "Error processing temporary file.";

// The evaluation switches handed to eval_command: [0] evaluate, [1] timing, [2] show errors.
const bool cDefaultSwitches[3] = {true, false, true};
const bool cQuestionsOnly[3] = {false, false, false};
const bool cAnswers[3] = {true, false, true};
const bool cAnswersAndTimes[3] = {true, true, true};

const char cTranslations[] =
    "#override\n\t\t<Message>WM_PROTOCOLS:  SystemMenuClose()\n\t\tCtrl<Key>Q: Eval_Q()\n";
const char cAccelerators[] = "#override\n\t\tCtrl<Key>T:\tEval_T()\n\t\tCtrl<Key>A:\tEval_A()\n";

[[noreturn]] void EndProgram() {
    if (toplevel) XtDestroyApplicationContext(app_context);
    std::exit(0);
}

// The text of a text widget or a text source (owned by the widget), or null when it has none.
const char* TextOf(Widget widget) {
    char* value = nullptr;
    Arg args[1];
    XtSetArg(args[0], XtNstring, &value);
    XtGetValues(widget, args, 1);
    return value;
}

void MessageBox(char* message);

// Writes the text area's text to a file; false when the text area is empty or anything fails.
bool SaveFile(const FileLocation& location) {
    try {
        const char* value = TextOf(text);
        if (!value || !*value) return false;
        FileWritingPath path(location, FileWritingPath::OpenNewFileOrAsNewFile());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(value);
        FileWriter(path, 0) << ConstData(bytes, bytes + std::strlen(value));
        path.Close();
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces the text area's text by the file's, with plain line feeds; on any failure the text
// area keeps its text and the result is false.
bool LoadFile(const FileLocation& location) {
    try {
        const std::string content = ReadTextWithLineFeeds(location);
        Arg args[1];
        XtSetArg(args[0], XtNstring, content.c_str());
        XtSetValues(text, args, 1);
        return true;
    } catch (...) {
        return false;
    }
}

// Loads the file that the field's text names, as "open" does: a text that is only the prompt,
// or that no longer begins with it, does nothing; otherwise the field goes back to its prompt.
void OpenNamedFile(std::string_view fieldText) {
    const std::optional<std::string> name = FileNameInField(fieldText);
    if (!name) return;
    static wchar_t nothing[] = L"";
    XawTextBlock empty{};
    empty.ptr = reinterpret_cast<char*>(nothing);
    empty.format = XawFmtWide;
    XawTextReplace(fname, cFileNameStart, XawTextLastPosition(fname), &empty);
    Arg args[2];
    XtSetArg(args[0], XtNinsertPosition, cFileNameStart);
    XtSetArg(args[1], XtNdisplayPosition, 0);
    XtSetValues(fname, args, 2);
    try {
        LoadFile(UnixPlatform::FileLocation(name->c_str()));
    } catch (...) {
        // A name that is no path leaves the text area as it was.
    }
}

void quit_command(Widget, XtPointer, XtPointer) {
    EndProgram();
}

void eval_command(Widget, XtPointer client_data, XtPointer) {
    const bool* switches = client_data ? static_cast<const bool*>(client_data) : cDefaultSwitches;
    try {
        const FileLocation folder(U8("/tmp"));
        const TemporaryFileLocation questions(folder);
        const TemporaryFileLocation answers(folder);
        if (!SaveFile(questions.location)) return;
        if (evaluator(questions.location, answers.location, switches[2], switches[1], switches[0],
                      false))
            LoadFile(answers.location);
        else
            MessageBox(evaluationFailed);
    } catch (...) {
        MessageBox(evaluationFailed);
    }
}

void open_command(Widget, XtPointer, XtPointer) {
    if (const char* value = TextOf(fnameSource)) OpenNamedFile(value);
}

void close_dialog(Widget, XtPointer client_data, XtPointer) {
    XtDestroyWidget(static_cast<Widget>(client_data));
}

// Handles a line end typed in the file name field once the typing is done: the text before it
// names the file to load, as for "open".
Boolean OpenTypedName(XtPointer) {
    lineEndPending = false;
    textCallActive = true;
    if (const char* value = TextOf(fnameSource))
        if (const std::optional<std::string_view> line = TextBeforeLineEnd(value))
            OpenNamedFile(*line);
    textCallActive = false;
    return True;
}

// The file name field's change callback. The field is changed here only after the change that
// called it has been completed by the text widget: a typed line end is handled by a work
// procedure.
void text_call(Widget, XtPointer, XtPointer) {
    if (textCallActive || lineEndPending) return;
    const char* value = TextOf(fnameSource);
    if (!value || !TextBeforeLineEnd(value)) return;
    lineEndPending = true;
    XtAppAddWorkProc(app_context, OpenTypedName, nullptr);
}

void MessageBox(char* message) {
    Widget shell = XtCreatePopupShell("xovk", transientShellWidgetClass, toplevel, nullptr, 0);
    Arg label[1];
    XtSetArg(label[0], XtNlabel, message);
    Widget dialog = XtCreateManagedWidget("messagebox", dialogWidgetClass, shell, label, 1);
    Arg okLabel[1];
    XtSetArg(okLabel[0], XtNlabel, "Ok");
    Widget ok = XtCreateManagedWidget("Ok", commandWidgetClass, dialog, okLabel, 1);
    XtAddCallback(ok, XtNcallback, close_dialog, shell);
    XtPopup(shell, XtGrabNone);
}

void Eval_Q(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<bool*>(cQuestionsOnly), nullptr);
}

void Eval_A(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<bool*>(cAnswers), nullptr);
}

void Eval_T(Widget widget, XEvent*, String*, Cardinal*) {
    eval_command(widget, const_cast<bool*>(cAnswersAndTimes), nullptr);
}

void SystemMenuClose(Widget widget, XEvent* event, String*, Cardinal*) {
    if (event == nullptr || !X11Windows::IsDeleteWindowMessage(XtDisplay(widget), *event)) return;
    EndProgram();
}

void Nothing(Widget, XEvent*, String*, Cardinal*) {}

char cEvalQName[] = "Eval_Q";
char cEvalAName[] = "Eval_A";
char cEvalTName[] = "Eval_T";
char cSystemMenuCloseName[] = "SystemMenuClose";
char cNothingName[] = "Nothing";
XtActionsRec actions[] = {
    {cEvalQName, Eval_Q},    {cEvalAName, Eval_A},
    {cEvalTName, Eval_T},    {cSystemMenuCloseName, SystemMenuClose},
    {cNothingName, Nothing},
};

// The widgets of the window, in creation order, with their callbacks.
void CreateWidgets(XtAccelerators accelerators, XtTranslations translations) {
    form = XtCreateManagedWidget("form", formWidgetClass, toplevel, nullptr, 0);

    Arg quitArgs[1];
    XtSetArg(quitArgs[0], XtNlabel, "Quit");
    quit = XtCreateManagedWidget("quit", commandWidgetClass, form, quitArgs, 1);

    Arg evalArgs[3];
    XtSetArg(evalArgs[0], XtNlabel, "OVK");
    XtSetArg(evalArgs[1], XtNfromHoriz, quit);
    XtSetArg(evalArgs[2], XtNaccelerators, accelerators);
    eval = XtCreateManagedWidget("ovk", commandWidgetClass, form, evalArgs, 3);

    Arg textArgs[9];
    XtSetArg(textArgs[0], XtNfromVert, eval);
    XtSetArg(textArgs[1], XtNtype, XawAsciiString);
    XtSetArg(textArgs[2], XtNwidth, 400);
    XtSetArg(textArgs[3], XtNheight, 500);
    XtSetArg(textArgs[4], XtNstring, prompt);
    XtSetArg(textArgs[5], XtNscrollHorizontal, XawtextScrollAlways);
    XtSetArg(textArgs[6], XtNscrollVertical, XawtextScrollAlways);
    XtSetArg(textArgs[7], XtNeditType, XawtextEdit);
    XtSetArg(textArgs[8], XtNinternational, True);
    text = XtCreateManagedWidget("text", asciiTextWidgetClass, form, textArgs, 9);
    XtOverrideTranslations(text, translations);

    Widget open = XtCreateManagedWidget("open", commandWidgetClass, form, nullptr, 0);

    Arg fnameArgs[7];
    XtSetArg(fnameArgs[0], XtNfromHoriz, eval);
    XtSetArg(fnameArgs[1], XtNtype, XawAsciiString);
    XtSetArg(fnameArgs[2], XtNstring, filename);
    XtSetArg(fnameArgs[3], XtNwidth, 200);
    XtSetArg(fnameArgs[4], XtNeditType, XawtextEdit);
    XtSetArg(fnameArgs[5], XtNinsertPosition, cFileNameStart);
    XtSetArg(fnameArgs[6], XtNinternational, True);
    fname = XtCreateManagedWidget("filename", asciiTextWidgetClass, form, fnameArgs, 7);

    fnameSource = XawTextGetSource(fname);
    Arg openArgs[1];
    XtSetArg(openArgs[0], XtNfromHoriz, fname);
    XtSetValues(open, openArgs, 1);
    XtAddCallback(quit, XtNcallback, quit_command, nullptr);
    XtAddCallback(eval, XtNcallback, eval_command, nullptr);
    XtAddCallback(open, XtNcallback, open_command, nullptr);
    Arg sourceArgs[1];
    XtSetArg(sourceArgs[0], XtNdataCompression, False);
    XtSetValues(fnameSource, sourceArgs, 1);
    XtAddCallback(fnameSource, XtNcallback, text_call, nullptr);
    XtInstallAccelerators(text, eval);
}

} // namespace

void SetFileEvaluator(FileEvaluator replacement) {
    evaluator = replacement;
}

void RunWindow(int argc, char** argv) {
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    toplevel = XtOpenApplication(&app_context, "ovk", nullptr, 0, &argc, argv, nullptr,
                                 applicationShellWidgetClass, nullptr, 0);
    XtAppAddActions(app_context, actions, XtNumber(actions));
    const XtAccelerators accelerators = XtParseAcceleratorTable(cAccelerators);
    const XtTranslations translations = XtParseTranslationTable(cTranslations);
    CreateWidgets(accelerators, translations);

    Display* display = XtDisplay(toplevel);
    ConfigValidDefaultFontSet(display, missingCharSets);
    XtRealizeWidget(toplevel);
    XtOverrideTranslations(toplevel, translations);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, XtWindow(toplevel), &deleteWindow, 1);
    XtAppMainLoop(app_context);
    // The loop returns only when the context is destroyed elsewhere.
    std::exit(0);
}

} // namespace XOVK

int RunXOVK(int argc, char** argv) {
    if (const std::optional<int> status = PrepareXOVK(argc, argv)) return *status;
    XOVK::RunWindow(argc, argv);
}
