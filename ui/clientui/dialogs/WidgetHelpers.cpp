// Centring, scroll bars and list scrolling on the Athena widgets, and the word-character test.
#include "ui/clientui/dialogs/WidgetHelpers.h"

#include "ui/clientui/ActionRequestDialogModel.h"
#include "ui/clientui/XawHelpers.h"

#include <X11/StringDefs.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Scrollbar.h>

namespace XClientUI {

const char cScrollbarTranslations[] =
    "#override\n\t\t<Btn1Down>: StartScroll(Continuous) MoveThumb() NotifyThumb()\n\t\t"
    "<Btn3Down>: StartScroll(Continuous) MoveThumb() NotifyThumb()\n\t\t"
    "<Btn1Motion>: MoveThumb() NotifyThumb()\n\t\t<Btn3Motion>: MoveThumb() NotifyThumb()\n";

void CenterDialogOnDisplay(Widget shell) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(shell, XtNwidth, &width, XtNheight, &height, nullptr);
    Display* display = XtDisplay(shell);
    const int screen = DefaultScreen(display);
    const DialogPosition at = CenteredPosition(DisplayWidth(display, screen),
                                               DisplayHeight(display, screen), width, height);
    XtVaSetValues(shell, XtNx, static_cast<int>(at.x), XtNy, static_cast<int>(at.y), nullptr);
}

void OverrideScrollbarTranslations(Widget scrollbar) {
    if (scrollbar == nullptr) return;
    XtOverrideTranslations(scrollbar, XtParseTranslationTable(cScrollbarTranslations));
}

Widget VerticalScrollbar(Widget viewport) {
    return XtNameToWidget(viewport, "vertical");
}

void ScrollSelectedItemIntoView(Widget viewport, Widget list) {
    XawListReturnStruct* current = XawListShowCurrent(list);
    if (current == nullptr) return;
    const int index = current->list_index;
    XtFree(reinterpret_cast<char*>(current));
    if (index == XAW_LIST_NONE) return;
    int count = 0;
    XtVaGetValues(list, XtNnumberStrings, &count, nullptr);
    if (count <= 0) count = 1;
    Widget vertical = VerticalScrollbar(viewport);
    if (vertical == nullptr) return;
    float fraction = static_cast<float>(index) / static_cast<float>(count);
    XtCallCallbacks(vertical, XtNjumpProc, &fraction);
}

} // namespace XClientUI

extern "C" int _Xaw_iswalnum(wchar_t character) {
    return IsWordCharacter(character);
}
