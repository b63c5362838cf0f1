// The agent program ZELClient.
#include "agent/client/AgentClientDriver.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large blocks (a user-interface program's frames and documents, a peer's answers) are mapped
    // on their own from 128 KiB and go back to the system when freed; without this the threshold
    // rises to the largest block freed, and what later ones leave behind stays in the heap.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // All threads allocate from the one heap, which trimming gives back whole. With a heap per
    // thread the free room at the end of a thread's heap stays resident, as trimming passes it
    // by: a user-interface channel's reader left there what its program had sent, megabytes a
    // session.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    AgentClientDriver driver;
    return ClientEntry(argc, argv, driver);
}
