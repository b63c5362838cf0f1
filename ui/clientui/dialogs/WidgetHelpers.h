// Widget helpers that the dialogs share: centring a shell on the screen, scroll bars that both
// the left and the right button drag, scrolling a list's selected line into view, and the
// program's word-character test for the Athena text widgets.
#pragma once

#include <X11/Intrinsic.h>

#include <cstddef>
#include <cwchar>

namespace XClientUI {

// Moves the shell to the centre of its display's default screen.
void CenterDialogOnDisplay(Widget shell);

// The translation table that makes both buttons drag the thumb continuously.
extern const char cScrollbarTranslations[];
void OverrideScrollbarTranslations(Widget scrollbar);

// Scrolls the viewport so that the list's current line shows; nothing when no line is current or
// the viewport has no vertical scroll bar.
void ScrollSelectedItemIntoView(Widget viewport, Widget list);

// The widget named "vertical" among the viewport's children, or null.
Widget VerticalScrollbar(Widget viewport);

} // namespace XClientUI

// Word characters for the Athena text widgets: nonzero exactly when the character's first
// multibyte byte is an upper-case or lower-case letter or a digit in the C library's
// classification. The program's definition takes the place of the toolkit's own.
extern "C" int _Xaw_iswalnum(wchar_t character);
