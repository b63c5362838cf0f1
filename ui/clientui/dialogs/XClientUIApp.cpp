// The program-wide X state and the handlers that end the program.
#include "ui/clientui/dialogs/XClientUIApp.h"

#include "tools/x11/WindowProtocols.h"
#include "ui/clientui/UIWarningReports.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <utility>

namespace XClientUI {
namespace {

Display* display = nullptr;
XtAppContext appContext = nullptr;
ClientReporter reporter;
std::vector<std::string> missingCharSets;
bool international = false;
std::function<void()> dropTranslations;
XtErrorMsgHandler defaultWarningMsgHandler = nullptr;

// The two-second pause lets the agent read what was sent last before the pipes close.
constexpr unsigned cExitPauseSeconds = 2;

} // namespace

Display* AppDisplay() {
    return display;
}

XtAppContext AppContext() {
    return appContext;
}

void SetAppDisplay(XtAppContext context, Display* opened) {
    appContext = context;
    display = opened;
}

bool International() {
    return international;
}

void SetInternational(bool flag, std::function<void()> drop) {
    international = flag;
    dropTranslations = std::move(drop);
}

void CheckLocaleAfterDisplayOpened() {
    if (!international) return;
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    const std::string locale = name != nullptr ? name : "";
    if (!locale.empty() && locale != "C" && locale != "POSIX") return;
    international = false;
    if (dropTranslations) dropTranslations();
}

void ExitCleanup(int status) {
    if (appContext != nullptr) {
        XtAppContext context = std::exchange(appContext, nullptr);
        display = nullptr;
        XtDestroyApplicationContext(context);
    }
    ::sleep(cExitPauseSeconds);
    std::exit(status);
}

int X_ErrorHandler(Display*, XErrorEvent*) {
    ExitCleanup(-1);
}

int X_IOErrorHandler(Display*) {
    // The connection is gone: closing it through the toolkit would only fail again.
    appContext = nullptr;
    display = nullptr;
    ::sleep(cExitPauseSeconds);
    std::exit(0);
}

void Xt_ErrorHandler(String) {
    ExitCleanup(-1);
}

void InstallXErrorHandlers() {
    XSetErrorHandler(X_ErrorHandler);
    XSetIOErrorHandler(X_IOErrorHandler);
}

void SetClientReporter(ClientReporter report) {
    reporter = std::move(report);
}

void ReportToClient(const ClientUIErrorMessage& message, bool wait) {
    if (reporter) reporter(message, wait);
}

std::vector<std::string>& MissingCharSets() {
    return missingCharSets;
}

void OverrideWarningMsgHandler(XtAppContext context) {
    defaultWarningMsgHandler = XtAppSetWarningMsgHandler(context, WarningMsgHandler);
}

void WarningMsgHandler(String name, String type, String typeClass, String defaultText,
                       String* parameters, Cardinal* count) {
    if (!missingCharSets.empty())
        ReportToClient(MissingCharSetWarning(name, typeClass, missingCharSets), false);
    if (name != nullptr && std::string(name) == "noFont") {
        ReportToClient(NoFontError(name, typeClass), true);
        ExitCleanup(0);
    }
    if (defaultWarningMsgHandler != nullptr)
        defaultWarningMsgHandler(name, type, typeClass, defaultText, parameters, count);
}

void SystemMenuClose(Widget widget, XEvent* event, String*, Cardinal*) {
    if (event == nullptr || !X11Windows::IsDeleteWindowMessage(XtDisplay(widget), *event)) return;
    ExitCleanup(0);
}

} // namespace XClientUI
