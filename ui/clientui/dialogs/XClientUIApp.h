// The X side of XZELClientUI as one program-wide state: the display and the toolkit's application
// context that InitXApp opens, the one way the program ends (ExitCleanup) and the handlers through
// which Xlib and Xt end it.
#pragma once

#include "agent/ui/messages/UIToClientMessages.h"

#include <X11/Intrinsic.h>

#include <functional>
#include <string>
#include <vector>

namespace XClientUI {

// The display and the application context, none before InitXApp has made them.
Display* AppDisplay();
XtAppContext AppContext();
// Kept by InitXApp once it has opened the display (and by tests that open their own).
void SetAppDisplay(XtAppContext context, Display* display);

// Whether the widgets get the Athena resource "international": the locale is neither "C" nor
// "POSIX" and translations are active. False until translations come.
bool International();
// Given by the program once its initialisation has been handled: its flag, and how it drops its
// translations should the locale turn out unusable once the display is open.
void SetInternational(bool international, std::function<void()> dropTranslations = {});
// After the display is open: a locale that now reads "", "C" or "POSIX" turns the flag off and
// drops the translations.
void CheckLocaleAfterDisplayOpened();

// Destroys the application context if there is one, sleeps two seconds, then exits with
// `status`. Every planned end of the program comes here.
[[noreturn]] void ExitCleanup(int status);

// Any X protocol error ends the program with status -1.
int X_ErrorHandler(Display* display, XErrorEvent* event);
// A lost display connection ends it with status 0.
int X_IOErrorHandler(Display* display);
// Any Xt error ends it with status -1 (the toolkit's handler type does not return).
_X_NORETURN void Xt_ErrorHandler(String message);
// Installs the two Xlib handlers; done before the display is opened.
void InstallXErrorHandlers();

// Where the program's reports to the agent go; `wait` asks for the report to leave before the
// program goes on (the outgoing queue drained).
using ClientReporter = std::function<void(const ClientUIErrorMessage& message, bool wait)>;
void SetClientReporter(ClientReporter reporter);
// Sends a ClientUIErrorMessage through the reporter; nothing when none is set.
void ReportToClient(const ClientUIErrorMessage& message, bool wait);
// The font sets that could not be loaded; while it is not empty, every Xt warning is reported.
std::vector<std::string>& MissingCharSets();

// Installs WarningMsgHandler, keeping the handler it replaces.
void OverrideWarningMsgHandler(XtAppContext context);
// Reports warnings while font sets are missing, ends the program on "noFont" after reporting it,
// and hands every other warning to the previous handler.
void WarningMsgHandler(String name, String type, String typeClass, String defaultText,
                       String* parameters, Cardinal* count);

// The Xt action "SystemMenuClose": ends the program on the window manager's close request. No
// translation of the program binds it; only one supplied from outside (X resources) can.
void SystemMenuClose(Widget widget, XEvent* event, String* parameters, Cardinal* count);

} // namespace XClientUI
