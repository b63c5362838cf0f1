// Building the dialog from Athena widgets, filling its list and snooze choices from the offered
// actions, and switching its controls by state: nothing offered, actions offered with none
// selected, or one selected.
#include "ui/clientui/dialogs/XActionRequestDialog.h"

#include "ui/clientui/dialogs/WidgetHelpers.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Viewport.h>

#include <cstdlib>
#include <limits>

namespace {

// The dialog whose list actions run: there is at most one.
XActionRequestDialog* shown = nullptr;

constexpr Dimension cMessageControlWidth = 500;

void PostponeListSelectAction(Widget, XEvent*, String*, Cardinal*) {
    if (shown != nullptr) shown->PostponeListSelect();
}

void NothingAction(Widget, XEvent*, String*, Cardinal*) {}

char cPostponeListSelectName[] = "PostponeListSelect";
char cNothingName[] = "Nothing";
XtActionsRec cListActions[] = {
    {cPostponeListSelectName, PostponeListSelectAction},
    {cNothingName, NothingAction},
};

template <void (XActionRequestDialog::*command)()>
void ButtonCallback(Widget, XtPointer dialog, XtPointer) {
    (static_cast<XActionRequestDialog*>(dialog)->*command)();
}

void SnoozeComboCB(Widget, XtPointer dialog, XtPointer call) {
    const auto* selected = static_cast<XawListReturnStruct*>(call);
    static_cast<XActionRequestDialog*>(dialog)->SnoozeComboSelect(selected->list_index);
}

Dimension WidthOf(Widget widget) {
    Dimension width = 0;
    XtVaGetValues(widget, XtNwidth, &width, nullptr);
    return width;
}

void SetHorizDistance(Widget widget, int distance) {
    XtVaSetValues(widget, XtNhorizDistance, distance, nullptr);
}

// Replaces the lines of an Athena list by `lines`, which then move into `kept` with their
// pointers: moving a vector keeps its elements where they are, so the list's pointers stay valid
// while the old lines are freed only after the list has let go of them.
void ChangeList(Widget list, std::vector<std::string> lines, std::vector<std::string>& kept,
                std::vector<String>& keptPointers) {
    std::vector<String> pointers;
    for (const std::string& line : lines)
        pointers.push_back(line.c_str());
    pointers.push_back(nullptr);
    XawListChange(list, lines.empty() ? nullptr : pointers.data(), static_cast<int>(lines.size()),
                  0, True);
    kept = std::move(lines);
    keptPointers = std::move(pointers);
}

} // namespace

XActionRequestDialog::XActionRequestDialog(const std::vector<ActionRequest>& actions,
                                           UICommandQueue& commands, UIClock clock)
    : model_(actions, std::move(clock)), commands_(commands) {}

XActionRequestDialog::~XActionRequestDialog() {
    HideActionRequestDialog();
}

void XActionRequestDialog::UnixApp_ShowActionRequestDialog(bool, TimeInterval remindInterval,
                                                           bool allowSnooze) {
    if (toplevel_ != nullptr) return;
    CreateActionRequestDialog();
    model_.Created(remindInterval, allowSnooze);
    UpdateActionRequestDialog();
}

void XActionRequestDialog::HideActionRequestDialog() {
    if (toplevel_ == nullptr) return;
    XtDestroyWidget(toplevel_);
    toplevel_ = nullptr;
    if (shown == this) shown = nullptr;
}

void XActionRequestDialog::UpdateActionRequestDialog() {
    if (toplevel_ == nullptr || !model_.Enabled()) return;
    Show(model_.Refresh());
}

void XActionRequestDialog::DisableActionRequestDialog() {
    if (toplevel_ != nullptr)
        for (Widget control : {takeAllActionsButton_, actionDetailsButton_, cancelActionButton_,
                               takeActionsButton_, snoozeButton_, snoozeCombo_, postponeList_})
            SetSensitive(control, false);
    model_.SetEnabled(false);
}

void XActionRequestDialog::EnableActionRequestDialog() {
    if (toplevel_ != nullptr)
        for (Widget control : {takeAllActionsButton_, actionDetailsButton_, cancelActionButton_,
                               takeActionsButton_, snoozeButton_, snoozeCombo_, postponeList_})
            SetSensitive(control, true);
    model_.SetEnabled(true);
    UpdateActionRequestDialog();
}

void XActionRequestDialog::CreateActionRequestDialog() {
    try {
        labels_ = MakeActionRequestDialogLabels();
        CreateWidgets();
    } catch (...) {
        XClientUI::ReportToClient(ClientUIErrorMessage(2, U8("ActionRequestDialog")), true);
        XClientUI::ExitCleanup(0);
    }
}
void XActionRequestDialog::CreateWidgets() {
    const Boolean international = XClientUI::International() ? True : False;
    toplevel_ = XtVaAppCreateShell(nullptr, nullptr, applicationShellWidgetClass,
                                   XClientUI::AppDisplay(), XtNtitle, labels_.actionRequest.c_str(),
                                   XtNinternational, international, nullptr);
    shown = this;
    form_ = XtVaCreateManagedWidget("form", formWidgetClass, toplevel_, nullptr);
    actionTitle_ = XtVaCreateManagedWidget("actiontitle", labelWidgetClass, form_, XtNwidth,
                                           cMessageControlWidth, XtNborderWidth, 0, XtNjustify,
                                           XtJustifyLeft, XtNinternational, international, nullptr);
    actionDescription_ = XtVaCreateManagedWidget(
        "actiondesc", asciiTextWidgetClass, form_, XtNtype, XawAsciiString, XtNwidth,
        cMessageControlWidth, XtNheight, 70, XtNscrollVertical, XawtextScrollAlways, XtNwrap,
        XawtextWrapWord, XtNfromVert, actionTitle_, XtNdisplayCaret, False, XtNinternational,
        international, nullptr);
    actionListStatic_ = XtVaCreateManagedWidget(
        "actionListLabel", labelWidgetClass, form_, XtNborderWidth, 0, XtNfromVert,
        actionDescription_, XtNvertDistance, 10, XtNlabel, labels_.actionListCaption.c_str(),
        XtNinternational, international, nullptr);
    postponeListViewport_ = XtVaCreateManagedWidget(
        "viewport", viewportWidgetClass, form_, XtNfromVert, actionListStatic_, XtNheight, 100,
        XtNwidth, 485, XtNallowVert, True, XtNforceBars, True, nullptr);
    postponeList_ = XtVaCreateManagedWidget(
        "", listWidgetClass, postponeListViewport_, XtNdefaultColumns, 1, XtNforceColumns, True,
        XtNverticalList, True, XtNinternational, international, nullptr);
    XtAppAddActions(XClientUI::AppContext(), cListActions, XtNumber(cListActions));
    XtOverrideTranslations(postponeList_,
                           XtParseTranslationTable("<Btn1Up>: Notify() PostponeListSelect()\n"));

    const auto button = [&](const char* name, const std::string& label, XtCallbackProc callback) {
        Widget widget = XtVaCreateManagedWidget(name, commandWidgetClass, form_, XtNlabel,
                                                label.c_str(), XtNfromVert, postponeListViewport_,
                                                XtNinternational, international, nullptr);
        XtAddCallback(widget, XtNcallback, callback, this);
        return widget;
    };
    takeAllActionsButton_ = button("takeAllActions", labels_.takeAllActions,
                                   ButtonCallback<&XActionRequestDialog::TakeAllActionsCommand>);
    takeActionsButton_ = button("takeActions", labels_.takeActions,
                                ButtonCallback<&XActionRequestDialog::TakeActionsCommand>);
    cancelActionButton_ = button("cancelAction", labels_.cancelActions,
                                 ButtonCallback<&XActionRequestDialog::CancelActionCommand>);
    actionDetailsButton_ = button("actionDetails", labels_.actionDetails,
                                  ButtonCallback<&XActionRequestDialog::ActionDetailsCommand>);

    snoozeStatic_ = XtVaCreateManagedWidget("snoozeLabel", labelWidgetClass, form_, XtNborderWidth,
                                            0, XtNfromVert, takeAllActionsButton_, XtNlabel,
                                            labels_.snoozeCaption.c_str(), XtNinternational,
                                            international, nullptr);
    snoozeComboViewport_ = XtVaCreateManagedWidget(
        "snoozeViewport", viewportWidgetClass, form_, XtNfromVert, snoozeStatic_, XtNheight, 40,
        XtNwidth, 400, XtNallowVert, True, XtNforceBars, True, nullptr);
    snoozeCombo_ = XtVaCreateManagedWidget(
        "", listWidgetClass, snoozeComboViewport_, XtNdefaultColumns, 1, XtNforceColumns, True,
        XtNverticalList, True, XtNinternational, international, nullptr);
    XtAddCallback(snoozeCombo_, XtNcallback, SnoozeComboCB, this);
    snoozeButton_ = XtVaCreateManagedWidget("snoozeButton", commandWidgetClass, form_, XtNlabel,
                                            labels_.snooze.c_str(), XtNfromVert, snoozeStatic_,
                                            XtNinternational, international, nullptr);
    XtAddCallback(snoozeButton_, XtNcallback, ButtonCallback<&XActionRequestDialog::SnoozeCommand>,
                  this);

    LayOutButtons();
    XtRealizeWidget(toplevel_);
    FitViewportsToScrollbars();
    XClientUI::CenterDialogOnDisplay(toplevel_);
    Atom deleteWindow = XInternAtom(XtDisplay(toplevel_), "WM_DELETE_WINDOW", False);
    XSetWMProtocols(XtDisplay(toplevel_), XtWindow(toplevel_), &deleteWindow, 1);
    XClientUI::OverrideScrollbarTranslations(XClientUI::VerticalScrollbar(postponeListViewport_));
    XClientUI::OverrideScrollbarTranslations(XClientUI::VerticalScrollbar(snoozeComboViewport_));
    XClientUI::OverrideScrollbarTranslations(XtNameToWidget(actionDescription_, "vScrollbar"));
    XClientUI::ScrollSelectedItemIntoView(postponeListViewport_, postponeList_);
    XClientUI::ScrollSelectedItemIntoView(snoozeComboViewport_, snoozeCombo_);
}

void XActionRequestDialog::LayOutButtons() {
    Dimension descriptionWidth = 0;
    Dimension border = 0;
    XtVaGetValues(actionDescription_, XtNwidth, &descriptionWidth, XtNborderWidth, &border,
                  nullptr);
    const ButtonRowLayout row = LayOutButtonRow(
        descriptionWidth, border, WidthOf(takeActionsButton_), WidthOf(cancelActionButton_),
        WidthOf(actionDetailsButton_), WidthOf(takeAllActionsButton_), WidthOf(snoozeButton_));
    SetHorizDistance(takeActionsButton_, row.take);
    SetHorizDistance(cancelActionButton_, row.cancel);
    SetHorizDistance(actionDetailsButton_, row.details);
    if (row.widened) {
        XtVaSetValues(actionTitle_, XtNwidth, row.width - border, nullptr);
        XtVaSetValues(actionDescription_, XtNwidth, row.width - border, nullptr);
        XtVaSetValues(postponeListViewport_, XtNwidth, row.width - border - 15, nullptr);
        XawFormDoLayout(form_, True);
    }
    SetHorizDistance(snoozeButton_, row.snooze);
}

void XActionRequestDialog::FitViewportsToScrollbars() {
    // A viewport's width counts without its scroll bar: widened by it, the list keeps its room.
    for (Widget viewport : {postponeListViewport_, snoozeComboViewport_}) {
        Widget vertical = XClientUI::VerticalScrollbar(viewport);
        if (vertical == nullptr) continue;
        const int width = WidthOf(vertical) + WidthOf(viewport);
        XtUnmanageChild(viewport);
        XtVaSetValues(viewport, XtNwidth, width, nullptr);
        XtManageChild(viewport);
    }
}

void XActionRequestDialog::Show(const ActionRequestDialogView& view) {
    XtUnmanageChild(postponeList_);
    ChangeList(postponeList_, view.list.lines, postponeListStrings_, postponeListPointers_);
    XtManageChild(postponeList_);
    if (view.selectedLine != -1) {
        XawListHighlight(postponeList_, view.selectedLine);
        XClientUI::ScrollSelectedItemIntoView(postponeListViewport_, postponeList_);
    }
    SetLabel(snoozeButton_, labels_.snooze, view.snoozeLabel);
    SetSensitive(snoozeButton_, view.snoozeSensitive);
    SetSensitive(snoozeCombo_, view.snoozeChoicesSensitive);
    SetLabel(cancelActionButton_, labels_.cancelActions, view.cancelLabel);
    SetSensitive(cancelActionButton_, view.cancelSensitive);
    SetSensitive(actionDetailsButton_, view.detailsSensitive);
    XtVaSetValues(actionDetailsButton_, XtNmappedWhenManaged, view.detailsMapped ? True : False,
                  nullptr);
    SetSensitive(takeAllActionsButton_, view.takeAllSensitive);
    SetLabel(takeActionsButton_, labels_.takeActions, view.takeLabel);
    SetSensitive(takeActionsButton_, view.takeSensitive);
    SetLabel(actionTitle_, actionTitleLabel_, view.title);
    SetDescription(view.description);
    if (!view.rebuildSnoozeChoices) return;
    XtUnmanageChild(snoozeCombo_);
    ChangeList(snoozeCombo_, view.snoozeLines, snoozeComboStrings_, snoozeComboPointers_);
    XtManageChild(snoozeCombo_);
    if (view.snoozeIndex != -1) {
        XawListHighlight(snoozeCombo_, view.snoozeIndex);
        XClientUI::ScrollSelectedItemIntoView(snoozeComboViewport_, snoozeCombo_);
    }
}

void XActionRequestDialog::PostponeListSelect() {
    if (toplevel_ == nullptr) return;
    int line = -1;
    if (XawListReturnStruct* current = XawListShowCurrent(postponeList_)) {
        line = current->list_index;
        XtFree(reinterpret_cast<char*>(current));
    }
    if (model_.Select(line)) Show(model_.Refresh());
}

void XActionRequestDialog::SnoozeComboSelect(int index) {
    model_.ChooseSnooze(index);
}

void XActionRequestDialog::QueueForSelection(UICommandType type) {
    if (!model_.SelectedLineID()) return;
    DisableActionRequestDialog();
    model_.QueueForSelection(commands_, type);
}

void XActionRequestDialog::TakeAllActionsCommand() {
    DisableActionRequestDialog();
    model_.QueueTakeAll(commands_);
}

void XActionRequestDialog::TakeActionsCommand() {
    QueueForSelection(UICommandType::TakeAction);
}

void XActionRequestDialog::CancelActionCommand() {
    QueueForSelection(UICommandType::CancelAction);
}

void XActionRequestDialog::ActionDetailsCommand() {
    QueueForSelection(UICommandType::ShowActionDetails);
}

void XActionRequestDialog::SnoozeCommand() {
    // Not disabled first: a snooze destroys the dialog.
    if (model_.QueueSnooze(commands_)) HideActionRequestDialog();
}

void XActionRequestDialog::SetLabel(Widget widget, std::string& kept, const std::string& text) {
    // The new text exists before the widget lets go of the old one.
    std::string copy = text;
    XtVaSetValues(widget, XtNlabel, copy.c_str(), nullptr);
    kept = std::move(copy);
}

void XActionRequestDialog::SetDescription(const std::string& text) {
    std::string copy = text;
    XtVaSetValues(actionDescription_, XtNstring, copy.c_str(), nullptr);
    actionDescLabel_ = std::move(copy);
}

void XActionRequestDialog::SetSensitive(Widget widget, bool on) {
    XtVaSetValues(widget, XtNsensitive, on ? True : False, nullptr);
}
