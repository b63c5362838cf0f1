// A small toolkit program whose widgets the editres client reads: a form with a label, an
// insensitive button, a button kept unmapped and a list of three lines, in a shell of 240x160 at
// 30, 40. Its shell's window id goes to standard output once it shows; it runs until it is ended.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>

#include <cstdio>

int main(int argc, char** argv) {
    XtAppContext context = nullptr;
    Widget shell =
        XtVaAppInitialize(&context, "EditresSubject", nullptr, 0, &argc, argv, nullptr, XtNtitle,
                          "Subject Window", XtNgeometry, "240x160+30+40", nullptr);
    Widget form = XtCreateManagedWidget("form", formWidgetClass, shell, nullptr, 0);
    XtVaCreateManagedWidget("caption", labelWidgetClass, form, XtNlabel, "Two words", nullptr);
    XtVaCreateManagedWidget("press", commandWidgetClass, form, XtNlabel, "Press Me", XtNsensitive,
                            False, nullptr);
    XtVaCreateManagedWidget("hidden", commandWidgetClass, form, XtNmappedWhenManaged, False,
                            nullptr);
    static const char* lines[] = {"one", "two", "three", nullptr};
    XtVaCreateManagedWidget("lines", listWidgetClass, form, XtNlist, lines, nullptr);
    XtRealizeWidget(shell);
    std::printf("%lu\n", static_cast<unsigned long>(XtWindow(shell)));
    std::fflush(stdout);
    XtAppMainLoop(context);
    return 0;
}
