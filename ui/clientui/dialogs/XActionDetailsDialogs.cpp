// The preview and confirmation windows built from Athena widgets: a text field that scrolls, the
// buttons right-aligned under it.
#include "ui/clientui/dialogs/XActionDetailsDialogs.h"

#include "ui/clientui/UIDialogTexts.h"
#include "ui/clientui/UITexts.h"
#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>

namespace {

template <void (XActionDetailsDialogs::*command)()>
void ButtonCallback(Widget, XtPointer dialogs, XtPointer) {
    (static_cast<XActionDetailsDialogs*>(dialogs)->*command)();
}

Dimension DialogWidthOf(Widget widget) {
    Dimension width = 0;
    XtVaGetValues(widget, XtNwidth, &width, nullptr);
    return width;
}

} // namespace

XActionDetailsDialogs::XActionDetailsDialogs(const std::vector<ActionRequest>& actions,
                                             UICommandQueue& commands)
    : actions_(actions), commands_(commands) {}

XActionDetailsDialogs::~XActionDetailsDialogs() {
    HideActionDetailsDialog();
    HideConfirmationRequestDialog();
}

void XActionDetailsDialogs::ShowActionDetailsDialog(std::uint64_t actionID) {
    if (detailsToplevel_ != nullptr) return;
    try {
        CreateActionDetailsDialog(actionID);
    } catch (...) {
        XClientUI::ReportToClient(ClientUIErrorMessage(2, U8("ActionDetailsDialog")), true);
        XClientUI::ExitCleanup(0);
    }
}

void XActionDetailsDialogs::HideActionDetailsDialog() {
    if (detailsToplevel_ == nullptr) return;
    XtDestroyWidget(detailsToplevel_);
    detailsToplevel_ = nullptr;
}

void XActionDetailsDialogs::ShowConfirmationRequestDialog(std::uint64_t actionID) {
    if (confirmationToplevel_ != nullptr) return;
    try {
        CreateConfirmationRequestDialog(actionID);
    } catch (...) {
        XClientUI::ReportToClient(ClientUIErrorMessage(2, U8("ConfirmationDialog")), true);
        XClientUI::ExitCleanup(0);
    }
}

void XActionDetailsDialogs::HideConfirmationRequestDialog() {
    if (confirmationToplevel_ == nullptr) return;
    XtDestroyWidget(confirmationToplevel_);
    confirmationToplevel_ = nullptr;
}

void XActionDetailsDialogs::DetailsOkCommand() {
    HideActionDetailsDialog();
    commands_.QueueCommand(UICommandType::CloseActionDetails);
}

void XActionDetailsDialogs::ConfirmationOkCommand() {
    HideConfirmationRequestDialog();
    commands_.QueueCommand(UICommandType::ConfirmAction, actionId_);
}

void XActionDetailsDialogs::ConfirmationCancelCommand() {
    HideConfirmationRequestDialog();
    commands_.QueueCommand(UICommandType::CancelConfirmation, actionId_);
}

void XActionDetailsDialogs::CreateActionDetailsDialog(std::uint64_t actionID) {
    actionDetailsText_ = ActionDetailsText(actions_, actionID);
    actionDetailsTitle_ = ControlLiteral("Action Script Preview");
    detailsOkLabel_ = ControlLiteral("OK");

    const Boolean international = XClientUI::International() ? True : False;
    Widget shell = XtVaAppCreateShell(
        nullptr, nullptr, applicationShellWidgetClass, XClientUI::AppDisplay(), XtNtitle,
        actionDetailsTitle_.c_str(), XtNinternational, international, nullptr);
    detailsToplevel_ = shell;
    Widget form = XtVaCreateManagedWidget("form", formWidgetClass, shell, nullptr);
    Widget text = XtVaCreateManagedWidget(
        "actiondetails", asciiTextWidgetClass, form, XtNtype, XawAsciiString, XtNwidth, 500,
        XtNheight, 100, XtNscrollVertical, XawtextScrollAlways, XtNwrap, XawtextWrapWord,
        XtNdisplayCaret, False, XtNstring, actionDetailsText_.c_str(), XtNinternational,
        international, nullptr);
    Widget ok =
        XtVaCreateManagedWidget("ok", commandWidgetClass, form, XtNlabel, detailsOkLabel_.c_str(),
                                XtNfromVert, text, XtNinternational, international, nullptr);
    XtAddCallback(ok, XtNcallback, ButtonCallback<&XActionDetailsDialogs::DetailsOkCommand>, this);

    Dimension width = 0;
    Dimension border = 0;
    XtVaGetValues(text, XtNwidth, &width, XtNborderWidth, &border, nullptr);
    XtVaSetValues(ok, XtNhorizDistance, width + border - DialogWidthOf(ok), nullptr);
    FinishShell(shell, text);
}

void XActionDetailsDialogs::CreateConfirmationRequestDialog(std::uint64_t actionID) {
    actionId_ = actionID;
    ConfirmationTexts texts = ConfirmationTextsFor(actions_, actionID);
    confirmationText_ = std::move(texts.message);
    confirmationActionTitleText_ = std::move(texts.actionTitle);
    confirmationTitle_ = ControlLiteral("Confirmation Required");
    confirmationOkLabel_ = ControlLiteral("OK");
    cancelButtonLabel_ = ControlLiteral("Cancel");
    staticLabelText_ = ControlLiteral(
        "This action requires you to acknowledge the following confirmation message:");

    const Boolean international = XClientUI::International() ? True : False;
    Widget shell = XtVaAppCreateShell(nullptr, nullptr, applicationShellWidgetClass,
                                      XClientUI::AppDisplay(), XtNtitle, confirmationTitle_.c_str(),
                                      XtNinternational, international, nullptr);
    confirmationToplevel_ = shell;
    Widget form = XtVaCreateManagedWidget("form", formWidgetClass, shell, nullptr);
    Widget title = XtVaCreateManagedWidget(
        "actiontitle", labelWidgetClass, form, XtNborderWidth, 0, XtNjustify, XtJustifyLeft,
        XtNlabel, confirmationActionTitleText_.c_str(), XtNinternational, international, nullptr);
    Widget caption =
        XtVaCreateManagedWidget("staticlabel", labelWidgetClass, form, XtNborderWidth, 0,
                                XtNjustify, XtJustifyLeft, XtNlabel, staticLabelText_.c_str(),
                                XtNfromVert, title, XtNinternational, international, nullptr);
    if (DialogWidthOf(caption) > messageControlWidth_)
        messageControlWidth_ = DialogWidthOf(caption);
    Widget text = XtVaCreateManagedWidget(
        "actionconfirmation", asciiTextWidgetClass, form, XtNtype, XawAsciiString, XtNwidth,
        messageControlWidth_, XtNheight, 100, XtNscrollVertical, XawtextScrollAlways, XtNwrap,
        XawtextWrapWord, XtNdisplayCaret, False, XtNfromVert, caption, XtNstring,
        confirmationText_.c_str(), XtNinternational, international, nullptr);
    Widget cancel = XtVaCreateManagedWidget("cancel", commandWidgetClass, form, XtNlabel,
                                            cancelButtonLabel_.c_str(), XtNfromVert, text,
                                            XtNinternational, international, nullptr);
    XtAddCallback(cancel, XtNcallback,
                  ButtonCallback<&XActionDetailsDialogs::ConfirmationCancelCommand>, this);
    Widget ok = XtVaCreateManagedWidget("ok", commandWidgetClass, form, XtNlabel,
                                        confirmationOkLabel_.c_str(), XtNfromVert, text,
                                        XtNinternational, international, nullptr);
    XtAddCallback(ok, XtNcallback, ButtonCallback<&XActionDetailsDialogs::ConfirmationOkCommand>,
                  this);

    // Both right-aligned under the message, OK left of Cancel; both distances count from the
    // form's left edge.
    Dimension width = 0;
    Dimension border = 0;
    XtVaGetValues(text, XtNwidth, &width, XtNborderWidth, &border, nullptr);
    const int cancelWidth = DialogWidthOf(cancel);
    const int okWidth = DialogWidthOf(ok);
    XtVaSetValues(cancel, XtNhorizDistance, width + border - cancelWidth, nullptr);
    XtVaSetValues(ok, XtNhorizDistance, width - okWidth - cancelWidth - 5 * border, nullptr);
    FinishShell(shell, text);
}

void XActionDetailsDialogs::FinishShell(Widget shell, Widget text) {
    XtRealizeWidget(shell);
    XClientUI::CenterDialogOnDisplay(shell);
    Atom deleteWindow = XInternAtom(XtDisplay(shell), "WM_DELETE_WINDOW", False);
    XSetWMProtocols(XtDisplay(shell), XtWindow(shell), &deleteWindow, 1);
    if (Widget scrollbar = XtNameToWidget(text, "vScrollbar"))
        XClientUI::OverrideScrollbarTranslations(scrollbar);
}
