// Linked into a test build of XZELClientUI with -Wl,--wrap=XawListChange: every change of an
// Athena list's lines is appended to the file that CLIENTUI_LIST_RECORD names, one line per list
// line and an empty line after each change, before the list takes them. No X protocol request
// carries a list's lines, so this is how a test reads what the running program lists.
#include <X11/Intrinsic.h>
#include <X11/Xaw/List.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __real_XawListChange(Widget list, String* lines, int count, int longest,
                                     Boolean resize);

extern "C" void __wrap_XawListChange(Widget list, String* lines, int count, int longest,
                                     Boolean resize) {
    if (const char* path = std::getenv("CLIENTUI_LIST_RECORD")) {
        if (std::FILE* record = std::fopen(path, "a")) {
            std::fprintf(record, "%s\n", XtName(XtParent(list)));
            for (int index = 0; lines != nullptr && index < count; ++index)
                std::fprintf(record, "%s\n", lines[index]);
            std::fputs("\n", record);
            std::fclose(record);
        }
    }
    __real_XawListChange(list, lines, count, longest, resize);
}
