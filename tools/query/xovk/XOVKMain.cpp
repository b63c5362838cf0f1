// The entry of xovk, the relevance evaluator in an X11 window: the query tools' start-up, then
// the window (XOVKWindow.h).
//
// Exit status: 0 on "Quit" or a window manager's delete request; 255 when the storage folder is
// unset, the crypto set-up fails, or any other failure reaches this level.
#include "tools/query/xovk/XOVKWindow.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return RunXOVK(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Error: %s\n", failure.what());
    } catch (...) {
        std::fputs("Error: unknown failure\n", stderr);
    }
    return -1;
}
