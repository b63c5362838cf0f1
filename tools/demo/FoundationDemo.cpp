// Demonstrates the foundation library: prints what a few of its pieces compute.
#include "foundation/exceptions/DebuggableException.h"

#include <cstdio>

int main() {
    try {
        throw DataOverflow();
    } catch (const DebuggableException& e) {
        std::printf("exception root: %s\n", e.what());
    }
    return 0;
}
